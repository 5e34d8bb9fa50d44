#pragma once

#include <QString>
#include <QStringList>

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

// The pages the report reads through or leaves its traces on: the page reads of the address,
// clock and readings pages run as they do there, the month-start readings go into the readings
// page's grid, the schedule into the schedule page's grid and model, the command journal into
// the journal page's masks.
struct ReportPages {
    ReportPage& report;
    ConnectionPage& connection;
    AccessPage& access;
    TimePage& time;
    ReadingsPage& readings;
    SchedulePage& schedule;
    JournalPage& journal;
};

// What a report run could not read, in the words of the message box that ends such a run.
struct ReportOutcome {
    bool meterAnswered = true; // false: the presence check ended the run
    QStringList missing; // "Максимумы", "Журнал команд (записи 12–63)", ...

    // The text of the box that ends the run, or an empty text when everything was read.
    QString message() const;
};

// The parameter report: the groups ticked on the page "Отчёт", read from the meter and written
// into an INI file in cp1251, one section per group. A value the meter did not send is never
// written: a group whose exchanges all fail is left out of the file and named in the outcome.
// Each group goes into the file in one replace when it is complete, so a run that stops leaves
// every finished group in the file, and a report over an older one replaces only the keys it
// writes.
ReportOutcome writeParameterReport(const ReportPages& pages, MeterLink& link, const QString& path);

// "Сохранение в файл" on the report page: the save dialog in the program folder, the report, and
// the box that says what could not be read.
void saveParameterReport(const ReportPages& pages, MeterLink& link, Dialogs& dialogs,
                         const QString& programFolder);

} // namespace orvital
