/*
 * Checks VirtualMeterPort, a serial port that passes each written frame to a VirtualMeter and
 * queues the meter's reply for reading. Line ties one TestClock, meter and port together. With
 * default options an exchange completes inside write(). With lineTiming, each byte takes 10 bit
 * times of clock time, so tests step the clock with at() and watch inputCount and outputCount
 * move. Options also set echo, an injected Fault with its Spoiling, and faultOnce. The port
 * reports errors as SerialError messages and calls the event-character handler only from the Qt
 * event loop.
 */
#include "base/error.h"
#include "link/crc.h"
#include "link/test_clock.h"
#include "sim/virtual_meter.h"
#include "sim/virtual_meter_port.h"
#include "support/line_bytes.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>

using namespace orvital;

using Fault = VirtualMeterPort::Fault;
using Spoiling = VirtualMeterPort::Spoiling;
// Needed so Fault and Spoiling can be test-data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(VirtualMeterPort::Fault)
Q_DECLARE_METATYPE(VirtualMeterPort::Spoiling)

namespace {

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

using test::withCrc;

const QDateTime Wednesday7March2001 = QDateTime(QDate(2001, 3, 7), QTime(14, 5, 9));
// ClockRead is 7 bytes on the line and ClockReply 14: four address bytes, the command, seven data
// bytes and two CRC bytes.
const QByteArray ClockRead = withCrc(hex("00003039 21"));
const QByteArray ClockReply = withCrc(hex("00003039 21 03 14 05 09 07 03 01"));

// A meter, its port and a test clock, opened on the virtual device.
struct Line {
    // Members are built in declaration order, so clock and meter exist before the port that is
    // given them.
    TestClock clock{Wednesday7March2001};
    VirtualMeter meter{clock};
    VirtualMeterPort port{meter, clock};

