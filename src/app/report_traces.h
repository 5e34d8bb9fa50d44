#pragma once

#include "files/parameter_report.h"

#include <QString>

namespace orvital {

class AccessPage;
class ConnectionPage;
class Dialogs;
class JournalPage;
class MeterLink;
class ReadingsPage;
class ReportPage;
class SchedulePage;
class TimePage;

// The pages of the window a report is written from: the report page's boxes, the port and speed
// selectors and the address field give its settings; the access, clock and readings pages show
// what the report's page reads read, the readings page the month-start readings, the schedule
// page the schedule in its grid and model, the journal page the command journal's masks.
struct ReportPages {
    ReportPage& report;
    ConnectionPage& connection;
    AccessPage& access;
    TimePage& time;
    ReadingsPage& readings;
    SchedulePage& schedule;
    JournalPage& journal;
};

// The report's traces on the window's pages, through the pages' own show code.
class PageReportTraces : public ReportTraces {
public:
    explicit PageReportTraces(const ReportPages& pages) : pages_(pages) {}

    void groupAddress(const std::optional<MeterAddress>& address) override;
    void clock(const ClockRecord& record) override;
    std::optional<ShownDate> clockPageDate() const override;
    void season(const SeasonSwitching& season) override;
    void currentReadings(const TariffReadings& readings) override;
    void monthStartReadings(int month, const TariffReadings& readings) override;
    void scheduleMonth(int month) override;
    void scheduleDay(int dayType, const DayCells& cells) override;
    void scheduleMonthRead(int month) override;
    void commandRecord(int record, const RecordMasks& masks) override;

private:
    ReportPages pages_;
};

// The report's settings as the window holds them: the ticked boxes of the report page, the port
// and speed selectors, the address field.
ReportSettings reportSettings(const ReportPages& pages);

// "Сохранение в файл" on the report page: the save dialog in the program folder, the report, and
// the box that says what could not be read.
void saveParameterReport(const ReportPages& pages, MeterLink& link, Dialogs& dialogs,
                         const QString& programFolder);

} // namespace orvital
