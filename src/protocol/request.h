#pragma once

#include "link/frame.h"
#include "link/meter_link.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace orvital {

// The data of a reply, bytes 5.. of the frame up to the CRC, with how the exchange ended. After
// a failed exchange it holds what the reply buffer holds then: the bytes that came, zeros after.
class Reply {
public:
    Reply() = default;
    Reply(Verdict verdict, std::span<const std::uint8_t> data);

    Verdict verdict() const { return verdict_; }
    bool ok() const { return verdict_ == Verdict::Ok; }
    explicit operator bool() const { return ok(); }

    int size() const { return size_; }
    // Data byte i (frame byte 5 + i); an index beyond the data is a range error.
    std::uint8_t operator[](int i) const;
    // Data byte i as packed BCD (the two nibbles as decimal digits, not validated).
    int bcd(int i) const { return HexToInt((*this)[i]); }
    std::span<const std::uint8_t> data() const { return {bytes_.data(), std::size_t(size_)}; }

private:
    Verdict verdict_ = Verdict::None;
    int size_ = 0;
    std::array<std::uint8_t, FrameBuffer::Size> bytes_{};
};

// One request to the meter of the address field: the command into byte 4, the data from byte 5,
// the exchange, and the reply's data. The data must be as long as the command catalogue's
// request for the command; anything else is a range error and nothing goes on the line.
Reply request(MeterLink& link, std::uint8_t command, std::span<const std::uint8_t> data);
Reply request(MeterLink& link, std::uint8_t command, std::initializer_list<std::uint8_t> data = {});

// Where a request's data starts in the frame, and a reply's.
inline constexpr int FirstDataByte = 5;

} // namespace orvital
