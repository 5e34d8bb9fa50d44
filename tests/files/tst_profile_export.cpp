// The power-profile export: the days it covers, the file byte for byte, and the runs in which the
// meter does not send everything.
#include "files/profile_export.h"
#include "support/files.h"
#include "support/page_bench.h"

#include "protocol/profile_buffer.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace orvital;
using test::fileBytes;
using test::putFile;

namespace {

// The time given to PageBench sets the header timestamp and the days covered, as fileByteForByte
// shows with 1 January 2007.
struct Bench : test::PageBench {
    ProfileBuffer buffer;
    QTemporaryDir dir;

    explicit Bench(const QDateTime& now) : test::PageBench(now) {}
    QString path() const { return dir.path() + QStringLiteral("/export.txt"); }
    ExportOutcome run(bool enabled = true) {
        // Clearing the recorded requests first makes commands() count only this run's frames.
        meter.clearRequests();
        return writeProfileExport(link, buffer, clock, enabled, path());
    }
    QStringList commands() const {
        QStringList out;
        for (const QByteArray& frame : meter.requests())
            out << QString::number(std::uint8_t(frame.at(4)), 16);
        return out;
    }
};

// One block as the meter sends it: the first record value 5 flagged 2, the other seven 0 valid.
const QByteArray FlaggedBlock = QByteArray::fromHex("05000200000000000000000000000000000000000000"
                                                    "0000");

QString dayRecord(const QString& date, const QString& block, const QString& statuses) {
    // The same eight values and eight flags repeated for six blocks give the 48 entries of P48 and
    // ST48.
    QStringList values;
    QStringList flags;
    for (int b = 0; b < 6; ++b) {
        values << block;
        flags << statuses;
    }
    return QStringLiteral("<REC=DAY;DATE=") + date + QStringLiteral(";\r\nP48=") +
           values.join(u',') + QStringLiteral(";\r\nST48=") + flags.join(u',') +
           QStringLiteral(";>\r\n");
}

} // namespace

