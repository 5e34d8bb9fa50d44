#pragma once

#include <QString>

namespace orvital {

class Clock;
class Dialogs;
class HolidayPage;
class MeterLink;
class MeterPage;
class ProfileBuffer;
class SchedulePage;

// The header file buttons "Сохранение в файл" and "Загрузка из файла" and the start-up reads of
// the program folder's files, between the files (src/files) and the pages' controls, with the
// file dialogs.

// The three pages whose values the settings file keeps ("TabSheet9", "TabSheet11", "TabSheet6"):
// what start-up reads into them from "Nastr.txt" in the program folder, and the header file
// buttons with a file of the operator's choice.
void startUpSettingsPage(MeterPage& page, const QString& programFolder);
void saveSettingsPage(MeterPage& page, Dialogs& dialogs, const QString& programFolder);
// The load checks the chosen file first (checkSettingsFile); a refused file changes no control.
void loadSettingsPage(MeterPage& page, Dialogs& dialogs, const QString& programFolder);

// Start-up: loads "Prazdn.txt" from the program folder, or writes the default holidays to it when
// it is missing, then fills the holiday grids.
void startUpHolidays(HolidayPage& page, const QString& programFolder);
// Start-up: loads "TarRas.txt" from the program folder, or writes the default schedule to it when
// it is missing. The grid is filled afterwards by SchedulePage::layoutGrid().
void startUpSchedule(SchedulePage& page, const QString& programFolder);

// The header file buttons on the schedule page. The grid goes into the model before the save
// dialog opens, and the model into the grid after the load dialog closes, whether the operator
// confirms or cancels. A chosen file that its check refuses changes nothing, not even the grid.
void saveScheduleFile(SchedulePage& page, Dialogs& dialogs, const QString& programFolder);
void loadScheduleFile(SchedulePage& page, Dialogs& dialogs, const QString& programFolder);

// The same for the holiday page, between its grids and its list.
void saveHolidayFile(HolidayPage& page, Dialogs& dialogs, const QString& programFolder);
void loadHolidayFile(HolidayPage& page, Dialogs& dialogs, const QString& programFolder);

// "Сохранение в файл" on the export page: the save dialog in the program folder, the export
// (writeProfileExport), and the box that says what could not be read.
void saveProfileExport(MeterLink& link, ProfileBuffer& buffer, const Clock& clock, bool enabled,
                       Dialogs& dialogs, const QString& programFolder);

} // namespace orvital
