// The calendar pages read without the window: the tariff schedule of the whole year and the
// holiday table, as JSON values. The names are documented in docs/cli-json/schedule.md and
// holidays.md.

#include "link/meter_link.h"
#include "protocol/holiday_block.h"
#include "protocol/page_reads.h"
#include "protocol/schedule_day.h"

#include <QJsonArray>

namespace orvital {

namespace {

constexpr int Months = 12;
constexpr int DayTypes = 8;

// Day types 0..7 as the grid's rows run: Sunday first, holidays last.
const char* const DayTypeNames[DayTypes] = {
    "sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "holiday",
};

QString twoDigits(int number) {
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

// The active points of a day type, each with its place 1..8; an inactive point (FF FF, or bytes
// that are no time of day) is left out.
QJsonArray pointsJson(const ScheduleDay& day) {
    QJsonArray points;
    for (int point = 0; point < ScheduleDay::Points; ++point) {
        const std::optional<ChangePoint>& change = day.points[point];
        if (!change)
            continue;
        points.append(QJsonObject{
            {QStringLiteral("point"), point + 1},
            {QStringLiteral("time"), twoDigits(change->hours) + u':' + twoDigits(change->minutes)},
            {QStringLiteral("tariff"), change->tariff},
        });
    }
    return points;
}

// One month as the page's read of it: its eight day types in order, one exchange each, stopping
// at the first that fails. The day types read before a failure are sound and go in.
StepResult readMonth(ReadContext& context, QJsonObject& values, int month) {
    QJsonArray dayTypes;
    StepResult result;
    for (int dayType = 0; dayType < DayTypes; ++dayType) {
        const Reply reply = readScheduleDay(context.link, month, dayType);
        if (!reply) {
            result = StepResult::failed(verdictText(reply.verdict()));
            break;
        }
        dayTypes.append(QJsonObject{
            {QStringLiteral("day_type"), QLatin1String(DayTypeNames[dayType])},
            {QStringLiteral("points"), pointsJson(ScheduleDay::decode(reply))},
        });
    }
    if (!dayTypes.isEmpty()) {
        QJsonArray months = values.value(QStringLiteral("months")).toArray();
        months.append(QJsonObject{
            {QStringLiteral("month"), month + 1},
            {QStringLiteral("day_types"), dayTypes},
        });
        values.insert(QStringLiteral("months"), months);
    }
    return result;
}

// The holiday table, block 0 (places 1..8) then block 1 (places 9..16), stopping at the first
// block that fails; the places of a block read before a failure go in.
StepResult readHolidays(ReadContext& context, QJsonObject& values) {
    QJsonArray places;
    StepResult result;
    for (int block = 0; block < HolidayDates::Blocks; ++block) {
        const Reply reply = readHolidayBlock(context.link, block);
        if (!reply) {
            result = StepResult::failed(verdictText(reply.verdict()));
            break;
        }
        for (const std::optional<HolidayDate>& date : HolidayDates::decode(reply).places) {
            if (date)
                places.append(QJsonObject{
                    {QStringLiteral("day"), date->day},
                    {QStringLiteral("month"), date->month},
                });
            else
                places.append(QJsonValue::Null);
        }
    }
    if (!places.isEmpty())
        values.insert(QStringLiteral("holidays"), places);
    return result;
}

} // namespace

std::vector<ReadStep> scheduleReads() {
    std::vector<ReadStep> steps;
    steps.reserve(Months);
    for (int month = 0; month < Months; ++month)
        steps.push_back(
            {"Button12Click", MeterTypes::Both, [month](ReadContext& context, QJsonObject& values) {
                 return readMonth(context, values, month);
             }});
    return steps;
}

std::vector<ReadStep> holidayReads() {
    return {
        {"Button4Click", MeterTypes::Both, readHolidays},
    };
}

} // namespace orvital
