/*
 * Tests the maxima of the simulated meter: for each of three quantities, a kept maximum and a
 * resettable one, each a value with the time it was reached. A read uses command 0x33 with a
 * quantity byte and answers 16 data bytes, the kept record and then the resettable one, which
 * recordOf decodes. A reset uses 0x12 with eight zero bytes and the quantity, and clears only that
 * quantity's resettable record. The tests plant maxima through the MaximaData setters and compare
 * whole frames and accessor results. They also check that bad requests and bad setter arguments
 * change nothing.
 */
#include "base/error.h"
#include "link/test_clock.h"
#include "sim/maxima_data.h"
#include "sim/virtual_meter.h"
#include "support/meter_requests.h"

#include <QTest>

using namespace orvital;
using test::askData;
using test::askFrame;

namespace {

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Read request data: command 0x33, then the quantity, 0 to 2.
QByteArray readRequest(int quantity) {
    return hex("33") + QByteArray(1, char(quantity));
}

// Reset request data: command 0x12, eight zero bytes, then the quantity.
QByteArray resetRequest(int quantity) {
    return hex("12") + QByteArray(8, '\0') + QByteArray(1, char(quantity));
}

// For example, 0x59 gives 5 * 10 + 9 = 59.
int bcd(char byte) {
    const auto b = std::uint8_t(byte);
    return (b >> 4) * 10 + (b & 0x0F);
}

// A record of the maxima reply: value (two BCD bytes), then hours, minutes, seconds, day, month,
// two-digit year.
MaximaData::Maximum recordOf(const QByteArray& data, int at) {
    // For example, bytes 23 45 03 04 05 02 01 26 give 2345 at 03:04:05 on day 2, month 1, year
    // 2026.
    return {
        bcd(data.at(at)) * 100 + bcd(data.at(at + 1)),
        QDateTime(QDate(2000 + bcd(data.at(at + 7)), bcd(data.at(at + 6)), bcd(data.at(at + 5))),
                  QTime(bcd(data.at(at + 2)), bcd(data.at(at + 3)), bcd(data.at(at + 4))))};
}

const QDateTime Start(QDate(2026, 12, 11), QTime(10, 0, 0));

} // namespace

// Each slot builds its own meter on a fresh TestClock at Start, so no state passes between tests.
class TestMaximaData : public QObject {
    Q_OBJECT

private slots:
    void wholeFrames_data();
    void wholeFrames();
    void demoMeterIsPlausible();
    void reset_data();
    void reset();
    void unknownQuantityIsNotAnswered_data();
    void unknownQuantityIsNotAnswered();
    void settersCheckRanges();
};

// Each frame is the address, the command echo, the kept record and then the resettable one; the
// spaces only group value, time and date.
void TestMaximaData::wholeFrames_data() {
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("voltage") << 0
                             << test::withCrc(hex("00003039 33 2345 030405 020126 "
                                                  "2201 235959 311225"));
    QTest::newRow("current") << 1
                             << test::withCrc(hex("00003039 33 0512 000000 010100 "
                                                  "0007 120000 290224"));
    QTest::newRow("power") << 2
                           << test::withCrc(hex("00003039 33 9999 235958 101226 "
                                                "0000 100000 111226"));
}

void TestMaximaData::wholeFrames() {
    QFETCH(int, quantity);
    QFETCH(QByteArray, frame);
    TestClock clock(Start);
    VirtualMeter meter(clock);
    MaximaData& maxima = meter.group<MaximaData>();
    maxima.setNonResettable(MaximaData::Voltage,
                            {2345, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))});
    maxima.setResettable(MaximaData::Voltage,
                         {2201, QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59))});
    maxima.setNonResettable(MaximaData::Current, {512, QDateTime(QDate(2000, 1, 1), QTime(0, 0))});
    maxima.setResettable(MaximaData::Current, {7, QDateTime(QDate(2024, 2, 29), QTime(12, 0))});
    maxima.setNonResettable(MaximaData::Power,
                            {9999, QDateTime(QDate(2026, 12, 10), QTime(23, 59, 58))});
    // A zero value stamped with Start appears as 0000 100000 111226 in the power frame.
    maxima.setResettable(MaximaData::Power, {0, Start});
    QCOMPARE(askFrame(meter, readRequest(quantity)).value_or("silence").toHex(' '),
             frame.toHex(' '));
}

void TestMaximaData::demoMeterIsPlausible() {
    // Each quantity's maxima lie in the past, the resettable one no higher than the other and
    // more recent; volts around the mains', current and power of a household.
    TestClock clock(Start);
    VirtualMeter meter(clock);
    // Bounds on the kept value for quantities 0, 1 and 2, in the units the meter sends.
    const int low[] = {2300, 1000, 200};
    const int high[] = {2650, 6300, 1400};
    for (int q = 0; q < MaximaData::Quantities; ++q) {
        const QByteArray data = askData(meter, readRequest(q));
        QCOMPARE(data.size(), 16);
        const MaximaData::Maximum kept = recordOf(data, 0);
        const MaximaData::Maximum reset = recordOf(data, 8);
        QVERIFY(kept.at.isValid() && reset.at.isValid());
        QVERIFY(kept.at < Start && reset.at < Start);
        QVERIFY(reset.at > kept.at);
        QVERIFY(reset.value > 0 && reset.value <= kept.value);
        QVERIFY(kept.value >= low[q] && kept.value <= high[q]);
        // The records on the line must equal what the accessors return.
        QVERIFY(kept == meter.group<MaximaData>().nonResettable(q));
        QVERIFY(reset == meter.group<MaximaData>().resettable(q));
    }
}

