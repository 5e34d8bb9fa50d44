#pragma once

#include "protocol/command_names.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <tuple>
#include <vector>

namespace orvital {

// --- The meter's three event journals, free of widgets ---

// Every journal holds this many records, numbered 0..63 on the line.
inline constexpr int JournalRecords = 64;

// The number in the first column of a journal grid's row 1..64, right-aligned in four places:
// "   1" .. "   9", "  10" .. "  64".
QString journalRowNumber(int row);

// Hours, minutes, seconds, day, month, two-digit year, as the meter sends them.
using JournalStamp = std::array<std::uint8_t, 6>;
// "hh:mm:ss dd.mm.yy" with every byte as two upper-case hexadecimal digits: the bytes are shown
// as sent, so valid BCD reads as decimal and a damaged byte shows as what it is (1A, FF).
QString journalStampText(const JournalStamp& stamp);

// Event byte of a power record: 0 is a switch-on, anything else a switch-off.
QString powerEventText(std::uint8_t event);
// Event byte of a cover record: 0..3 the four cover events, anything else "Ошибка".
QString coverEventText(std::uint8_t event);

// Date of a command record, "dd.mm.yy" with every byte as two upper-case hexadecimal digits.
QString commandDateText(std::uint8_t day, std::uint8_t month, std::uint8_t year);

// The five mask bytes of a command record as they stand in the reply (bytes 5..9): mask C high
// and low byte, mask B, mask A high and low byte.
using RecordMasks = std::array<std::uint8_t, 5>;
// One of the record's masks as a number; bit k = the mask's first command + k.
std::uint16_t commandMaskBits(const RecordMasks& masks, CommandMask mask);
// The commands the record names, mask A bits 0..15, mask B bits 0..7, mask C bits 0..15.
std::vector<std::uint8_t> acceptedCommands(const RecordMasks& masks);
// Their names, in the same order.
QStringList acceptedCommandNames(const RecordMasks& masks);

// --- The detail list of a clicked date ---

// The title line of the list: the fixed text, then the date as the grid shows it.
QString detailListTitle(const QString& dateText);
// The year of a date text: its 7th and 8th characters when it has exactly eight, else "0".
QString dateYearText(const QString& dateText);
// A text read as a decimal number, optionally signed. Anything else is a conversion error with
// the message "'<text>' is not a valid integer value".
int dateYearNumber(const QString& text);
// Whether the clicked cell (col, row) of the command journal, holding dateText, gets the list:
// a date row of the date column whose year is 6 or more. Raises the conversion error when the
// year of a date row is not a decimal number (a record of FF bytes).
bool listsAcceptedCommands(int col, int row, const QString& dateText);

// The journal masks: the five mask bytes of each of the 64 command records as last read, kept
// as five tables of 64 bytes (one per record byte). The journal page lists a clicked date's
// commands from here; the parameter report fills it with its own read. All zero at first, so
// nothing is listed before a read.
class JournalMasks {
public:
    static constexpr int Records = JournalRecords;
    static constexpr int Tables = int(std::tuple_size_v<RecordMasks>);

    // Record 0..63; a range error outside.
    RecordMasks record(int record) const;
    void setRecord(int record, const RecordMasks& masks);
    // Table 0..4 is record byte 5..9 of every record.
    const std::array<std::uint8_t, Records>& table(int table) const;
    QStringList acceptedCommandNames(int record) const;
    void clear();

    friend bool operator==(const JournalMasks&, const JournalMasks&) = default;

private:
    std::array<std::array<std::uint8_t, Records>, Tables> tables_{};
};

} // namespace orvital