    // The default of 9600 baud is the rate the timing tables are computed for.
    explicit Line(VirtualMeterPort::Options options = {}, int baud = 9600) {
        port.setBaudRate(baud);
        port.open(QStringLiteral("virtual"));
        port.setOptions(options);
    }
    // Returns the count write reports; on an open port in these tests that is the whole frame.
    int send(const QByteArray& frame) {
        return port.write(reinterpret_cast<const std::uint8_t*>(frame.constData()),
                          int(frame.size()));
    }
    QByteArray takeAll() {
        // 256 bytes covers every reply here. A closed port returns -1, which max turns into an
        // empty array.
        QByteArray bytes(256, '\0');
        const int n = port.read(reinterpret_cast<std::uint8_t*>(bytes.data()), int(bytes.size()));
        bytes.truncate(std::max(n, 0));
        return bytes;
    }
    // Moves to an absolute time by advancing the difference; every caller here only moves forward.
    void at(std::int64_t us) { clock.advanceUs(us - clock.nowUs()); }
};

// The moment byte k (from 1) of a stream that began at 0 is complete: 10 bit times per byte.
std::int64_t byteDoneUs(int k, int baud) {
    // Rounds up: 1 byte at 9600 baud is 10,000,000 / 9600 = 1041.7 us, so 1042, and 21 bytes give
    // exactly 21,875.
    return (std::int64_t(k) * 10'000'000 + baud - 1) / baud;
}

// Returns the thrown SerialError's message, or "no error" so a missing throw shows as a text
// mismatch; other exceptions pass through.
template <typename F> QString serialErrorOf(F&& f) {
    try {
        f();
    } catch (const SerialError& e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

} // namespace

class TestVirtualMeterPort : public QObject {
    Q_OBJECT

private slots:
    void openOnlyTheVirtualDevice();
    void closedPort();
    void baudRateAndDtrAreRecorded();
    void instantExchange_data();
    void instantExchange();
    void echoFollowsTheProgramsSetting_data();
    void echoFollowsTheProgramsSetting();
    void lineTiming_data();
    void lineTiming();
    void drainOutput_data();
    void drainOutput();
    void purgeOutputStopsTheRequest();
    void purgeInput_data();
    void purgeInput();
    void faults_data();
    void faults();
    void spoilt_data();
    void spoilt();
    void spoiltEchoWaitsForItsRequest();
    void faultOnceSpoilsOneExchange();
    void silentMeterStillActs();
    void eventCharacterIsNotifiedLater();
    void noNotificationAfterThePortIsGone();
};

void TestVirtualMeterPort::openOnlyTheVirtualDevice() {
    TestClock clock;
    VirtualMeter meter(clock);
    VirtualMeterPort port(meter, clock);
    // A real device name such as COM1 is refused, and the port stays closed.
    QCOMPARE(serialErrorOf([&] { port.open(QStringLiteral("COM1")); }),
             QStringLiteral("Error accessing specified device (Error: 2) "));
    QVERIFY(!port.isOpen());
    port.open(QStringLiteral("virtual"));
    QVERIFY(port.isOpen());
    port.close();
    QVERIFY(!port.isOpen());
    port.close(); // nothing when closed
}

void TestVirtualMeterPort::closedPort() {
    Line line;
    // Sent on an instant line, so the reply is already waiting when the port closes.
    line.send(ClockRead);
    line.port.close();
    const QString notOpen =
        QStringLiteral("Port not open, unable to complete operation (Error: -1) ");
    QCOMPARE(serialErrorOf([&] { line.send(ClockRead); }), notOpen);
    QCOMPARE(serialErrorOf([&] { line.port.setDtr(true); }), notOpen);
    std::uint8_t byte = 0;
    // When closed, read, the counts and drainOutput report -1 instead of throwing; the purges
    // neither throw nor report anything.
    QCOMPARE(line.port.read(&byte, 1), -1);
    QCOMPARE(line.port.inputCount(), -1);
    QCOMPARE(line.port.outputCount(), -1);
    QCOMPARE(line.port.drainOutput(100), -1);
    line.port.purgeInput();
    line.port.purgeOutput();
    // what was waiting went with the close
    line.port.open(QStringLiteral("virtual"));
    QCOMPARE(line.port.inputCount(), 0);
}

void TestVirtualMeterPort::baudRateAndDtrAreRecorded() {
    TestClock clock;
    VirtualMeter meter(clock);
    VirtualMeterPort port(meter, clock);
    port.setBaudRate(600);
    port.open(QStringLiteral("virtual"));
    port.setDtr(false);
    port.setDtr(true);
    port.setBaudRate(57600);
    QCOMPARE(port.baudRate(), 57600);
    // Each setDtr call is recorded in order, together with its value.
    QCOMPARE(port.dtrChanges(), (std::vector<bool>{false, true}));
    // A zero rate is refused and the earlier rate is kept.
    QCOMPARE(serialErrorOf([&] { port.setBaudRate(0); }),
             QStringLiteral("Error updating DataControlBlock (Error: -1) "));
    QCOMPARE(port.baudRate(), 57600);
}

void TestVirtualMeterPort::instantExchange_data() {
    QTest::addColumn<bool>("echo");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("received");

    QTest::newRow("clock read") << false << ClockRead << ClockReply;
    QTest::newRow("clock read, echo") << true << ClockRead << ClockRead + ClockReply;
    // Address 00003038 is not this meter: there is no reply, but the echo still returns the
    // request.
    QTest::newRow("another meter") << false << withCrc(hex("00003038 21")) << QByteArray();
    QTest::newRow("another meter, echo")
        << true << withCrc(hex("00003038 21")) << withCrc(hex("00003038 21"));
}

void TestVirtualMeterPort::instantExchange() {
    QFETCH(bool, echo);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, received);

    // Designated initializers set only the named Options fields; the rest keep their defaults.
    Line line({.echo = echo});
    QCOMPARE(line.send(request), int(request.size()));
    // On an instant line, write hands the frame over at once: nothing waits to go out, the whole
    // reply is waiting, and the clock never sleeps.
    QCOMPARE(line.port.outputCount(), 0);
    QCOMPARE(line.port.inputCount(), int(received.size()));
    QCOMPARE(line.takeAll().toHex(' '), received.toHex(' '));
    QCOMPARE(line.port.inputCount(), 0);
    QVERIFY(line.clock.sleeps().empty());
    // The meter logs every frame it hears, even one addressed to another meter.
    QCOMPARE(line.meter.requests().size(), std::size_t(1));
}

void TestVirtualMeterPort::echoFollowsTheProgramsSetting_data() {
    QTest::addColumn<bool>("optionEcho");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("echo");
    QTest::newRow("setting off") << false << false << false;
    QTest::newRow("setting on") << false << true << true;
    // The port echoes when either the option or the source says so, so an echoing line ignores the
    // setting.
    QTest::newRow("line echoes anyway, setting off") << true << false << true;
    QTest::newRow("line echoes anyway, setting on") << true << true << true;
}

// The source is asked at every write: ticking or clearing the setting between two exchanges
// changes the very next one.
void TestVirtualMeterPort::echoFollowsTheProgramsSetting() {
    QFETCH(bool, optionEcho);
    QFETCH(bool, ticked);
    QFETCH(bool, echo);
    Line line({.echo = optionEcho});
    bool setting = ticked;
    line.port.setEchoSource([&setting] { return setting; });
    // echoes() reports what the next write will do.
    QCOMPARE(line.port.echoes(), echo);
    line.send(ClockRead);
    QCOMPARE(line.takeAll().toHex(' '),
             ((echo ? ClockRead : QByteArray()) + ClockReply).toHex(' '));

    setting = !ticked;
    // Flipping the setting only matters while the option is off.
    const bool echoNext = optionEcho || !ticked;
    QCOMPARE(line.port.echoes(), echoNext);
    line.send(ClockRead);
    QCOMPARE(line.takeAll().toHex(' '),
             ((echoNext ? ClockRead : QByteArray()) + ClockReply).toHex(' '));

    // Without a source only the option counts.
    line.port.setEchoSource({});
    QCOMPARE(line.port.echoes(), optionEcho);
}

void TestVirtualMeterPort::lineTiming_data() {
    QTest::addColumn<int>("baud");
    QTest::addColumn<bool>("echo");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("replyLength");
    QTest::addColumn<qint64>("doneUs");

    // doneUs: the last reply byte is in after request + reply bytes of 10 bits each.
    QTest::newRow("9600, clock read") << 9600 << false << ClockRead << 14 << qint64(21'875);
    // Echo adds no line time, because each request byte comes back as it goes out.
    QTest::newRow("9600, clock read, echo") << 9600 << true << ClockRead << 14 << qint64(21'875);
    // An 8-byte request plus a 23-byte reply: 310,000,000 / 300 = 1,033,333.3, rounded up.
    QTest::newRow("300, holiday read")
        << 300 << false << withCrc(hex("00003039 30 00")) << 23 << qint64(1'033'334);
    // 8 + 7 = 15 bytes: 150,000,000 / 57600 = 2604.2, rounded up.
    QTest::newRow("57600, timeout write, echo")
        << 57600 << true << withCrc(hex("00003039 75 0F")) << 7 << qint64(2'605);
}

void TestVirtualMeterPort::lineTiming() {
    QFETCH(int, baud);
    QFETCH(bool, echo);
    QFETCH(QByteArray, request);
    QFETCH(int, replyLength);
    QFETCH(qint64, doneUs);

    Line line({.echo = echo, .lineTiming = true}, baud);
    const int requestLength = int(request.size());
    const int total = requestLength + replyLength;
    // Checks the table's doneUs against the same formula the loop uses.
    QCOMPARE(byteDoneUs(total, baud), doneUs);

    line.send(request);
    // With lineTiming nothing has left yet: every request byte waits to go out, and none are in.
    QCOMPARE(line.port.outputCount(), requestLength);
    QCOMPARE(line.port.inputCount(), 0);
    // Step to just before and onto the end of every byte on the line, first the request's bytes
    // going out (and echoing), then the reply's coming in.
    for (int k = 1; k <= total; ++k) {
        for (const int done : {k - 1, k}) {
            line.at(byteDoneUs(k, baud) - (done == k ? 0 : 1));
            // With echo, each sent byte also comes in; without it, only reply bytes count. For
            // ClockRead at 9600 baud, at the end of line byte 8 that is 8 - 7 = 1 byte in.
            const int expectedIn = echo ? done : std::max(0, done - requestLength);
            QCOMPARE(line.port.outputCount(), std::max(0, requestLength - done));
            QCOMPARE(line.port.inputCount(), expectedIn);
            // the meter hears the frame only once its last byte is in
            QCOMPARE(line.meter.requests().size(), std::size_t(done >= requestLength ? 1 : 0));
        }
    }
    const QByteArray received = line.takeAll();
    QCOMPARE(received.size(), echo ? total : replyLength);
    if (echo)
        QCOMPARE(received.left(requestLength).toHex(' '), request.toHex(' '));
    // The meter answers the same request again, and the tail of what was received must match that
    // reply.
    QCOMPARE(received.right(replyLength), *line.meter.handle(request));
    line.at(10'000'000);
    // Long after the reply, nothing more arrives.
    QCOMPARE(line.port.inputCount(), 0);
}

void TestVirtualMeterPort::drainOutput_data() {
    QTest::addColumn<bool>("lineTiming");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("left");
    QTest::addColumn<qint64>("returnsAtUs");

    // 7 bytes at 9600 baud are out after 7291.7 us.
    QTest::newRow("until sent") << true << 1000 << 0 << qint64(7'292);
    // After 3 ms only bytes 1 and 2 are out (done at 1042 and 2084 us), leaving 5.
    QTest::newRow("timeout first") << true << 3 << 5 << qint64(3'000);
    QTest::newRow("no time") << true << 0 << 7 << qint64(0);
    // Without lineTiming the request left inside write, so there is nothing to wait for.
    QTest::newRow("instant line") << false << 1000 << 0 << qint64(0);
}

void TestVirtualMeterPort::drainOutput() {
    QFETCH(bool, lineTiming);
    QFETCH(int, timeoutMs);
    QFETCH(int, left);
    QFETCH(qint64, returnsAtUs);

    Line line({.lineTiming = lineTiming});
    line.send(ClockRead);
    QCOMPARE(line.port.drainOutput(timeoutMs), left);
    // drainOutput moves the clock itself, to the moment it returns.
    QCOMPARE(line.clock.nowUs(), returnsAtUs);
    QVERIFY(line.clock.sleeps().empty()); // those are the exchange's own waits
}

void TestVirtualMeterPort::purgeOutputStopsTheRequest() {
    Line line({.echo = true, .lineTiming = true});
    line.send(ClockRead);
    // At this point three request bytes are out and echoed.
    line.at(byteDoneUs(3, 9600));
    line.port.purgeOutput();
    QCOMPARE(line.port.outputCount(), 0);
    line.at(1'000'000);
    // the three bytes sent came back; the meter never got a whole frame
    QCOMPARE(line.takeAll().toHex(' '), ClockRead.left(3).toHex(' '));
    QVERIFY(line.meter.requests().empty());

    // the line is free for the next request at once
    const QByteArray timeoutRead = withCrc(hex("00003039 82"));
    line.send(timeoutRead);
    // The 7-byte request and 8-byte reply take 15 byte times counted from now, so the new exchange
    // starts when it is sent.
    line.at(line.clock.nowUs() + byteDoneUs(15, 9600));
    QCOMPARE(line.takeAll().toHex(' '), (timeoutRead + withCrc(hex("00003039 82 00"))).toHex(' '));
}

void TestVirtualMeterPort::purgeInput_data() {
    QTest::addColumn<bool>("lineTiming");
    QTest::newRow("instant") << false;
    QTest::newRow("timed, reply on its way") << true;
}

void TestVirtualMeterPort::purgeInput() {
    QFETCH(bool, lineTiming);

    Line line({.echo = true, .lineTiming = lineTiming});
    line.send(ClockRead);
    line.at(byteDoneUs(9, 9600)); // (timed) echo in, two reply bytes in, twelve to come
    // On an instant line, the echo and the whole 14-byte reply are already in: 7 + 14 = 21.
    QCOMPARE(line.port.inputCount(), lineTiming ? 9 : 21);
    line.port.purgeInput();
    QCOMPARE(line.port.inputCount(), 0);
    line.at(1'000'000);
    // The purge also dropped the reply bytes still on their way, so none turn up later.
    QCOMPARE(line.port.inputCount(), 0);
    // The request itself reached the meter before the purge.
    QCOMPARE(line.meter.requests().size(), std::size_t(1));
}

void TestVirtualMeterPort::faults_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("lineTiming");
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<qint64>("firstUs");
    QTest::addColumn<qint64>("lastUs");

    QByteArray corrupt = ClockReply;
    corrupt[11] = char(0xFE); // the year byte 01, inverted
    // Two stray bytes follow an otherwise intact reply.
    const QByteArray extra = ClockReply + hex("55 AA");

    // Timed at 9600 baud: the first reply byte completes with line byte 8 (8334 us).
    QTest::newRow("none") << Fault::None << false << ClockReply << qint64(0) << qint64(0);
    // Silent leaves nothing to step through, hence the zero times.
    QTest::newRow("silent") << Fault::Silent << false << QByteArray() << qint64(0) << qint64(0);
    QTest::newRow("corrupt byte") << Fault::CorruptByte << false << corrupt << qint64(0)
                                  << qint64(0);
    QTest::newRow("truncated") << Fault::Truncated << false << ClockReply.left(13) << qint64(0)
                               << qint64(0);
    QTest::newRow("extra bytes") << Fault::ExtraBytes << false << extra << qint64(0) << qint64(0);
    // On an instant line, the whole reply arrives at once after lateMs, 50 ms.
    QTest::newRow("late") << Fault::Late << false << ClockReply << qint64(50'000) << qint64(50'000);
    QTest::newRow("timed, none") << Fault::None << true << ClockReply << qint64(8'334)
                                 << qint64(21'875);
    QTest::newRow("timed, silent")
        << Fault::Silent << true << QByteArray() << qint64(0) << qint64(0);
    QTest::newRow("timed, corrupt byte")
        << Fault::CorruptByte << true << corrupt << qint64(8'334) << qint64(21'875);
    // The 13-byte truncated reply ends with line byte 20: 200,000,000 / 9600 rounds up to 20,834.
    QTest::newRow("timed, truncated")
        << Fault::Truncated << true << ClockReply.left(13) << qint64(8'334) << qint64(20'834);
    // 16 reply bytes end with line byte 23, at 23,959 us.
    QTest::newRow("timed, extra bytes")
        << Fault::ExtraBytes << true << extra << qint64(8'334) << qint64(23'959);
    // The 50 ms delay shifts both ends: 50,000 + 8,333.3 rounds up to 58,334.
    QTest::newRow("timed, late") << Fault::Late << true << ClockReply << qint64(58'334)
                                 << qint64(71'875);
}

void TestVirtualMeterPort::faults() {
    QFETCH(Fault, fault);
    QFETCH(bool, lineTiming);
    QFETCH(QByteArray, received);
    QFETCH(qint64, firstUs);
    QFETCH(qint64, lastUs);

    // lateMs sets the delay that Fault::Late adds, 50 ms here.
    Line line({.lineTiming = lineTiming, .fault = fault, .lateMs = 50});
    line.send(ClockRead);
    const int n = int(received.size());
    // When firstUs equals lastUs, the whole reply appears at one moment; otherwise one byte is in
    // at firstUs and the last at lastUs.
    if (n > 0) {
        if (firstUs > 0) {
            line.at(firstUs - 1);
            QCOMPARE(line.port.inputCount(), 0);
        }
        line.at(firstUs);
        QCOMPARE(line.port.inputCount(), firstUs == lastUs ? n : 1);
        if (lastUs > firstUs) {
            line.at(lastUs - 1);
            QCOMPARE(line.port.inputCount(), n - 1);
        }
        line.at(lastUs);
        QCOMPARE(line.port.inputCount(), n);
    }
    line.at(1'000'000);
    QCOMPARE(line.takeAll().toHex(' '), received.toHex(' '));
    QCOMPARE(line.port.options().fault, fault); // stays until cleared
}

void TestVirtualMeterPort::spoilt_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<Spoiling>("spoiling");
    QTest::addColumn<QByteArray>("received"); // the echo, then the reply

    // Applies one XOR mask at one index, as a flip entry does.
    const auto flipped = [](QByteArray frame, int at, int mask) {
        frame[at] = char(frame[at] ^ mask);
        return frame;
    };
    // The command byte 21 XOR FF is DE, sent with a CRC computed for the changed frame.
    const QByteArray commandChanged = withCrc(hex("00003039 de 03 14 05 09 07 03 01"));
    const QByteArray echo55 = ClockRead + hex("55");

    QTest::newRow("first bit of the first byte")
        << Fault::Spoilt << Spoiling{.flips = {{0, 0x01}}} << ClockRead + flipped(ClockReply, 0, 1);
    // Index -1 is the last byte, index 13 of the 14-byte reply.
    QTest::newRow("CRC high byte, counted from the end")
        << Fault::Spoilt << Spoiling{.flips = {{-1, 0x80}}}
        << ClockRead + flipped(ClockReply, 13, 0x80);
    QTest::newRow("command, CRC left") << Fault::Spoilt << Spoiling{.flips = {{4, 0xFF}}}
                                       << ClockRead + flipped(ClockReply, 4, 0xFF);
    QTest::newRow("command, CRC made right")
        << Fault::Spoilt << Spoiling{.flips = {{4, 0xFF}}, .fixCrc = true}
        << ClockRead + commandChanged;
    // Index 14 is past the end, so the reply arrives unchanged.
    QTest::newRow("beyond the frame")
        << Fault::Spoilt << Spoiling{.flips = {{14, 0xFF}}} << ClockRead + ClockReply;
    // cut removes bytes from the end: cutting 7 of 14 leaves the first 7.
    QTest::newRow("half lost") << Fault::Spoilt << Spoiling{.cut = 7}
                               << ClockRead + ClockReply.left(7);
    QTest::newRow("one byte more")
        << Fault::Spoilt << Spoiling{.appended = hex("55")} << ClockRead + ClockReply + hex("55");
    // SpoiltEcho spoils the echo the same way and leaves the reply whole.
    QTest::newRow("echo changed") << Fault::SpoiltEcho << Spoiling{.flips = {{4, 0xFF}}}
                                  << flipped(ClockRead, 4, 0xFF) + ClockReply;
    QTest::newRow("echo short") << Fault::SpoiltEcho << Spoiling{.cut = 1}
                                << ClockRead.left(6) + ClockReply;
    QTest::newRow("echo long") << Fault::SpoiltEcho << Spoiling{.appended = hex("55")}
                               << echo55 + ClockReply;
}

void TestVirtualMeterPort::spoilt() {
    QFETCH(Fault, fault);
    QFETCH(Spoiling, spoiling);
    QFETCH(QByteArray, received);

    // Echo is on, so the echo and the reply can be told apart in the received bytes.
    Line line({.echo = true, .fault = fault, .spoiling = spoiling});
    line.send(ClockRead);
    QCOMPARE(line.takeAll().toHex(' '), received.toHex(' '));
    QCOMPARE(line.meter.requests().size(), std::size_t(1)); // the meter got the request sound
}

// The echo is spoilt when the request is written, the reply when it is answered; both count the
// same requests.
void TestVirtualMeterPort::spoiltEchoWaitsForItsRequest() {
    Line line({.echo = true,
               .fault = Fault::SpoiltEcho,
               .faultOnce = true,
               .spareRequests = 1,
               .spoiling = {.cut = 1}});
    // With spareRequests at 1, the first request goes through whole and the second's echo loses
    // one byte. faultOnce then clears the fault, so the third is whole again.
    for (const int echoed : {7, 6, 7}) {
        line.send(ClockRead);
        QCOMPARE(line.takeAll().toHex(' '), (ClockRead.left(echoed) + ClockReply).toHex(' '));
    }
}

void TestVirtualMeterPort::faultOnceSpoilsOneExchange() {
    Line line({.fault = Fault::Silent, .faultOnce = true});
    line.send(ClockRead);
    QCOMPARE(line.port.inputCount(), 0);
    // The one-off fault clears itself after one use.
    QCOMPARE(line.port.options().fault, Fault::None);
    line.send(ClockRead);
    QCOMPARE(line.takeAll().toHex(' '), ClockReply.toHex(' '));
}

void TestVirtualMeterPort::silentMeterStillActs() {
    Line line({.fault = Fault::Silent});
    // FFFFFFFE read as a signed 32-bit value is -2.
    line.send(withCrc(hex("00003039 01 FFFFFFFE")));
    QCOMPARE(line.port.inputCount(), 0);
    // Silent only hides the reply; the meter still carries out the command.
    QCOMPARE(line.meter.groupAddress(), -2);
}

void TestVirtualMeterPort::eventCharacterIsNotifiedLater() {
    Line line({.echo = true, .lineTiming = true});
    int calls = 0;
    int waitingWhenCalled = -1;
    // The handler records how much input is waiting when it runs.
    line.port.setEventCharHandler([&] {
        ++calls;
        waitingWhenCalled = line.port.inputCount();
    });

    // The request starts with 00: its echo is news only once that byte is back.
    line.send(ClockRead);
    // Nothing is in yet, and this pass shows no early call.
    QCoreApplication::processEvents();
    line.at(byteDoneUs(1, 9600) - 1);
    QCOMPARE(line.port.inputCount(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(calls, 0);

    line.at(byteDoneUs(1, 9600));
    QCOMPARE(line.port.inputCount(), 1);
    QCOMPARE(calls, 0); // never inside a port call
    QCoreApplication::processEvents();
    QCOMPARE(calls, 1);
    QCOMPARE(waitingWhenCalled, 1);
    // A second pass brings no repeat call for the same arrival.
    QCoreApplication::processEvents();
    QCOMPARE(calls, 1);

    // The reply (00 00 30 39 ...) brings news of its own.
    line.at(byteDoneUs(21, 9600));
    QCOMPARE(line.port.inputCount(), 21);
    QCoreApplication::processEvents();
    QCOMPARE(calls, 2);
    QCOMPARE(waitingWhenCalled, 21);

    // A reply without a 0x00 byte (01 02 03 04 21 03 14 05 09 07 03 01 1C 1B) tells nothing.
    line.takeAll();
    line.meter.setNetworkAddress(0x01020304);
    // Empty options switch off echo and line timing, so the reply comes whole at once and no
    // request byte is echoed.
    line.port.setOptions({});
    line.send(withCrc(hex("01020304 21")));
    QCOMPARE(line.port.inputCount(), 14);
    QCoreApplication::processEvents();
    // The reply holds no 00 byte, so there is no call.
    QCOMPARE(calls, 2);
}

void TestVirtualMeterPort::noNotificationAfterThePortIsGone() {
    TestClock clock(Wednesday7March2001);
    VirtualMeter meter(clock);
    int calls = 0;
    {
        VirtualMeterPort port(meter, clock);
        port.open(QStringLiteral("virtual"));
        port.setEventCharHandler([&] { ++calls; });
        // On an instant line this write queues a notification; leaving the block destroys the port
        // before the event loop runs.
        port.write(reinterpret_cast<const std::uint8_t*>(ClockRead.constData()),
                   int(ClockRead.size()));
    }
    QCoreApplication::processEvents();
    // The queued notification went with the port.
    QCOMPARE(calls, 0);
}

// Provides a main with a QCoreApplication, which the processEvents calls need.
QTEST_GUILESS_MAIN(TestVirtualMeterPort)
#include "tst_virtual_meter_port.moc"
