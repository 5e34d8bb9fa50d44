#include "files/schedule_files.h"

#include "base/file_check.h"
#include "base/line_file.h"
#include "protocol/holiday_list.h"
#include "protocol/schedule_model.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace orvital {

namespace {

QString defaultPath(const char* name, const QString& programFolder) {
    return QDir(programFolder).filePath(QString::fromUtf8(name));
}

// The lines of the file, or the defaults, which are then written there.
QStringList loadOrCreate(const QString& path, const QStringList& defaults) {
    if (QFileInfo::exists(path))
        return loadLines(path);
    saveLines(path, defaults);
    return defaults;
}

// A holiday as the page writes it: day, point, month, perhaps a point and a year. Whether the
// date exists is the page's business when it writes it; "32.13" is still a date here.
bool isDateShaped(const QString& text) {
    static const QRegularExpression date(QStringLiteral("^\\d{1,2}\\.\\d{1,2}(\\.\\d{1,4})?$"));
    return date.match(text.trimmed()).hasMatch();
}

bool isEmptyPlace(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() || trimmed == u'*';
}

// A day-type line that holds a point in the slot layout: the abbreviation, then " hh:mm t".
bool holdsPointSlot(const QString& line) {
    static const QRegularExpression slot(QStringLiteral("^.. \\d{1,2}:\\d\\d \\S"));
    return slot.match(line).hasMatch();
}

// A day-type line as the layout has it: two characters of abbreviation, then the slots, each
// starting with a blank. A line of the program's older versions with a time typed in another
// length than five characters is ragged after its first slot, but still starts so; an empty
// line is a day type without points, as a missing one is.
bool isDayLineShaped(const QString& line) {
    return isBlankLine(line) || line.size() <= 2 || line.at(2) == u' ';
}

QString scheduleKind() {
    return QStringLiteral("файлом тарифного расписания");
}

QString holidayKind() {
    return QStringLiteral("файлом праздничных дней");
}

// The lines of a schedule file the operator chose, once they passed the check.
QStringList checkedScheduleLines(const QString& path) {
    const TextToCheck text = readTextToCheck(path, scheduleKind());
    const qsizetype count = linesBeforeTrailingBlanks(text.lines);
    if (count == 0)
        refuseFile(text, QStringLiteral("В нём только пустые строки."));
    if (count > ScheduleModel::ModelLines)
        refuseFile(text, QStringLiteral("Строк в нём %1, а в файле расписания их не больше %2.")
                             .arg(count)
                             .arg(ScheduleModel::ModelLines));
    for (qsizetype i = 0; i < count; ++i) {
        const QString& line = text.lines.at(i);
        if (i % ScheduleModel::LinesPerMonth == 0) {
            // A title is any text, but not what only a line of another place holds: a title
            // with a point or a date is a file shifted by a line, or a holiday file.
            if (holdsPointSlot(line) || isDateShaped(line))
                refuseFile(text,
                           QStringLiteral("Строка %1 должна быть названием месяца, а в ней %2.")
                               .arg(i + 1)
                               .arg(quotedLine(line)));
        } else if (!isDayLineShaped(line)) {
            refuseFile(text,
                       QStringLiteral("Строка %1 должна быть строкой дня (две буквы дня, затем "
                                      "точки смены тарифа « чч:мм т»), а в ней %2.")
                           .arg(i + 1)
                           .arg(quotedLine(line)));
        }
    }
    return text.lines;
}

// The entries of a holiday file the operator chose, once they passed the check. An entry that is
// no date (a typing slip saved from the grid) still loads when the file holds dates besides it:
// the page refuses it with "DateError!" when it is written, and the operator can mend it in the
// grid. A file without a single date holding text is some other file.
QStringList checkedHolidayEntries(const QString& path) {
    const TextToCheck text = readTextToCheck(path, holidayKind());
    const qsizetype count = linesBeforeTrailingBlanks(text.lines);
    if (count > HolidayList::Places)
        refuseFile(text, QStringLiteral("Записей в нём %1, а праздников не больше %2.")
                             .arg(count)
                             .arg(HolidayList::Places));
    bool anyDate = false;
    qsizetype firstText = -1;
    for (qsizetype i = 0; i < count; ++i) {
        const QString& entry = text.lines.at(i);
        if (isDateShaped(entry))
            anyDate = true;
        else if (!isEmptyPlace(entry) && firstText < 0)
            firstText = i;
    }
    if (firstText >= 0 && !anyDate)
        refuseFile(text, QStringLiteral("В нём нет ни одной даты «дд.мм», а строка %1 — %2.")
                             .arg(firstText + 1)
                             .arg(quotedLine(text.lines.at(firstText))));
    return text.lines;
}

} // namespace

QStringList startUpScheduleLines(const QString& programFolder) {
    return loadOrCreate(defaultPath(ScheduleFileName, programFolder),
                        ScheduleModel::defaultLines());
}

QStringList startUpHolidayEntries(const QString& programFolder) {
    return loadOrCreate(defaultPath(HolidayFileName, programFolder), HolidayList::defaultEntries());
}

QStringList readScheduleFile(const QString& path) {
    return checkedScheduleLines(path);
}

QStringList readHolidayFile(const QString& path) {
    return checkedHolidayEntries(path);
}

void checkScheduleFile(const QString& path) {
    checkedScheduleLines(path);
}

void checkHolidayFile(const QString& path) {
    checkedHolidayEntries(path);
}

} // namespace orvital
