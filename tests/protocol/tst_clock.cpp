// The clock record, season switching and the time-correction limit: the bytes both ways, and
// the frames their operations put on the line.

#include "base/error.h"
#include "link/fake_port.h"
#include "link/meter_link.h"
#include "link/test_clock.h"
#include "protocol/clock.h"
#include "support/fake_line.h"
#include "support/line_bytes.h"

#include <QTest>
#include <QTimeZone>

#include <functional>

using namespace orvital;
using test::bytesOf;
using test::okReply;

using test::withCrc;

namespace {

// Builds a ClockRecord in field order weekday, hours, minutes, seconds, day, month, year. The
// weekday is taken as given and not worked out from the date, so a caller can pass a mismatching
// one. For example, 3 with 7 March 2001 matches, since the weekday test shows that date is a
// Wednesday.
ClockRecord record(int weekday, QTime time, QDate date) {
    return {weekday,    time.hour(),  time.minute(), time.second(),
            date.day(), date.month(), date.year()};
}

using Operation = std::function<Reply(MeterLink&)>;

// Indexed by the integer "operation" column of framesOnTheLine_data, so the order must stay clock
// read, clock write, season read, season write, correction read, correction write (0..5). The
// clock write's record encodes to 03 14 05 09 07 03 01, the data bytes of the expected frame.
const Operation Operations[] = {
    [](MeterLink& link) { return readClock(link); },
    [](MeterLink& link) { return writeClock(link, record(3, QTime(14, 5, 9), QDate(2001, 3, 7))); },
    [](MeterLink& link) { return readSeason(link); },
    [](MeterLink& link) { return writeSeason(link, SeasonSwitching::fromNumber(2)); },
    [](MeterLink& link) { return readCorrectionLimit(link); },
    [](MeterLink& link) { return writeCorrectionLimit(link, CorrectionLimit::fromNumber(31)); },
};

// The PC's local time in a zone: an IANA name, or "" for a zone at +03:00 without daylight-saving
// time (as Moscow keeps it).
QDateTime pcTime(const QByteArray& zone, QDate date, QTime time) {
    // QTimeZone(3 * 3600) is a fixed UTC offset with no daylight-saving rules, so standard and
    // local time are the same there. Both season rules should then give the same drift.
    return QDateTime(date, time, zone.isEmpty() ? QTimeZone(3 * 3600) : QTimeZone(zone));
}

} // namespace

