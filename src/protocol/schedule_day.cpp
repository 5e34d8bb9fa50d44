/*
 * Converts tariff schedule change points between ChangePoint and their two bytes on the line, and
 * packs eight of them into a day block. It also runs the read and write exchanges for one day
 * type, addressed by the day selector. Decoding and encoding both turn a point they cannot carry
 * into an inactive one, so a round trip can drop points.
 */
#include "protocol/schedule_day.h"

#include "base/error.h"
#include "link/frame.h"

#include <algorithm>

namespace orvital {

namespace {

constexpr std::uint8_t ReadDay = 0x31;
constexpr std::uint8_t WriteDay = 0x11;

constexpr std::uint8_t Inactive = 0xFF;
constexpr std::uint8_t HoursBits = 0x3F;
constexpr int TariffShift = 6;

constexpr int FirstTariff = 1;
constexpr int LastTariff = 4;

bool sendable(const ChangePoint& point) {
    return point.hours >= 0 && point.hours < 24 && point.minutes >= 0 && point.minutes < 60 &&
           point.tariff >= FirstTariff && point.tariff <= LastTariff;
}

} // namespace

std::optional<ChangePoint> decodeChangePoint(std::uint8_t first, std::uint8_t second) {
    const int hours = HexToInt(first & HoursBits);
    const int minutes = HexToInt(second);
    if (minutes >= 60 || hours >= 24)
        return std::nullopt;
    // The tariff is the top two bits plus one: a first byte 0x92 gives hours 12 and tariff 3.
    return ChangePoint{hours, minutes, (first >> TariffShift) + 1};
}

std::array<std::uint8_t, 2> encodeChangePoint(const std::optional<ChangePoint>& point) {
    if (!point || !sendable(*point))
        return {Inactive, Inactive};
    // Adding 64 × (tariff − 1) sets bits 7..6: 07:30 on tariff 2 gives 0x47 0x30.
    return {static_cast<std::uint8_t>(IntToHex(point->hours) + 64 * (point->tariff - 1)),
            IntToHex(point->minutes)};
}

ScheduleDay ScheduleDay::decode(std::span<const std::uint8_t> bytes) {
    // A longer span is read only up to its first 16 bytes.
    if (bytes.size() < std::tuple_size_v<DayBlock>)
        throw rangeCheckError();
    ScheduleDay day;
    for (int point = 0; point < Points; ++point)
        day.points[point] = decodeChangePoint(bytes[2 * point], bytes[2 * point + 1]);
    return day;
}

DayBlock ScheduleDay::encode() const {
    DayBlock block;
    for (int point = 0; point < Points; ++point) {
        const auto bytes = encodeChangePoint(points[point]);
        block[2 * point] = bytes[0];
        block[2 * point + 1] = bytes[1];
    }
    return block;
}

std::uint8_t daySelector(int month, int dayType) {
    // For example, March (2) with day type holiday (7) gives 0x27.
    return static_cast<std::uint8_t>(16 * month + dayType);
}

Reply readScheduleDay(MeterLink& link, int month, int dayType) {
    return request(link, ReadDay, {daySelector(month, dayType)});
}

Reply writeScheduleDay(MeterLink& link, int month, int dayType, const ScheduleDay& day) {
    // The selector follows the block, in the request's last data byte.
    std::array<std::uint8_t, std::tuple_size_v<DayBlock> + 1> data;
    const DayBlock block = day.encode();
    std::copy(block.begin(), block.end(), data.begin());
    data.back() = daySelector(month, dayType);
    return request(link, WriteDay, data);
}

} // namespace orvital
