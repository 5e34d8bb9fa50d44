// Network and group address, and the meter's timeout setting: the bytes both ways, and the
// frames their operations put on the line.

#include "link/fake_port.h"
#include "link/meter_link.h"
#include "link/test_clock.h"
#include "protocol/addresses.h"
#include "support/fake_line.h"
#include "support/line_bytes.h"

#include <QTest>

#include <functional>
#include <limits>

using namespace orvital;
using test::bytesOf;
using test::okReply;

using test::withCrc;

namespace {

// A link to the meter of the address field's text, on a port the test answers.
using Line = test::FakeLine;

using Operation = std::function<Reply(MeterLink&)>;

// Indexed by the operation column of framesOnTheLine_data, so this order fixes which row tests
// which call: 0 writes network address 12345, 1 writes group address -2, 2 reads the group
// address, 3 reads the timeout and 4 writes timeout 200.
const Operation Operations[] = {
    [](MeterLink& link) { return writeNetworkAddress(link, {12345}); },
    [](MeterLink& link) { return writeGroupAddress(link, {-2}); },
    [](MeterLink& link) { return readGroupAddress(link); },
    [](MeterLink& link) { return readTimeout(link); },
    [](MeterLink& link) { return writeTimeout(link, {200}); },
};

} // namespace

class TstAddresses : public QObject {
    Q_OBJECT

private slots:
    // Addresses travel as four bytes, most significant first, in two's complement: 12345 is
    // 0x3039, so 00 00 30 39, and -2 becomes FF FF FF FE.
    void addressBytes_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("12345") << 12345 << QByteArray::fromHex("00003039");
        QTest::newRow("305419896") << 305419896 << QByteArray::fromHex("12345678");
        QTest::newRow("-1") << -1 << QByteArray::fromHex("FFFFFFFF");
        QTest::newRow("-2") << -2 << QByteArray::fromHex("FFFFFFFE");
        QTest::newRow("lowest") << std::numeric_limits<int>::min()
                                << QByteArray::fromHex("80000000");
        QTest::newRow("highest") << std::numeric_limits<int>::max()
                                 << QByteArray::fromHex("7FFFFFFF");
    }
    // Checks both directions: encoding the value gives the bytes, and decoding a successful reply
    // carrying those bytes gives the value back.
    void addressBytes() {
        QFETCH(int, value);
        QFETCH(QByteArray, bytes);
        // Compared as spaced hex so that a mismatch prints readable bytes.
        QCOMPARE(bytesOf(MeterAddress{value}.encode()).toHex(' '), bytes.toHex(' '));
        QCOMPARE(MeterAddress::decode(okReply(bytes)).value, value);
    }

    // Text with a leading $ is read as hexadecimal. Text that is not a whole number, or that needs
    // more than 32 bits (4294967296 is 2^32), yields 0.
    void addressFromTheField_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("decimal") << "12345" << 12345;
        QTest::newRow("hexadecimal") << "$FF" << 255;
        QTest::newRow("no number") << "12a" << 0;
        QTest::newRow("beyond 32 bits") << "4294967296" << 0;
    }
    void addressFromTheField() {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(MeterAddress::fromText(text).value, value);
    }

    // The timeout is a single raw byte, and each value, including the extremes 0 and 255, must
    // survive decoding and encoding unchanged.
    void timeoutByte_data() {
        QTest::addColumn<int>("byte");
        QTest::newRow("0") << 0;
        QTest::newRow("15, off the field's step") << 0x0F;
        QTest::newRow("255") << 0xFF;
    }
    void timeoutByte() {
        QFETCH(int, byte);
        const QByteArray data(1, char(byte));
        QCOMPARE(int(TimeoutSetting::decode(okReply(data)).value), byte);
        QCOMPARE(bytesOf(TimeoutSetting{std::uint8_t(byte)}.encode()), data);
    }

    // Each expected frame is the four address bytes, the command byte and any data, with withCrc
    // appending the checksum. $1A gives 0000001A and -1 gives FFFFFFFF, as in addressBytes, and
    // timeout 200 is the data byte C8.
    void framesOnTheLine_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("operation");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("new network address 12345 at 0")
            << "0" << 0 << withCrc(QByteArray::fromHex("00000000 00 00003039"));
        QTest::newRow("group address -2 at 7")
            << "7" << 1 << withCrc(QByteArray::fromHex("00000007 01 FFFFFFFE"));
        QTest::newRow("group address read at $1A")
            << "$1A" << 2 << withCrc(QByteArray::fromHex("0000001A 20"));
        QTest::newRow("timeout read at -1")
            << "-1" << 3 << withCrc(QByteArray::fromHex("FFFFFFFF 82"));
        QTest::newRow("timeout 200 at 0")
            << "0" << 4 << withCrc(QByteArray::fromHex("00000000 75 C8"));
    }
    void framesOnTheLine() {
        QFETCH(QString, address);
        QFETCH(int, operation);
        QFETCH(QByteArray, frame);
        // The Line is built from the address text, so the link frames each request with that
        // address.
        Line line(address);
        Operations[operation](line.link);
        // No answer is queued, and the operation must still put exactly one frame on the line.
        QCOMPARE(line.port.written.size(), std::size_t(1));
        QCOMPARE(line.port.written.front().toHex(' '), frame.toHex(' '));
    }

    // The reads' replies decoded as they come off the line; a failed read's data is no value.
    void repliesDecoded() {
        Line line(QStringLiteral("0"));
        // The reply carries the request's address and command, here 20, with group address -2 as
        // its data.
        line.port.answerNextWrite(withCrc(QByteArray::fromHex("00000000 20 FFFFFFFE")));
        const Reply group = readGroupAddress(line.link);
        QVERIFY(group.ok());
        QCOMPARE(MeterAddress::decode(group).value, -2);

        line.port.answerNextWrite(withCrc(QByteArray::fromHex("00000000 82 0F")));
        const Reply timeout = readTimeout(line.link);
        QVERIFY(timeout.ok());
        QCOMPARE(int(TimeoutSetting::decode(timeout).value), 15);

        // Byte 5 is the first data byte after the four address bytes and the command byte.
        // Changing it after the checksum is computed leaves the CRC wrong.
        QByteArray spoilt = withCrc(QByteArray::fromHex("00000000 82 0F"));
        spoilt[5] = char(0x10);
        line.port.answerNextWrite(spoilt);
        QCOMPARE(readTimeout(line.link).verdict(), Verdict::BadCrc);
        // The queued answer went to the timeout read, so this read's empty reply is judged by its
        // length.
        QCOMPARE(readGroupAddress(line.link).verdict(), Verdict::WrongLength); // nobody answered
    }
};

// Runs each private slot as a test, with the _data slots supplying rows, without a GUI
// application.
QTEST_GUILESS_MAIN(TstAddresses)
#include "tst_addresses.moc"
