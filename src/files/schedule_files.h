#pragma once

#include <QString>
#include <QStringList>

namespace orvital {

// The tariff-schedule file "TarRas.txt" and the holiday file "Prazdn.txt": line files in cp1251
// (or UTF-8, see text_encoding.h), one model line or holiday entry per line,
// kept in the program folder and saved to or loaded from files of the operator's choice. Every file
// error is raised as FileError.

// The files' default names in the program folder and their file-dialog filters.
inline constexpr const char* ScheduleFileName = "TarRas.txt";
inline constexpr const char* ScheduleFileFilter = "Файл тарифного расписания(*.txt)|*.TXT";
inline constexpr const char* HolidayFileName = "Prazdn.txt";
inline constexpr const char* HolidayFileFilter = "Файл праздничных дней(*.txt)|*.TXT";

// Start-up: the lines of "TarRas.txt" in the program folder, or the default schedule, which is
// then written there when the file is missing; the same for "Prazdn.txt" and the default
// holidays.
QStringList startUpScheduleLines(const QString& programFolder);
QStringList startUpHolidayEntries(const QString& programFolder);

// A file chosen by the operator (loaded into a page or written into a meter from the command
// line): its lines once they passed the check below, which raises FileError otherwise.
QStringList readScheduleFile(const QString& path);
QStringList readHolidayFile(const QString& path);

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
