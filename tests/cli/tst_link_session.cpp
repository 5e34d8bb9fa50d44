// The command line's page reads on a link of their own: --retries tries a step whose exchange
// failed again, as often as asked and no more, a failure that stays is reported once per step,
// and the values of a step that failed are left out while the others stay the meter's.
#include "cli/link_session.h"
#include "cli/tracing_port.h"
#include "link/test_clock.h"
#include "protocol/page_set.h"
#include "sim/virtual_meter.h"
#include "sim/virtual_meter_port.h"

#include <QtTest>

using namespace orvital;
using Fault = VirtualMeterPort::Fault;

namespace {

// One page of a fresh session read from the virtual meter, with the fault given.
struct Read {
    Read(const QString& page, const VirtualMeterPort::Options& options, int retries = 0,
         int meterType = 513)
        : clock(QDateTime(QDate(2026, 12, 11), QTime(10, 0, 0))), meter(clock), port(meter, clock) {
        port.open(VirtualMeterPort::DeviceName);
        port.setOptions(options);
        cli::LineSettings line{QStringLiteral("virtual"), 5};
        line.meterType = meterType;
        cli::LinkSession session(port, clock, line, QStringLiteral("0"), trace);
        result = session.readPage(*pageByCliName(page), retries);
    }

    TestClock clock;
    VirtualMeter meter;
    VirtualMeterPort port;
    cli::TraceFile trace;
    cli::PageReadResult result;
};

} // namespace

class TestLinkSession : public QObject {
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
        const Read read(QStringLiteral("time"), {.fault = Fault::Silent, .faultOnce = faultOnce},
                        retries);
        QByteArray sent;
        for (const QByteArray& request : read.meter.requests())
            sent.append(request.at(4));
        QCOMPARE(sent.toHex(' '), commands.toHex(' '));
        QCOMPARE(read.result.failures, failures);
        QCOMPARE(read.result.ok(), failures.isEmpty());
    }

    // A page read where one step's exchange fails: its values are left out, the other steps'
    // values are the meter's.
    void aFailedStepsValuesAreLeftOut_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("spare");
        QTest::addColumn<bool>("faultOnce");
        QTest::addColumn<QStringList>("dropped");
        // The time page reads the clock, the correction limit, the season flag.
        QTest::newRow("clock lost")
            << "time" << 0 << true << QStringList{"time", "date", "weekday", "drift_s"};
        QTest::newRow("season flag lost")
            << "time" << 2 << true << QStringList{"season", "drift_s"};
        // Pulse output, power limit, mode, per-tariff limits, relay (type 513).
        QTest::newRow("power limit lost")
            << "limits" << 1 << true << QStringList{"power_limit_digits", "power_limit_kw"};
        QTest::newRow("relay lost") << "limits" << 4 << true << QStringList{"relay_mode"};
        QTest::newRow("accumulators lost") << "readings" << 0 << true << QStringList{"current"};
        // Nothing read: nothing at all.
        QTest::newRow("silent, time") << "time" << 0 << false << QStringList{"*"};
        QTest::newRow("silent, address") << "address" << 0 << false << QStringList{"*"};
    }
    void aFailedStepsValuesAreLeftOut() {
        QFETCH(QString, page);
        QFETCH(int, spare);
        QFETCH(bool, faultOnce);
        QFETCH(QStringList, dropped);
        const Read sound(page, {});
        QVERIFY(sound.result.ok());
        for (const QString& name : dropped)
            QVERIFY2(name == u'*' || sound.result.values.contains(name), qPrintable(name));

        const Read faulty(page,
                          {.fault = Fault::Silent, .faultOnce = faultOnce, .spareRequests = spare});
        QVERIFY(!faulty.result.ok());
        QStringList expected;
        if (dropped != QStringList{QStringLiteral("*")})
            for (const QString& name : sound.result.values.keys())
                if (!dropped.contains(name))
                    expected << name;
        QCOMPARE(faulty.result.values.keys(), expected);
    }

    // A table keeps the records read before its step failed, each with its number.
    void aTableKeepsWhatWasRead() {
        const Read faulty(QStringLiteral("readings"),
                          {.fault = Fault::Silent, .faultOnce = true, .spareRequests = 5});
        QCOMPARE(faulty.result.failures,
                 QStringList{QStringLiteral("Button53Click: Ошибка обмена 1!")});
        const QJsonArray months = faulty.result.values[QStringLiteral("month_starts")].toArray();
        QCOMPARE(months.size(), 4);
        for (int i = 0; i < months.size(); ++i)
            QCOMPARE(months[i].toObject()[QStringLiteral("month")].toInt(), i + 1);
        QVERIFY(faulty.result.values.contains(QStringLiteral("current")));
    }
};

QTEST_GUILESS_MAIN(TestLinkSession)
#include "tst_link_session.moc"
