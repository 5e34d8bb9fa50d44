// The cyclic display: bytes -> values and values -> bytes, and the frames the exchanges put on
// the line.

#include "base/error.h"
#include "link/fake_port.h"
#include "link/meter_link.h"
#include "link/test_clock.h"
#include "protocol/display.h"
#include "support/fake_line.h"
#include "support/line_bytes.h"

#include <QTest>

#include <functional>

using namespace orvital;

namespace {

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Copies an encoder's fixed-size array into a QByteArray so it can be compared with hex() data.
template <std::size_t N> QByteArray toBytes(const std::array<std::uint8_t, N>& array) {
    return QByteArray(reinterpret_cast<const char*>(array.data()), qsizetype(N));
}

// The bits as a text of 0 and 1, bit 0 first.
QString textOf(const MaskBits& bits) {
    QString text;
    // Index 0 of MaskBits becomes the first character, so text reads from the least significant
    // bit.
    for (const bool bit : bits)
        text.append(bit ? u'1' : u'0');
    return text;
}

// This is the inverse of textOf. The text must have at least as many characters as MaskBits has
// bits, and any character other than '1' counts as 0.
MaskBits bitsOf(const QString& text) {
    MaskBits bits{};
    for (std::size_t i = 0; i < bits.size(); ++i)
        bits[i] = text.at(qsizetype(i)) == u'1';
    return bits;
}

using Line = test::FakeLine;

using Operation = std::function<Reply(MeterLink&)>;

} // namespace

// Declaring the metatype lets std::function be a QTest data column, which both
// addColumn<Operation> and QFETCH need.
Q_DECLARE_METATYPE(Operation)

class TstDisplay : public QObject {
    Q_OBJECT

private slots:
    // Bit 0 is the least significant. For example, 0xF1 = 1111 0001 sets bits 0, 4, 5, 6 and 7,
    // giving "10001111". 0xD3 = 1101 0011 sets bits 0, 1, 4, 6 and 7, giving "11001011".
    void masks_data() {
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("bits"); // bit 0 first
        QTest::newRow("none") << 0x00 << "00000000";
        QTest::newRow("tariff 1, sum, power, time, date") << 0xF1 << "10001111";
        QTest::newRow("all") << 0xFF << "11111111";
        QTest::newRow("date only") << 0x80 << "00000001";
        QTest::newRow("demo meter") << 0xD3 << "11001011";
    }
    void masks() {
        QFETCH(int, mask);
        QFETCH(QString, bits);
        QCOMPARE(textOf(decodeMask(std::uint8_t(mask))), bits);
        QCOMPARE(int(encodeMask(bitsOf(bits))), mask);
        // The same mask also comes back through a 0x2A reply and decodeMainMask, not only through
        // the bare decoder.
        Line line;
        line.answer(0x2A, QByteArray(1, char(mask)));
        QCOMPARE(textOf(decodeMainMask(readMainDisplayMask(line.link))), bits);
    }