void TestMaximaData::reset_data() {
    QTest::addColumn<int>("quantity");
    QTest::newRow("voltage") << 0;
    QTest::newRow("current") << 1;
    QTest::newRow("power") << 2;
}

void TestMaximaData::reset() {
    QFETCH(int, quantity);
    TestClock clock(Start);
    VirtualMeter meter(clock);
    MaximaData& maxima = meter.group<MaximaData>();
    // All three replies are saved before the reset, to show that the reset touches only one
    // quantity.
    std::array<QByteArray, 3> before;
    for (int q = 0; q < 3; ++q)
        before[std::size_t(q)] = askData(meter, readRequest(q));
    // 90 minutes is 5,400,000,000 microseconds, which is beyond a 32-bit int, hence the 64-bit
    // product; the clock then reads 11:30:00.
    clock.advanceUs(std::int64_t(90) * 60 * 1000 * 1000);

    // The acknowledgement: address, command, CRC.
    QCOMPARE(askFrame(meter, resetRequest(quantity)).value_or("silence").toHex(' '),
             test::withCrc(hex("00003039 12")).toHex(' '));
    for (int q = 0; q < 3; ++q) {
        const QByteArray after = askData(meter, readRequest(q));
        // The non-resettable record never changes.
        QCOMPARE(after.left(8).toHex(' '), before[std::size_t(q)].left(8).toHex(' '));
        if (q != quantity) {
            QCOMPARE(after.toHex(' '), before[std::size_t(q)].toHex(' '));
            continue;
        }
        // Cleared, and stamped with the time of the reset: 11:30:00 11.12.26.
        QCOMPARE(after.mid(8).toHex(' '), hex("0000 113000 111226").toHex(' '));
        // The accessor agrees: value 0 and the clock's current local time.
        QVERIFY((maxima.resettable(q) == MaximaData::Maximum{0, clock.localNow()}));
    }
}

void TestMaximaData::unknownQuantityIsNotAnswered_data() {
    QTest::addColumn<QByteArray>("request");
    // The rows cover quantities past 2, and requests one byte short or one byte long for both
    // commands.
    QTest::newRow("read 3") << readRequest(3);
    QTest::newRow("read FF") << readRequest(0xFF);
    QTest::newRow("reset 3") << resetRequest(3);
    QTest::newRow("reset 80") << resetRequest(0x80);
    QTest::newRow("read without selector") << hex("33");
    QTest::newRow("read with two bytes") << hex("330000");
    QTest::newRow("reset without selector") << hex("12") + QByteArray(8, '\0');
    QTest::newRow("reset one byte long") << resetRequest(0) + hex("00");
}

void TestMaximaData::unknownQuantityIsNotAnswered() {
    QFETCH(QByteArray, request);
    TestClock clock(Start);
    VirtualMeter meter(clock);
    const MaximaData& maxima = meter.group<MaximaData>();
    // A reset is the only request here that changes state, so the resettable maxima are the ones
    // watched.
    std::array<MaximaData::Maximum, 3> before;
    for (int q = 0; q < 3; ++q)
        before[std::size_t(q)] = maxima.resettable(q);
    QVERIFY(!askFrame(meter, request).has_value());
    for (int q = 0; q < 3; ++q)
        QVERIFY(maxima.resettable(q) == before[std::size_t(q)]);
}

void TestMaximaData::settersCheckRanges() {
    TestClock clock(Start);
    VirtualMeter meter(clock);
    MaximaData& maxima = meter.group<MaximaData>();
    // Values must fit four BCD digits, 0 to 9999, and quantities must be 0 to 2. Invalid times and
    // times before 2000 are refused too.
    QVERIFY_THROWS_EXCEPTION(RangeError, maxima.setResettable(0, {10000, Start}));
    QVERIFY_THROWS_EXCEPTION(RangeError, maxima.setResettable(0, {-1, Start}));
    QVERIFY_THROWS_EXCEPTION(RangeError, maxima.setNonResettable(3, {1, Start}));
    QVERIFY_THROWS_EXCEPTION(RangeError, maxima.setNonResettable(-1, {1, Start}));
    QVERIFY_THROWS_EXCEPTION(RangeError, maxima.resettable(3));
    QVERIFY_THROWS_EXCEPTION(RangeError, maxima.setNonResettable(1, {1, QDateTime()}));
    QVERIFY_THROWS_EXCEPTION(
        RangeError, maxima.setNonResettable(1, {1, QDateTime(QDate(1999, 1, 1), QTime(0, 0))}));
    // The rejected 10000 was not stored, while 9999, the largest value, is accepted.
    QVERIFY(maxima.resettable(0).value != 10000);
    maxima.setResettable(0, {9999, Start});
    QCOMPARE(maxima.resettable(0).value, 9999);
}

QTEST_MAIN(TestMaximaData)
#include "tst_maxima_data.moc"
