/*
 * Checks the event journals of the simulated meter as a client sees them. Each journal is read
 * with a one-byte command and a one-byte record index, and recordOnTheLine cuts the reply frame
 * down to the record bytes. The Journals table ties each journal to its command and record size,
 * so the data-driven tests cover all three journals. Records are planted and read through the
 * JournalData group of a VirtualMeter built on a TestClock fixed at Start. The meter's own
 * contents are judged by decoding their BCD time stamps and dates.
 */
#include "base/error.h"
#include "link/test_clock.h"
#include "sim/journal_data.h"
#include "sim/virtual_meter.h"
#include "support/meter_requests.h"

#include <QTest>

#include <optional>

using namespace orvital;
using test::askFrame;

namespace {

using Journal = JournalData::Journal;

// Turns readable hex into bytes; QByteArray::fromHex skips the spaces that group the frames below.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// A request to address 0 and the whole reply frame, or nothing when the meter stays silent.
// The reply data of record n of a journal.
QByteArray recordOnTheLine(VirtualMeter& meter, std::uint8_t command, int n) {
    // The request data is the command byte and then the index as a single byte, so indexes such as
    // 0x80 or 0xFF still go out as one byte.
    QByteArray request(1, char(command));
    request.append(char(n));
    const std::optional<QByteArray> reply = askFrame(meter, request);
    if (!reply)
        return "silence";
    // A reply is four address bytes, the command echo, the record and two CRC bytes. mid(5, size -
    // 7) keeps only the record, so a 14-byte power reply yields its 7 record bytes.
    return reply->mid(5, reply->size() - 7);
}

// Every meter here starts its clock at this moment, and the journals' expected stamps and dates
// are measured back from it.
const QDateTime Start(QDate(2026, 12, 11), QTime(10, 0, 0));

// Ties a journal to the command byte that reads it and to the length in bytes of each of its
// records.
struct JournalCommand {
    Journal journal;
    std::uint8_t command;
    int size;
};
const JournalCommand Journals[] = {
    {Journal::Power, 0x34, 7},
    {Journal::Cover, 0x35, 7},
    {Journal::Commands, 0x36, 8},
};

// A BCD byte as its number, or -1 when a nibble is no decimal digit.
int fromBcd(char byte) {
    // For example, 0x59 splits into 5 and 9 and gives 59; 0x1A has a low nibble of 10 and gives
    // -1.
    const int high = std::uint8_t(byte) >> 4;
    const int low = std::uint8_t(byte) & 0x0F;
    return high > 9 || low > 9 ? -1 : high * 10 + low;
}

// The time stamp of an event record as the meter means it; invalid when a byte is not BCD or
// not a time and date.
QDateTime stampOf(const QByteArray& record) {
    // Byte 0 is the event code, and bytes 1 to 6 are hours, minutes, seconds, day, month and year
    // of the century. A -1 from fromBcd makes the QTime or QDate invalid, and with it the result.
    int v[6];
    for (int i = 0; i < 6; ++i)
        v[i] = fromBcd(record.at(1 + i));
    // For record 01235959311299 this gives 23:59:59 on day 31, month 12, year 2099.
    const QTime time(v[0], v[1], v[2]);
    const QDate date(2000 + v[5], v[4], v[3]);
    return QDateTime(date, time);
}

// A command record has five mask bytes, then day, month and year of the century in bytes 5 to 7.
// For 0003018004070306 that is day 07, month 03, year 2006.
QDate dateOf(const QByteArray& commandRecord) {
    return QDate(2000 + fromBcd(commandRecord.at(7)), fromBcd(commandRecord.at(6)),
                 fromBcd(commandRecord.at(5)));
}

// Counts the one bits over all bytes; the command test uses it to require at least two set bits in
// a day's masks.
int setBits(const QByteArray& bytes) {
    int count = 0;
    for (const char byte : bytes)
        count += std::popcount(std::uint8_t(byte));
    return count;
}

} // namespace

// Lets Journal serve as a column type for QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(Journal)

