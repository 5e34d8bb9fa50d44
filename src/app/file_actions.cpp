/*
 * Links the header file buttons and the start-up reads to the settings, schedule and holiday files
 * and to the profile export. Settings pages go through a table of bindings, keyed by the page's
 * object name. Each binding flattens a page's file values into a QVariantList in key order and
 * rebuilds them from one. A page without a binding makes requireBinding throw AppError. The
 * schedule and holiday actions copy the grids into the page's model before a save, and copy the
 * model back into the grids after a load dialog closes.
 */
#include "app/file_actions.h"

#include "base/error.h"
#include "base/line_file.h"
#include "files/profile_export.h"
#include "files/schedule_files.h"
#include "files/settings_file.h"
#include "link/meter_link.h"
#include "params/display_page.h"
#include "params/holiday_page.h"
#include "params/pulse_limits_page.h"
#include "params/schedule_page.h"
#include "params/tariff_control_page.h"
#include "widgets/dialogs.h"

#include <QDir>
#include <QVariantList>

namespace orvital {

namespace {

// Object names of the pages that have bindings; requireBinding compares them with
// page.objectName().
constexpr const char* PulseLimits = "TabSheet9";
constexpr const char* Display = "TabSheet11";
constexpr const char* TariffControl = "TabSheet6";

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// How the values of one page travel between its controls and the file, in key order.
struct PageBinding {
    const char* page;
    QVariantList (*values)(MeterPage& page);
    void (*setValues)(MeterPage& page, const QVariantList& values);
};

// Within a binding, setValues reads by position what values wrote. For pulse limits, index 0 is
// the pulse function as an int, and indexes 1 and 2 are the power and monthly limits as strings.
const PageBinding Bindings[] = {
    {PulseLimits,
     [](MeterPage& page) -> QVariantList {
         const auto v = static_cast<PulseLimitsPage&>(page).fileValues();
         return {v.pulseFunction, v.powerLimit, v.monthlyLimit};
     },
     [](MeterPage& page, const QVariantList& v) {
         static_cast<PulseLimitsPage&>(page).setFileValues(
             {v.at(0).toInt(), v.at(1).toString(), v.at(2).toString()});
     }},
    {Display,
     [](MeterPage& page) -> QVariantList {
         const auto v = static_cast<DisplayPage&>(page).fileValues();
         QVariantList values;
         for (int number : v.mainValues)
             values.append(number);
         for (int seconds : v.displayTimes)
             values.append(seconds);
         return values;
     },
     [](MeterPage& page, const QVariantList& v) {
         // The running index next reads main values first and then display times. If there were 2
         // main values and 3 times, entries 0–1 would fill mainValues and entries 2–4
         // displayTimes.
         DisplayFileValues values;
         qsizetype next = 0;
         for (int& number : values.mainValues)
             number = v.at(next++).toInt();
         for (int& seconds : values.displayTimes)
             seconds = v.at(next++).toInt();
         static_cast<DisplayPage&>(page).setFileValues(values);
     }},
    {TariffControl,
     [](MeterPage& page) -> QVariantList {
         return {static_cast<TariffControlPage&>(page).tariffCountForFile()};
     },
     [](MeterPage& page, const QVariantList& v) {
         static_cast<TariffControlPage&>(page).setTariffCountFromFile(v.at(0).toInt());
     }},
};

// The page table wires these operations only to the pages listed here.
const PageBinding& requireBinding(const MeterPage& page) {
    // Linear search over the table; the first entry with a matching name is used.
    for (const PageBinding& binding : Bindings)
        if (page.objectName() == QLatin1String(binding.page))
            return binding;
    throw AppError(QStringLiteral("No settings keys for the page ") + page.objectName());
}

// The dialog opens in the program folder with the settings file's filter and default name.
Dialogs::FileRequest settingsRequest(const QString& programFolder) {
    return {programFolder, text(SettingsFile::Filter), text(SettingsFile::DefaultName)};
}

Dialogs::FileRequest scheduleRequest(const QString& programFolder) {
    return {programFolder, text(ScheduleFileFilter), text(ScheduleFileName)};
}

Dialogs::FileRequest holidayRequest(const QString& programFolder) {
    return {programFolder, text(HolidayFileFilter), text(HolidayFileName)};
}

} // namespace

void startUpSettingsPage(MeterPage& page, const QString& programFolder) {
    const PageBinding& binding = requireBinding(page);
    // Start-up reads the default file directly: no dialog, and no checkSettingsFile call as the
    // load button makes.
    const SettingsFile file(QDir(programFolder).filePath(text(SettingsFile::DefaultName)));
    binding.setValues(page, file.readPage(page.objectName()));
}

void saveSettingsPage(MeterPage& page, Dialogs& dialogs, const QString& programFolder) {
    const PageBinding& binding = requireBinding(page);
    // An empty optional (dialog cancelled) writes nothing.
    if (const auto path = dialogs.saveFile(settingsRequest(programFolder)))
        SettingsFile(*path).writePage(page.objectName(), binding.values(page));
}

void loadSettingsPage(MeterPage& page, Dialogs& dialogs, const QString& programFolder) {
    const PageBinding& binding = requireBinding(page);
    if (const auto path = dialogs.openFile(settingsRequest(programFolder))) {
        // A file refused by its check changes no control.
        checkSettingsFile(*path);
        binding.setValues(page, SettingsFile(*path).readPage(page.objectName()));
    }
}

void startUpHolidays(HolidayPage& page, const QString& programFolder) {
    page.Prazdn.setEntries(startUpHolidayEntries(programFolder));
    page.listToGrids();
}

void startUpSchedule(SchedulePage& page, const QString& programFolder) {
    page.TarRas.setLines(startUpScheduleLines(programFolder));
}

void saveScheduleFile(SchedulePage& page, Dialogs& dialogs, const QString& programFolder) {
    // The grid is stored into the model first, so the model holds the grid's contents even when
    // the save dialog is cancelled.
    page.SaveTarRas();
    if (const auto path = dialogs.saveFile(scheduleRequest(programFolder)))
        saveLines(*path, page.TarRas.lines());
}

void loadScheduleFile(SchedulePage& page, Dialogs& dialogs, const QString& programFolder) {
    // A file refused by its check changes nothing, not even the grid.
    if (const auto path = dialogs.openFile(scheduleRequest(programFolder)))
        page.TarRas.setLines(readScheduleFile(*path));
    // Runs after a cancelled dialog too, redrawing the grid from the unchanged model; an exception
    // from readScheduleFile skips it.
    page.LoadTarRas();
}

void saveHolidayFile(HolidayPage& page, Dialogs& dialogs, const QString& programFolder) {
    // The grids go into the list first, so the file holds what the grids show.
    page.gridsToList();
    if (const auto path = dialogs.saveFile(holidayRequest(programFolder)))
        saveLines(*path, page.Prazdn.entries());
}

void loadHolidayFile(HolidayPage& page, Dialogs& dialogs, const QString& programFolder) {
    if (const auto path = dialogs.openFile(holidayRequest(programFolder)))
        page.Prazdn.setEntries(readHolidayFile(*path));
    // Runs whether or not a file was chosen; an exception from readHolidayFile skips it, leaving
    // the grids as they were.
    page.listToGrids();
}

void saveProfileExport(MeterLink& link, ProfileBuffer& buffer, const Clock& clock, bool enabled,
                       Dialogs& dialogs, const QString& programFolder) {
    const auto path = dialogs.saveFile({programFolder,
                                        QStringLiteral("Файл отчёта профиля мощности(*.txt)|*.TXT"),
                                        QStringLiteral("Профиль мощностих.txt")});
    if (!path)
        return;
    // The message lists what could not be read; it is empty when nothing failed.
    QString message = writeProfileExport(link, buffer, clock, enabled, *path).message();
    // The note is added only for an enabled export that was cancelled. With an empty message the
    // box shows the note alone; otherwise the note goes on a new line.
    if (link.cancelled() && enabled)
        message += (message.isEmpty() ? QString() : QStringLiteral("\n")) +
                   QStringLiteral("Выгрузка отменена: файл не изменён.");
    // Nothing failed and nothing was cancelled: no box is shown.
    if (!message.isEmpty())
        dialogs.showWarning(message);
}

} // namespace orvital
