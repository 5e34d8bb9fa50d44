/*
 * Checks VirtualMeter by feeding frames to handle, which returns the reply frame, or an empty
 * optional when the meter stays silent. A frame is a four-byte address, a command byte, its data
 * and a two-byte CRC from withCrc. Replies bear the meter's own network address, 12345 (00 00 30
 * 39) unless changed. Tests set state through accessors or write frames and read it back through
 * read frames. They cover the holiday list, the schedule of 12 months by 8 day types by 8 switch
 * points, a clock that keeps its own offset from the TestClock, addressing, silence on bad frames
 * with nothing kept, the request log, and raw reply and clock record overrides.
 */
#include "base/error.h"
#include "link/crc.h"
#include "link/test_clock.h"
#include "sim/virtual_meter.h"
#include "support/line_bytes.h"

#include <QTest>

using namespace orvital;

namespace {

// Hex text with blanks -> bytes.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

using test::withCrc;

const QDateTime Wednesday7March2001 = QDateTime(QDate(2001, 3, 7), QTime(14, 5, 9));

// The public holidays a fresh meter holds: 1..8 January, 23 February, 8 March, 1 and 9 May,
// 12 June, 4 November; two places empty.
const QByteArray DefaultHolidays = hex("01 01 02 01 03 01 04 01 05 01 06 01 07 01 08 01"
                                       "23 02 08 03 01 05 09 05 12 06 04 11 FF FF FF FF");
// A fresh meter's day types: working days with the two peaks on tariff 1, days off with day
// and night.
const QByteArray WorkingDay = hex("07 00 50 00 17 00 61 00 FF FF FF FF FF FF FF FF");
// Each day type is 8 switch points of 2 bytes, and FF FF marks an unused point.
const QByteArray DayOff = hex("07 00 63 00 FF FF FF FF FF FF FF FF FF FF FF FF");

// One day type of the meter's schedule as 16 bytes.
QByteArray dayBytes(const VirtualMeter& meter, int month, int dayType) {
    QByteArray day;
    for (int point = 0; point < 8; ++point) {
        const SchedulePoint p = meter.schedulePoint(month, dayType, point);
        // Each point's two raw bytes are appended in point order, from 0 to 7.
        day.append(char(p.first));
        day.append(char(p.second));
    }
    return day;
}

// The holidays and the whole schedule, to show that a frame took nothing.
QByteArray calendar(const VirtualMeter& meter) {
    // The holidays are 16 day-and-month BCD pairs in 32 bytes, read as two 16-byte blocks. With
    // the schedule of 12 × 8 × 16 bytes, the snapshot is 1568 bytes.
    QByteArray all = meter.holidayBytes();
    for (int month = 0; month < 12; ++month)
        for (int dayType = 0; dayType < 8; ++dayType)
            all.append(dayBytes(meter, month, dayType));
    return all;
}

// Every day type of the year with two points, 07:00 tariff 1 and 22:00 tariff 2, and no
// holidays: a calendar the tests below set out from.
void setPlainCalendar(VirtualMeter& meter) {
    // 32 bytes of FF leave all 16 holiday places empty.
    meter.setHolidayBytes(QByteArray(32, char(0xFF)));
    for (int month = 0; month < 12; ++month)
        for (int dayType = 0; dayType < 8; ++dayType)
            for (int point = 0; point < 8; ++point)
                meter.setSchedulePoint(month, dayType, point,
                                       point == 0   ? SchedulePoint::at(7, 0, 1)
                                       : point == 1 ? SchedulePoint::at(22, 0, 2)
                                                    : SchedulePoint::inactive());
}

} // namespace

class TestVirtualMeter : public QObject {
    Q_OBJECT

private slots:
    void freshMeterDefaults();
    void freshMeterCalendarReads_data();
    void freshMeterCalendarReads();
    void schedulePointBytes_data();
    void schedulePointBytes();
    void handAssembledFrames_data();
    void handAssembledFrames();
    void reads_data();
    void reads();
    void writeThenRead_data();
    void writeThenRead();
    void clockRuns_data();
    void clockRuns();
    void addressing_data();
    void addressing();
    void networkAddressWrite();
    void silence_data();
    void silence();
    void writesItDoesNotKeepAreAcknowledged_data();
    void writesItDoesNotKeepAreAcknowledged();
    void requestLog();
    void rawReply();
    void clockRecordOverride();
    void accessorsRejectOutOfRange();
};

