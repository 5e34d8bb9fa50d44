#include "params/schedule_model.h"

#include "base/error.h"
#include "link/frame.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace orvital {

namespace {

constexpr std::uint8_t Inactive = 0xFF;

// A day-type line: the abbreviation, then one slot per active point.
constexpr int PrefixLength = 2;
constexpr int SlotLength = 8;
constexpr int TimeLength = 5;

constexpr int LargestTariffByte = 0xFF;
constexpr int FirstTariff = 1;
constexpr int LastTariff = 4;

const QString EmptyMark = QStringLiteral("*");

const QString MonthTitles[ScheduleModel::Months] = {
    QStringLiteral("Январь"),  QStringLiteral("Февраль"), QStringLiteral("Март"),
    QStringLiteral("Апрель"),  QStringLiteral("Май"),     QStringLiteral("Июнь"),
    QStringLiteral("Июль"),    QStringLiteral("Август"),  QStringLiteral("Сентябрь"),
    QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"),  QStringLiteral("Декабрь"),
};
// Day-type abbreviations of the model lines, Sunday first, holiday last.
const QString DayTypeAbbreviations[ScheduleModel::DayTypes] = {
    QStringLiteral("Вс"), QStringLiteral("Пн"), QStringLiteral("Вт"), QStringLiteral("Ср"),
    QStringLiteral("Чт"), QStringLiteral("Пт"), QStringLiteral("Сб"), QStringLiteral("Пр"),
};
const QString DefaultPoints = QStringLiteral(" 07:00 1 22:00 2");

// What comes before the first line break: a model line is one line of the schedule file.
QString oneLine(const QString& text) {
    const auto end = std::find_if(text.begin(), text.end(), [](QChar c) {
        return c == QLatin1Char('\r') || c == QLatin1Char('\n');
    });
    return end == text.end() ? text : text.left(end - text.begin());
}

int lineIndex(int month, int dayType) {
    return ScheduleModel::LinesPerMonth * month + 1 + dayType;
}

int slotStart(int point) {
    return PrefixLength + SlotLength * point;
}

bool isEmptyCell(const QString& text) {
    return text.isEmpty() || text == EmptyMark;
}

struct TimeOfDay {
    int hours;
    int minutes;
};

// A time as the operator types it: one or two digits of hours, a colon, two digits of minutes and
// optionally a colon and two digits of seconds, which are ignored. Anything else is no time.
std::optional<TimeOfDay> timeOfDay(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).toInt();
    const int seconds = match.captured(3).isEmpty() ? 0 : match.captured(3).toInt();
    if (hours > 23 || minutes > 59 || seconds > 59)
        return std::nullopt;
    return TimeOfDay{hours, minutes};
}

QString timeText(int hours, int minutes) {
    return QStringLiteral("%1:%2")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'));
}

// The time text a model slot gets: a valid time in its five-character form; another text of five
// characters as typed (the slot layout holds); nothing for any other text, whose length would
// shift the slots after it.
std::optional<QString> slotTime(const QString& text) {
    if (const auto time = timeOfDay(text))
        return timeText(time->hours, time->minutes);
    if (text.size() == TimeLength)
        return text;
    return std::nullopt;
}

// Inserts at a 0-based position; a position past the end appends.
void insertAt(QString& line, qsizetype position, const QString& text) {
    line.insert(std::min(position, line.size()), text);
}

// The tariff cell as a number: decimal digits with an optional sign, blanks around them allowed.
// Any other text is no number (the tariff then counts as 1). A number is range-checked whatever
// its length: "99999999999" is far outside a byte, not a text that fails to convert.
std::optional<int> tariffNumber(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^([+-]?)0*([0-9]+)$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QString digits = match.captured(2);
    // Past three significant digits no number fits a byte, and toInt() would give up on it.
    if (digits.size() > 3)
        throw rangeCheckError();
    const int magnitude = digits.toInt();
    const bool negative = match.captured(1) == QLatin1String("-");
    if ((negative && magnitude != 0) || magnitude > LargestTariffByte)
        throw rangeCheckError();
    return magnitude;
}

} // namespace

ScheduleModel::ScheduleModel() : lines_(ModelLines, QString()) {}

QStringList ScheduleModel::defaultLines() {
    QStringList lines;
    lines.reserve(ModelLines);
    for (const QString& title : MonthTitles) {
        lines.append(title);
        for (const QString& abbreviation : DayTypeAbbreviations)
            lines.append(abbreviation + DefaultPoints);
    }
    return lines;
}

