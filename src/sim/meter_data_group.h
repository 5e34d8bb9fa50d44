#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace orvital {

// A group of the meter's data that keeps its own state and answers its own commands (service
// values, maxima, journals, the power profile). The virtual meter asks each group for its
// commands once and routes a request to the group that knows the command; the frame around the
// data (address, command byte, CRC) stays the meter's.
class MeterDataGroup {
public:
    using In = std::span<const std::uint8_t>;
    using Out = std::span<std::uint8_t>;

    // Like the meter's own command table: the data lengths the command takes and answers with,
    // and the work, which reads the request data, fills the reply data and returns false to keep
    // the meter silent.
    struct Command {
        std::uint8_t code;
        int requestData;
        int replyData;
        std::function<bool(In data, Out reply)> handle;
    };

    virtual ~MeterDataGroup() = default;
    virtual std::vector<Command> commands() = 0;
};

} // namespace orvital