class TestJournalData : public QObject {
    Q_OBJECT

private slots:
    void recordsOnTheLine_data();
    void recordsOnTheLine();
    void recordsOutsideTheJournalAreNotAnswered_data();
    void recordsOutsideTheJournalAreNotAnswered();
    void wrongLengthsAreNotAnswered_data();
    void wrongLengthsAreNotAnswered();
    void accessorsCheckRecordAndSize_data();
    void accessorsCheckRecordAndSize();

    void powerJournalTellsOfPowerCuts();
    void coverJournalTellsOfOpenings();
    void commandJournalHasDatedDaysThenUnusedRecords();
    void journalsFollowTheClock();
};

// Each row plants bytes into one record and gives the exact frame expected back, including record
// 63, the last index the journal accepts.
void TestJournalData::recordsOnTheLine_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<Journal>("journal");
    QTest::addColumn<int>("record");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("power, first") << 0x34 << Journal::Power << 0 << hex("00083000150607")
                                  << test::withCrc(hex("00003039 34 00083000150607"));
    QTest::newRow("power, last") << 0x34 << Journal::Power << 63 << hex("01235959311299")
                                 << test::withCrc(hex("00003039 34 01235959311299"));
    QTest::newRow("cover") << 0x35 << Journal::Cover << 17 << hex("02140509070306")
                           << test::withCrc(hex("00003039 35 02140509070306"));
    QTest::newRow("commands") << 0x36 << Journal::Commands << 5 << hex("0003018004070306")
                              << test::withCrc(hex("00003039 36 0003018004070306"));
    QTest::newRow("commands, last") << 0x36 << Journal::Commands << 63 << hex("FFFFFFFFFFFFFFFF")
                                    << test::withCrc(hex("00003039 36 FFFFFFFFFFFFFFFF"));
}

void TestJournalData::recordsOnTheLine() {
    QFETCH(int, command);
    QFETCH(Journal, journal);
    QFETCH(int, record);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, frame);
    TestClock clock(Start);
    VirtualMeter meter(clock);
    // Reading back through the accessor first tells a storage failure apart from a framing failure
    // in the comparison below.
    meter.group<JournalData>().setRecord(journal, record, bytes);
    QCOMPARE(meter.group<JournalData>().record(journal, record), bytes);
    QByteArray request(1, char(command));
    request.append(char(record));
    // Comparing spaced hex shows a mismatch byte by byte; a missing reply becomes the text silence
    // and fails the comparison.
    QCOMPARE(askFrame(meter, request).value_or("silence").toHex(' '), frame.toHex(' '));
    // The neighbours are other records.
    for (const int other : {record - 1, record + 1})
        if (other >= 0 && other < 64)
            QVERIFY(recordOnTheLine(meter, std::uint8_t(command), other) != bytes);
}

// One row per journal and index, using 64, 0x80 and 0xFF, all past the last record 63.
void TestJournalData::recordsOutsideTheJournalAreNotAnswered_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("record");
    for (const JournalCommand& journal : Journals)
        for (const int record : {64, 0x80, 0xFF})
            QTest::addRow("%02X record %d", journal.command, record)
                << int(journal.command) << record;
}

void TestJournalData::recordsOutsideTheJournalAreNotAnswered() {
    QFETCH(int, command);
    QFETCH(int, record);
    TestClock clock(Start);
    VirtualMeter meter(clock);
    QCOMPARE(recordOnTheLine(meter, std::uint8_t(command), record), QByteArray("silence"));
    // Record 63 of the same meter is answered, so the silence above comes from the index and not
    // from a meter that answers nothing.
    QVERIFY(recordOnTheLine(meter, std::uint8_t(command), 63) != QByteArray("silence"));
}

// A journal request must be exactly the command plus one index byte; these rows give no index byte
// or two bytes.
void TestJournalData::wrongLengthsAreNotAnswered_data() {
    QTest::addColumn<QByteArray>("request");
    for (const JournalCommand& journal : Journals) {
        QTest::addRow("%02X without the record", journal.command)
            << QByteArray(1, char(journal.command));
        QTest::addRow("%02X with two bytes", journal.command)
            << QByteArray(1, char(journal.command)) + hex("0000");
    }
}

