#include "files/profile_export.h"

#include "base/atomic_file.h"
#include "link/clock.h"
#include "link/meter_link.h"
#include "protocol/profile_buffer.h"
#include "protocol/service_values.h"

#include <QDir>

namespace orvital {

namespace {

constexpr int Attempts = 5;
constexpr int MaxDays = 32;

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString dateDigits(const QDate& day) {
    return twoDigits(day.day()) + twoDigits(day.month()) + twoDigits(day.year() - 2000);
}

std::optional<qint32> readSerialNumber(MeterLink& link) {
    for (int attempt = 0; attempt < Attempts; ++attempt)
        if (const Reply reply = readSerial(link))
            return decodeSerialNumber(reply);
    return std::nullopt;
}

// One block of a day into the buffer; a block the meter never sends is stored flagged.
bool readBlock(MeterLink& link, ProfileBuffer& buffer, int block, const QDate& day) {
    for (int attempt = 0; attempt < Attempts; ++attempt)
        if (const Reply reply = readProfileBlock(link, block, day)) {
            buffer.storeBlock(block, decodeProfileBlock(reply));
            return true;
        }
    buffer.markBlockUnread(block);
    return false;
}

// The energy of an interval in kWh with four decimals: the stored value is in 0.2 Wh, so twice
// it is in 0.1 Wh, six digits at most.
QString valueField(std::uint16_t value) {
    const QString t = QStringLiteral("%1").arg(2 * int(value), 6, 10, QLatin1Char('0'));
    return t.left(2) + u'.' + t.mid(2);
}

QString dayRecord(const QDate& day, const ProfileBuffer& buffer) {
    QStringList values;
    QStringList statuses;
    for (int i = 0; i < ProfileIntervals; ++i) {
        values << valueField(buffer.ProfileValues[std::size_t(i)]);
        statuses << (buffer.ProfileStatus[std::size_t(i)] != 0 ? QStringLiteral("?")
                                                               : QStringLiteral(" "));
    }
    return QStringLiteral("<REC=DAY;DATE=") + dateDigits(day) + QStringLiteral(";\r\n") +
           QStringLiteral("P48=") + values.join(u',') + QStringLiteral(";\r\n") +
           QStringLiteral("ST48=") + statuses.join(u',') + QStringLiteral(";>\r\n");
}

void writeFile(const QString& path, const QString& text) {
    writeFileAtomically(
        path, text.toLatin1(),
        QStringLiteral("Cannot create file %1").arg(QDir::toNativeSeparators(path)));
}

} // namespace

QList<QDate> profileExportDays(const QDate& today) {
    QList<QDate> days;
    int day = today.day();
    int month = today.month();
    int year = today.year();
    while (days.size() < MaxDays) {
        // Back one day, through impossible dates (31 April, 30 February) to the next real one.
        do {
            if (--day == 0) {
                day = 31;
                if (--month == 0) {
                    month = 12;
                    --year;
                }
            }
        } while (!QDate::isValid(year, month, day));
        if (day == today.day())
            break;
        days << QDate(year, month, day);
    }
    return days;
}

QString ExportOutcome::message() const {
    if (!serialRead)
        return QStringLiteral("Счётчик не сообщил серийный номер: профиль не записан.");
    if (incompleteDays.isEmpty())
        return QString();
    QStringList days;
    for (const QDate& day : incompleteDays)
        days << day.toString(QStringLiteral("dd.MM.yyyy"));
    return QStringLiteral("Не прочитано: профиль мощности за ") + days.join(QStringLiteral(", ")) +
           QStringLiteral(" (интервалы отмечены «?»)");
}

ExportOutcome writeProfileExport(MeterLink& link, ProfileBuffer& buffer, const Clock& clock,
                                 bool enabled, const QString& path) {
    ExportOutcome outcome;
    if (!enabled) {
        writeFile(path, QString());
        return outcome;
    }
    const QDateTime now = clock.localNow();
    // A record booked under the wrong meter is worse than none: without the serial number
    // nothing is written.
    const std::optional<qint32> serial = readSerialNumber(link);
    if (!serial) {
        outcome.serialRead = false;
        return outcome;
    }
    QString text = twoDigits(now.date().day()) + u'.' + twoDigits(now.date().month()) + u'.' +
                   twoDigits(now.date().year() - 2000) + u' ' +
                   now.time().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("\r\n\r\n\r\n");
    text += QStringLiteral("<REC=POINT;COUNT=%1;ID=A+>\r\n").arg(*serial);
    for (const QDate& day : profileExportDays(now.date())) {
        bool whole = true;
        for (int block = 0; block < ProfileBlocks; ++block)
            whole = readBlock(link, buffer, block, day) && whole;
        if (!whole)
            outcome.incompleteDays << day;
        text += dayRecord(day, buffer);
    }
    // Cancelled by the operator: a file of mostly unread days is worth less than the one there.
    if (link.cancelled())
        return outcome;
    writeFile(path, text);
    return outcome;
}

} // namespace orvital
