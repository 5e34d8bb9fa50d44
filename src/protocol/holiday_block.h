#pragma once

#include "protocol/request.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace orvital {

class MeterLink;

// The 16 bytes of one block of holidays on the line: day BCD, month BCD per place, FF FF for an
// empty one.
using HolidayBlock = std::array<std::uint8_t, 16>;

// One holiday of the meter's table: a day and a month, no year.
struct HolidayDate {
    int day = 1;
    int month = 1;

    friend bool operator==(const HolidayDate&, const HolidayDate&) = default;
};

// The eight places of one block, in place order (block 0 holds places 1..8, block 1 places
// 9..16); an empty place has no date.
struct HolidayDates {
    static constexpr int Places = 8;
    static constexpr int Blocks = 2;
    std::array<std::optional<HolidayDate>, Places> places;

    // From the 16 bytes of the block (a shorter span is a range error). A place whose month
    // decodes to 13 or more, or whose day to 32 or more, is empty (FF FF among them); smaller
    // values come as they are, without a calendar check (00.00 and 31.02 stay dates).
    static HolidayDates decode(std::span<const std::uint8_t> bytes);
    static HolidayDates decode(const Reply& reply) { return decode(reply.data()); }
    // The 16 bytes of a write: day and month as BCD, FF FF for an empty place. A day or month
    // beyond what a BCD byte holds is a range error.
    HolidayBlock encode() const;

    friend bool operator==(const HolidayDates&, const HolidayDates&) = default;
};

std::optional<HolidayDate> decodeHolidayDate(std::uint8_t day, std::uint8_t month);
std::array<std::uint8_t, 2> encodeHolidayDate(const std::optional<HolidayDate>& date);

// Reads block 0 or 1 (one exchange).
Reply readHolidayBlock(MeterLink& link, int block);
// Writes block 0 or 1 (one exchange): the 16 bytes, then the block number.
Reply writeHolidayBlock(MeterLink& link, int block, const HolidayDates& dates);

} // namespace orvital