void TestVirtualMeter::freshMeterDefaults() {
    TestClock clock(Wednesday7March2001);
    // The meter is const, so every accessor used below must work on a const meter.
    const VirtualMeter meter(clock);
    QCOMPARE(meter.networkAddress(), 12345);
    QCOMPARE(meter.groupAddress(), 0);
    QCOMPARE(meter.seasonSwitching(), 0);
    QCOMPARE(meter.correctionLimit(), 0);
    QCOMPARE(meter.timeoutSetting(), 0);
    QCOMPARE(meter.clockTime(), Wednesday7March2001);
    QCOMPARE(meter.holidayBytes().toHex(' '), DefaultHolidays.toHex(' '));
    for (int month = 0; month < 12; ++month) {
        for (int dayType = 0; dayType < 8; ++dayType) {
            // Sunday, Saturday and holidays are days off.
            const bool dayOff = dayType == 0 || dayType == 6 || dayType == 7;
            QCOMPARE(dayBytes(meter, month, dayType).toHex(' '),
                     (dayOff ? DayOff : WorkingDay).toHex(' '));
        }
    }
    // The same points as the meter reads them.
    QCOMPARE(meter.schedulePoint(4, 3, 1), SchedulePoint::at(10, 0, 2));
    // A point's first byte holds the BCD hour with the tariff in its top bits. In WorkingDay, 0x50
    // is 0x40 | 0x10, 10:00 on tariff 2, and 0x61 is 21:00 on tariff 2. In DayOff, 0x63 is 23:00.
    QCOMPARE(meter.schedulePoint(4, 3, 3), SchedulePoint::at(21, 0, 2));
    QCOMPARE(meter.schedulePoint(4, 6, 1), SchedulePoint::at(23, 0, 2));
    // Point 4 of a working day is FF FF.
    QVERIFY(!meter.schedulePoint(4, 3, 4).isActive());
}

void TestVirtualMeter::freshMeterCalendarReads_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("holiday block 0") << hex("30 00") << DefaultHolidays.left(16);
    QTest::newRow("holiday block 1") << hex("30 01") << DefaultHolidays.mid(16);
    QTest::newRow("January Sunday") << hex("31 00") << DayOff;
    // The selector holds the month, counted from 0, in its high nibble and the day type in its low
    // nibble: 0x65 is month 6, July, and day type 5, Friday.
    QTest::newRow("March Monday") << hex("31 21") << WorkingDay;
    QTest::newRow("July Friday") << hex("31 65") << WorkingDay;
    QTest::newRow("October Saturday") << hex("31 96") << DayOff;
    QTest::newRow("December holiday") << hex("31 B7") << DayOff;
}

void TestVirtualMeter::freshMeterCalendarReads() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, data);
    TestClock clock(Wednesday7March2001);
    VirtualMeter meter(clock);
    // The request goes to address 0, yet the reply bears 00003039. It repeats only the command
    // byte, not the block or month selector.
    const QByteArray expected = withCrc(hex("00003039") + request.left(1) + data);
    QCOMPARE(meter.handle(withCrc(hex("00000000") + request)).value_or("silence").toHex(' '),
             expected.toHex(' '));
}

void TestVirtualMeter::schedulePointBytes_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("tariff");

    // 0x47 is 0x40 | 0x07, that is 07:30 on tariff 2. By the other rows, top bits 0xC0 mean tariff
    // 4 and no top bits mean tariff 1.
    QTest::newRow("07:30 tariff 2") << 0x47 << 0x30 << true << 7 << 30 << 2;
    QTest::newRow("07:00 tariff 4") << 0xC7 << 0x00 << true << 7 << 0 << 4;
    QTest::newRow("23:59 tariff 1") << 0x23 << 0x59 << true << 23 << 59 << 1;
    QTest::newRow("22:00 tariff 2") << 0x62 << 0x00 << true << 22 << 0 << 2;
    QTest::newRow("23:59 tariff 4") << 0xE3 << 0x59 << true << 23 << 59 << 4;
    // FF FF is inactive. Its top bits still read as tariff 4, while hour and minute read as -1.
    QTest::newRow("FF FF") << 0xFF << 0xFF << false << -1 << -1 << 4;
    // An hour of 24 or a minute of 60 makes the point inactive, though both still decode.
    QTest::newRow("24:00") << 0x24 << 0x00 << false << 24 << 0 << 1;
    QTest::newRow("12:60") << 0x12 << 0x60 << false << 12 << 60 << 1;
}

