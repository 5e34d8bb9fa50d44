#pragma once

#include "protocol/request.h"

#include <array>
#include <cstdint>

namespace orvital {

class MeterLink;

// The meter's cyclic display: which values it shows, for how long, and whether it shows them
// on battery; the values, their encodings both ways, and the exchanges of the page "Циклическая
// индикация".

// A display mask: bit i set = the value of bit i is shown.
using MaskBits = std::array<bool, 8>;
std::uint8_t encodeMask(const MaskBits& bits);
MaskBits decodeMask(std::uint8_t mask);

// The main values by bit, bit 0 first: tariffs 1..4, the sum, power, time, date.
MaskBits decodeMainMask(const Reply& reply);

// The additional parameters shown and the update delay 0..15 (the low four bits of the second
// byte; the upper four mean nothing to the program and are sent as zero).
struct AdditionalDisplay {
    MaskBits shown{};
    int updateDelay = 0;

    static AdditionalDisplay decode(const Reply& reply);
    friend bool operator==(const AdditionalDisplay&, const AdditionalDisplay&) = default;
};
// A delay outside 0..15 is a range error.
std::array<std::uint8_t, 2> encodeAdditional(const MaskBits& bits, int updateDelay);
int decodeUpdateDelay(std::uint8_t delayByte);

// The four display times travel as plain numbers 0..255, not BCD, in the order non-current
// tariff, current tariff, power time and date, additional parameters. A time outside 0..255 is
// a range error.
using DisplayTimes = std::array<int, 4>;
std::array<std::uint8_t, 4> encodeDisplayTimes(const DisplayTimes& times);
DisplayTimes decodeDisplayTimes(const std::array<std::uint8_t, 4>& bytes);
DisplayTimes decodeDisplayTimes(const Reply& reply);

// The battery display flag: 0x55 = enabled; every other byte reads as disabled.
std::uint8_t encodeBatteryFlag(bool enabled);
bool decodeBatteryFlag(std::uint8_t flag);
bool decodeBatteryFlag(const Reply& reply);

// --- The exchanges, one request each; the values are encoded before anything is sent ---

Reply readMainDisplayMask(MeterLink& link);
Reply writeMainDisplayMask(MeterLink& link, const MaskBits& shown);
Reply readDisplayTimes(MeterLink& link);
Reply writeDisplayTimes(MeterLink& link, const DisplayTimes& times);
Reply readAdditionalDisplay(MeterLink& link);
Reply writeAdditionalDisplay(MeterLink& link, const MaskBits& shown, int updateDelay);
Reply readBatteryDisplayFlag(MeterLink& link);
Reply writeBatteryDisplayFlag(MeterLink& link, bool enabled);

} // namespace orvital
