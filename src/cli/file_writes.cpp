#include "cli/file_writes.h"

#include "base/error.h"
#include "cli/settings_groups.h"
#include "files/settings_file.h"
#include "link/clock.h"
#include "link/meter_link.h"
#include "protocol/clock.h"
#include "protocol/display.h"
#include "protocol/holiday_list.h"
#include "protocol/pulse_limits.h"
#include "protocol/schedule_model.h"
#include "protocol/tariff_count.h"

#include <QDateTime>
#include <QVariantList>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace orvital::cli {

namespace {

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

StepResult outcomeOf(const Reply& reply) {
    return reply ? StepResult{} : StepResult::failed(verdictText(reply.verdict()));
}

// The messages of the pages for a value they do not send.
const QString DataErrorText = QStringLiteral("DataError!");
const QString DateErrorText = QStringLiteral("DateError!");
// The clock page's message for a clock record without a valid date.
const QString TimeDateErrorText = QStringLiteral("TimeDateError!");

// The ranges of the clock page's year field and calendar.
constexpr int FirstClockYear = 1998;
constexpr int LastClockYear = 2097;

// What a radio group of `items` items selects for a stored item index: the last item for one
// beyond them, no item (-1) for a negative one.
int radioItem(int stored, int items) {
    return stored < 0 ? -1 : std::min(stored, items - 1);
}

constexpr int PulseFunctionItems = 3; // "5000 имп./кВт", "10000 имп./кВт", "Управление нагрузкой"
constexpr int TariffCountItems = 4; // "1" .. "4"
constexpr int DisplayTimeMax = 255; // the display-time spin fields' range 0..255

// The clock page after SetTime: the year field keeps its range, the calendar the month's days.
ClockRecord clockRecordAt(const QDateTime& now) {
    const int year = std::clamp(now.date().year(), FirstClockYear, LastClockYear);
    const int month = now.date().month();
    const int day = std::clamp(now.date().day(), 1, QDate(year, month, 1).daysInMonth());
    const QDate date(year, month, day);
    ClockRecord record;
    record.weekday = meterDayOfWeek(date);
    record.hours = now.time().hour();
    record.minutes = now.time().minute();
    record.seconds = now.time().second();
    record.day = day;
    record.month = month;
    record.year = year;
    return record;
}

// A four-digit limit as the limits page writes its edit box's text.
StepResult writeLimit(ReadContext& context,
                      Reply (*write)(MeterLink&, const std::array<std::uint8_t, 2>&),
                      const QString& text) {
    const auto limit = encodeFourDigitLimit(text);
    if (!limit)
        return StepResult::failed(DataErrorText);
    return outcomeOf(write(context.link, *limit));
}

// The step of one settings group from the values the page's load takes from the file (the
// file's keys of that page, in key order, with their reading defaults).
std::function<StepResult(ReadContext&)> settingsStep(const QString& handler,
                                                     const QVariantList& v) {
    if (handler == QLatin1String("Button23Click")) {
        const int item = radioItem(v.at(0).toInt(), PulseFunctionItems);
        return [item](ReadContext& context) {
            // No item selected: the page sends nothing.
            const std::optional<std::uint8_t> code = pulseFunctionCode(item);
            return code ? outcomeOf(writePulseFunction(context.link, *code)) : StepResult{};
        };
    }
    if (handler == QLatin1String("Button29Click")) {
        const QString text = v.at(1).toString();
        return [text](ReadContext& context) { return writeLimit(context, writePowerLimit, text); };
    }
    if (handler == QLatin1String("Button31Click")) {
        const QString text = v.at(2).toString();
        return
            [text](ReadContext& context) { return writeLimit(context, writeMonthlyLimit, text); };
    }
    if (handler == QLatin1String("Button36Click")) {
        // An odd number ticks the box.
        MaskBits shown{};
        for (std::size_t bit = 0; bit < shown.size(); ++bit)
            shown[bit] = (v.at(qsizetype(bit)).toInt() & 1) != 0;
        return [shown](ReadContext& context) {
            return outcomeOf(writeMainDisplayMask(context.link, shown));
        };
    }
    if (handler == QLatin1String("Button50Click")) {
        // The spin fields bring a number outside their range to the nearest bound.
        DisplayTimes times{};
        for (std::size_t i = 0; i < times.size(); ++i)
            times[i] = std::clamp(v.at(qsizetype(8 + i)).toInt(), 0, DisplayTimeMax);
        return [times](ReadContext& context) {
            return outcomeOf(writeDisplayTimes(context.link, times));
        };
    }
    if (handler == QLatin1String("Button40Click")) {
        // The count is the item index + 1; with no item selected 0 goes out.
        const int stored = v.at(0).toInt();
        const int item = stored <= 0 ? -1 : radioItem(stored - 1, TariffCountItems);
        return [item](ReadContext& context) {
            return outcomeOf(writeTariffCount(context.link, {item + 1}));
        };
    }
    return {};
}

} // namespace