void TestVirtualMeter::schedulePointBytes() {
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, active);
    QFETCH(int, hours);
    QFETCH(int, minutes);
    QFETCH(int, tariff);

    const SchedulePoint point{std::uint8_t(first), std::uint8_t(second)};
    QCOMPARE(point.isActive(), active);
    QCOMPARE(point.hours(), hours);
    QCOMPARE(point.minutes(), minutes);
    QCOMPARE(point.tariff(), tariff);
    // An inactive point with a real hour and minute must be refused by at(). The FF FF row is
    // skipped because its fields are negative.
    if (active)
        QCOMPARE(SchedulePoint::at(hours, minutes, tariff), point);
    else if (hours >= 0 && minutes >= 0)
        QVERIFY_THROWS_EXCEPTION(RangeError, SchedulePoint::at(hours, minutes, tariff));
}

// Frames written out byte by byte, CRC included, so the meter's framing is checked against more
// than its own CRC routine.
void TestVirtualMeter::handAssembledFrames_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");

    // The reply holds the meter's own address, 0x21 and the clock record of Wednesday7March2001.
    QTest::newRow("clock read of address 0")
        << hex("00 00 00 00 21 E4 18") << hex("00 00 30 39 21 03 14 05 09 07 03 01 16 01");
    // A fresh meter's group address is 0.
    QTest::newRow("group address read")
        << withCrc(hex("00 00 30 39 20")) << hex("00 00 30 39 20 00 00 00 00 BE 5D");
    // This writes 12345, the address the meter already has. The acknowledgement is the address and
    // the command only.
    QTest::newRow("network address write")
        << withCrc(hex("00 00 00 00 00 00 00 30 39")) << hex("00 00 30 39 00 36 5F");
}

void TestVirtualMeter::handAssembledFrames() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    TestClock clock(Wednesday7March2001);
    VirtualMeter meter(clock);
    QCOMPARE(meter.handle(request).value_or(QByteArray("silence")).toHex(' '), reply.toHex(' '));
}

void TestVirtualMeter::reads_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("group address") << hex("00003039 20") << hex("FF FF FF FE");
    QTest::newRow("clock") << hex("00003039 21") << hex("03 14 05 09 07 03 01");
    QTest::newRow("season") << hex("00003039 24 00") << hex("02");
    // The byte after the season read command does not change the answer.
    QTest::newRow("season, other request byte") << hex("00003039 24 FF") << hex("02");
    QTest::newRow("correction limit") << hex("00003039 25 00") << hex("1E");
    QTest::newRow("timeout") << hex("00003039 82") << hex("0F");
    QTest::newRow("holiday block 0")
        << hex("00003039 30 00") << hex("01 01 02 01 23 02 08 03 01 05 02 05 09 05 12 06");
    QTest::newRow("holiday block 1")
        << hex("00003039 30 01") << hex("05 10 07 11 12 12 FF FF FF FF FF FF FF FF FF FF");
    QTest::newRow("schedule March Friday")
        << hex("00003039 31 25") << hex("07 00 62 00 92 30 FF FF FF FF FF FF FF FF FF FF");
    QTest::newRow("schedule March Thursday")
        << hex("00003039 31 24") << hex("07 00 62 00 FF FF FF FF FF FF FF FF FF FF FF FF");
    QTest::newRow("schedule December holiday")
        << hex("00003039 31 B7") << hex("07 00 62 00 FF FF FF FF FF FF FF FF E3 59 FF FF");
}

