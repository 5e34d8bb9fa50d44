#pragma once

#include <QString>

namespace orvital {

class Dialogs;
class HolidayPage;
class SchedulePage;

// The tariff-schedule file "TarRas.txt" and the holiday file "Prazdn.txt": line files in cp1251
// (or UTF-8 behind a byte-order mark, see line_file.h), one model line or holiday entry per line,
// kept in the program folder and saved to or loaded from files of the operator's choice. Every file
// error is raised as FileError.

// Start-up: loads "Prazdn.txt" from the program folder, or writes the default holidays to it when
// it is missing, then fills the holiday grids.
void startUpHolidays(HolidayPage& page, const QString& programFolder);
// Start-up: loads "TarRas.txt" from the program folder, or writes the default schedule to it when
// it is missing. The grid is filled afterwards by SchedulePage::layoutGrid().
void startUpSchedule(SchedulePage& page, const QString& programFolder);

// The header file buttons on the schedule page. The grid goes into the model before the save
// dialog opens, and the model into the grid after the load dialog closes, whether the operator
// confirms or cancels.
void saveScheduleFile(SchedulePage& page, Dialogs& dialogs, const QString& programFolder);
void loadScheduleFile(SchedulePage& page, Dialogs& dialogs, const QString& programFolder);

// The same for the holiday page, between its grids and its list.
void saveHolidayFile(HolidayPage& page, Dialogs& dialogs, const QString& programFolder);
void loadHolidayFile(HolidayPage& page, Dialogs& dialogs, const QString& programFolder);

// Before a file chosen by the operator is loaded (or written into a meter from the command
// line): raise FileError naming the file and what is wrong when it is no schedule file, or no
// holiday file. Read the file only.
void checkScheduleFile(const QString& path);
void checkHolidayFile(const QString& path);

} // namespace orvital