std::vector<WriteStep> clockWrite() {
    return {{"Button8Click", u8("Время"), [](ReadContext& context) {
                 return outcomeOf(
                     writeClock(context.link, clockRecordAt(context.clock.localNow())));
             }}};
}

std::vector<WriteStep> clockWriteIfDrift(int overSeconds,
                                         std::function<void(qint64 driftS, bool set)> note) {
    // What the reads found, for the write after them; a fresh state per meter's set of steps.
    struct Found {
        std::optional<ClockRecord> record;
        QDateTime pcAt;
        std::optional<qint64> drift;
    };
    const auto found = std::make_shared<Found>();
    std::vector<WriteStep> steps;
    steps.push_back({"Button7Click", u8("Время"), [found](ReadContext& context) {
                         *found = {};
                         const Reply reply = readClock(context.link);
                         if (!reply)
                             return outcomeOf(reply);
                         found->pcAt = context.clock.localNow();
                         const ClockRecord record = ClockRecord::decode(reply);
                         // No drift without a date and a time of day.
                         if (!record.date().isValid() || !record.time().isValid())
                             return StepResult::failed(TimeDateErrorText);
                         found->record = record;
                         return StepResult{};
                     }});
    steps.push_back({"Button9Click", u8("Сезонное время"), [found](ReadContext& context) {
                         // The clock read failed and said so: nothing more goes out.
                         if (!found->record)
                             return StepResult{};
                         const Reply reply = readSeason(context.link);
                         if (!reply)
                             return outcomeOf(reply);
                         found->drift = ClockDrift::of(*found->record,
                                                       SeasonSwitching::decode(reply).automatic(),
                                                       found->pcAt);
                         return StepResult{};
                     }});
    const WriteStep write = clockWrite().front();
    steps.push_back(
        {write.handler, write.caption,
         [found, overSeconds, note = std::move(note), run = write.run](ReadContext& context) {
             if (!found->drift)
                 return StepResult{};
             const bool set = std::abs(*found->drift) > overSeconds;
             if (note)
                 note(*found->drift, set);
             return set ? run(context) : StepResult{};
         }});
    return steps;
}

std::vector<WriteStep> scheduleWrites(const ScheduleModel& model) {
    const auto shared = std::make_shared<const ScheduleModel>(model);
    const QStringList titles = ScheduleModel::defaultLines();
    std::vector<WriteStep> steps;
    for (int month = 0; month < ScheduleModel::Months; ++month)
        steps.push_back(
            {"Button11Click",
             u8("Тарифное расписание, %1").arg(titles.at(month * ScheduleModel::LinesPerMonth)),
             [shared, month](ReadContext& context) {
                 for (int dayType = 0; dayType < ScheduleModel::DayTypes; ++dayType) {
                     // A tariff beyond a byte is a range error before this day type goes out;
                     // the day types sent before it stay written.
                     const ScheduleDay day = scheduleDayOfCells(shared->dayCells(month, dayType));
                     const Reply reply = writeScheduleDay(context.link, month, dayType, day);
                     if (!reply)
                         return outcomeOf(reply);
                 }
                 return StepResult{};
             }});
    return steps;
}

std::vector<WriteStep> holidayWrites(const HolidayList& list) {
    return {{"Button13Click", u8("Праздники"), [list](ReadContext& context) {
                 const int currentYear = context.clock.localNow().date().year();
                 for (int block = 0; block < HolidayList::Blocks; ++block) {
                     HolidayTexts texts;
                     for (int i = 0; i < HolidayList::PlacesPerBlock; ++i)
                         texts[std::size_t(i)] =
                             list.entry(block * HolidayList::PlacesPerBlock + i + 1);
                     const std::optional<HolidayDates> dates =
                         holidayDatesOfTexts(texts, currentYear);
                     // Nothing of this block goes out, nor of any block after it.
                     if (!dates)
                         return StepResult::failed(DateErrorText);
                     const Reply reply = writeHolidayBlock(context.link, block, *dates);
                     if (!reply)
                         return outcomeOf(reply);
                 }
                 return StepResult{};
             }}};
}

std::vector<WriteStep> settingsWrites(const SettingsFile& file, int meterType,
                                      QStringList& leftAlone) {
    std::vector<WriteStep> steps;
    // The groups are listed in the pages' order and each page's steps in its own.
    for (const SettingsGroup& group : settingsGroups()) {
        if (!group.runsFor(meterType))
            continue;
        const QString caption = u8(group.caption);
        // Only the groups the file feeds go out: any other one would carry defaults nobody chose.
        if (!holding(file, group).any) {
            leftAlone << caption;
            continue;
        }
        const QString handler = QString::fromLatin1(group.handler);
        auto run = settingsStep(handler, file.readPage(QString::fromLatin1(group.page)));
        if (!run)
            throw AppError(QStringLiteral("No settings write for ") + handler);
        steps.push_back({group.handler, caption, std::move(run)});
    }
    return steps;
}

} // namespace orvital::cli
