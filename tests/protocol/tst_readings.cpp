// The energy registers and the number of tariffs: bytes to values and back, and the frames the
// reads and the write put on the line.

#include "link/fake_port.h"
#include "link/meter_link.h"
#include "link/test_clock.h"
#include "protocol/readings.h"
#include "protocol/tariff_count.h"
#include "support/fake_line.h"
#include "support/line_bytes.h"

#include <QTest>

#include <functional>

using namespace orvital;

using test::withCrc;

namespace {

// Turns eight hex digits into the four-byte record the reading functions take, first byte first.
std::array<std::uint8_t, 4> fourBytes(const QByteArray& hex) {
    const QByteArray b = QByteArray::fromHex(hex);
    return {std::uint8_t(b[0]), std::uint8_t(b[1]), std::uint8_t(b[2]), std::uint8_t(b[3])};
}

// A link at address 0 on a scripted port.
using Line = test::FakeLine;

} // namespace

class TstReadings : public QObject {
    Q_OBJECT

private slots:
    // Each byte holds two decimal digits, high nibble first, so 00 12 34 56 decodes to 123456. The
    // rows that are not BCD show that each nibble is weighted as a digit without being checked.
    // FFFFFFFF gives 15 × 11111111 = 166666665. 0000001A gives 1 × 10 + 10 = 20.
    void readingBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<bool>("bcd"); // valid BCD: the value encodes back to the same bytes
        QTest::newRow("1234.56 kWh") << QByteArray("00123456") << quint32(123456) << true;
        QTest::newRow("zero") << QByteArray("00000000") << quint32(0) << true;
        QTest::newRow("eight nines") << QByteArray("99999999") << quint32(99999999) << true;
        QTest::newRow("every pair") << QByteArray("12345678") << quint32(12345678) << true;
        QTest::newRow("not BCD, digit-wise")
            << QByteArray("FFFFFFFF") << quint32(166666665) << false;
        QTest::newRow("one letter") << QByteArray("0000001A") << quint32(20) << false;
    }
    // Decoding is checked on every row, but the round trip only on valid BCD. For example, 20
    // would encode as 00 00 00 20, not the 00 00 00 1A it came from.
    void readingBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(quint32, value);
        QFETCH(bool, bcd);
        const auto record = fourBytes(bytes);
        QCOMPARE(decodeReading(record), value);
        if (bcd)
            QCOMPARE(encodeReading(value), record);
    }

    // 100000000 is the first nine-digit value, while four BCD bytes hold at most 99999999.
    void readingBeyondEightDigitsIsRefused() {
        QVERIFY_THROWS_EXCEPTION(RangeError, encodeReading(100000000));
    }

    // Sixteen bytes hold four four-byte records in tariff order. Values are in tens of Wh, and
    // wattHours takes the tariff counted from 1. So tariff 1 gives 1234567 × 10 = 12345670 and
    // tariff 4 gives 999999990. Fifteen bytes, one short of a full block, are refused.
    void blockOfFourTariffs() {
        const QByteArray data = QByteArray::fromHex("01234567 00045678 00000000 99999999");
        // A span only views the QByteArray's bytes as unsigned; data must outlive it, which it
        // does within this test.
        const auto bytes = std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size()));
        const TariffReadings readings = TariffReadings::decode(bytes);
        const std::array<std::uint32_t, 4> expected{1234567, 45678, 0, 99999999};
        QCOMPARE(readings.tensOfWh, expected);
        QCOMPARE(readings.wattHours(1), std::uint64_t(12345670));
        QCOMPARE(readings.wattHours(4), std::uint64_t(999999990));
        const auto encoded = readings.encode();
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(encoded.data()), int(encoded.size())),
                 data);
        QVERIFY_THROWS_EXCEPTION(RangeError, TariffReadings::decode(bytes.first(15)));
    }

    // The request is the address 00000000 and the command 27 with no data. The scripted reply
    // starts with the same five bytes, followed by the sixteen bytes of the four records.
    void currentReadingsFrame() {
        Line line;
        line.port.answerNextWrite(
            withCrc(QByteArray::fromHex("0000000027 00123456 00000001 00000000 99999999")));
        const Reply reply = readCurrentReadings(line.link);
        // written.front() is the first frame sent on the line, the only one this read should
        // produce.
        QCOMPARE(line.port.written.front().toHex(' '),
                 withCrc(QByteArray::fromHex("0000000027")).toHex(' '));
        QVERIFY(reply.ok());
        const std::array<std::uint32_t, 4> expected{123456, 1, 0, 99999999};
        // decode is given the Reply itself and reads the records from its data after the header.
        QCOMPARE(TariffReadings::decode(reply).tensOfWh, expected);
    }

    // The month goes as a plain number, January 0: December is 0B, not 11.
    void monthStartFrame_data() {
        QTest::addColumn<int>("month");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("January") << 0 << QByteArray("000000003200");
        QTest::newRow("May") << 4 << QByteArray("000000003204");
        QTest::newRow("December") << 11 << QByteArray("00000000320B");
    }
    // No answer is scripted, so the line only records the request. That request is command 32
    // followed by a single month byte.
    void monthStartFrame() {
        QFETCH(int, month);
        QFETCH(QByteArray, frame);
        Line line;
        const Reply reply = readMonthStartReadings(line.link, month);
        QCOMPARE(line.port.written.front().toHex(' '),
                 withCrc(QByteArray::fromHex(frame)).toHex(' '));
        QCOMPARE(reply.verdict(), Verdict::WrongLength); // nobody answered
    }
    // Months 12 and -1 fall outside 0..11 and are refused before any byte reaches the port.
    void monthOutsideTheYearIsRefused() {
        Line line;
        QVERIFY_THROWS_EXCEPTION(RangeError, readMonthStartReadings(line.link, 12));
        QVERIFY_THROWS_EXCEPTION(RangeError, readMonthStartReadings(line.link, -1));
        QVERIFY(line.port.written.empty());
    }

    // The reply carries one data byte after the header 000000002E. The row with 07 shows that
    // decode passes the count on as sent, even above four.
    void tariffCountReply_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("count");
        QTest::newRow("two") << QByteArray("02") << 2;
        QTest::newRow("none") << QByteArray("00") << 0;
        QTest::newRow("beyond four, as sent") << QByteArray("07") << 7;
    }
    void tariffCountReply() {
        QFETCH(QByteArray, data);
        QFETCH(int, count);
        Line line;
        line.port.answerNextWrite(withCrc(QByteArray::fromHex("000000002E" + data)));
        const Reply reply = readTariffCount(line.link);
        // The count request is the bare header, with command 2E and no data.
        QCOMPARE(line.port.written.front().toHex(' '),
                 withCrc(QByteArray::fromHex("000000002E")).toHex(' '));
        QVERIFY(reply.ok());
        QCOMPARE(TariffCount::decode(reply).count, count);
    }

    // The write is command 0A with the count as its one data byte; 0 goes out as 00 like any other
    // count.
    void tariffCountWrite_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("three") << 3 << QByteArray("000000000A03");
        QTest::newRow("no item selected") << 0 << QByteArray("000000000A00");
    }
    void tariffCountWrite() {
        QFETCH(int, count);
        QFETCH(QByteArray, frame);
        Line line;
        // No reply is scripted; only the frame written is checked, so the returned Reply is not
        // used.
        writeTariffCount(line.link, {count});
        QCOMPARE(line.port.written.front().toHex(' '),
                 withCrc(QByteArray::fromHex(frame)).toHex(' '));
    }
    // The count must fit a single byte, so 256 and -1 are both refused and the port stays
    // untouched.
    void tariffCountBeyondAByteIsRefused() {
        Line line;
        QVERIFY_THROWS_EXCEPTION(RangeError, writeTariffCount(line.link, {256}));
        QVERIFY_THROWS_EXCEPTION(RangeError, writeTariffCount(line.link, {-1}));
        QVERIFY(line.port.written.empty());
    }
};

// QTEST_GUILESS_MAIN builds a main without a GUI application. The moc include is needed because
// the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TstReadings)
#include "tst_readings.moc"
