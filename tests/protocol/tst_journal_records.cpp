// The journal records both ways, and the bytes their reads put on the line.

#include "base/error.h"
#include "link/fake_port.h"
#include "link/meter_link.h"
#include "link/test_clock.h"
#include "protocol/journal_records.h"
#include "support/fake_line.h"
#include "support/line_bytes.h"

#include <QTest>

#include <optional>

using namespace orvital;
using test::spanOf;

namespace {

// Copies a fixed array into a QByteArray so it can be compared with slices of the row's bytes.
template <std::size_t N> QByteArray toBytes(const std::array<std::uint8_t, N>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(N));
}

// Renders a date as ISO text, or "none" when absent, so rows can state an invalid stamp as a plain
// string.
QString textOf(const std::optional<QDate>& date) {
    return date ? date->toString(Qt::ISODate) : QStringLiteral("none");
}

// The same rendering for a time, so that "none" marks a stamp whose time does not decode.
QString textOf(const std::optional<QTime>& time) {
    return time ? time->toString(Qt::ISODate) : QStringLiteral("none");
}

// A link at the given address on a port that answers as the test says.
using Line = test::FakeLine;

} // namespace

// Declared so the enums can be used as QTest column types.
Q_DECLARE_METATYPE(PowerEvent)
Q_DECLARE_METATYPE(CoverEvent)
Q_DECLARE_METATYPE(JournalKind)

