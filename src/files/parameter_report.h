#pragma once

#include "protocol/addresses.h"
#include "protocol/clock.h"
#include "protocol/journal_records.h"
#include "protocol/readings.h"
#include "protocol/report_boxes.h"
#include "protocol/schedule_model.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvital {

class MeterLink;

// What the report takes from the program rather than from the meter.
struct ReportSettings {
    QString port;        // the text of the port selector (key "Порт")
    int speedIndex = -1; // the item of the speed selector (key "Скорость")
    QString address;     // the text of the address field (key "Адрес")
    QStringList boxes;   // the groups ticked, by box name
};

// A date as the clock page's fields hold it: the calendar's day, the month and the year fields.
struct ShownDate {
    int day = 1;
    int month = 1;
    int year = 2000;
};

// What the report leaves on the pages besides the file: the same traces the pages' own reads
// leave, so the controls end as after those reads. Every method does nothing by default: the
// command line has no pages.
class ReportTraces {
public:
    virtual ~ReportTraces() = default;

    // The group address field: cleared (nothing) as each read begins, the address when it came.
    virtual void groupAddress(const std::optional<MeterAddress>&) {}
    // A clock record that came: the time fields, and the date fields when it holds a date.
    virtual void clock(const ClockRecord&) {}
    // The date the clock page shows. A clock record whose date is broken leaves the page's date
    // as it was, and the report writes that; without a page there is none.
    virtual std::optional<ShownDate> clockPageDate() const { return std::nullopt; }
    virtual void season(const SeasonSwitching&) {}
    virtual void currentReadings(const TariffReadings&) {}
    // The readings at the start of month 0..11 (January first).
    virtual void monthStartReadings(int, const TariffReadings&) {}
    // The schedule grid turns to month 0..11 (the month selector without its change action) and
    // shows what the schedule model holds for it.
    virtual void scheduleMonth(int) {}
    // Day type 0..7 of the month shown, as read.
    virtual void scheduleDay(int, const DayCells&) {}
    // All eight day types of month 0..11 were read: the grid's month replaces the model's.
    virtual void scheduleMonthRead(int) {}
    // The masks of command-journal record 0..63, for the journal page's detail list.
    virtual void commandRecord(int, const RecordMasks&) {}
};

// What a report run could not read, in the words of the message box that ends such a run.
struct ReportOutcome {
    bool meterAnswered = true; // false: the presence check ended the run
    QStringList missing; // "Максимумы", "Журнал команд (записи 12–63)", ...

    // The text of the box that ends the run, or an empty text when everything was read.
    QString message() const;
};

// The parameter report: the groups ticked, read from the meter and written into an INI file in
// cp1251, one section per group. A value the meter did not send is never written: a group whose
// exchanges all fail is left out of the file and named in the outcome. Each group goes into the
// file in one replace when it is complete, so a run that stops leaves every finished group in the
// file, and a report over an older one replaces only the keys it writes.
ReportOutcome writeParameterReport(const ReportSettings& settings, MeterLink& link,
                                   ReportTraces& traces, const QString& path);

} // namespace orvital
