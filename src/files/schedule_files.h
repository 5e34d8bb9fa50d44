#pragma once

#include <QString>

namespace orvital {

class Dialogs;
class HolidayPage;
class SchedulePage;

// The tariff-schedule file "TarRas.txt" and the holiday file "Prazdn.txt": line files in cp1251
// (or UTF-8, see text_encoding.h), one model line or holiday entry per line,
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
// confirms or cancels. A chosen file that its check refuses changes nothing, not even the grid.
void saveScheduleFile(SchedulePage& page, Dialogs& dialogs, const QString& programFolder);
void loadScheduleFile(SchedulePage& page, Dialogs& dialogs, const QString& programFolder);

// The same for the holiday page, between its grids and its list.
void saveHolidayFile(HolidayPage& page, Dialogs& dialogs, const QString& programFolder);
void loadHolidayFile(HolidayPage& page, Dialogs& dialogs, const QString& programFolder);

// Before a file chosen by the operator is loaded (or written into a meter from the command
// line): raise FileError when it is no schedule file, or no holiday file. The message's first
// line names the file in the system's separators and the kind it is not ("Файл «<path>» не
// является файлом тарифного расписания." / "... файлом праздничных дней."), the second says in
// Russian what is wrong; a file that cannot be opened gives "Cannot open file <path>", as its
// load would. The file is only read.
// - Either kind: refused when empty (0 bytes or the UTF-8 mark alone), larger than 1 MiB, or
//   holding a control byte other than tab, CR and LF (file_check.h).
// - Schedule: at most 108 lines before the blank lines at the end, not all of them blank; a
//   month title line (9m) holds neither a change point nor a holiday date; a day-type line is
//   blank, at most two characters, or has a blank as its third character, where the slots start.
// - Holidays: at most 16 entries before the blank lines at the end; an entry that is neither
//   empty, "*" nor shaped like a date ("dd.mm", perhaps ".yyyy", whatever the numbers) is
//   accepted only when the file holds a date as well.
// Lines that pass load as they are; the pages judge them when they show or send them.
void checkScheduleFile(const QString& path);
void checkHolidayFile(const QString& path);

} // namespace orvital
