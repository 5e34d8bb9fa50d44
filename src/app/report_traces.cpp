/*
 * Routes each trace of a parameter report to the window page that shows that kind of data, through
 * the pages' own show methods, and gathers the report's settings from the connection, access and
 * report pages. saveParameterReport ties these together: it asks for a file, builds the traces
 * over the same pages and hands the settings, the link and the traces to writeParameterReport. It
 * shows the writer's message as a warning only when the message is not empty.
 */
#include "app/report_traces.h"

#include "params/access_page.h"
#include "params/connection_page.h"
#include "params/journal_page.h"
#include "params/readings_page.h"
#include "params/report_page.h"
#include "params/schedule_page.h"
#include "params/time_page.h"
#include "widgets/dialogs.h"
#include "widgets/spin_edit.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace orvital {

void PageReportTraces::groupAddress(const std::optional<MeterAddress>& address) {
    pages_.access.showGroupAddress(address);
}

void PageReportTraces::clock(const ClockRecord& record) {
    pages_.time.showClock(record);
}

// Reads the clock page as it stands: the calendar's selected day and the values of SpinEdit1 and
// SpinEdit2. It always returns a date and never an empty optional.
std::optional<ShownDate> PageReportTraces::clockPageDate() const {
    const TimePage& time = pages_.time;
    return ShownDate{time.Calendar1->selectedDate().day(), time.SpinEdit1->value(),
                     time.SpinEdit2->value()};
}

void PageReportTraces::season(const SeasonSwitching& season) {
    pages_.time.showSeason(season);
}

void PageReportTraces::currentReadings(const TariffReadings& readings) {
    pages_.readings.showCurrentReadings(readings);
}

void PageReportTraces::monthStartReadings(int month, const TariffReadings& readings) {
    pages_.readings.showMonthStartReadings(month, readings);
}

void PageReportTraces::scheduleMonth(int month) {
    pages_.schedule.showMonth(month);
}

void PageReportTraces::scheduleDay(int dayType, const DayCells& cells) {
    pages_.schedule.showDayType(dayType, cells);
}

void PageReportTraces::scheduleMonthRead(int) {
    // The month read is the month shown.
    pages_.schedule.SaveTarRas();
}

void PageReportTraces::commandRecord(int record, const RecordMasks& masks) {
    pages_.journal.masks.setRecord(record, masks);
}

ReportSettings reportSettings(const ReportPages& pages) {
    ReportSettings settings;
    settings.port = pages.connection.ComboBox3->currentText();
    settings.speedIndex = pages.connection.ComboBox4->currentIndex();
    settings.address = pages.access.Edit5->text();
    // Only ticked boxes go in, by object name and in the order boxes() lists them. With none
    // ticked, the list stays empty.
    for (const QCheckBox* box : pages.report.boxes())
        if (box->isChecked())
            settings.boxes << box->objectName();
    return settings;
}

void saveParameterReport(const ReportPages& pages, MeterLink& link, Dialogs& dialogs,
                         const QString& programFolder) {
    // A cancelled dialog gives no path, so nothing is written or shown.
    const auto path = dialogs.saveFile(
        {programFolder, QStringLiteral("Файл отчёта(*.txt)|*.TXT"), QStringLiteral("Отчёт.txt")});
    if (!path)
        return;
    PageReportTraces traces(pages);
    // The warning box opens only when the report's result carries a non-empty message.
    const QString message =
        writeParameterReport(reportSettings(pages), link, traces, *path).message();
    if (!message.isEmpty())
        dialogs.showWarning(message);
}

} // namespace orvital
