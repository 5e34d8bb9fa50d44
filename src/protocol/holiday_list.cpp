#include "protocol/holiday_list.h"

#include "base/error.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>

namespace orvital {

namespace {

const QString EmptyMark = QStringLiteral("*");

const QString DefaultDates[] = {
    QStringLiteral("01.01"), QStringLiteral("02.01"), QStringLiteral("23.02"),
    QStringLiteral("08.03"), QStringLiteral("01.05"), QStringLiteral("02.05"),
    QStringLiteral("09.05"), QStringLiteral("12.06"), QStringLiteral("05.10"),
    QStringLiteral("07.11"), QStringLiteral("12.12"),
};

// What comes before the first line break: an entry is one line of the holiday file.
QString oneLine(const QString& text) {
    const auto end = std::find_if(text.begin(), text.end(), [](QChar c) {
        return c == QLatin1Char('\r') || c == QLatin1Char('\n');
    });
    return end == text.end() ? text : text.left(end - text.begin());
}

int indexOfPlace(int place) {
    if (place < 1 || place > HolidayList::Places)
        throw rangeCheckError();
    return place - 1;
}

struct DayMonth {
    int day;
    int month;
};

// A holiday as the operator types it: day, point, month, optionally a point and a year; one or
// two digits each for day and month. The year (the PC's current one when none is typed) only
// decides whether the date exists, so 29.02 is a holiday only in a leap year. A year of one or
// two digits lies in the PC's current century.
std::optional<DayMonth> holidayDate(const QString& text, int currentYear) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*([0-9]{1,2})\\.([0-9]{1,2})(?:\\.([0-9]{1,4}))?\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int day = match.captured(1).toInt();
    const int month = match.captured(2).toInt();
    int year = currentYear;
    if (const QString typed = match.captured(3); !typed.isEmpty()) {
        year = typed.toInt();
        if (typed.size() <= 2)
            year += currentYear - currentYear % 100;
    }
    if (!QDate::isValid(year, month, day))
        return std::nullopt;
    return DayMonth{day, month};
}

} // namespace

HolidayList::HolidayList() : entries_(Places, QString()) {}

QStringList HolidayList::defaultEntries() {
    QStringList entries(std::begin(DefaultDates), std::end(DefaultDates));
    while (entries.size() < Places)
        entries.append(QString());
    return entries;
}

void HolidayList::setEntries(const QStringList& entries) {
    for (int index = 0; index < Places; ++index)
        entries_[index] = index < entries.size() ? oneLine(entries[index]) : QString();
}

QString HolidayList::entry(int place) const {
    return entries_[indexOfPlace(place)];
}

void HolidayList::setEntry(int place, const QString& text) {
    entries_[indexOfPlace(place)] = oneLine(text);
}

namespace {

// A holiday text as the write reads it: an empty place, a date, or nothing for a text that is no
// date.
std::optional<std::optional<HolidayDate>> placeOfText(const QString& text, int currentYear) {
    if (text.isEmpty() || text == EmptyMark)
        return std::optional<HolidayDate>();
    const std::optional<DayMonth> date = holidayDate(text, currentYear);
    if (!date)
        return std::nullopt;
    return std::optional<HolidayDate>(HolidayDate{date->day, date->month});
}

QString textOfPlace(const std::optional<HolidayDate>& date) {
    if (!date)
        return EmptyMark;
    return QStringLiteral("%1.%2")
        .arg(date->day, 2, 10, QLatin1Char('0'))
        .arg(date->month, 2, 10, QLatin1Char('0'));
}

} // namespace

std::optional<std::array<std::uint8_t, 2>> encodeHoliday(const QString& text, int currentYear) {
    const auto place = placeOfText(text, currentYear);
    if (!place)
        return std::nullopt;
    return encodeHolidayDate(*place);
}

QString decodeHoliday(std::uint8_t dayByte, std::uint8_t monthByte) {
    return textOfPlace(decodeHolidayDate(dayByte, monthByte));
}

std::optional<HolidayDates> holidayDatesOfTexts(const HolidayTexts& texts, int currentYear) {
    HolidayDates dates;
    for (int place = 0; place < HolidayList::PlacesPerBlock; ++place) {
        const auto date = placeOfText(texts[place], currentYear);
        if (!date)
            return std::nullopt;
        dates.places[place] = *date;
    }
    return dates;
}

HolidayTexts textsOfHolidayDates(const HolidayDates& dates) {
    HolidayTexts texts;
    for (int place = 0; place < HolidayList::PlacesPerBlock; ++place)
        texts[place] = textOfPlace(dates.places[place]);
    return texts;
}

std::optional<HolidayBlock> encodeHolidayBlock(const HolidayTexts& texts, int currentYear) {
    const std::optional<HolidayDates> dates = holidayDatesOfTexts(texts, currentYear);
    if (!dates)
        return std::nullopt;
    return dates->encode();
}

HolidayTexts decodeHolidayBlock(const HolidayBlock& block) {
    return textsOfHolidayDates(HolidayDates::decode(block));
}

} // namespace orvital
