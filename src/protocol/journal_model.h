#pragma once

#include "protocol/journal_records.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <tuple>
#include <vector>

namespace orvital {

// --- The journals as the page shows them, free of widgets ---

// The number in the first column of a journal grid's row 1..64, right-aligned in four places:
// "   1" .. "   9", "  10" .. "  64".
QString journalRowNumber(int row);

// "hh:mm:ss dd.mm.yy" with every byte as two upper-case hexadecimal digits: the bytes are shown
// as sent, so valid BCD reads as decimal and a damaged byte shows as what it is (1A, FF).
QString journalStampText(const JournalStamp& stamp);

// Event byte of a power record: 0 is a switch-on, anything else a switch-off.
QString powerEventText(std::uint8_t event);
// Event byte of a cover record: 0..3 the four cover events, anything else "Ошибка".
QString coverEventText(std::uint8_t event);

// Date of a command record, "dd.mm.yy" with every byte as two upper-case hexadecimal digits.
QString commandDateText(std::uint8_t day, std::uint8_t month, std::uint8_t year);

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