void TestVirtualMeter::reads() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, data);

    TestClock clock(Wednesday7March2001);
    VirtualMeter meter(clock);
    // -2 is kept as a signed value and goes out as FF FF FF FE.
    meter.setGroupAddress(-2);
    meter.setSeasonSwitching(2);
    meter.setCorrectionLimit(0x1E);
    meter.setTimeoutSetting(0x0F);
    setPlainCalendar(meter);
    meter.setHolidayBytes(hex("01 01 02 01 23 02 08 03 01 05 02 05 09 05 12 06"
                              "05 10 07 11 12 12 FF FF FF FF FF FF FF FF FF FF"));
    // March is month 2 and Friday is day type 5. The point reads back as 92 30: tariff 3 adds 0x80
    // to the hour 0x12.
    meter.setSchedulePoint(2, 5, 2, SchedulePoint::at(12, 30, 3));
    // This is a December holiday at point 6, so bytes 12 and 13 of that day become E3 59.
    meter.setSchedulePoint(11, 7, 6, SchedulePoint::at(23, 59, 4));

    // The reply data follows the command byte at offset 4; the request's selector byte is not
    // repeated.
    const QByteArray expected = withCrc(hex("00003039") + request.mid(4, 1) + data);
    QCOMPARE(meter.handle(withCrc(request)).value_or("silence").toHex(' '), expected.toHex(' '));
}

void TestVirtualMeter::writeThenRead_data() {
    QTest::addColumn<QByteArray>("write");
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QByteArray>("data");

    // Each row writes with one command, then reads with another and compares the data kept.
    const QByteArray block = hex("01 01 08 03 FF FF FF FF FF FF FF FF FF FF FF FF");
    const QByteArray day = hex("07 00 62 00 E3 59 FF FF FF FF FF FF FF FF FF FF");

    QTest::newRow("group address") << hex("01 FF FF FF FE") << hex("20") << hex("FF FF FF FE");
    // The weekday byte sent is not kept: 31 December 2099 is a Thursday.
    QTest::newRow("clock, weekday from the date")
        << hex("02 03 23 59 58 31 12 99") << hex("21") << hex("04 23 59 58 31 12 99");
    // The weekday sent, 06, is replaced by 00 computed from the date.
    QTest::newRow("clock, a Sunday")
        << hex("02 06 12 00 00 04 03 01") << hex("21") << hex("00 12 00 00 04 03 01");
    // The year byte 98 is taken as 2098. 1 January of that year is a Wednesday, so the 00 sent
    // becomes 03.
    QTest::newRow("clock, year 98")
        << hex("02 00 12 00 00 01 01 98") << hex("21") << hex("03 12 00 00 01 01 98");
    // This write and the next are still acknowledged, but the clock keeps its earlier record.
    QTest::newRow("clock, 29 February 2001 kept out")
        << hex("02 04 08 30 00 29 02 01") << hex("21") << hex("03 14 05 09 07 03 01");
    QTest::newRow("clock, no BCD kept out")
        << hex("02 03 1A 00 00 01 01 01") << hex("21") << hex("03 14 05 09 07 03 01");
    QTest::newRow("season") << hex("05 02") << hex("24 00") << hex("02");
    QTest::newRow("correction limit") << hex("06 1F") << hex("25 00") << hex("1F");
    QTest::newRow("timeout") << hex("75 0F") << hex("82") << hex("0F");
    // A holiday write is 10, sixteen bytes, then the block index; only that block changes.
    QTest::newRow("holiday block 1") << hex("10") + block + hex("01") << hex("30 01") << block;
    QTest::newRow("holiday block 1 leaves block 0")
        << hex("10") + block + hex("01") << hex("30 00") << DefaultHolidays.left(16);
    // A schedule write is 11, sixteen bytes, then the month and day-type selector; only that day
    // type of that month changes.
    QTest::newRow("schedule March Friday") << hex("11") + day + hex("25") << hex("31 25") << day;
    QTest::newRow("schedule March Friday leaves Thursday")
        << hex("11") + day + hex("25") << hex("31 24") << WorkingDay;
    QTest::newRow("schedule March Friday leaves April Friday")
        << hex("11") + day + hex("25") << hex("31 35") << WorkingDay;
}

