/*
 * Checks VirtualBus, which passes request frames to the VirtualMeter objects added to it and
 * queues their replies as input bytes. Each test adds meters by address, may mark some silent or
 * set an echo source, and opens the bus under VirtualBus::DeviceName. It then trades frames
 * through exchange. The cases cover answers from the addressed meter only, silent meters that
 * still act, replies garbled when two meters answer at once, echo ahead of the reply, and a closed
 * bus that refuses use.
 */
#include "base/error.h"
#include "link/test_clock.h"
#include "sim/virtual_bus.h"
#include "sim/virtual_meter.h"
#include "support/line_bytes.h"

#include <QtTest>

using namespace orvital;
using namespace orvital::test;

namespace {

// A request to one address with a command and data, CRC included.
QByteArray requestTo(std::int32_t address, std::uint8_t command, const QByteArray& data = {}) {
    // Address bytes go out most significant first. A negative address is cast to unsigned, so -2
    // becomes FF FF FF FE.
    QByteArray frame;
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.append(char(std::uint32_t(address) >> shift));
    frame.append(char(command));
    frame.append(data);
    return withCrc(frame);
}

QByteArray exchange(VirtualBus& bus, const QByteArray& request) {
    // Clearing the input first keeps bytes left from an earlier exchange out of this reply.
    bus.purgeInput();
    bus.write(reinterpret_cast<const std::uint8_t*>(request.constData()), int(request.size()));
    // The reply is read straight after write, so the meters' answers must already be waiting. The
    // buffer takes exactly inputCount bytes.
    QByteArray reply(bus.inputCount(), '\0');
    bus.read(reinterpret_cast<std::uint8_t*>(reply.data()), int(reply.size()));
    return reply;
}

bool crcOk(const QByteArray& frame) {
    // Frames of two bytes or fewer fail. Otherwise the CRC is computed again over all but the last
    // two bytes and the whole frame is compared.
    return frame.size() > 2 && withCrc(frame.left(frame.size() - 2)) == frame;
}

} // namespace

class TestVirtualBus : public QObject {
    Q_OBJECT

private slots:
    void onlyTheAddressedMeterAnswers_data() {
        QTest::addColumn<int>("address");
        QTest::addColumn<bool>("answered");
        QTest::newRow("first") << 1 << true;
        QTest::newRow("third") << 3 << true;
        QTest::newRow("silent one") << 2 << false;
        QTest::newRow("not on the line") << 4 << false;
    }
    void onlyTheAddressedMeterAnswers() {
        QFETCH(int, address);
        QFETCH(bool, answered);
        TestClock clock;
        VirtualBus bus(clock);
        // The group addresses are 101, 102 and 103, so a reply shows which meter sent it.
        for (std::int32_t a : {1, 2, 3})
            bus.addMeter(a).setGroupAddress(100 + a);
        bus.setSilent(2, true);
        bus.open(VirtualBus::DeviceName);

        // The group address read (0x20): the reply carries the address of the meter that sent
        // it and that meter's own group address.
        const QByteArray reply = exchange(bus, requestTo(address, 0x20));
        QCOMPARE(!reply.isEmpty(), answered);
        if (!answered)
            return;
        // 4 address bytes, the command, 4 group address bytes and 2 CRC bytes.
        QCOMPARE(reply.size(), 11);
        QVERIFY(crcOk(reply));
        QCOMPARE(reply.left(5), requestTo(address, 0x20).left(5));
        // Byte 8 is the low byte of the big-endian group address, and 100 + address fits in it.
        QCOMPARE(int(std::uint8_t(reply[8])), 100 + address);
    }

    void aSilentMeterStillActs() {
        TestClock clock;
        VirtualBus bus(clock);
        bus.addMeter(1);
        bus.addMeter(2);
        bus.setSilent(2, true);
        bus.open(VirtualBus::DeviceName);
        // Tariff count write (0x0A) to the silent meter: no reply, yet the meter took it.
        QVERIFY(exchange(bus, requestTo(2, 0x0A, QByteArray(1, char(3)))).isEmpty());
        QCOMPARE(int(bus.meter(2)->tariffCount()), 3);
        QCOMPARE(int(bus.meter(1)->tariffCount()), 2);
        // One request was written, so exactly one frame is recorded even though nothing was
        // answered.
        QCOMPARE(bus.frames().size(), std::size_t(1));
    }

    void metersTalkingTogetherGarbleTheReply() {
        TestClock clock;
        VirtualBus bus(clock);
        bus.addMeter(1).setGroupAddress(0x01010101);
        bus.addMeter(2).setGroupAddress(0x02020202);
        bus.open(VirtualBus::DeviceName);
        // Address 0 reaches every meter: both answer, and no reply comes through whole.
        const QByteArray reply = exchange(bus, requestTo(0, 0x20));
        // The overlapping replies still make up one frame's length, but their different group
        // addresses spoil the CRC.
        QCOMPARE(reply.size(), 11);
        QVERIFY(!crcOk(reply));
    }

    void echoComesFirst() {
        TestClock clock;
        VirtualBus bus(clock);
        bus.addMeter(5);
        bool echo = true;
        // The lambda reads echo by reference, so changing echo below takes effect on the next
        // exchange.
        bus.setEchoSource([&echo] { return echo; });
        bus.open(VirtualBus::DeviceName);
        const QByteArray request = requestTo(5, 0x2E);
        const QByteArray withEcho = exchange(bus, request);
        QCOMPARE(withEcho.left(request.size()), request);
        echo = false;
        // Without echo, only the bytes that followed the echoed request come back.
        QCOMPARE(exchange(bus, request), withEcho.mid(request.size()));
    }

    void closedLineRefuses() {
        TestClock clock;
        VirtualBus bus(clock);
        bus.addMeter(1);
        const QByteArray request = requestTo(1, 0x20);
        QVERIFY_THROWS_EXCEPTION(
            AppError, bus.write(reinterpret_cast<const std::uint8_t*>(request.constData()), 7));
        // -1 marks a closed bus, as distinct from an empty input.
        QCOMPARE(bus.inputCount(), -1);
        // Only VirtualBus::DeviceName can be opened, and a failed open leaves the bus closed.
        QVERIFY_THROWS_EXCEPTION(AppError, bus.open(QStringLiteral("/dev/ttyS0")));
        QVERIFY(!bus.isOpen());
    }
};

QTEST_GUILESS_MAIN(TestVirtualBus)
#include "tst_virtual_bus.moc"