void TestJournalData::wrongLengthsAreNotAnswered() {
    QFETCH(QByteArray, request);
    TestClock clock(Start);
    VirtualMeter meter(clock);
    // No reply at all is expected, not an error frame.
    QCOMPARE(askFrame(meter, request), std::nullopt);
}

void TestJournalData::accessorsCheckRecordAndSize_data() {
    QTest::addColumn<Journal>("journal");
    QTest::addColumn<int>("size");
    for (const JournalCommand& journal : Journals)
        QTest::addRow("%02X", journal.command) << journal.journal << journal.size;
}

void TestJournalData::accessorsCheckRecordAndSize() {
    QFETCH(Journal, journal);
    QFETCH(int, size);
    TestClock clock(Start);
    VirtualMeter meter(clock);
    JournalData& data = meter.group<JournalData>();
    // before is kept to show that the rejected writes below leave record 0 untouched.
    const QByteArray before = data.record(journal, 0);
    QCOMPARE(before.size(), size);
    // Valid indexes are 0 to 63, and both sides out of range throw RangeError. Writes whose length
    // is one byte off the journal's record size throw as well.
    QVERIFY_THROWS_EXCEPTION(RangeError, data.record(journal, -1));
    QVERIFY_THROWS_EXCEPTION(RangeError, data.record(journal, 64));
    QVERIFY_THROWS_EXCEPTION(RangeError, data.setRecord(journal, 64, QByteArray(size, '\0')));
    QVERIFY_THROWS_EXCEPTION(RangeError, data.setRecord(journal, 0, QByteArray(size - 1, '\0')));
    QVERIFY_THROWS_EXCEPTION(RangeError, data.setRecord(journal, 0, QByteArray(size + 1, '\0')));
    QCOMPARE(data.record(journal, 0), before);
}

// Walks all 64 power records newest first. later holds the stamp of the record read just before,
// which must be strictly later than the current one.
void TestJournalData::powerJournalTellsOfPowerCuts() {
    TestClock clock(Start);
    VirtualMeter meter(clock);
    QDateTime later = Start;
    for (int n = 0; n < 64; ++n) {
        const QByteArray record = recordOnTheLine(meter, 0x34, n);
        QCOMPARE(record.size(), 7);
        // Newest first: on, then the switch-off before it.
        QCOMPARE(int(record.at(0)), n % 2 == 0 ? 0 : 1);
        const QDateTime when = stampOf(record);
        QVERIFY2(when.isValid(), record.toHex().constData());
        QVERIFY2(when < later, qPrintable(QString::number(n)));
        // At odd indexes later is the stamp of the paired even record just after this one, so the
        // difference is the length of that cut.
        if (n % 2 == 1) {
            // A cut lasts minutes to hours, not days.
            QVERIFY(when.secsTo(later) <= 24 * 3600);
        }
        later = when;
    }
    // The newest is recent, the oldest months back, but after the meter's century began.
    QVERIFY(stampOf(recordOnTheLine(meter, 0x34, 0)).daysTo(Start) <= 7);
    QVERIFY(stampOf(recordOnTheLine(meter, 0x34, 63)).daysTo(Start) >= 60);
    // After the loop, later holds the stamp of record 63, the oldest.
    QVERIFY(later.date().year() >= 2006);
}

void TestJournalData::coverJournalTellsOfOpenings() {
    TestClock clock(Start);
    VirtualMeter meter(clock);
    QDateTime later = Start;
    // meterCover counts events with codes 0 and 1, and terminalCover counts codes 2 and 3.
    int meterCover = 0;
    int terminalCover = 0;
    for (int n = 0; n < 64; ++n) {
        const QByteArray record = recordOnTheLine(meter, 0x35, n);
        const int event = record.at(0);
        // Newest first: a closing, then the opening of the same cover before it.
        QVERIFY2(event == 0 || event == 1 || event == 2 || event == 3,
                 qPrintable(QString::number(n)));
        // The low bit of the code marks the kind of event: even indexes must hold odd codes and
        // odd indexes even codes.
        QCOMPARE(event % 2, n % 2 == 0 ? 1 : 0);
        // event / 2 names the cover, so an odd index must share it with the record before it: code
        // 2 pairs with 3, and code 0 with 1.
        if (n % 2 == 1)
            QCOMPARE(event / 2, int(recordOnTheLine(meter, 0x35, n - 1).at(0)) / 2);
        (event < 2 ? meterCover : terminalCover) += 1;
        const QDateTime when = stampOf(record);
        QVERIFY(when.isValid());
        QVERIFY(when < later);
        later = when;
    }
    QVERIFY(meterCover >= 2);
    QVERIFY(terminalCover > meterCover);
}

