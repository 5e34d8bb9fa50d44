#pragma once

#include "protocol/schedule_day.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace orvital {

// One change point as the schedule grid shows it: the time cell and the tariff cell.
struct PointCells {
    QString time;
    QString tariff;

    friend bool operator==(const PointCells&, const PointCells&) = default;
};

// The eight points of one day type, as one row of the schedule grid.
using DayCells = std::array<PointCells, 8>;

// The tariff schedule of the whole year, TarRas: 108 text lines, 9 per month. Line 9m is the
// title of month m (0 = January), lines 9m + 1 .. 9m + 8 are its day types Sunday..Saturday and
// holiday. A day-type line is a two-character abbreviation followed by one 8-character slot
// " hh:mm t" per change point up to the last one that holds anything. A point the grid leaves
// empty before later ones keeps its slot as blanks, so the points after it stay in the model and
// in the schedule file (a reader that knows no blank slot takes it for an invalid time, which is
// an inactive point too). The schedule file holds these lines as they are.
//
// A model shorter than 108 lines (a short file) reads as if the missing lines were empty; storing
// a day type into a missing line grows the model up to it. No line ever holds a line break: a
// text given with one keeps what comes before it, as the grid's cell editor does.
class ScheduleModel {
public:
    static constexpr int Months = 12;
    static constexpr int LinesPerMonth = 9;
    static constexpr int ModelLines = Months * LinesPerMonth;
    static constexpr int DayTypes = 8;
    static constexpr int Points = 8;

    // 108 empty lines.
    ScheduleModel();

    // What a new schedule file holds: every day type of every month 07:00 tariff 1, 22:00
    // tariff 2, under the month titles and the day-type abbreviations.
    static QStringList defaultLines();

    const QStringList& lines() const { return lines_; }
    // Replaces every line, as loading a file does; the model takes as many lines as it is given.
    void setLines(const QStringList& lines);

    int size() const { return int(lines_.size()); }
    // A line beyond the model reads as empty.
    QString line(int index) const;
    void setLine(int index, const QString& text);

    // Line 9 * month + 1 + dayType.
    QString dayLine(int month, int dayType) const;
    void setDayLine(int month, int dayType, const QString& text);

    // LoadTarRas for one day type: the cells of the points its line holds, empty cells for the
    // rest.
    DayCells dayCells(int month, int dayType) const;
    // SaveTarRas for one day type: every point goes into its own slot, an empty one included,
    // and the line ends after its last slot that holds anything.
    void storeDayCells(int month, int dayType, const DayCells& cells);

    friend bool operator==(const ScheduleModel&, const ScheduleModel&) = default;

private:
    QStringList lines_;
};

// The two-character abbreviation a day-type line starts with: "Вс" for Sunday (0) .. "Сб" for
// Saturday (6), "Пр" for holidays (7).
QString dayTypeAbbreviation(int dayType);

// The cells of one day-type line (LoadTarRas): a point whose slot the line holds in full shows
// the slot's time and tariff characters (a blank one as an empty cell), every other point empty
// cells.
DayCells cellsOfDayLine(const QString& line);
// The day-type line with the cells stored into it (SaveTarRas); the abbreviation stays. Each
// point is stored as the write reads its cells: a valid time as "hh:mm", another time text of
// five characters as it is, a tariff as one character; a point whose time is no time and has no
// five characters, or whose tariff is a number past one digit, is stored as an inactive point,
// which is what the write sends for it.
QString dayLineWithCells(QString line, const DayCells& cells);

// What a schedule cell may be left holding after the operator edited it: empty or "*" (no
// point), a time of day as the write reads it ("hh:mm", one-digit hours and seconds allowed) in a
// time cell, a tariff 1..4 as one digit in a tariff cell. Everything else would go to the meter
// as an inactive point or as another tariff than the one shown.
bool isScheduleTimeText(const QString& text);
bool isScheduleTariffText(const QString& text);

// The two bytes of a change point from its grid cells (the 0x11 write). A time that is empty or
// "*", an invalid time or a tariff outside 1..4 make the point inactive (FF FF); an empty or
// non-numeric tariff counts as 1. A tariff text holding a number outside 0..255, however long,
// is a range error (RangeError), raised before the time is looked at.
std::array<std::uint8_t, 2> encodeSchedulePoint(const QString& time, const QString& tariff);
// The cells of a change point from its two bytes (the 0x31 read): "*" in both for a point whose
// hours or minutes are out of range.
PointCells decodeSchedulePoint(std::uint8_t first, std::uint8_t second);

// The change point the write reads from a point's two cells, as above: none for an inactive one.
// The tariff's range error comes before the time is looked at.
std::optional<ChangePoint> changePointOfCells(const QString& time, const QString& tariff);
// The two cells the read shows for a point: "hh:mm" and the tariff digit, "*" in both for an
// inactive one.
PointCells cellsOfChangePoint(const std::optional<ChangePoint>& point);

// A grid row as the day type the write sends, and a day type as the row the read shows. Reading
// the row raises the range error of a tariff before any point is taken.
ScheduleDay scheduleDayOfCells(const DayCells& cells);
DayCells cellsOfScheduleDay(const ScheduleDay& day);

// A whole day type either way. Encoding raises the range error of a tariff before any byte of
// the block is given out.
DayBlock encodeDayBlock(const DayCells& cells);
DayCells decodeDayBlock(const DayBlock& block);

} // namespace orvital