class TstJournalRecords : public QObject {
    Q_OBJECT

private slots:
    // An event record is seven bytes: a code byte, then hh mm ss dd mo yy in BCD, with the year
    // taken as 2000 plus yy, so 15 06 07 is 2007-06-15 and 99 is 2099.
    void eventRecords_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("code");
        QTest::addColumn<PowerEvent>("power");
        QTest::addColumn<CoverEvent>("cover");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("date");
        // Builds one row from hex text so that each row below fits on one call.
        const auto row = [](const char* name, const char* hex, int code, PowerEvent power,
                            CoverEvent cover, const char* time, const char* date) {
            QTest::newRow(name) << QByteArray::fromHex(hex) << code << power << cover
                                << QString::fromLatin1(time) << QString::fromLatin1(date);
        };
        // Code 0 reads as switched on and cover opened; codes 1 to 4 read as off, paired with
        // cover closed, opened1, closed1 and error.
        row("switched on 08:30:00 15.06.07", "00083000150607", 0, PowerEvent::On,
            CoverEvent::Opened, "08:30:00", "2007-06-15");
        row("event 1", "01140509070306", 1, PowerEvent::Off, CoverEvent::Closed, "14:05:09",
            "2006-03-07");
        row("event 2", "02235959311299", 2, PowerEvent::Off, CoverEvent::Opened1, "23:59:59",
            "2099-12-31");
        row("event 3", "03000000010100", 3, PowerEvent::Off, CoverEvent::Closed1, "00:00:00",
            "2000-01-01");
        row("event 4", "04120000290208", 4, PowerEvent::Off, CoverEvent::Error, "12:00:00",
            "2008-02-29");
        // Bytes that are no BCD, or a date that does not exist, decode to nothing.
        row("minute 1A", "FF081A00150607", 0xFF, PowerEvent::Off, CoverEvent::Error, "none",
            "2007-06-15");
        // Hour 0x24 is valid BCD but out of range, so the time is absent while the date still
        // decodes.
        row("hour 24", "00240000150607", 0, PowerEvent::On, CoverEvent::Opened, "none",
            "2007-06-15");
        // 29.02.07 has no such day in 2007, while the row for 29.02.08 above decodes because 2008
        // is a leap year.
        row("29 February 2007", "00083000290207", 0, PowerEvent::On, CoverEvent::Opened, "08:30:00",
            "none");
        // All zeros give a valid midnight but no date, since day and month 0 do not exist.
        row("unused record", "00000000000000", 0, PowerEvent::On, CoverEvent::Opened, "00:00:00",
            "none");
        // Code 0xFF reads as off with cover error, like the row with minute 1A.
        row("record of FF", "FFFFFFFFFFFFFF", 0xFF, PowerEvent::Off, CoverEvent::Error, "none",
            "none");
    }
    // Checks code, the two event mappings, the raw stamp and its decoded parts, then that encoding
    // returns the original seven bytes even when the stamp is invalid.
    void eventRecords() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, code);
        QFETCH(PowerEvent, power);
        QFETCH(CoverEvent, cover);
        QFETCH(QString, time);
        QFETCH(QString, date);
        const JournalEventRecord record = JournalEventRecord::decode(spanOf(bytes));
        QCOMPARE(int(record.code), code);
        QCOMPARE(powerEvent(record.code), power);
        QCOMPARE(coverEvent(record.code), cover);
        // The stamp keeps the six raw bytes after the code, and time and date are derived from it
        // only on demand.
        QCOMPARE(toBytes(record.stamp), bytes.mid(1));
        QCOMPARE(textOf(stampTime(record.stamp)), time);
        QCOMPARE(textOf(stampDate(record.stamp)), date);
        QCOMPARE(toBytes(record.encode()).toHex(), bytes.toHex());
    }

    // A command record is eight bytes: five mask bytes, then dd mo yy. Bytes 0 and 1 form mask C,
    // byte 2 is mask B, and bytes 3 and 4 form mask A, high byte first.
    void commandRecords_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("maskA");
        QTest::addColumn<int>("maskB");
        QTest::addColumn<int>("maskC");
        QTest::addColumn<QList<int>>("commands");
        QTest::addColumn<QString>("date");
        // Worked: mask A 0x8004 sets bits 2 and 15, giving commands 0x02 and 0x0F; mask B bit 0
        // gives 0x10; mask C bits 0 and 1 give 0x70 and 0x71.
        QTest::newRow("07.03.06") << QByteArray::fromHex("0003018004070306") << 0x8004 << 0x01
                                  << 0x0003 << QList<int>{0x02, 0x0F, 0x10, 0x70, 0x71}
                                  << "2006-03-07";
        // Bit n of A is command n, of B command 0x10 plus n, of C command 0x70 plus n; for
        // example, B 0x56 has bits 1, 2, 4 and 6, giving 0x11, 0x12, 0x14 and 0x16.
        QTest::newRow("distinct mask bytes")
            << QByteArray::fromHex("1234567890311299") << 0x7890 << 0x56 << 0x1234
            << QList<int>{0x04, 0x07, 0x0B, 0x0C, 0x0D, 0x0E, 0x11, 0x12,
                          0x14, 0x16, 0x72, 0x74, 0x75, 0x79, 0x7C}
            << "2099-12-31";
        // An all-zero record lists no commands and has no date.
        QTest::newRow("unused record")
            << QByteArray(8, '\0') << 0 << 0 << 0 << QList<int>{} << "none";
        // Mask A 0x0001 gives command 0x00; year byte 0x1F is not BCD, so there is no date.
        QTest::newRow("year 1F") << QByteArray::fromHex("00000000010701 1F") << 0x0001 << 0 << 0
                                 << QList<int>{0x00} << "none";
        // Mask C 0x8000, bit 15, gives 0x7F; 31 February does not exist, so there is no date.
        QTest::newRow("31 February") << QByteArray::fromHex("8000000000310206") << 0 << 0 << 0x8000
                                     << QList<int>{0x7F} << "none";
    }
    // Commands are listed A first, then B, then C, each by rising bit; the list of names must hold
    // one name per accepted command.
    void commandRecords() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, maskA);
        QFETCH(int, maskB);
        QFETCH(int, maskC);
        QFETCH(QList<int>, commands);
        QFETCH(QString, date);
        const JournalCommandRecord record = JournalCommandRecord::decode(spanOf(bytes));
        // masks holds the first five bytes exactly as read.
        QCOMPARE(toBytes(record.masks), bytes.left(5));
        QCOMPARE(int(commandMaskBits(record.masks, CommandMask::A)), maskA);
        QCOMPARE(int(commandMaskBits(record.masks, CommandMask::B)), maskB);
        QCOMPARE(int(commandMaskBits(record.masks, CommandMask::C)), maskC);
        QList<int> listed;
        for (const std::uint8_t command : record.commands())
            listed.append(command);
        QCOMPARE(listed, commands);
        QCOMPARE(acceptedCommandNames(record.masks).size(), commands.size());
        QCOMPARE(textOf(record.date()), date);
        QCOMPARE(toBytes(record.encode()).toHex(), bytes.toHex());
    }

    // Event records need seven bytes and command records eight, so one byte fewer throws
    // RangeError.
    void shortDataIsARangeError() {
        const QByteArray six(6, '\0');
        const QByteArray seven(7, '\0');
        QVERIFY_THROWS_EXCEPTION(RangeError, JournalEventRecord::decode(spanOf(six)));
        QVERIFY_THROWS_EXCEPTION(RangeError, JournalCommandRecord::decode(spanOf(seven)));
    }

    // One record, one request: the address, the journal's command and the record number.
    void recordRequest_data() {
        // The rows give the request and reply frames exactly, apart from the CRC.
        QTest::addColumn<JournalKind>("journal");
        QTest::addColumn<int>("record");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply"); // without its CRC
        // The request is four address bytes, the journal's command (0x34 power, 0x35 cover, 0x36
        // commands) and the record number as one plain byte, so record 63 is 0x3F.
        QTest::newRow("power 0") << JournalKind::Power << 0 << QByteArray::fromHex("0000000734 00")
                                 << QByteArray::fromHex("0000000734 00083000150607");
        QTest::newRow("cover 63") << JournalKind::Cover << 63
                                  << QByteArray::fromHex("0000000735 3F")
                                  << QByteArray::fromHex("0000000735 02140509070306");
        QTest::newRow("commands 4")
            << JournalKind::Commands << 4 << QByteArray::fromHex("0000000736 04")
            << QByteArray::fromHex("0000000736 0003018004070306");
    }
    // Exactly one frame goes out, and the reply's data is its bytes after the five of address and
    // command, without the CRC.
    void recordRequest() {
        QFETCH(JournalKind, journal);
        QFETCH(int, record);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        // Address "7" shows up as the four bytes 00 00 00 07 at the head of the frame.
        Line line(QStringLiteral("7"));
        line.port.answerNextWrite(test::withCrc(reply));
        const Reply answer = readJournalRecord(line.link, journal, record);
        QCOMPARE(line.port.written.size(), std::size_t(1));
        QCOMPARE(line.port.written.front().toHex(' '), test::withCrc(request).toHex(' '));
        QVERIFY(answer.ok());
        // Indexing the reply starts at its data, so answer[0] is byte 5 of the frame.
        QCOMPARE(toBytes(std::array<std::uint8_t, 1>{answer[0]}), reply.mid(5, 1));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(answer.data().data()),
                            qsizetype(answer.size())),
                 reply.mid(5));
    }

    // Records run from 0 to 63, so -1 and 64 are the nearest values outside.
    void recordOutsideTheJournalStaysOffTheLine_data() {
        QTest::addColumn<int>("record");
        QTest::newRow("-1") << -1;
        QTest::newRow("64") << 64;
    }
    // The range check throws before anything is written to the port.
    void recordOutsideTheJournalStaysOffTheLine() {
        QFETCH(int, record);
        Line line;
        QVERIFY_THROWS_EXCEPTION(RangeError,
                                 readJournalRecord(line.link, JournalKind::Power, record));
        QVERIFY(line.port.written.empty());
    }

    // A journal goes record by record from 0 and ends at the first reply that does not come.
    void journalStopsAtTheFirstFailure() {
        // Only the first write gets an answer; the read of record 1 goes unanswered and ends the
        // journal.
        Line line;
        line.port.answerNextWrite(
            test::withCrc(QByteArray::fromHex("0000000036 0003018004070306")));
        QList<int> taken;
        JournalCommandRecord first;
        // The callback gets the record number and the decoded record for each reply that arrives.
        const Verdict verdict =
            readCommandJournal(line.link, [&](int record, const JournalCommandRecord& commands) {
                taken.append(record);
                first = commands;
            });
        // The missing reply counts as WrongLength, and the function returns that verdict.
        QCOMPARE(verdict, Verdict::WrongLength);
        QCOMPARE(taken, QList<int>{0});
        QCOMPARE(textOf(first.date()), QStringLiteral("2006-03-07"));
        // Two frames went out, and the second asks for record 1 with command 0x36 at address 0.
        QCOMPARE(line.port.written.size(), std::size_t(2));
        QCOMPARE(line.port.written.back().toHex(),
                 test::withCrc(QByteArray::fromHex("0000000036 01")).toHex());
    }
};

// A GUI-less main; the .moc include belongs to the Q_OBJECT class in this file.
QTEST_GUILESS_MAIN(TstJournalRecords)
#include "tst_journal_records.moc"