void TestVirtualMeter::writeThenRead() {
    QFETCH(QByteArray, write);
    QFETCH(QByteArray, read);
    QFETCH(QByteArray, data);

    TestClock clock(Wednesday7March2001);
    VirtualMeter meter(clock);
    const QByteArray address = hex("00003039");
    // Every write here is acknowledged with the address and the command byte alone, whether it was
    // kept or not.
    const QByteArray ack = withCrc(address + write.left(1));
    QCOMPARE(meter.handle(withCrc(address + write)).value_or("silence").toHex(' '), ack.toHex(' '));
    const QByteArray expected = withCrc(address + read.left(1) + data);
    QCOMPARE(meter.handle(withCrc(address + read)).value_or("silence").toHex(' '),
             expected.toHex(' '));
}

void TestVirtualMeter::clockRuns_data() {
    QTest::addColumn<QByteArray>("set");
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<QByteArray>("record");

    // 61 seconds after 14:05:09 gives 14:06:10.
    QTest::newRow("a minute and a second")
        << hex("03 14 05 09 07 03 01") << 61'000 << hex("03 14 06 10 07 03 01");
    QTest::newRow("not yet a second")
        << hex("03 14 05 09 07 03 01") << 999 << hex("03 14 05 09 07 03 01");
    // The two-digit year wraps from 99 to 00, and the weekday still follows the date.
    QTest::newRow("into 2100, a Friday")
        << hex("04 23 59 58 31 12 99") << 3'000 << hex("05 00 00 01 01 01 00");
    // 29 February is a real day in a leap year, so the next second is 1 March.
    QTest::newRow("into March of a leap year")
        << hex("00 23 59 59 29 02 04") << 1'000 << hex("01 00 00 00 01 03 04");
}

void TestVirtualMeter::clockRuns() {
    QFETCH(QByteArray, set);
    QFETCH(int, elapsedMs);
    QFETCH(QByteArray, record);

    // The PC clock stands somewhere else entirely: the meter keeps its own offset.
    TestClock clock(QDateTime(QDate(2026, 7, 1), QTime(3, 0, 0)));
    VirtualMeter meter(clock);
    // The clock is set through address 0, and only the presence of a reply is checked.
    QVERIFY(meter.handle(withCrc(hex("00000000 02") + set)));
    // sleepMs moves the TestClock on, and seconds not yet complete do not show.
    clock.sleepMs(elapsedMs);
    const QByteArray expected = withCrc(hex("00003039 21") + record);
    QCOMPARE(meter.handle(withCrc(hex("00000000 21"))).value_or("silence").toHex(' '),
             expected.toHex(' '));
}

void TestVirtualMeter::addressing_data() {
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<bool>("answered");

    // A meter answers its network address, its group address (01020304 here) and address 0.
    QTest::newRow("own") << hex("00 00 30 39") << true;
    QTest::newRow("group") << hex("01 02 03 04") << true;
    QTest::newRow("zero") << hex("00 00 00 00") << true;
    QTest::newRow("another meter") << hex("00 00 30 38") << false;
    QTest::newRow("own, bytes reversed") << hex("39 30 00 00") << false;
    QTest::newRow("group, bytes reversed") << hex("04 03 02 01") << false;
    QTest::newRow("all ones") << hex("FF FF FF FF") << false;
}

void TestVirtualMeter::addressing() {
    QFETCH(QByteArray, address);
    QFETCH(bool, answered);

    TestClock clock(Wednesday7March2001);
    VirtualMeter meter(clock);
    meter.setGroupAddress(0x01020304);
    const std::optional<QByteArray> reply = meter.handle(withCrc(address + hex("82")));
    QCOMPARE(reply.has_value(), answered);
    if (answered) // the reply names the meter itself, whatever address reached it
        QCOMPARE(reply->toHex(' '), withCrc(hex("00003039 82 00")).toHex(' '));
}

void TestVirtualMeter::networkAddressWrite() {
    TestClock clock(Wednesday7March2001);
    VirtualMeter meter(clock);
    // 54321 = 0x0000D431. The acknowledgement still carries the old address.
    QCOMPARE(meter.handle(withCrc(hex("00003039 00 0000D431"))).value_or("silence").toHex(' '),
             withCrc(hex("00003039 00")).toHex(' '));
    QCOMPARE(meter.networkAddress(), 54321);
    // Once the address has changed, the old one gets no answer.
    QVERIFY(!meter.handle(withCrc(hex("00003039 82"))));
    QCOMPARE(meter.handle(withCrc(hex("0000D431 82"))).value_or("silence").toHex(' '),
             withCrc(hex("0000D431 82 00")).toHex(' '));

    // Address 0 still reaches the meter, and FFFFFFFE reads back as -2.
    QVERIFY(meter.handle(withCrc(hex("00000000 00 FFFFFFFE"))));
    QCOMPARE(meter.networkAddress(), -2);
}