class TstClock : public QObject {
    Q_OBJECT

private slots:
    // The meter numbers days from Sunday = 0 to Saturday = 6. QDate::dayOfWeek() differs: it gives
    // Monday = 1 and Sunday = 7. The rows cover both ends of that range and the last date the
    // two-digit year can express.
    void weekdayAsTheMeterCounts_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("weekday");
        QTest::newRow("Sunday") << QDate(2024, 2, 11) << 0;
        QTest::newRow("Wednesday") << QDate(2001, 3, 7) << 3;
        QTest::newRow("Thursday") << QDate(2099, 12, 31) << 4;
        QTest::newRow("Saturday") << QDate(2024, 2, 10) << 6;
    }
    void weekdayAsTheMeterCounts() {
        QFETCH(QDate, date);
        QFETCH(int, weekday);
        QCOMPARE(meterDayOfWeek(date), weekday);
    }

    // The seven reply bytes are BCD in record order, and the year byte is the last two digits,
    // read back as 2000 plus its value (01 -> 2001). Decoding does not reject bad nibbles, so 0x1A
    // becomes 1*10 + 10 = 20, and all-FF bytes give 15*10 + 15 = 165 and year 2165. Validity is
    // judged afterwards by time() and date(). 31 December 2099 is a Thursday (4), so a 0 weekday
    // byte does not match. An impossible date such as 29 February 2001 never matches. Hour 25
    // leaves the date, 1 January 2000 (a Saturday, 6), valid and matching.
    void recordDecoded_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("numbers"); // weekday, hours .. seconds, day, month, year
        QTest::addColumn<bool>("timeValid");
        QTest::addColumn<bool>("dateValid");
        QTest::addColumn<bool>("weekdayMatches");
        QTest::newRow("Wednesday 7 March 2001 14:05:09")
            << QByteArray::fromHex("03140509070301") << QList<int>{3, 14, 5, 9, 7, 3, 2001} << true
            << true << true;
        QTest::newRow("31 December 2099 with Sunday's byte")
            << QByteArray::fromHex("00235958311299") << QList<int>{0, 23, 59, 58, 31, 12, 2099}
            << true << true << false;
        QTest::newRow("29 February 2001")
            << QByteArray::fromHex("04083000290201") << QList<int>{4, 8, 30, 0, 29, 2, 2001} << true
            << false << false;
        QTest::newRow("29 February 2000, a Tuesday")
            << QByteArray::fromHex("02000000290200") << QList<int>{2, 0, 0, 0, 29, 2, 2000} << true
            << true << true;
        QTest::newRow("hour 25") << QByteArray::fromHex("06250000010100")
                                 << QList<int>{6, 25, 0, 0, 1, 1, 2000} << false << true << true;
        QTest::newRow("nibble beyond 9")
            << QByteArray::fromHex("011A0000010101") << QList<int>{1, 20, 0, 0, 1, 1, 2001} << true
            << true << true;
        QTest::newRow("all FF") << QByteArray(7, char(0xFF))
                                << QList<int>{165, 165, 165, 165, 165, 165, 2165} << false << false
                                << false;
    }
    // The raw fields are compared first, and then time and date validity each on its own. The date
    // is compared only when valid, because an invalid record's date() is not a usable QDate.
    void recordDecoded() {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, numbers);
        QFETCH(bool, timeValid);
        QFETCH(bool, dateValid);
        QFETCH(bool, weekdayMatches);
        const ClockRecord decoded = ClockRecord::decode(okReply(bytes));
        QCOMPARE((QList<int>{decoded.weekday, decoded.hours, decoded.minutes, decoded.seconds,
                             decoded.day, decoded.month, decoded.year}),
                 numbers);
        QCOMPARE(decoded.time().isValid(), timeValid);
        QCOMPARE(decoded.date().isValid(), dateValid);
        if (dateValid)
            QCOMPARE(decoded.date(), QDate(numbers[6], numbers[5], numbers[4]));
        QCOMPARE(decoded.weekdayMatches(), weekdayMatches);
    }

    // yearReadBack is the year that decoding the expected bytes yields. It differs from the
    // written year only when the year lies outside 2000..2099.
    void recordEncoded_data() {
        QTest::addColumn<int>("weekday");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("yearReadBack");
        QTest::newRow("Wednesday 7 March 2001 14:05:09")
            << 3 << QTime(14, 5, 9) << QDate(2001, 3, 7) << QByteArray::fromHex("03140509070301")
            << 2001;
        QTest::newRow("Saturday 31 December 2050 23:59:59")
            << 6 << QTime(23, 59, 59) << QDate(2050, 12, 31)
            << QByteArray::fromHex("06235959311250") << 2050;
        // Only the last two digits travel: 1998 comes back as 2098.
        QTest::newRow("1998") << 4 << QTime(0, 0, 0) << QDate(1998, 1, 1)
                              << QByteArray::fromHex("04000000010198") << 2098;
    }
    // The read-back is the written record with only the year replaced. This relies on ClockRecord
    // equality covering all seven fields.
    void recordEncoded() {
        QFETCH(int, weekday);
        QFETCH(QTime, time);
        QFETCH(QDate, date);
        QFETCH(QByteArray, bytes);
        QFETCH(int, yearReadBack);
        const ClockRecord written = record(weekday, time, date);
        QCOMPARE(bytesOf(written.encode()).toHex(' '), bytes.toHex(' '));
        ClockRecord readBack = written;
        readBack.year = yearReadBack;
        QCOMPARE(ClockRecord::decode(okReply(bytes)), readBack);
    }

    // Two BCD digits hold at most 99, so an hours value of 160 cannot be encoded. encode() throws
    // RangeError instead of emitting a corrupt nibble.
    void numberBeyondBcdIsRefused() {
        ClockRecord tooLate = record(0, QTime(0, 0), QDate(2001, 1, 7));
        tooLate.hours = 160;
        QVERIFY_THROWS_EXCEPTION(RangeError, tooLate.encode());
    }

    // Any non-zero byte reads as automatic. Each byte still round-trips unchanged through
    // decode/encode and through fromNumber, so 0x02 or 0xFF written back keeps its value instead
    // of becoming 0x01.
    void seasonByte_data() {
        QTest::addColumn<int>("byte");
        QTest::addColumn<bool>("automatic");
        QTest::newRow("none") << 0x00 << false;
        QTest::newRow("automatic") << 0x01 << true;
        QTest::newRow("the empty item's 2") << 0x02 << true;
        QTest::newRow("FF") << 0xFF << true;
    }
    void seasonByte() {
        QFETCH(int, byte);
        QFETCH(bool, automatic);
        const QByteArray data(1, char(byte));
        const SeasonSwitching read = SeasonSwitching::decode(okReply(data));
        QCOMPARE(read.automatic(), automatic);
        QCOMPARE(bytesOf(read.encode()), data);
        QCOMPARE(bytesOf(SeasonSwitching::fromNumber(byte).encode()), data);
    }

    // 0 means correction is forbidden and 1..30 (0x1E) are valid limits. 31 (0x1F) and above
    // decode but are not valid(). fromNumber still encodes them, which is why the write row in
    // framesOnTheLine can send 1F.
    void correctionByte_data() {
        QTest::addColumn<int>("byte");
        QTest::addColumn<bool>("forbidden");
        QTest::addColumn<bool>("valid");
        QTest::newRow("forbidden") << 0x00 << true << true;
        QTest::newRow("1") << 0x01 << false << true;
        QTest::newRow("30") << 0x1E << false << true;
        QTest::newRow("31") << 0x1F << false << false;
        QTest::newRow("FF") << 0xFF << false << false;
    }
    void correctionByte() {
        QFETCH(int, byte);
        QFETCH(bool, forbidden);
        QFETCH(bool, valid);
        const QByteArray data(1, char(byte));
        const CorrectionLimit read = CorrectionLimit::decode(okReply(data));
        QCOMPARE(int(read.value), byte);
        QCOMPARE(read.forbidden(), forbidden);
        QCOMPARE(read.valid(), valid);
        QCOMPARE(bytesOf(CorrectionLimit::fromNumber(byte).encode()), data);
    }

    void numberBeyondOneByteIsRefused_data() {
        QTest::addColumn<int>("number");
        QTest::newRow("-1, no item chosen") << -1;
        QTest::newRow("256") << 256;
    }
    // fromNumber accepts only 0..255 for both types. -1 (the case where no item is chosen) and 256
    // both throw RangeError.
    void numberBeyondOneByteIsRefused() {
        QFETCH(int, number);
        QVERIFY_THROWS_EXCEPTION(RangeError, SeasonSwitching::fromNumber(number));
        QVERIFY_THROWS_EXCEPTION(RangeError, CorrectionLimit::fromNumber(number));
    }

    // The meter against the PC under the season rule: a meter that switches should show the
    // PC's local time, one that does not the PC's standard time; positive when the meter is ahead.
    void driftUnderTheSeasonRule_data() {
        // Berlin is UTC+2 in July and UTC+1 in January. At a PC time of 12:00 in July, a
        // non-switching meter should read 11:00 and a switching one 12:00, so record 11:00 gives 0
        // s or -3600 s and record 12:00 gives +3600 s or 0 s. In January both rules expect 12:00.
        // For "years behind", 7 March 2001 14:05:09 to 15 January 2024 12:00 is 8349 days minus
        // 7509 s, which is -721346091 s. Rows with an impossible date or hour have no drift at
        // all.
        QTest::addColumn<QDateTime>("pc");
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<bool>("known");
        QTest::addColumn<qint64>("drift");
        const QDate summer(2024, 7, 15); // a Monday, Berlin on summer time
        const QDate winter(2024, 1, 15); // a Monday, Berlin on standard time
        const QDateTime berlinSummer = pcTime("Europe/Berlin", summer, QTime(12, 0, 0, 700));
        const QDateTime berlinWinter = pcTime("Europe/Berlin", winter, QTime(12, 0));
        QTest::newRow("no switching, meter on winter time in summer")
            << berlinSummer << QByteArray::fromHex("01110000150724") << false << true << qint64(0);
        QTest::newRow("no switching, meter on summer time")
            << berlinSummer << QByteArray::fromHex("01120000150724") << false << true
            << qint64(3600);
        QTest::newRow("switching, meter on summer time")
            << berlinSummer << QByteArray::fromHex("01120000150724") << true << true << qint64(0);
        QTest::newRow("switching, meter still on winter time")
            << berlinSummer << QByteArray::fromHex("01110000150724") << true << true
            << qint64(-3600);
        // The PC's milliseconds (.700) are dropped.
        QTest::newRow("meter 5 s ahead")
            << berlinSummer << QByteArray::fromHex("01120005150724") << true << true << qint64(5);
        QTest::newRow("meter 2 s behind")
            << berlinSummer << QByteArray::fromHex("01115958150724") << true << true << qint64(-2);
        QTest::newRow("no switching, winter")
            << berlinWinter << QByteArray::fromHex("01120000150124") << false << true << qint64(0);
        QTest::newRow("switching, winter")
            << berlinWinter << QByteArray::fromHex("01120000150124") << true << true << qint64(0);
        // At 00:30 on 16 July in Berlin local summer time, standard time is 23:30 on 15 July. A
        // non-switching meter showing 23:30 on the 15th is therefore on time, even though the
        // calendar day differs.
        QTest::newRow("winter time across midnight")
            << pcTime("Europe/Berlin", summer.addDays(1), QTime(0, 30))
            << QByteArray::fromHex("01233000150724") << false << true << qint64(0);
        // In January Sydney is on daylight-saving time, UTC+11 against a standard UTC+10. At a PC
        // time of 12:00, a non-switching meter should read 11:00, so record 11:00 gives 0.
        QTest::newRow("southern summer, no switching")
            << pcTime("Australia/Sydney", winter, QTime(12, 0))
            << QByteArray::fromHex("01110000150124") << false << true << qint64(0);
        QTest::newRow("zone without summer time, no switching")
            << pcTime("", summer, QTime(12, 0)) << QByteArray::fromHex("01120000150724") << false
            << true << qint64(0);
        QTest::newRow("zone without summer time, switching")
            << pcTime("", summer, QTime(12, 0)) << QByteArray::fromHex("01120000150724") << true
            << true << qint64(0);
        QTest::newRow("years behind") << berlinWinter << QByteArray::fromHex("03140509070301")
                                      << false << true << qint64(-721346091);
        QTest::newRow("29 February 2001")
            << berlinWinter << QByteArray::fromHex("04083000290201") << false << false << qint64(0);
        QTest::newRow("hour 25") << berlinWinter << QByteArray::fromHex("01250000150124") << true
                                 << false << qint64(0);
    }
    void driftUnderTheSeasonRule() {
        QFETCH(QDateTime, pc);
        QFETCH(QByteArray, record);
        QFETCH(bool, automatic);
        QFETCH(bool, known);
        QFETCH(qint64, drift);
        // An IANA zone is invalid when the system has no zone database. A fixed-offset zone is
        // always valid, so only the named-zone rows can be skipped.
        if (!pc.timeZone().isValid())
            QSKIP("no time-zone data on this system");
        const std::optional<qint64> found =
            ClockDrift::of(ClockRecord::decode(okReply(record)), automatic, pc);
        QCOMPARE(found.has_value(), known);
        if (known)
            QCOMPARE(*found, drift);
    }

    // A frame is four address bytes (00000000 for address "0"), the command byte, the data, and
    // then the CRC that withCrc appends. The clock-read row spells out its CRC E418 literally. The
    // season and correction reads carry a filler byte 00 as their data.
    void framesOnTheLine_data() {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("clock read") << 0 << QByteArray::fromHex("00000000 21 E418");
        QTest::newRow("clock write")
            << 1 << withCrc(QByteArray::fromHex("00000000 02 03140509070301"));
        QTest::newRow("season read, filler 0")
            << 2 << withCrc(QByteArray::fromHex("00000000 24 00"));
        QTest::newRow("season write 2") << 3 << withCrc(QByteArray::fromHex("00000000 05 02"));
        QTest::newRow("correction read, filler 0")
            << 4 << withCrc(QByteArray::fromHex("00000000 25 00"));
        QTest::newRow("correction write 31") << 5 << withCrc(QByteArray::fromHex("00000000 06 1F"));
    }
    void framesOnTheLine() {
        QFETCH(int, operation);
        QFETCH(QByteArray, frame);
        TestClock clock;
        test::FakePort port(clock);
        port.open({});
        MeterLink link(port, clock);
        link.setWiring({[] { return QStringLiteral("0"); }, {}, {}, {}, {}});
        // Whatever an earlier request left in the buffer never goes out again.
        link.TxBuf[5] = 0x77;
        // Offset 5 comes right after the four address bytes and the command byte. It is where the
        // reads' filler 00 sits, so a stale 0x77 would show up in those frames.
        Operations[operation](link);
        // The port answers nothing, and the operation must still put exactly one frame on the
        // line, with no repeat.
        QCOMPARE(port.written.size(), std::size_t(1));
        QCOMPARE(port.written.front().toHex(' '), frame.toHex(' '));
    }

    // The reply frame is address, command 21, the seven record bytes and the CRC. That makes 4 + 1
    // + 7 + 2 = 14 bytes, the reply length listed for 0x21. decode() sees only the seven data
    // bytes.
    void clockReplyDecoded() {
        TestClock clock;
        test::FakePort port(clock);
        port.open({});
        MeterLink link(port, clock);
        link.setWiring({[] { return QStringLiteral("0"); }, {}, {}, {}, {}});
        port.answerNextWrite(withCrc(QByteArray::fromHex("00000000 21 03140509070301")));
        const Reply reply = readClock(link);
        QVERIFY(reply.ok());
        QCOMPARE(ClockRecord::decode(reply), record(3, QTime(14, 5, 9), QDate(2001, 3, 7)));
    }
};

QTEST_GUILESS_MAIN(TstClock)
#include "tst_clock.moc"
