#pragma once

#include "protocol/holiday_block.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace orvital {

// The texts of one block of eight holiday places, in place order.
using HolidayTexts = std::array<QString, 8>;

// The holiday list, Prazdn: the meter's 16 holiday places, numbered 1..16, each a text "dd.mm",
// or "*" or empty for an empty place, exactly as read or typed. The holiday file holds one entry
// per line. Places 1..8 form block 0 on the line, places 9..16 block 1.
//
// The list always has its 16 entries: a short file leaves the places after its last line empty,
// lines past the 16th are no places. No entry ever holds a line break: a text given with one
// keeps what comes before it, as the grids' cell editor does.
class HolidayList {
public:
    static constexpr int Places = 16;
    static constexpr int PlacesPerBlock = 8;
    static constexpr int Blocks = 2;

    // 16 empty places.
    HolidayList();

    // What a new holiday file holds: 11 dates, then five empty places.
    static QStringList defaultEntries();

    const QStringList& entries() const { return entries_; }
    // Replaces every entry, as loading a file does.
    void setEntries(const QStringList& entries);

    // Places 1..16.
    QString entry(int place) const;
    void setEntry(int place, const QString& text);

    friend bool operator==(const HolidayList&, const HolidayList&) = default;

private:
    QStringList entries_;
};

// The two bytes of one holiday (the 0x10 write): FF FF for an empty place (empty or "*");
// nothing for a text that is not a valid date. The text is day, point, month, optionally a point
// and a year; without a year the PC's current year decides whether the date exists (29.02), and
// a year given is not sent.
std::optional<std::array<std::uint8_t, 2>> encodeHoliday(const QString& text, int currentYear);
// The text of one holiday from its two bytes (the 0x30 read): "dd.mm", or "*" when the month
// decodes to 13 or more or the day to 32 or more. Nothing else is checked.
QString decodeHoliday(std::uint8_t day, std::uint8_t month);

// The dates of a block's eight texts as the write reads them: an empty place for an empty text or
// "*"; nothing when any text of the block is not a valid date.
std::optional<HolidayDates> holidayDatesOfTexts(const HolidayTexts& texts, int currentYear);
// The texts the read shows for a block: "dd.mm", "*" for an empty place.
HolidayTexts textsOfHolidayDates(const HolidayDates& dates);

// A whole block either way; nothing when any place of the block is not a valid date.
std::optional<HolidayBlock> encodeHolidayBlock(const HolidayTexts& texts, int currentYear);
HolidayTexts decodeHolidayBlock(const HolidayBlock& block);

} // namespace orvital
