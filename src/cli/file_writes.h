#pragma once

#include "protocol/page_reads.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace orvital {
class HolidayList;
class ScheduleModel;
class SettingsFile;
} // namespace orvital

namespace orvital::cli {

// One write of orvital-cli without the window: the exchanges of one page handler, with the values
// the handler would read from its controls after the file had been loaded into the page. A failed
// exchange ends the step with the exchange's verdict text, a value the page refuses with the
// page's own message ("DataError!", "DateError!"); a range error (AppError) is thrown, as the page
// throws it, and stops the meter's run.
struct WriteStep {
    const char* handler; // the page handler whose exchanges it makes
    QString caption; // what the progress line and the failures name ("Лимит мощности")
    std::function<StepResult(ReadContext&)> run;
};

// set-time: the computer's clock into the meter (Button8Click with "Из компьютера" ticked).
std::vector<WriteStep> clockWrite();
// set-time --if-drift-over: first the meter's clock and its season flag, read as the page
// "Время" reads them (Button7Click, Button9Click), then the write of clockWrite() only when the
// meter's clock is more than `overSeconds` away from the PC's (ClockDrift, protocol/clock.h).
// `note` hears the drift of every meter whose clock and flag were read, and whether the clock
// is set. A failed read (or a clock record without a date or a time of day) fails its step and
// nothing is written.
std::vector<WriteStep> clockWriteIfDrift(int overSeconds,
                                         std::function<void(qint64 driftS, bool set)> note);
// write-schedule: Button11Click for each month, January first.
std::vector<WriteStep> scheduleWrites(const ScheduleModel& model);
// write-holidays: Button13Click.
std::vector<WriteStep> holidayWrites(const HolidayList& list);
// write-settings: the write steps of the pulse-output, display and tariff-control pages for the
// meter type, in the pages' order, for the groups the file holds (settings_groups.h); the captions
// of the groups left alone go into `leftAlone`, in the same order.
std::vector<WriteStep> settingsWrites(const SettingsFile& file, int meterType,
                                      QStringList& leftAlone);

} // namespace orvital::cli