void TestVirtualMeter::silence_data() {
    QTest::addColumn<QByteArray>("frame");

    // 11 bytes: address at 0 to 3, command at 4, data at 5 to 8, CRC at 9 and 10.
    const QByteArray groupWrite = withCrc(hex("00003039 01 01020304"));
    auto changed = [](QByteArray frame, int index) {
        // Flips the lowest bit of one byte.
        frame[index] = char(frame[index] ^ 0x01);
        return frame;
    };

    QTest::newRow("CRC low byte wrong") << changed(groupWrite, 9);
    QTest::newRow("CRC high byte wrong") << changed(groupWrite, 10);
    QTest::newRow("data byte changed") << changed(groupWrite, 8);
    QTest::newRow("CRC bytes swapped")
        << groupWrite.left(9) + groupWrite.mid(10, 1) + groupWrite.mid(9, 1);
    QTest::newRow("empty") << QByteArray();
    // The address and a CRC with no command byte.
    QTest::newRow("6 bytes, CRC right") << withCrc(hex("00003039"));
    QTest::newRow("unknown command 0x99") << withCrc(hex("00003039 99"));
    QTest::newRow("clock read with a data byte") << withCrc(hex("00003039 21 00"));
    QTest::newRow("season read without its byte") << withCrc(hex("00003039 24"));
    QTest::newRow("group write of 3 bytes") << withCrc(hex("00003039 01 010203"));
    QTest::newRow("group write of 5 bytes") << withCrc(hex("00003039 01 0102030405"));
    // Holiday blocks are 0 and 1 only.
    QTest::newRow("holiday read, block 2") << withCrc(hex("00003039 30 02"));
    QTest::newRow("holiday write, block 2")
        << withCrc(hex("00003039 10 01010101010101010101010101010101 02"));
    // C0 asks for month 12, one past the last month, 11. The rows after it ask for day types 8 and
    // 15, past 7.
    QTest::newRow("schedule read, month 12") << withCrc(hex("00003039 31 C0"));
    QTest::newRow("schedule read, day type 8") << withCrc(hex("00003039 31 08"));
    QTest::newRow("schedule write, day type 15")
        << withCrc(hex("00003039 11 01010101010101010101010101010101 0F"));
}

void TestVirtualMeter::writesItDoesNotKeepAreAcknowledged_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("reply");
    // 0x19 is a write of no setting the meter keeps.
    QTest::newRow("0x19 with a byte")
        << withCrc(hex("00003039 19 00")) << withCrc(hex("00003039 19"));
    // Sent to address 0, yet acknowledged under the meter's own address.
    QTest::newRow("0x1A with no data")
        << withCrc(hex("00000000 1A")) << withCrc(hex("00003039 1A"));
    QTest::newRow("0x0B with a byte")
        << withCrc(hex("00003039 0B 02")) << withCrc(hex("00003039 0B"));
    QTest::newRow("0x74") << withCrc(hex("00003039 74 05")) << withCrc(hex("00003039 74"));
}

void TestVirtualMeter::writesItDoesNotKeepAreAcknowledged() {
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, reply);
    TestClock clock(Wednesday7March2001);
    VirtualMeter meter(clock);
    const auto answer = meter.handle(frame);
    QVERIFY(answer);
    QCOMPARE(answer->toHex(' '), reply.toHex(' '));
}

void TestVirtualMeter::silence() {
    QFETCH(QByteArray, frame);

    TestClock clock(Wednesday7March2001);
    VirtualMeter meter(clock);
    const QByteArray before = calendar(meter);
    // Each of these frames gets no reply.
    QVERIFY(!meter.handle(frame));
    // and nothing of the frame was taken
    QCOMPARE(meter.groupAddress(), 0);
    QCOMPARE(calendar(meter).toHex(' '), before.toHex(' '));
}

