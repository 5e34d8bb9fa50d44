// The pulse output, the limits and the relay: bytes -> values and values -> bytes, and the
// frames the exchanges put on the line.

#include "base/error.h"
#include "link/fake_port.h"
#include "link/meter_link.h"
#include "link/test_clock.h"
#include "protocol/pulse_limits.h"
#include "support/fake_line.h"
#include "support/line_bytes.h"

#include <QTest>

#include <functional>

using namespace orvital;

namespace {

// Shortens fromHex in the rows; spaces in the text are skipped by fromHex.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Copies a fixed array into a QByteArray so encoded values compare with the rows' bytes.
template <std::size_t N> QByteArray toBytes(const std::array<std::uint8_t, N>& array) {
    return QByteArray(reinterpret_cast<const char*>(array.data()), qsizetype(N));
}

// Takes the first four bytes of a tariff record; the caller must pass at least four.
std::array<std::uint8_t, 4> record(const QByteArray& bytes) {
    return {std::uint8_t(bytes[0]), std::uint8_t(bytes[1]), std::uint8_t(bytes[2]),
            std::uint8_t(bytes[3])};
}

// A link to address 0 on a scripted port.
using Line = test::FakeLine;

using Operation = std::function<Reply(MeterLink&)>;

} // namespace

// Declared so a callable can be carried as a QTest column.
Q_DECLARE_METATYPE(Operation)