class TestProfileExport : public QObject {
    Q_OBJECT

private slots:
    void daysCovered_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("count");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        // The covered days run from yesterday back to the day after today's date in the previous
        // month: on 15 March 2026 that is 14 March down to 16 February, 27 days, and in a leap
        // year 29 February makes it 28.
        QTest::newRow("15 March") << QDate(2026, 3, 15) << 27 << QDate(2026, 3, 14)
                                  << QDate(2026, 2, 16);
        QTest::newRow("15 March, leap year")
            << QDate(2024, 3, 15) << 28 << QDate(2024, 3, 14) << QDate(2024, 2, 16);
        QTest::newRow("1 March") << QDate(2026, 3, 1) << 27 << QDate(2026, 2, 28)
                                 << QDate(2026, 2, 2);
        // The rows from the 31st show the count stopping at 32: 30 May back 32 days reaches 29
        // April.
        QTest::newRow("31 May: the limit")
            << QDate(2026, 5, 31) << 32 << QDate(2026, 5, 30) << QDate(2026, 4, 29);
        QTest::newRow("1 January 2007")
            << QDate(2007, 1, 1) << 30 << QDate(2006, 12, 31) << QDate(2006, 12, 2);
        QTest::newRow("31 March, leap year")
            << QDate(2024, 3, 31) << 32 << QDate(2024, 3, 30) << QDate(2024, 2, 28);
        QTest::newRow("31 July: 31 June is skipped")
            << QDate(2026, 7, 31) << 32 << QDate(2026, 7, 30) << QDate(2026, 6, 29);
    }
    void daysCovered() {
        QFETCH(QDate, today);
        QFETCH(int, count);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        const QList<QDate> days = profileExportDays(today);
        QCOMPARE(days.size(), count);
        QCOMPARE(days.front(), first);
        QCOMPARE(days.back(), last);
        // Days come newest first, each exactly one day before the one before it.
        for (qsizetype i = 1; i < days.size(); ++i)
            QCOMPARE(days[i].daysTo(days[i - 1]), 1);
    }

    void fileByteForByte() {
        Bench b(QDateTime(QDate(2007, 1, 1), QTime(14, 5, 9)));
        // The 0x2F reply gives the serial number printed as COUNT, and every block reply is
        // FlaggedBlock, so all 30 days repeat the same six blocks.
        b.meter.setRawReply(0x2F, QByteArray::fromHex("00BC614E"));
        b.meter.setRawReply(0x37, FlaggedBlock);
        const ExportOutcome outcome = b.run();
        QCOMPARE(outcome.message(), QString());

        // A header of the clock time, two empty lines and the POINT record, then one day record
        // per day from 31 December 2006 down to 2 December, dates written ddMMyy.
        QString expected = QStringLiteral("01.01.07 14:05:09\r\n\r\n\r\n<REC=POINT;COUNT=12345678;"
                                          "ID=A+>\r\n");
        // The raw value 5 prints as 00.0010, the value times 0.0002; its flag 2 prints as "?", and
        // valid records as a space.
        const QString block = QStringLiteral("00.0010,00.0000,00.0000,00.0000,00.0000,00.0000,"
                                             "00.0000,00.0000");
        const QString statuses = QStringLiteral("?, , , , , , , ");
        for (int day = 31; day >= 2; --day)
            expected += dayRecord(QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0')) +
                                      QStringLiteral("1206"),
                                  block, statuses);
        QCOMPARE(fileBytes(b.path()), expected.toLatin1());
        // The serial number once, then six blocks a day; the last day's blocks stay in the buffer.
        QCOMPARE(b.commands().size(), 1 + 30 * 6);
        // The first block request carries the newest day, 311206, in bytes 5 to 8.
        QCOMPARE(b.meter.requests().at(1).mid(5, 4), QByteArray::fromHex("00311206"));
        // Record 40 is the first of the sixth block (5 × 8), where FlaggedBlock puts its flag 2.
        QCOMPARE(b.buffer.ProfileStatus[40], std::uint16_t(2));
    }

    void allValidDayAndTheLargestValue() {
        Bench b(QDateTime(QDate(2026, 3, 2), QTime(8, 0, 0)));
        b.meter.setRawReply(0x37, QByteArray::fromHex("FFFF00") + QByteArray(21, '\0'));
        b.run();
        const QList<QByteArray> lines = fileBytes(b.path()).split('\n');
        QCOMPARE(lines.at(4), QByteArray("<REC=DAY;DATE=010326;\r"));
        // 65535 times 0.0002 gives 13.1070.
        QVERIFY(lines.at(5).startsWith("P48=13.1070,00.0000,"));
        QCOMPARE(lines.at(6), "ST48=" + QByteArray(" ,").repeated(47) + " ;>\r");
    }

    void unticked() {
        Bench b(QDateTime(QDate(2026, 3, 2), QTime(8, 0, 0)));
        putFile(b.path(), "old");
        // With the export unticked no frame goes to the meter, and the old file is emptied, not
        // kept.
        QCOMPARE(b.run(false).message(), QString());
        QVERIFY(b.meter.requests().empty());
        QCOMPARE(fileBytes(b.path()), QByteArray());
    }

    // Without the serial number nothing is written: a record under another meter's number would
    // be booked against that meter.
    void serialNumberNotRead() {
        Bench b(QDateTime(QDate(2026, 3, 2), QTime(8, 0, 0)));
        putFile(b.path(), "previous export");
        b.port.setOptions({.fault = VirtualMeterPort::Fault::Silent});
        const ExportOutcome outcome = b.run();
        // Five attempts at the serial number and not one block request after them.
        QCOMPARE(b.commands(), QStringList(5, QStringLiteral("2f")));
        QVERIFY(!outcome.serialRead);
        QVERIFY(!outcome.message().isEmpty());
        QCOMPARE(fileBytes(b.path()), QByteArray("previous export"));
    }

    // A block that fails every attempt is written as zeros flagged "?", never as valid zeros.
    void blockNotRead() {
        // 2 March back to 4 February.
        Bench b(QDateTime(QDate(2026, 3, 3), QTime(8, 0, 0)));
        // The serial number and the first two blocks of 2 March pass; then the line goes silent.
        b.meter.setRawReply(0x37, QByteArray(24, '\0'));
        // Three requests are answered, the serial number and two blocks whose all-zero replies
        // read as valid; every later request meets silence.
        b.port.setOptions({.fault = VirtualMeterPort::Fault::Silent, .spareRequests = 3});
        const ExportOutcome outcome = b.run();
        // Four blocks of 2 March and six of each of the other 26 days, five attempts each.
        QCOMPARE(b.commands().size(), 3 + (4 + 26 * 6) * 5);
        QCOMPARE(outcome.incompleteDays.size(), 27);
        QCOMPARE(outcome.incompleteDays.front(), QDate(2026, 3, 2));
        QCOMPARE(outcome.incompleteDays.back(), QDate(2026, 2, 4));
        QVERIFY(outcome.message().startsWith(QStringLiteral(
            "Не прочитано: профиль мощности за 02.03.2026, 01.03.2026, 28.02.2026")));
        const QList<QByteArray> lines = fileBytes(b.path()).split('\n');
        QCOMPARE(lines.at(6).count('?'), 32); // 2 March: blocks 2..5 unread
        QCOMPARE(lines.at(9).count('?'), 48); // 1 March: nothing read
        // The unread values of 1 March are still zeros; only their flags mark them unread.
        QVERIFY(lines.at(8).startsWith("P48=00.0000,00.0000,"));
        // Records 16 to 47, blocks 2 to 5, end flagged in the buffer.
        for (int i = 16; i < 48; ++i)
            QVERIFY(b.buffer.isFlagged(i));
    }

    void writeErrorKeepsThePreviousFile() {
        Bench b(QDateTime(QDate(2026, 3, 2), QTime(8, 0, 0)));
        putFile(b.path(), "previous export");
#ifdef Q_OS_WIN
        // A folder is never read-only on Windows; the file itself is.
        const QString locked = b.path();
        // ReadOwner alone makes the file read-only, so the export cannot replace it.
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner));
#else
        const QString locked = b.dir.path();
        // Without WriteOwner nothing can be created in the folder, while read and execute keep the
        // old file readable.
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
#endif
        const QString error = test::fileErrorOf([&] { b.run(); });
        // Permissions are restored before any QCOMPARE can end the test, so the temporary folder
        // can still be removed.
        QVERIFY(
            QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The message names the target with native separators, and the previous bytes survive the
        // failed write.
        QCOMPARE(error, QStringLiteral("Cannot create file ") + QDir::toNativeSeparators(b.path()));
        QCOMPARE(fileBytes(b.path()), QByteArray("previous export"));
    }
};

QTEST_MAIN(TestProfileExport)
#include "tst_profile_export.moc"
