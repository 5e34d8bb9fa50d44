/*
 * Keeps the per-day exchange log files and finds and removes old ones. Static helpers build the
 * names, the heading and the tab-separated lines. append opens the entry's day file through
 * openDay when no file is open or the day has changed, then writes and flushes one UTF-8 line.
 * file_ and day_ are shared between them: day_ is set only by an openDay that succeeded. failed
 * keeps the first failure's text and calls the handler just that once.
 */
#include "base/session_log.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace orvital {

namespace {
const QString NamePrefix = QStringLiteral("Обмен ");
const QString NameSuffix = QStringLiteral(".txt");
const QString DayFormat = QStringLiteral("yyyy-MM-dd");

// Upper-case hex pairs separated by spaces: bytes 0x01 0xAB give "01 AB".
QString hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}
} // namespace

SessionLog::SessionLog(QString folder) : folder_(std::move(folder)) {}

QString SessionLog::folderIn(const QString& dataFolder) {
    return QDir(dataFolder).filePath(QString::fromUtf8(FolderName));
}

QString SessionLog::fileName(const QDate& day) {
    return NamePrefix + day.toString(DayFormat) + NameSuffix;
}

std::optional<QDate> SessionLog::dayOfFileName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^Обмен (\\d{4}-\\d{2}-\\d{2})\\.txt$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern only checks digits; numbers that form no calendar day, such as a thirteenth
    // month, give an invalid date here and so no day.
    const QDate day = QDate::fromString(match.captured(1), DayFormat);
    if (!day.isValid())
        return std::nullopt;
    return day;
}

QString SessionLog::heading() {
    return QStringList{QStringLiteral("Время"),       QStringLiteral("Порт"),
                       QStringLiteral("Адрес"),       QStringLiteral("Запрос"),
                       QStringLiteral("Ответ"),       QStringLiteral("Итог"),
                       QStringLiteral("Длительность")}
        .join(u'\t');
}

// The duration is shown in milliseconds with one decimal: 1500 µs gives "1.5 мс".
QString SessionLog::line(const SessionLogEntry& e) {
    return QStringList{e.at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                       e.port,
                       e.address,
                       hex(e.request),
                       hex(e.reply),
                       e.verdict,
                       QStringLiteral("%1 мс").arg(double(e.durationUs) / 1000.0, 0, 'f', 1)}
        .join(u'\t');
}

QString SessionLog::filePath(const QDate& day) const {
    return QDir(folder_).filePath(fileName(day));
}

int SessionLog::removeOld(const QDate& today) const {
    int removed = 0;
    QDir dir(folder_);
    for (const QString& name : dir.entryList(QDir::Files)) {
        const std::optional<QDate> day = dayOfFileName(name);
        // With KeptDays 30, a file 30 days older than today goes and one 29 days old stays; a file
        // dated after today gives a negative count and stays. Only files actually removed are
        // counted.
        if (day && day->daysTo(today) >= KeptDays && dir.remove(name))
            ++removed;
    }
    return removed;
}

bool SessionLog::openDay(const QDate& day) {
    // The old file is closed and day_ cleared first, so a failed open leaves nothing open and the
    // next append tries to open again.
    file_.close();
    day_ = QDate();
    if (!QDir().mkpath(folder_))
        return false;
    file_.setFileName(filePath(day));
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // A new file starts with the column names, so it reads on its own in a spreadsheet.
    if (file_.size() == 0 && (file_.write((heading() + u'\n').toUtf8()) < 0 || !file_.flush())) {
        file_.close();
        return false;
    }
    day_ = day;
    return true;
}

bool SessionLog::append(const SessionLogEntry& entry) {
    const QDate day = entry.at.date();
    // The file is (re)opened when nothing is open, after an earlier failure too, or when the entry
    // falls on another day than the open file.
    if ((!file_.isOpen() || day != day_) && !openDay(day)) {
        failed(filePath(day));
        return false;
    }
    const QByteArray bytes = (line(entry) + u'\n').toUtf8();
    if (file_.write(bytes) != bytes.size() || !file_.flush()) {
        // The file is opened again for the next line: a full disk may have room by then.
        file_.close();
        // The name stays set on file_ after close, so the message names the file that failed.
        failed(file_.fileName());
        return false;
    }
    return true;
}

void SessionLog::failed(const QString& path) {
    // Once a failure text is held, later failures stop here, so the handler runs at most once for
    // this log.
    if (!failure_.isEmpty())
        return;
    failure_ =
        QStringLiteral("Журнал обмена не записывается: %1").arg(QDir::toNativeSeparators(path));
    if (onFailure_)
        onFailure_(failure_);
}

} // namespace orvital