void ScheduleModel::setLines(const QStringList& lines) {
    QStringList kept;
    kept.reserve(lines.size());
    for (const QString& text : lines)
        kept.append(oneLine(text));
    lines_ = kept;
}

QString ScheduleModel::line(int index) const {
    return index >= 0 && index < lines_.size() ? lines_[index] : QString();
}

void ScheduleModel::setLine(int index, const QString& text) {
    if (index < 0)
        throw rangeCheckError();
    while (lines_.size() <= index)
        lines_.append(QString());
    lines_[index] = oneLine(text);
}

QString ScheduleModel::dayLine(int month, int dayType) const {
    return line(lineIndex(month, dayType));
}

void ScheduleModel::setDayLine(int month, int dayType, const QString& text) {
    setLine(lineIndex(month, dayType), text);
}

DayCells ScheduleModel::dayCells(int month, int dayType) const {
    return cellsOfDayLine(dayLine(month, dayType));
}

void ScheduleModel::storeDayCells(int month, int dayType, const DayCells& cells) {
    setDayLine(month, dayType, dayLineWithCells(dayLine(month, dayType), cells));
}

QString dayTypeAbbreviation(int dayType) {
    if (dayType < 0 || dayType >= ScheduleModel::DayTypes)
        throw rangeCheckError();
    return DayTypeAbbreviations[dayType];
}

DayCells cellsOfDayLine(const QString& line) {
    DayCells cells;
    for (int point = 0; point < ScheduleModel::Points; ++point) {
        const int slot = slotStart(point);
        if (line.size() < slot + SlotLength)
            continue;
        cells[point] = {line.mid(slot + 1, TimeLength), line.mid(slot + 2 + TimeLength, 1)};
    }
    return cells;
}

QString dayLineWithCells(QString line, const DayCells& cells) {
    for (int point = 0; point < ScheduleModel::Points; ++point) {
        const int slot = slotStart(point);
        if (line.size() < slot + SlotLength)
            line.append(QString(SlotLength, QLatin1Char(' ')));
        const PointCells& cell = cells[point];
        const std::optional<QString> time =
            isEmptyCell(cell.time) ? std::nullopt : slotTime(cell.time);
        // The first point that is not stored ends the line: the points after it would have no
        // slot position of their own.
        if (!time || isEmptyCell(cell.tariff) || cell.tariff.size() > 1) {
            line.truncate(slot);
            break;
        }
        line.remove(slot, SlotLength);
        insertAt(line, slot, QLatin1Char(' ') + *time);
        insertAt(line, slot + 1 + TimeLength, QLatin1Char(' ') + cell.tariff);
    }
    return line;
}

std::uint8_t daySelector(int month, int dayType) {
    return static_cast<std::uint8_t>(16 * month + dayType);
}

std::array<std::uint8_t, 2> encodeSchedulePoint(const QString& time, const QString& tariff) {
    if (isEmptyCell(time))
        return {Inactive, Inactive};
    const int number = tariffNumber(tariff).value_or(FirstTariff);
    if (number < FirstTariff || number > LastTariff)
        return {Inactive, Inactive};
    const auto parsed = timeOfDay(time);
    if (!parsed)
        return {Inactive, Inactive};
    // Bits 7..6 of the first byte carry the tariff, bits 5..0 the hours.
    return {static_cast<std::uint8_t>(IntToHex(parsed->hours) + 64 * (number - 1)),
            IntToHex(parsed->minutes)};
}

PointCells decodeSchedulePoint(std::uint8_t first, std::uint8_t second) {
    const int hours = HexToInt(first & 0x3F);
    const int minutes = HexToInt(second);
    if (minutes >= 60 || hours >= 24)
        return {EmptyMark, EmptyMark};
    return {timeText(hours, minutes), QString::number((first >> 6) + 1)};
}

DayBlock encodeDayBlock(const DayCells& cells) {
    DayBlock block;
    for (int point = 0; point < ScheduleModel::Points; ++point) {
        const auto bytes = encodeSchedulePoint(cells[point].time, cells[point].tariff);
        block[2 * point] = bytes[0];
        block[2 * point + 1] = bytes[1];
    }
    return block;
}

DayCells decodeDayBlock(const DayBlock& block) {
    DayCells cells;
    for (int point = 0; point < ScheduleModel::Points; ++point)
        cells[point] = decodeSchedulePoint(block[2 * point], block[2 * point + 1]);
    return cells;
}

} // namespace orvital