void TestVirtualMeter::requestLog() {
    TestClock clock(Wednesday7March2001);
    VirtualMeter meter(clock);
    const QList<QByteArray> frames = {withCrc(hex("00003039 21")), hex("01 02 03"),
                                      withCrc(hex("00003038 21")), withCrc(hex("00003039 75 05"))};
    for (const QByteArray& frame : frames)
        meter.handle(frame);
    // Every frame is logged unchanged and in order, including the malformed one and the one for
    // another meter that got no reply.
    QCOMPARE(QList<QByteArray>(meter.requests().begin(), meter.requests().end()), frames);
    meter.clearRequests();
    QVERIFY(meter.requests().empty());
}

void TestVirtualMeter::rawReply() {
    TestClock clock(Wednesday7March2001);
    VirtualMeter meter(clock);
    // A raw reply replaces only the data; address, command and CRC are still put around it.
    meter.setRawReply(0x82, hex("FF"));
    meter.setRawReply(0x20, hex("01 02 03")); // one byte short: the program must see a short frame
    meter.setRawReply(0x01, hex("AA"));

    QCOMPARE(meter.handle(withCrc(hex("00003039 82"))).value_or("silence").toHex(' '),
             withCrc(hex("00003039 82 FF")).toHex(' '));
    QCOMPARE(meter.handle(withCrc(hex("00003039 20"))).value_or("silence").toHex(' '),
             withCrc(hex("00003039 20 01 02 03")).toHex(' '));
    // a write with a replaced reply still does its work
    QCOMPARE(meter.handle(withCrc(hex("00003039 01 00000007"))).value_or("silence").toHex(' '),
             withCrc(hex("00003039 01 AA")).toHex(' '));
    // The group address was stored even though the reply was replaced.
    QCOMPARE(meter.groupAddress(), 7);

    meter.clearRawReplies();
    // After clearRawReplies the normal reply returns and shows the stored value 7.
    QCOMPARE(meter.handle(withCrc(hex("00003039 20"))).value_or("silence").toHex(' '),
             withCrc(hex("00003039 20 00000007")).toHex(' '));
}

void TestVirtualMeter::clockRecordOverride() {
    TestClock clock(Wednesday7March2001);
    VirtualMeter meter(clock);
    const QByteArray read = withCrc(hex("00003039 21"));

    // The override goes out as given, even with a date that a clock write would not keep.
    meter.setClockRecordOverride(hex("04 08 30 00 29 02 01"));
    QCOMPARE(meter.handle(read).value_or("silence").toHex(' '),
             withCrc(hex("00003039 21 04 08 30 00 29 02 01")).toHex(' '));
    // An empty array removes the override.
    meter.setClockRecordOverride(QByteArray());
    QCOMPARE(meter.handle(read).value_or("silence").toHex(' '),
             withCrc(hex("00003039 21 03 14 05 09 07 03 01")).toHex(' '));
    // The override must be seven bytes long; six are refused.
    QVERIFY_THROWS_EXCEPTION(RangeError, meter.setClockRecordOverride(hex("00 23 59 58 31 12")));
}

void TestVirtualMeter::accessorsRejectOutOfRange() {
    TestClock clock(Wednesday7March2001);
    VirtualMeter meter(clock);
    // The month must be 0 to 11, the day type 0 to 7 and the point 0 to 7; negative values are
    // refused too.
    QVERIFY_THROWS_EXCEPTION(RangeError, meter.schedulePoint(12, 0, 0));
    QVERIFY_THROWS_EXCEPTION(RangeError, meter.schedulePoint(0, 8, 0));
    QVERIFY_THROWS_EXCEPTION(RangeError, meter.schedulePoint(0, 0, 8));
    QVERIFY_THROWS_EXCEPTION(RangeError, meter.schedulePoint(-1, 0, 0));
    QVERIFY_THROWS_EXCEPTION(RangeError, meter.setSchedulePoint(0, 0, -1, {}));
    // The holiday bytes must be exactly 32 long; 31 are refused.
    QVERIFY_THROWS_EXCEPTION(RangeError, meter.setHolidayBytes(QByteArray(31, '\0')));
}

QTEST_GUILESS_MAIN(TestVirtualMeter)
#include "tst_virtual_meter.moc"