    // The first reply byte is the mask, and the low nibble of the second is the update delay. 0x37
    // therefore gives delay 7 and writes back as 07, and 0x47 = 0100 0111 gives bits 0, 1, 2 and
    // 6.
    void additional_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("bits");
        QTest::addColumn<int>("delay");
        QTest::addColumn<QByteArray>("written"); // what a write of the decoded values sends
        QTest::newRow("hidden bit only, upper delay bits dropped")
            << hex("0437") << "00100000" << 7 << hex("0407");
        QTest::newRow("maxima and energy limit") << hex("8800") << "00010001" << 0 << hex("8800");
        QTest::newRow("delay 15") << hex("FF0F") << "11111111" << 15 << hex("FF0F");
        QTest::newRow("demo meter") << hex("4703") << "11100010" << 3 << hex("4703");
    }
    void additional() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, bits);
        QFETCH(int, delay);
        QFETCH(QByteArray, written);
        Line line;
        line.answer(0x6A, reply);
        const AdditionalDisplay value = AdditionalDisplay::decode(readAdditionalDisplay(line.link));
        QCOMPARE(textOf(value.shown), bits);
        QCOMPARE(value.updateDelay, delay);
        QCOMPARE(toBytes(encodeAdditional(value.shown, value.updateDelay)), written);
    }

    // The delay must fit a nibble, 0..15. Both the encoder and the write throw RangeError outside
    // that range, and the write throws before anything reaches the port.
    void additionalDelayRange_data() {
        QTest::addColumn<int>("delay");
        QTest::newRow("-1") << -1;
        QTest::newRow("16") << 16;
    }
    void additionalDelayRange() {
        QFETCH(int, delay);
        QVERIFY_THROWS_EXCEPTION(RangeError, encodeAdditional({}, delay));
        Line line;
        QVERIFY_THROWS_EXCEPTION(RangeError, writeAdditionalDisplay(line.link, {}, delay));
        QVERIFY(line.port.written.empty());
    }

    void displayTimes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("times");
        // Plain numbers, not BCD: 0x14 is 20.
        QTest::newRow("10 20 255 0") << hex("0A14FF00") << QList<int>{10, 20, 255, 0};
        QTest::newRow("demo meter") << hex("050A081E") << QList<int>{5, 10, 8, 30};
        QTest::newRow("not BCD either") << hex("9901807F") << QList<int>{153, 1, 128, 127};
    }
    void displayTimes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, times);
        const DisplayTimes expected{times[0], times[1], times[2], times[3]};
        Line line;
        line.answer(0x67, bytes);
        QVERIFY(decodeDisplayTimes(readDisplayTimes(line.link)) == expected);
        QCOMPARE(toBytes(encodeDisplayTimes(expected)), bytes);
    }

    // Each display time is one plain byte, 0..255. A value out of that range is refused by the
    // encoder and by the write before sending.
    void displayTimeRange_data() {
        QTest::addColumn<QList<int>>("times");
        QTest::newRow("256 first") << QList<int>{256, 0, 0, 0};
        QTest::newRow("-1 last") << QList<int>{0, 0, 0, -1};
    }
    void displayTimeRange() {
        QFETCH(QList<int>, times);
        const DisplayTimes given{times[0], times[1], times[2], times[3]};
        QVERIFY_THROWS_EXCEPTION(RangeError, encodeDisplayTimes(given));
        Line line;
        QVERIFY_THROWS_EXCEPTION(RangeError, writeDisplayTimes(line.link, given));
        QVERIFY(line.port.written.empty());
    }

    // Only 0x55 means enabled, so every other byte, including the empty marker FF, reads as
    // disabled. Encoding yields only 0x55 or 0x00, so a read 0x01 or 0xAA writes back as 0x00.
    void batteryFlag_data() {
        QTest::addColumn<int>("flag");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("0x55") << 0x55 << true;
        QTest::newRow("0x01") << 0x01 << false;
        QTest::newRow("0x00") << 0x00 << false;
        QTest::newRow("0xAA") << 0xAA << false;
        QTest::newRow("empty marker") << 0xFF << false;
    }
    void batteryFlag() {
        QFETCH(int, flag);
        QFETCH(bool, enabled);
        Line line;
        line.answer(0x6F, QByteArray(1, char(flag)));
        QCOMPARE(decodeBatteryFlag(readBatteryDisplayFlag(line.link)), enabled);
        QCOMPARE(int(encodeBatteryFlag(enabled)), enabled ? 0x55 : 0x00);
    }

    void framesOnTheLine_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QByteArray>("request"); // command and data, before the CRC
        // Wrapping each function or lambda in op gives the Operation type that the column was
        // declared with, which QTest needs for the stored value.
        const auto op = [](Operation f) { return f; };
        // Reads carry no data: 2A, 67, 6A and 6F. Writes carry their values after their own
        // commands: 09, 0D, 70 and 73.
        QTest::newRow("read main mask") << op(readMainDisplayMask) << hex("2A");
        QTest::newRow("write main mask, all")
            << op([](MeterLink& l) { return writeMainDisplayMask(l, bitsOf("11111111")); })
            << hex("09FF");
        QTest::newRow("write main mask, date only")
            << op([](MeterLink& l) { return writeMainDisplayMask(l, bitsOf("00000001")); })
            << hex("0980");
        QTest::newRow("read times") << op(readDisplayTimes) << hex("67");
        QTest::newRow("write times") << op([](MeterLink& l) {
            return writeDisplayTimes(l, {10, 20, 255, 0});
        }) << hex("0D0A14FF00");
        QTest::newRow("read additional") << op(readAdditionalDisplay) << hex("6A");
        QTest::newRow("write additional")
            << op([](MeterLink& l) { return writeAdditionalDisplay(l, bitsOf("00100000"), 7); })
            << hex("700407");
        QTest::newRow("read battery flag") << op(readBatteryDisplayFlag) << hex("6F");
        QTest::newRow("write battery on")
            << op([](MeterLink& l) { return writeBatteryDisplayFlag(l, true); }) << hex("7355");
        QTest::newRow("write battery off")
            << op([](MeterLink& l) { return writeBatteryDisplayFlag(l, false); }) << hex("7300");
    }
    void framesOnTheLine() {
        QFETCH(Operation, operation);
        QFETCH(QByteArray, request);
        Line line;
        const Reply reply = operation(line.link);
        // The fake line answers nothing here, so the reply is not ok. The test checks only the
        // single frame that went out, built from the command byte and the rest of the request.
        QVERIFY(!reply.ok()); // nobody answered
        QCOMPARE(line.port.written.size(), std::size_t(1));
        QCOMPARE(line.port.written.front().toHex(' '),
                 test::requestFrame(std::uint8_t(request[0]), request.mid(1)).toHex(' '));
    }
};

QTEST_GUILESS_MAIN(TstDisplay)
#include "tst_display.moc"
