// --retries: a page-wide read run by the command line tries a step whose exchange failed again,
// as often as asked and no more, and a failure that stays is reported once per step.
#include "cli/meter_session.h"
#include "cli/tracing_port.h"
#include "link/test_clock.h"
#include "params/time_page.h"
#include "sim/virtual_meter.h"
#include "sim/virtual_meter_port.h"

#include <QtTest>

using namespace orvital;
using Fault = VirtualMeterPort::Fault;

class TestMeterSession : public QObject {
    Q_OBJECT

private slots:
    void retriesOfAPageRead_data() {
        QTest::addColumn<bool>("faultOnce");
        QTest::addColumn<int>("retries");
        QTest::addColumn<QByteArray>("commands");
        QTest::addColumn<QStringList>("failures");
        // The time page reads the clock (0x21), the correction limit (0x25), the season flag
        // (0x24); the meter's first reply is lost.
        const QString lost = QStringLiteral("Ошибка обмена 1!");
        QTest::newRow("one lost reply, no retries")
            << true << 0 << QByteArray("\x21\x25\x24")
            << QStringList{QStringLiteral("Button7Click: ") + lost};
        QTest::newRow("one lost reply, one retry")
            << true << 1 << QByteArray("\x21\x21\x25\x24") << QStringList{};
        QTest::newRow("one lost reply, three retries: no more than needed")
            << true << 3 << QByteArray("\x21\x21\x25\x24") << QStringList{};
        QTest::newRow("silent meter, two retries")
            << false << 2 << QByteArray("\x21\x21\x21\x25\x25\x25\x24\x24\x24")
            << QStringList{QStringLiteral("Button7Click: ") + lost,
                           QStringLiteral("Button32Click: ") + lost,
                           QStringLiteral("Button9Click: ") + lost};
    }
    void retriesOfAPageRead() {
        QFETCH(bool, faultOnce);
        QFETCH(int, retries);
        QFETCH(QByteArray, commands);
        QFETCH(QStringList, failures);

        TestClock clock(QDateTime(QDate(2026, 12, 11), QTime(10, 0, 0)));
        VirtualMeter meter(clock);
        VirtualMeterPort port(meter, clock);
        port.open(VirtualMeterPort::DeviceName);
        VirtualMeterPort::Options options;
        options.fault = Fault::Silent;
        options.faultOnce = faultOnce;
        port.setOptions(options);
        cli::TraceFile trace;
        cli::MeterSession session(port, clock, cli::LineSettings{QStringLiteral("virtual"), 5},
                                  QStringLiteral("0"), trace);

        QCOMPARE(session.runSteps(session.time->readSteps(), retries), failures.isEmpty());
        QByteArray sent;
        for (const QByteArray& request : meter.requests())
            sent.append(request.at(4));
        QCOMPARE(sent.toHex(' '), commands.toHex(' '));
        QCOMPARE(session.failures(), failures);
    }
};

QTEST_MAIN(TestMeterSession)
#include "tst_meter_session.moc"
