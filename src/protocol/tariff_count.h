#pragma once

#include "protocol/request.h"

#include <array>
#include <cstdint>

namespace orvital {

class MeterLink;

// The number of tariffs the meter uses: one plain byte, 1..4 on a meter in order. It is taken
// and sent as it is; what a page shows for 0 or for more than 4 is the page's business.
struct TariffCount {
    int count = 0;

    static TariffCount decode(const Reply& reply) { return {int(reply[0])}; }
    // A count outside 0..255 is a range error.
    std::array<std::uint8_t, 1> encode() const;

    friend bool operator==(const TariffCount&, const TariffCount&) = default;
};

Reply readTariffCount(MeterLink& link);
Reply writeTariffCount(MeterLink& link, const TariffCount& count);

} // namespace orvital
