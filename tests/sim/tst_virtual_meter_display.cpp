/*
 * Checks the display records a VirtualMeter keeps: the main mask, four display times, the
 * additional mask with its delay byte, and the battery flag. Each test builds a fresh TestClock
 * and meter, so every case starts from the defaults that defaultStateReads pins down. Requests go
 * in through askFrame, and replies are checked either as whole frames or, through ask, as data
 * only. displayState reads the same records straight from the accessors, so a write can be checked
 * without a second request. Requests of the wrong length must get no answer and change nothing,
 * and the C++ setters refuse byte arrays of the wrong size.
 */
#include "base/error.h"
#include "link/test_clock.h"
#include "sim/virtual_meter.h"
#include "support/meter_requests.h"

#include <QTest>

using namespace orvital;
using test::askFrame;

namespace {

// QByteArray::fromHex skips non-hex characters, so the spaces in the tables only group bytes.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// A request to address 0 and the whole reply frame, or nothing when the meter stays silent.
// The reply data only.
std::optional<QByteArray> ask(VirtualMeter& meter, const char* request) {
    const std::optional<QByteArray> reply = askFrame(meter, hex(request));
    if (!reply)
        return std::nullopt;
    // Drops the five header bytes (four address bytes and the command) and the two CRC bytes: a
    // 14-byte reply gives mid(5, 7), its 7 data bytes.
    return reply->mid(5, reply->size() - 7);
}

// Each test starts its own TestClock at this fixed moment, so no test sees another's meter.
const QDateTime Start(QDate(2026, 12, 11), QTime(10, 0, 0));

// Everything the meter keeps for the display, in one row: main mask, the four times, the
// additional mask with the delay byte, the battery flag.
QByteArray displayState(const VirtualMeter& meter) {
    // Eight bytes in all, 1 + 4 + 2 + 1. The defaults give D3 050A081E 4703 55, which is the row
    // writeChangesOnlyItsRecord_data edits.
    return QByteArray(1, char(meter.mainDisplayMask())) + meter.displayTimeBytes() +
           meter.additionalDisplayBytes() + QByteArray(1, char(meter.batteryDisplayFlag()));
}

} // namespace

class TestVirtualMeterDisplay : public QObject {
    Q_OBJECT

private slots:
    void defaultStateReads_data();
    void defaultStateReads();
    void writeThenRead_data();
    void writeThenRead();
    void writeChangesOnlyItsRecord_data();
    void writeChangesOnlyItsRecord();
    void wrongLengthsAreNotAnswered_data();
    void wrongLengthsAreNotAnswered();
    void accessorsCheckSizes();
};

// Each row pairs a read command with the exact frame a fresh meter sends back, so address, command
// echo, data and CRC are all pinned.
void TestVirtualMeterDisplay::defaultStateReads_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("frame"); // the whole reply, CRC included
    // Tariffs 1 and 2, the sum, time and date.
    QTest::newRow("main mask") << hex("2A") << test::withCrc(hex("00003039 2A D3"));
    QTest::newRow("display times") << hex("67") << test::withCrc(hex("00003039 67 05 0A 08 1E"));
    // Schedule, voltage and current, bit 2, power limit; delay 3.
    QTest::newRow("additional") << hex("6A") << test::withCrc(hex("00003039 6A 47 03"));
    QTest::newRow("battery flag") << hex("6F") << test::withCrc(hex("00003039 6F 55"));
}

void TestVirtualMeterDisplay::defaultStateReads() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, frame);
    TestClock clock(Start);
    VirtualMeter meter(clock);
    // value_or turns a silent meter into a byte mismatch instead of dereferencing an empty
    // optional.
    QCOMPARE(askFrame(meter, request).value_or("silence").toHex(' '), frame.toHex(' '));
}

void TestVirtualMeterDisplay::writeThenRead_data() {
    QTest::addColumn<QByteArray>("write");
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QByteArray>("data");
    // The write and read columns stay text and are decoded in the test, while data is already
    // bytes. The FF, 00 and 80 rows show the mask is kept as written, from all bits set to none.
    QTest::newRow("main mask FF") << QByteArray("09 FF") << QByteArray("2A") << hex("FF");
    QTest::newRow("main mask 00") << QByteArray("09 00") << QByteArray("2A") << hex("00");
    QTest::newRow("main mask 80") << QByteArray("09 80") << QByteArray("2A") << hex("80");
    // The FF among the times comes back unchanged, so these four bytes are stored without a range
    // check.
    QTest::newRow("display times, plain numbers")
        << QByteArray("0D 0A14FF00") << QByteArray("67") << hex("0A14FF00");
    QTest::newRow("additional 04 07") << QByteArray("70 0407") << QByteArray("6A") << hex("0407");
    QTest::newRow("additional 88 0F") << QByteArray("70 880F") << QByteArray("6A") << hex("880F");
    QTest::newRow("battery off") << QByteArray("73 00") << QByteArray("6F") << hex("00");
    QTest::newRow("battery on") << QByteArray("73 55") << QByteArray("6F") << hex("55");
}

