#include "protocol/schedule_model.h"

#include "base/error.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace orvital {

namespace {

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
// characters as typed (the slot layout holds); nothing for any other text, which no write reads
// as a time either.
std::optional<QString> slotTime(const QString& text) {
    if (const auto time = timeOfDay(text))
        return timeText(time->hours, time->minutes);
    if (text.size() == TimeLength)
        return text;
    return std::nullopt;
}

// The tariff cell as a number: decimal digits with an optional sign, blanks around them allowed.
// Any other text is no number (the tariff then counts as 1). A number is range-checked whatever
// its length: "99999999999" is far outside a byte, not a text that fails to convert.
// The number and whether it fits a byte; no number: nullopt.
struct TariffValue {
    int number;
    bool fitsByte;
};

std::optional<TariffValue> tariffValue(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^([+-]?)0*([0-9]+)$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QString digits = match.captured(2);
    // Past three significant digits no number fits a byte, and toInt() would give up on it.
    if (digits.size() > 3)
        return TariffValue{0, false};
    const int magnitude = digits.toInt();
    const bool negative = match.captured(1) == QLatin1String("-");
    return TariffValue{magnitude, !(negative && magnitude != 0) && magnitude <= LargestTariffByte};
}

std::optional<int> tariffNumber(const QString& text) {
    const auto value = tariffValue(text);
    if (!value)
        return std::nullopt;
    if (!value->fitsByte)
        throw rangeCheckError();
    return value->number;
}

// The tariff character a model slot gets, read as the write reads the cell: one character as
// typed; a longer number as its digit; a longer text that is no number as "1", which is what the
// write takes it for. Nothing for a number past one digit: the write sends the point inactive.
std::optional<QChar> slotTariff(const QString& text) {
    if (text.size() == 1)
        return text[0];
    const auto value = tariffValue(text);
    if (!value)
        return QLatin1Char('1');
    if (!value->fitsByte || value->number > 9)
        return std::nullopt;
    return QChar(QLatin1Char('0' + value->number));
}

QString blankSlot() {
    return QString(SlotLength, QLatin1Char(' '));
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
    // A blank half of a slot is a point the grid left empty.
    const auto cellText = [](const QString& text) {
        return text.trimmed().isEmpty() ? QString() : text;
    };
    DayCells cells;
    for (int point = 0; point < ScheduleModel::Points; ++point) {
        const int slot = slotStart(point);
        if (line.size() < slot + SlotLength)
            continue;
        cells[point] = {cellText(line.mid(slot + 1, TimeLength)),
                        cellText(line.mid(slot + 2 + TimeLength, 1))};
    }
    return cells;
}

QString dayLineWithCells(QString line, const DayCells& cells) {
    // Every point keeps its own slot, so an empty point before others no longer takes them out of
    // the model: an empty or "*" half is stored blank and read back as an empty cell, which the
    // write sends as the grid did. The line ends after its last slot that holds anything.
    QString kept = line.left(PrefixLength).leftJustified(PrefixLength, QLatin1Char(' '));
    QString slotTexts;
    for (int point = 0; point < ScheduleModel::Points; ++point) {
        const PointCells& cell = cells[point];
        QString slot = blankSlot();
        const std::optional<QString> time =
            isEmptyCell(cell.time) ? QString(TimeLength, QLatin1Char(' ')) : slotTime(cell.time);
        const std::optional<QChar> tariff =
            isEmptyCell(cell.tariff) ? QChar(QLatin1Char(' ')) : slotTariff(cell.tariff);
        // A time that is none, or a tariff the meter has no place for, is an inactive point
        // whatever the other cell says.
        if (time && tariff) {
            slot.replace(1, TimeLength, *time);
            slot[2 + TimeLength] = *tariff;
        }
        slotTexts += slot;
    }
    while (slotTexts.endsWith(blankSlot()))
        slotTexts.chop(SlotLength);
    return kept + slotTexts;
}

bool isScheduleTimeText(const QString& text) {
    return isEmptyCell(text) || timeOfDay(text).has_value();
}

bool isScheduleTariffText(const QString& text) {
    return isEmptyCell(text) ||
           (text.size() == 1 && text[0] >= QLatin1Char('1') && text[0] <= QLatin1Char('4'));
}

std::optional<ChangePoint> changePointOfCells(const QString& time, const QString& tariff) {
    if (isEmptyCell(time))
        return std::nullopt;
    const int number = tariffNumber(tariff).value_or(FirstTariff);
    if (number < FirstTariff || number > LastTariff)
        return std::nullopt;
    const auto parsed = timeOfDay(time);
    if (!parsed)
        return std::nullopt;
    return ChangePoint{parsed->hours, parsed->minutes, number};
}

PointCells cellsOfChangePoint(const std::optional<ChangePoint>& point) {
    if (!point)
        return {EmptyMark, EmptyMark};
    return {timeText(point->hours, point->minutes), QString::number(point->tariff)};
}

ScheduleDay scheduleDayOfCells(const DayCells& cells) {
    ScheduleDay day;
    for (int point = 0; point < ScheduleModel::Points; ++point)
        day.points[point] = changePointOfCells(cells[point].time, cells[point].tariff);
    return day;
}

DayCells cellsOfScheduleDay(const ScheduleDay& day) {
    DayCells cells;
    for (int point = 0; point < ScheduleModel::Points; ++point)
        cells[point] = cellsOfChangePoint(day.points[point]);
    return cells;
}

std::array<std::uint8_t, 2> encodeSchedulePoint(const QString& time, const QString& tariff) {
    return encodeChangePoint(changePointOfCells(time, tariff));
}

PointCells decodeSchedulePoint(std::uint8_t first, std::uint8_t second) {
    return cellsOfChangePoint(decodeChangePoint(first, second));
}

DayBlock encodeDayBlock(const DayCells& cells) {
    return scheduleDayOfCells(cells).encode();
}

DayCells decodeDayBlock(const DayBlock& block) {
    return cellsOfScheduleDay(ScheduleDay::decode(block));
}

} // namespace orvital
