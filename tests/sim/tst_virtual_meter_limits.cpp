/*
 * Checks the limit records of a VirtualMeter: pulse function, power and monthly limits,
 * power-limit mode, the four-tariff limit table and the relay mode. Requests are whole frames to
 * address 0, passed straight to handle() through ask, which returns only the reply data. Each test
 * uses a fresh meter, and writes are checked by reading them back. Refused writes must get no
 * reply and leave limitState unchanged, and tariffStates drives the exceeded flag from the C++
 * side.
 */
#include "link/test_clock.h"
#include "sim/virtual_meter.h"
#include "support/line_bytes.h"

#include <QTest>

using namespace orvital;

namespace {

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// A request to address 0 and the reply data the meter answers with, or nothing when silent.
std::optional<QByteArray> ask(VirtualMeter& meter, const char* request) {
    // withCrc adds the CRC, so the request text holds only the address, command and data.
    const std::optional<QByteArray> reply = meter.handle(test::withCrc(hex(request)));
    if (!reply)
        return std::nullopt;
    // Keeps only the data: five header bytes come off the front and two CRC bytes off the end.
    return reply->mid(5, reply->size() - 7);
}

const QDateTime Start(QDate(2026, 12, 11), QTime(10, 0, 0));

// Everything the meter keeps for the limits, to show that a refused write took nothing.
QByteArray limitState(const VirtualMeter& meter) {
    // 1 + 2 + 2 + 2 + 16 + 1 = 24 bytes, the sizes the default reads show.
    QByteArray state;
    state.append(char(meter.pulseFunction()));
    state.append(meter.powerLimitBytes());
    state.append(meter.monthlyLimitBytes());
    state.append(meter.powerLimitModeBytes());
    state.append(meter.tariffLimitBytes());
    state.append(char(meter.relayMode()));
    return state;
}

} // namespace

class TestVirtualMeterLimits : public QObject {
    Q_OBJECT

private slots:
    void defaultStateReads_data();
    void defaultStateReads();
    void writeThenRead_data();
    void writeThenRead();
    void refusedWrites_data();
    void refusedWrites();
    void tariffStates();
};

void TestVirtualMeterLimits::defaultStateReads_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("data");
    // Request text keeps the address 00000000 and the command; ask decodes it.
    QTest::newRow("pulse function") << QByteArray("000000002D") << hex("01");
    QTest::newRow("power limit") << QByteArray("0000000022") << hex("0500");
    QTest::newRow("monthly limit") << QByteArray("0000000023") << hex("0250");
    QTest::newRow("power-limit mode") << QByteArray("0000000068") << hex("0A83");
    // Summing, recording but exceeded, off, off.
    QTest::newRow("per-tariff limits")
        << QByteArray("000000006E00") << hex("001500A5000800AA0000005500000055");
    QTest::newRow("relay") << QByteArray("000000006D") << hex("55");
}

void TestVirtualMeterLimits::defaultStateReads() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, data);
    TestClock clock(Start);
    VirtualMeter meter(clock);
    QCOMPARE(ask(meter, request.constData()), std::optional<QByteArray>(data));
}

void TestVirtualMeterLimits::writeThenRead_data() {
    QTest::addColumn<QByteArray>("write");
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("pulse function")
        << QByteArray("0000000007 03") << QByteArray("000000002D") << hex("03");
    QTest::newRow("power limit") << QByteArray("0000000003 9999") << QByteArray("0000000022")
                                 << hex("9999");
    QTest::newRow("monthly limit")
        << QByteArray("0000000004 0007") << QByteArray("0000000023") << hex("0007");
    // Only bits 4 and 5 of the second byte are cleared: F5 = 1111 0101 becomes 1100 0101 = C5,
    // while C8 is kept.
    QTest::newRow("mode, bits 4 and 5 dropped")
        << QByteArray("000000000F C8F5") << QByteArray("0000000068") << hex("C8C5");
    // Four records of four bytes each. The fourth record's last byte, written as 12, reads back as
    // 55, while A5, 5A and 55 in the others are kept.
    QTest::newRow("per-tariff limits")
        << QByteArray("0000000072 123456A5 0000075A 00100055 99999912")
        << QByteArray("000000006E 00") << hex("123456A50000075A0010005599999955");
    QTest::newRow("relay") << QByteArray("0000000071 AA") << QByteArray("000000006D") << hex("AA");
}

void TestVirtualMeterLimits::writeThenRead() {
    QFETCH(QByteArray, write);
    QFETCH(QByteArray, read);
    QFETCH(QByteArray, data);
    TestClock clock(Start);
    VirtualMeter meter(clock);
    // A write is acknowledged with an empty data part, so the expected value is an empty array,
    // not nullopt.
    QCOMPARE(ask(meter, write.constData()), std::optional<QByteArray>(QByteArray()));
    QCOMPARE(ask(meter, read.constData()), std::optional<QByteArray>(data));
}

void TestVirtualMeterLimits::refusedWrites_data() {
    QTest::addColumn<QByteArray>("request");
    // Pulse function 3 is accepted in writeThenRead, while 4 is refused.
    QTest::newRow("pulse function 4") << QByteArray("0000000007 04");
    QTest::newRow("power limit not BCD") << QByteArray("0000000003 1A00");
    QTest::newRow("power limit of one byte") << QByteArray("0000000003 12");
    QTest::newRow("monthly limit not BCD") << QByteArray("0000000004 00A0");
    // Only the fourth record is bad, yet limitState stays unchanged, so the table is taken whole
    // or not at all.
    QTest::newRow("tariff 4 not BCD")
        << QByteArray("0000000072 000001A5 000001A5 000001A5 0000F1A5");
    QTest::newRow("relay 12") << QByteArray("0000000071 12");
    // The per-tariff read needs its parameter byte; without it the meter stays silent.
    QTest::newRow("per-tariff read without its byte") << QByteArray("000000006E");
}

void TestVirtualMeterLimits::refusedWrites() {
    QFETCH(QByteArray, request);
    TestClock clock(Start);
    VirtualMeter meter(clock);
    const QByteArray before = limitState(meter);
    QCOMPARE(ask(meter, request.constData()), std::nullopt);
    QCOMPARE(limitState(meter), before);
}

void TestVirtualMeterLimits::tariffStates() {
    // A new table starts unused; a limit used up shows exceeded only while it is on.
    TestClock clock(Start);
    VirtualMeter meter(clock);
    // QVERIFY only checks that the write was acknowledged.
    QVERIFY(ask(meter, "0000000072 000001A5 0000025A 00000355 00000400"));
    // The 00 written for tariff 4 reads back as 55.
    QCOMPARE(ask(meter, "000000006E 00"), hex("000001A50000025A0000035500000455"));
    for (int tariff = 1; tariff <= 4; ++tariff)
        meter.setTariffLimitExceeded(tariff, true);
    // A5 and 5A both read AA once marked exceeded; the two 55 records stay 55.
    QCOMPARE(ask(meter, "000000006E 00"), hex("000001AA000002AA0000035500000455"));
    // Tariffs are numbered 1 to 4, so 5 throws.
    QVERIFY_THROWS_EXCEPTION(std::exception, meter.setTariffLimitExceeded(5, true));
}

QTEST_MAIN(TestVirtualMeterLimits)
#include "tst_virtual_meter_limits.moc"