void TestVirtualMeterDisplay::writeThenRead() {
    QFETCH(QByteArray, write);
    QFETCH(QByteArray, read);
    QFETCH(QByteArray, data);
    TestClock clock(Start);
    VirtualMeter meter(clock);
    // The acknowledgement: the meter's address, the command, no data.
    const QByteArray written = hex(write.constData());
    // The acknowledgement is checked before the read, so a silent or wrong write fails here rather
    // than showing up later as a bad read.
    QCOMPARE(askFrame(meter, written).value_or("silence").toHex(' '),
             test::withCrc(hex("00003039") + written.left(1)).toHex(' '));
    QCOMPARE(ask(meter, read.constData()), std::optional<QByteArray>(data));
}

void TestVirtualMeterDisplay::writeChangesOnlyItsRecord_data() {
    QTest::addColumn<QByteArray>("write");
    QTest::addColumn<QByteArray>("state"); // displayState() after the write
    // Every expected state is the default D3 050A081E 4703 55 with only the written record
    // replaced, which catches a write landing in the wrong field.
    QTest::newRow("main mask") << hex("09 0E") << hex("0E 050A081E 4703 55");
    QTest::newRow("display times") << hex("0D 01020304") << hex("D3 01020304 4703 55");
    QTest::newRow("additional") << hex("70 8801") << hex("D3 050A081E 8801 55");
    QTest::newRow("battery flag") << hex("73 00") << hex("D3 050A081E 4703 00");
}

void TestVirtualMeterDisplay::writeChangesOnlyItsRecord() {
    QFETCH(QByteArray, write);
    QFETCH(QByteArray, state);
    TestClock clock(Start);
    VirtualMeter meter(clock);
    // Only checks that some reply came; its content is covered by writeThenRead.
    QVERIFY(askFrame(meter, write));
    QCOMPARE(displayState(meter).toHex(' '), state.toHex(' '));
}

void TestVirtualMeterDisplay::wrongLengthsAreNotAnswered_data() {
    QTest::addColumn<QByteArray>("request");
    // Each write carries one byte too few or too many for its record, and each read carries a byte
    // where none belongs.
    QTest::newRow("main mask write without its byte") << hex("09");
    QTest::newRow("main mask write of two bytes") << hex("09 FF00");
    QTest::newRow("display times of three bytes") << hex("0D 0A0A0A");
    QTest::newRow("display times of five bytes") << hex("0D 0A0A0A0A0A");
    QTest::newRow("additional of one byte") << hex("70 04");
    QTest::newRow("additional of four bytes") << hex("70 01020304");
    QTest::newRow("battery flag of two bytes") << hex("73 5555");
    QTest::newRow("main mask read with a byte") << hex("2A 00");
    QTest::newRow("display times read with a byte") << hex("67 00");
    QTest::newRow("additional read with a byte") << hex("6A 00");
    QTest::newRow("battery read with a byte") << hex("6F 00");
}

void TestVirtualMeterDisplay::wrongLengthsAreNotAnswered() {
    QFETCH(QByteArray, request);
    TestClock clock(Start);
    VirtualMeter meter(clock);
    // Taking the state before the request lets the last compare prove the refused request left
    // every record as it was.
    const QByteArray before = displayState(meter);
    QCOMPARE(askFrame(meter, request), std::nullopt);
    QCOMPARE(displayState(meter), before);
}

void TestVirtualMeterDisplay::accessorsCheckSizes() {
    TestClock clock(Start);
    VirtualMeter meter(clock);
    // The setters bypass the protocol. The reads below check that they land in the same records
    // the commands read.
    meter.setDisplayTimeBytes(hex("01020304"));
    meter.setAdditionalDisplayBytes(hex("FF0F"));
    meter.setMainDisplayMask(0x81);
    meter.setBatteryDisplayFlag(0x01);
    QCOMPARE(ask(meter, "67"), std::optional<QByteArray>(hex("01020304")));
    QCOMPARE(ask(meter, "6A"), std::optional<QByteArray>(hex("FF0F")));
    QCOMPARE(ask(meter, "2A"), std::optional<QByteArray>(hex("81")));
    QCOMPARE(ask(meter, "6F"), std::optional<QByteArray>(hex("01")));
    // Wrong sizes throw RangeError, and the final state shows that the throwing calls kept the
    // values set above.
    QVERIFY_THROWS_EXCEPTION(RangeError, meter.setDisplayTimeBytes(hex("010203")));
    QVERIFY_THROWS_EXCEPTION(RangeError, meter.setAdditionalDisplayBytes(hex("04")));
    QCOMPARE(displayState(meter), hex("81 01020304 FF0F 01"));
}

// Provides a main with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestVirtualMeterDisplay)
#include "tst_virtual_meter_display.moc"
