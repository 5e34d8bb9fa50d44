/*
 * Converts the cyclic display settings between program values and the bytes the meter uses, and
 * sends each setting's read or write as one request through request(). The write functions encode
 * their values first, so a value out of range throws the range-check error before anything reaches
 * the link. The read functions return the raw Reply, and the decode functions turn its data bytes
 * into values.
 */
#include "protocol/display.h"

#include "base/error.h"

namespace orvital {

namespace {

// Commands of the group.
constexpr std::uint8_t ReadMainMask = 0x2A;
constexpr std::uint8_t WriteMainMask = 0x09;
constexpr std::uint8_t ReadTimes = 0x67;
constexpr std::uint8_t WriteTimes = 0x0D;
constexpr std::uint8_t ReadAdditional = 0x6A;
constexpr std::uint8_t WriteAdditional = 0x70;
constexpr std::uint8_t ReadBatteryFlag = 0x6F;
constexpr std::uint8_t WriteBatteryFlag = 0x73;

constexpr std::uint8_t DelayMask = 0x0F;
constexpr int DelayMax = 15;
constexpr int TimeMax = 255;
constexpr std::uint8_t BatteryOn = 0x55;
constexpr std::uint8_t BatteryOff = 0x00;

// Both encoders use this, so a bad delay and a bad display time throw the same range-check error.
[[noreturn]] void rangeError() {
    throw rangeCheckError();
}

} // namespace

// Bit i of the byte is set when bits[i] is true: {true, false, true, false, …} gives 0x05.
std::uint8_t encodeMask(const MaskBits& bits) {
    std::uint8_t mask = 0;
    for (std::size_t bit = 0; bit < bits.size(); ++bit)
        if (bits[bit])
            mask |= std::uint8_t(1u << bit);
    return mask;
}

MaskBits decodeMask(std::uint8_t mask) {
    MaskBits bits{};
    for (std::size_t bit = 0; bit < bits.size(); ++bit)
        bits[bit] = (mask >> bit & 1u) != 0;
    return bits;
}

MaskBits decodeMainMask(const Reply& reply) {
    return decodeMask(reply[0]);
}

AdditionalDisplay AdditionalDisplay::decode(const Reply& reply) {
    // Byte 0 is the mask and byte 1 the delay, keeping only its low four bits: 0x3A gives a delay
    // of 10.
    return {decodeMask(reply[0]), decodeUpdateDelay(reply[1])};
}

std::array<std::uint8_t, 2> encodeAdditional(const MaskBits& bits, int updateDelay) {
    if (updateDelay < 0 || updateDelay > DelayMax)
        rangeError();
    // After the check the delay fits in the low four bits, so the upper four go out as zero.
    return {encodeMask(bits), std::uint8_t(updateDelay)};
}

int decodeUpdateDelay(std::uint8_t delayByte) {
    return delayByte & DelayMask;
}

std::array<std::uint8_t, 4> encodeDisplayTimes(const DisplayTimes& times) {
    std::array<std::uint8_t, 4> bytes{};
    for (std::size_t i = 0; i < times.size(); ++i) {
        // Every time is checked while encoding, so one bad time throws before writeDisplayTimes
        // sends anything.
        if (times[i] < 0 || times[i] > TimeMax)
            rangeError();
        bytes[i] = std::uint8_t(times[i]);
    }
    return bytes;
}

DisplayTimes decodeDisplayTimes(const std::array<std::uint8_t, 4>& bytes) {
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

DisplayTimes decodeDisplayTimes(const Reply& reply) {
    return decodeDisplayTimes({reply[0], reply[1], reply[2], reply[3]});
}

std::uint8_t encodeBatteryFlag(bool enabled) {
    return enabled ? BatteryOn : BatteryOff;
}

bool decodeBatteryFlag(std::uint8_t flag) {
    // Only 0x55 counts as enabled, so a reply byte of 0x01 reads as disabled.
    return flag == BatteryOn;
}

bool decodeBatteryFlag(const Reply& reply) {
    return decodeBatteryFlag(reply[0]);
}

Reply readMainDisplayMask(MeterLink& link) {
    return request(link, ReadMainMask);
}

Reply writeMainDisplayMask(MeterLink& link, const MaskBits& shown) {
    return request(link, WriteMainMask, {encodeMask(shown)});
}

Reply readDisplayTimes(MeterLink& link) {
    return request(link, ReadTimes);
}

Reply writeDisplayTimes(MeterLink& link, const DisplayTimes& times) {
    const std::array<std::uint8_t, 4> bytes = encodeDisplayTimes(times);
    return request(link, WriteTimes, bytes);
}

Reply readAdditionalDisplay(MeterLink& link) {
    return request(link, ReadAdditional);
}

Reply writeAdditionalDisplay(MeterLink& link, const MaskBits& shown, int updateDelay) {
    const std::array<std::uint8_t, 2> bytes = encodeAdditional(shown, updateDelay);
    return request(link, WriteAdditional, bytes);
}

Reply readBatteryDisplayFlag(MeterLink& link) {
    return request(link, ReadBatteryFlag);
}

Reply writeBatteryDisplayFlag(MeterLink& link, bool enabled) {
    return request(link, WriteBatteryFlag, {encodeBatteryFlag(enabled)});
}

} // namespace orvital