void TestJournalData::commandJournalHasDatedDaysThenUnusedRecords() {
    TestClock clock(Start);
    VirtualMeter meter(clock);
    // later starts at the day after Start, so the newest dated record may fall on Start's own day.
    QDate later = Start.date().addDays(1);
    const int dated = JournalData::DatedCommandRecords;
    // Guards the checks below: there are at least five dated records and at least one unused
    // record after them.
    QVERIFY(dated >= 5 && dated < 64);
    QSet<QByteArray> maskSets;
    for (int n = 0; n < dated; ++n) {
        const QByteArray record = recordOnTheLine(meter, 0x36, n);
        QCOMPARE(record.size(), 8);
        const QDate date = dateOf(record);
        QVERIFY2(date.isValid(), record.toHex().constData());
        QVERIFY(date < later);
        QVERIFY(date.year() >= 2006);
        // Several commands on each day.
        QVERIFY2(setBits(record.left(5)) >= 2, record.toHex().constData());
        // Keyed by the five mask bytes, so equal settings on two days count once.
        maskSets.insert(record.left(5));
        later = date;
    }
    // Different days, different settings; all three masks in use somewhere.
    QVERIFY(maskSets.size() >= dated - 2);
    // any ORs all mask sets together. The checks read byte 0 or 1, byte 2, and bytes 3 and 4 as
    // three groups that must each be non-zero somewhere.
    QByteArray any(5, '\0');
    for (const QByteArray& masks : maskSets)
        for (int i = 0; i < 5; ++i)
            any[i] = char(any.at(i) | masks.at(i));
    QVERIFY(any.at(0) != 0 || any.at(1) != 0);
    QVERIFY(any.at(2) != 0);
    QVERIFY(any.at(3) != 0 && any.at(4) != 0);
    // Past the dated records, every record must be eight zero bytes.
    for (int n = dated; n < 64; ++n)
        QCOMPARE(recordOnTheLine(meter, 0x36, n), QByteArray(8, '\0'));
}

void TestJournalData::journalsFollowTheClock() {
    TestClock clock(Start);
    VirtualMeter meter(clock);
    // meter and same share one clock, while other runs on a clock years later, to show the journal
    // content follows the clock.
    VirtualMeter same(clock);
    const QDateTime otherStart(QDate(2031, 3, 2), QTime(18, 30, 0));
    TestClock otherClock(otherStart);
    VirtualMeter other(otherClock);
    for (const JournalCommand& journal : Journals) {
        // Four indexes per journal: both ends and two inside.
        for (const int n : {0, 1, 11, 63}) {
            // The same clock, the same story.
            QCOMPARE(recordOnTheLine(same, journal.command, n),
                     recordOnTheLine(meter, journal.command, n));
        }
    }
    // Power record 0 is the newest; it must lie before the other clock's start and within a week
    // of it.
    const QDateTime newest = stampOf(recordOnTheLine(other, 0x34, 0));
    QVERIFY(newest < otherStart);
    QVERIFY(newest.daysTo(otherStart) <= 7);
    // The newest command date may be the start day itself, but no more than 30 days before it.
    QVERIFY(dateOf(recordOnTheLine(other, 0x36, 0)) <= otherStart.date());
    QVERIFY(dateOf(recordOnTheLine(other, 0x36, 0)).daysTo(otherStart.date()) <= 30);
}

QTEST_GUILESS_MAIN(TestJournalData)
#include "tst_journal_data.moc"