class TstPulseLimits : public QObject {
    Q_OBJECT

private slots:
    // Two bytes hold four BCD digits; digits() shows the nibbles as they are, while value() gives
    // a number only when every nibble is decimal, so 1A50 and FFFF give none.
    void fourDigitLimitFromBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("value"); // -1: not a number
        QTest::newRow("0150") << hex("0150") << "0150" << 150;
        QTest::newRow("9999") << hex("9999") << "9999" << 9999;
        QTest::newRow("0005") << hex("0005") << "0005" << 5;
        QTest::newRow("not BCD low") << hex("1A50") << "1A50" << -1;
        QTest::newRow("not BCD high") << hex("50A0") << "50A0" << -1;
        QTest::newRow("empty marker") << hex("FFFF") << "FFFF" << -1;
    }
    void fourDigitLimitFromBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, digits);
        QFETCH(int, value);
        // Both bytes are cast to std::uint8_t so that values such as 0xFF arrive unchanged.
        const FourDigitLimit limit{std::uint8_t(bytes[0]), std::uint8_t(bytes[1])};
        QCOMPARE(limit.digits(), digits);
        QCOMPARE(limit.value().value_or(-1), value);
        // Encoding gives back the raw bytes, even when they are not BCD.
        QCOMPARE(toBytes(limit.encode()), bytes);
    }

    // Text becomes four BCD digits aligned to the right, so 7 gives 00 07; a star or empty text
    // gives 00 00; letters, five digits or a sign are refused.
    void fourDigitLimitFromText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes"); // empty: refused
        QTest::newRow("star") << "*" << hex("0000");
        QTest::newRow("empty") << "" << hex("0000");
        QTest::newRow("7") << "7" << hex("0007");
        QTest::newRow("50") << "50" << hex("0050");
        QTest::newRow("1234") << "1234" << hex("1234");
        QTest::newRow("9999") << "9999" << hex("9999");
        QTest::newRow("12a") << "12a" << QByteArray();
        QTest::newRow("10000") << "10000" << QByteArray();
        QTest::newRow("-1") << "-1" << QByteArray();
    }
    void fourDigitLimitFromText() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        const auto encoded = encodeFourDigitLimit(text);
        // An empty expected array in a row means refusal, so only accepted texts have their bytes
        // compared.
        QCOMPARE(encoded.has_value(), !bytes.isEmpty());
        if (encoded)
            QCOMPARE(toBytes(*encoded), bytes);
    }

    // Byte 0 is the threshold in plain binary (C8 is 200); in byte 1, bit 7 is subtract, bit 6 is
    // no wait, and the low four bits are the cycles, so C5 gives both flags and 5.
    void powerLimitMode_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("cycles");
        QTest::addColumn<bool>("subtract");
        QTest::addColumn<bool>("noWait");
        QTest::newRow("200, 5, both") << hex("C8C5") << 200 << 5 << true << true;
        QTest::newRow("0, 15, none") << hex("000F") << 0 << 15 << false << false;
        QTest::newRow("255, 0, both") << hex("FFC0") << 255 << 0 << true << true;
        QTest::newRow("subtract only") << hex("0A83") << 10 << 3 << true << false;
        QTest::newRow("no wait only") << hex("0141") << 1 << 1 << false << true;
    }
    void powerLimitMode() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, threshold);
        QFETCH(int, cycles);
        QFETCH(bool, subtract);
        QFETCH(bool, noWait);
        // The expected mode is built from the row and must match both the decoded bytes and the
        // source of the encoded ones.
        const PowerLimitMode mode{threshold, cycles, subtract, noWait};
        QVERIFY(decodePowerLimitMode(std::uint8_t(bytes[0]), std::uint8_t(bytes[1])) == mode);
        QCOMPARE(toBytes(encodePowerLimitMode(mode)), bytes);
    }

    // Bits 4 and 5 of the flags are ignored on reading and never sent; a threshold beyond a byte
    // cannot be sent.
    void powerLimitModeEdges() {
        // 0x3F has bits 4 and 5 set along with a low nibble of F, which decodes as 15 cycles and
        // no flags.
        QVERIFY((decodePowerLimitMode(0x00, 0x3F) == PowerLimitMode{0, 15, false, false}));
        // Cycles of 0x3F are cut to the low four bits, so F is sent.
        QCOMPARE(toBytes(encodePowerLimitMode({0, 0x3F, false, false})), hex("000F"));
        // A threshold must fit one byte, so 256 and -1 both throw.
        QVERIFY_THROWS_EXCEPTION(RangeError, encodePowerLimitMode({256, 0, false, false}));
        QVERIFY_THROWS_EXCEPTION(RangeError, encodePowerLimitMode({-1, 0, false, false}));
    }

    // A record is three bytes of six BCD digits of energy, then a state byte: 55 reads Off, AA
    // Exceeded, and A5 and 5A both read On.
    void tariffLimitFromBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("energy");
        QTest::addColumn<int>("state");
        QTest::newRow("123456 off") << hex("12345655") << 123456 << int(TariffLimitState::Off);
        QTest::newRow("7 exceeded") << hex("000007AA") << 7 << int(TariffLimitState::Exceeded);
        QTest::newRow("1000 summing") << hex("001000A5") << 1000 << int(TariffLimitState::On);
        QTest::newRow("recording") << hex("9999995A") << 999999 << int(TariffLimitState::On);
        // A digit pair that is not BCD counts its nibbles as digits.
        QTest::newRow("not BCD") << hex("00001A00") << 20 << int(TariffLimitState::On);
    }
    void tariffLimitFromBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, energy);
        QFETCH(int, state);
        // The record is built from the row's four bytes before decoding.
        const TariffLimit limit = TariffLimit::decode(record(bytes));
        QCOMPARE(limit.energyKwh, energy);
        QCOMPARE(int(limit.state), state);
    }

    // Energy is up to six digits, sent as BCD. The summing text sends A5 and the recording text
    // 5A; any other mode text, including other state names, lower case, no full stop or empty,
    // sends 55.
    void tariffLimitFromText_data() {
        QTest::addColumn<QString>("energy");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("bytes"); // empty: refused
        QTest::newRow("summing") << "123456"
                                 << "Суммир." << hex("123456A5");
        QTest::newRow("recording") << "7"
                                   << "Запись" << hex("0000075A");
        QTest::newRow("off") << "1000"
                             << "Выкл." << hex("00100055");
        QTest::newRow("state text on") << "1000"
                                       << "Вкл." << hex("00100055");
        QTest::newRow("state text exceeded") << "1000"
                                             << "Превыш." << hex("00100055");
        QTest::newRow("lower case") << "1"
                                    << "суммир." << hex("00000155");
        QTest::newRow("no full stop") << "1"
                                      << "Суммир" << hex("00000155");
        QTest::newRow("empty mode") << "0"
                                    << "" << hex("00000055");
        // Empty energy, seven digits or a sign refuse the whole record.
        QTest::newRow("empty energy") << ""
                                      << "Суммир." << QByteArray();
        QTest::newRow("too large") << "1000000"
                                   << "Суммир." << QByteArray();
        QTest::newRow("negative") << "-5"
                                  << "Запись" << QByteArray();
    }
    void tariffLimitFromText() {
        QFETCH(QString, energy);
        QFETCH(QString, mode);
        QFETCH(QByteArray, bytes);
        const auto encoded = encodeTariffLimit(energy, mode);
        QCOMPARE(encoded.has_value(), !bytes.isEmpty());
        if (encoded)
            QCOMPARE(toBytes(*encoded), bytes);
    }

    // Codes 0, 1 and 3 map to items 0, 1 and 2; code 2 maps to -1, no item, yet is a known
    // function; an unknown code gives no item at all.
    void pulseFunction_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("item"); // -2: leaves the selection
        QTest::addColumn<bool>("known");
        QTest::newRow("5000") << 0 << 0 << true;
        QTest::newRow("10000") << 1 << 1 << true;
        QTest::newRow("load control") << 3 << 2 << true;
        QTest::newRow("clock calibration") << 2 << -1 << true;
        QTest::newRow("unknown") << 7 << -2 << false;
    }
    void pulseFunction() {
        QFETCH(int, code);
        QFETCH(int, item);
        QFETCH(bool, known);
        // value_or(-2) tells an absent result apart from the -1 given for clock calibration.
        QCOMPARE(pulseFunctionItem(std::uint8_t(code)).value_or(-2), item);
        QCOMPARE((PulseOutput{std::uint8_t(code)}.function().has_value()), known);
        // The reverse mapping is checked only for codes that have a list item.
        if (item >= 0)
            QCOMPARE(int(pulseFunctionCode(item).value()), code);
    }
    // Item -1 and item 3 both have no code, so nothing is produced to send.
    void pulseFunctionWithoutItemSendsNothing() {
        QVERIFY(!pulseFunctionCode(-1));
        QVERIFY(!pulseFunctionCode(3));
    }

    // 00 reads On, AA Off, and 55 By limits, as items 0 to 2; any other code, such as 0x37, reads
    // as On, item 0.
    void relayMode_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("item");
        QTest::newRow("on") << 0x00 << int(RelayMode::On) << 0;
        QTest::newRow("off") << 0xAA << int(RelayMode::Off) << 1;
        QTest::newRow("by limits") << 0x55 << int(RelayMode::ByLimits) << 2;
        QTest::newRow("other reads on") << 0x37 << int(RelayMode::On) << 0;
    }
    void relayMode() {
        QFETCH(int, code);
        QFETCH(int, mode);
        QFETCH(int, item);
        Line line;
        // Scripts a reply to command 0x6D carrying the code as its one data byte.
        line.answer(0x6D, QByteArray(1, char(code)));
        const Reply reply = readRelayMode(line.link);
        QVERIFY(reply.ok());
        QCOMPARE(int(decodeRelayMode(reply)), mode);
        QCOMPARE(relayModeItem(std::uint8_t(code)), item);
        // 0x37 is skipped because item 0 maps back to 00, not to 0x37.
        if (code != 0x37)
            QCOMPARE(int(relayModeCode(item).value()), code);
    }

    // Each row pairs an exchange with the command byte and data expected in its frame; a write is
    // its read's pair, for example 22 and 03 for the power limit, or 6D and 71 for the relay.
    void framesOnTheLine_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QByteArray>("request"); // command and data, before the CRC
        // Wrapping every function or lambda as Operation gives each row the single declared column
        // type.
        const auto op = [](Operation f) { return f; };
        QTest::newRow("read pulse function") << op(readPulseFunction) << hex("2D");
        QTest::newRow("write pulse function")
            << op([](MeterLink& l) { return writePulseFunction(l, 0x03); }) << hex("0703");
        QTest::newRow("read power limit") << op(readPowerLimit) << hex("22");
        QTest::newRow("write power limit") << op([](MeterLink& l) {
            return writePowerLimit(l, {0x12, 0x34});
        }) << hex("031234");
        QTest::newRow("read monthly limit") << op(readMonthlyLimit) << hex("23");
        QTest::newRow("write monthly limit") << op([](MeterLink& l) {
            return writeMonthlyLimit(l, {0x00, 0x50});
        }) << hex("040050");
        QTest::newRow("read power-limit mode") << op(readPowerLimitMode) << hex("68");
        QTest::newRow("write power-limit mode") << op([](MeterLink& l) {
            return writePowerLimitMode(l, {200, 5, true, true});
        }) << hex("0FC8C5");
        // The tariff read sends one filler byte 00 after its command.
        QTest::newRow("read tariff limits, filler 0") << op(readTariffLimits) << hex("6E00");
        QTest::newRow("write tariff limits") << op([](MeterLink& l) {
            return writeTariffLimits(l, {record(hex("123456A5")), record(hex("0000075A")),
                                         record(hex("00100055")), record(hex("99999955"))});
        }) << hex("72 123456A5 0000075A 00100055 99999955");
        QTest::newRow("read relay") << op(readRelayMode) << hex("6D");
        QTest::newRow("write relay")
            << op([](MeterLink& l) { return writeRelayMode(l, 0xAA); }) << hex("71AA");
    }
    // No reply is scripted, so each exchange fails; exactly one frame is written, and it is
    // rebuilt from the command byte and the rest of the row.
    void framesOnTheLine() {
        QFETCH(Operation, operation);
        QFETCH(QByteArray, request);
        Line line;
        const Reply reply = operation(line.link);
        QVERIFY(!reply.ok()); // nobody answered
        QCOMPARE(line.port.written.size(), std::size_t(1));
        QCOMPARE(line.port.written.front().toHex(' '),
                 test::requestFrame(std::uint8_t(request[0]), request.mid(1)).toHex(' '));
    }

    // Threshold 300 does not fit a byte, so the write throws before any frame reaches the port.
    void modeOutOfRangeSendsNothing() {
        Line line;
        QVERIFY_THROWS_EXCEPTION(RangeError,
                                 writePowerLimitMode(line.link, {300, 0, false, false}));
        QVERIFY(line.port.written.empty());
    }

    // The requirements' records in one reply, tariff 1 first.
    void tariffLimitsFromAReply() {
        // The reply holds four records, decoded in order with tariff 1 at index 0; the last,
        // 0000005A, is energy 0 and On.
        Line line;
        line.answer(0x6E, hex("12345655 000007AA 001000A5 0000005A"));
        const Reply reply = readTariffLimits(line.link);
        QVERIFY(reply.ok());
        const auto limits = decodeTariffLimits(reply);
        QVERIFY((limits[0] == TariffLimit{123456, TariffLimitState::Off}));
        QVERIFY((limits[1] == TariffLimit{7, TariffLimitState::Exceeded}));
        QVERIFY((limits[2] == TariffLimit{1000, TariffLimitState::On}));
        QVERIFY((limits[3] == TariffLimit{0, TariffLimitState::On}));
    }

    // Each reply is scripted just before its read, so one line serves three exchanges in turn.
    void valuesFromReplies() {
        Line line;
        line.answer(0x22, hex("0150"));
        QCOMPARE(FourDigitLimit::decode(readPowerLimit(line.link)).value().value(), 150);
        line.answer(0x68, hex("FFC0"));
        // FFC0 decodes as threshold 255, 0 cycles and both flags.
        QVERIFY((decodePowerLimitMode(readPowerLimitMode(line.link)) ==
                 PowerLimitMode{255, 0, true, true}));
        line.answer(0x2D, hex("02"));
        // Pulse code 02 decodes as clock calibration, the function with no list item.
        QCOMPARE(PulseOutput::decode(readPulseFunction(line.link)).function(),
                 std::optional(PulseFunction::ClockCalibration));
    }

    // An integer is an optional sign followed by decimal digits only; spaces, a line break, a lone
    // sign, a $ prefix or a value beyond the integer range are refused, while leading zeros are
    // fine.
    void typedIntegers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qlonglong>("value"); // -999: not a number
        QTest::newRow("plain") << "42" << 42LL;
        QTest::newRow("plus") << "+12" << 12LL;
        QTest::newRow("minus") << "-1" << -1LL;
        QTest::newRow("leading zeros") << "0150" << 150LL;
        QTest::newRow("blank") << " 7" << -999LL;
        QTest::newRow("line break") << "7\n" << -999LL;
        QTest::newRow("sign only") << "-" << -999LL;
        QTest::newRow("hex") << "$10" << -999LL;
        QTest::newRow("beyond any integer") << "99999999999999999999999" << -999LL;
    }
    void typedIntegers() {
        QFETCH(QString, text);
        QFETCH(qlonglong, value);
        // value_or(-999) turns a refusal into the rows' marker value.
        QCOMPARE(typedInteger(text).value_or(-999), value);
    }
};

// A GUI-less main; the .moc include belongs to the Q_OBJECT class in this file.
QTEST_GUILESS_MAIN(TstPulseLimits)
#include "tst_pulse_limits.moc"
