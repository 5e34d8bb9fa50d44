#pragma once

#include "protocol/request.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace orvital {

class MeterLink;

// The 16 bytes of one day type on the line: two bytes per point, FF FF for an inactive one.
using DayBlock = std::array<std::uint8_t, 16>;

// One change point of the tariff schedule: from this time of day on, this tariff applies.
struct ChangePoint {
    int hours = 0;   // 0..23
    int minutes = 0; // 0..59
    int tariff = 1;  // 1..4

    friend bool operator==(const ChangePoint&, const ChangePoint&) = default;
};

// The eight change points of one day type of one month, in the meter's order; an empty place is
// an inactive point.
struct ScheduleDay {
    static constexpr int Points = 8;
    std::array<std::optional<ChangePoint>, Points> points;

    // From the 16 bytes of the block (a shorter span is a range error). A point whose hours or
    // minutes do not decode to a time of day is inactive, FF FF among them; the tariff comes from
    // the two top bits of the first byte, so it is always 1..4. The BCD digits are not checked
    // further: a point is what the program shows for it.
    static ScheduleDay decode(std::span<const std::uint8_t> bytes);
    static ScheduleDay decode(const Reply& reply) { return decode(reply.data()); }
    // The 16 bytes of a write. A point that cannot be sent (time or tariff out of range) goes
    // out inactive, as the meter cannot carry it.
    DayBlock encode() const;

    friend bool operator==(const ScheduleDay&, const ScheduleDay&) = default;
};

// One point either way: the first byte holds tariff - 1 in bits 7..6 and the hours in BCD in bits
// 5..0, the second the minutes in BCD; FF FF for an inactive point.
std::optional<ChangePoint> decodeChangePoint(std::uint8_t first, std::uint8_t second);
std::array<std::uint8_t, 2> encodeChangePoint(const std::optional<ChangePoint>& point);

// The day selector of the schedule commands: month (0 = January) in the high nibble, day type
// (0 = Sunday .. 6 = Saturday, 7 = holiday) in the low one.
std::uint8_t daySelector(int month, int dayType);

// Reads one day type of one month (one exchange).
Reply readScheduleDay(MeterLink& link, int month, int dayType);
// Writes one day type of one month (one exchange): the block, then the selector.
Reply writeScheduleDay(MeterLink& link, int month, int dayType, const ScheduleDay& day);

} // namespace orvital
