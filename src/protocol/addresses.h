#pragma once

#include "protocol/request.h"

#include <array>
#include <cstdint>

class QString;

namespace orvital {

// A network or group address as the meter carries it in a request's or a reply's data: a signed
// 32-bit number, most significant byte first, the same four bytes as the address in bytes 0..3
// of every frame.
struct MeterAddress {
    std::int32_t value = 0;

    // What an address field holds, read as the frame's address is (a text that is no number, or
    // does not fit in 32 bits, is 0).
    static MeterAddress fromText(const QString& text);
    // Data bytes 0..3 of the reply.
    static MeterAddress decode(const Reply& reply);
    std::array<std::uint8_t, 4> encode() const;

    friend bool operator==(const MeterAddress&, const MeterAddress&) = default;
};

// The meter's timeout setting, one unsigned byte; the program's own T of the exchange timing is
// the same kind of number.
struct TimeoutSetting {
    std::uint8_t value = 0;

    // Data byte 0 of the reply.
    static TimeoutSetting decode(const Reply& reply);
    std::array<std::uint8_t, 1> encode() const { return {value}; }

    friend bool operator==(const TimeoutSetting&, const TimeoutSetting&) = default;
};

// Gives the meter of the address field a new network address. The address field itself stays as
// it is: later requests still go to the old address until the operator changes it.
Reply writeNetworkAddress(MeterLink& link, MeterAddress address);
// The group address: the read's reply carries it in data bytes 0..3 (MeterAddress::decode).
Reply readGroupAddress(MeterLink& link);
Reply writeGroupAddress(MeterLink& link, MeterAddress address);

// The timeout setting: the read's reply carries it in data byte 0 (TimeoutSetting::decode).
Reply readTimeout(MeterLink& link);
Reply writeTimeout(MeterLink& link, TimeoutSetting timeout);

} // namespace orvital
