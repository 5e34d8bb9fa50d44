// --retries: a page-wide read run by the command line tries a step whose exchange failed again,
// as often as asked and no more, and a failure that stays is reported once per step.
#include "cli/meter_session.h"
#include "cli/read_fills.h"
#include "cli/settings_groups.h"
#include "cli/tracing_port.h"
#include "files/settings_file.h"
#include "link/test_clock.h"
#include "params/display_page.h"
#include "params/pulse_limits_page.h"
#include "params/readings_page.h"
#include "params/tariff_control_page.h"
#include "params/time_page.h"
#include "sim/virtual_meter.h"
#include "sim/virtual_meter_port.h"

#include <QtTest>

using namespace orvital;
using Fault = VirtualMeterPort::Fault;

namespace {

// A page of a fresh session read from the virtual meter, with the fault given.
struct Read {
    Read(const QString& form, const VirtualMeterPort::Options& options)
        : clock(QDateTime(QDate(2026, 12, 11), QTime(10, 0, 0))), meter(clock), port(meter, clock),
          session((port.open(VirtualMeterPort::DeviceName), port.setOptions(options), port), clock,
                  cli::LineSettings{QStringLiteral("virtual"), 5}, QStringLiteral("0"), trace) {
        QWidget& page = *session.page(form);
        values = session.readPage(*session.page(form), [&page] { return cli::shownValues(page); });
    }
    QStringList names() const {
        QStringList list;
        for (const cli::ShownValue& value : values)
            list << value.first.section(u'[', 0, 0);
        list.removeDuplicates();
        return list;
    }

    TestClock clock;
    VirtualMeter meter;
    VirtualMeterPort port;
    cli::TraceFile trace;
    cli::MeterSession session;
    QList<cli::ShownValue> values;
};

} // namespace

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

    // A page read where one handler's exchange fails: its controls, which still hold what
    // start-up put there, are left out; the other handlers' values are the meter's.
    void aFailedHandlersControlsAreLeftOut_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("spare");
        QTest::addColumn<bool>("faultOnce");
        QTest::addColumn<QStringList>("dropped");
        // The time page reads the clock, the correction limit (hidden), the season flag.
        QTest::newRow("clock lost")
            << "TabSheet8" << 0 << true << QStringList{"SpinEdit5", "SpinEdit4", "SpinEdit3",
                                                       "SpinEdit1", "SpinEdit2", "Calendar1"};
        QTest::newRow("season flag lost") << "TabSheet8" << 2 << true << QStringList{"ComboBox1"};
        // Pulse output, power limit, mode, per-tariff limits, relay (type 513).
        QTest::newRow("power limit lost") << "TabSheet9" << 1 << true << QStringList{"Edit14"};
        QTest::newRow("relay lost") << "TabSheet9" << 4 << true << QStringList{"RadioGroup1"};
        // Accumulators, then twelve month-start readings: a month lost leaves the grid out.
        QTest::newRow("accumulators lost")
            << "TabSheet5" << 0 << true << QStringList{"StringGrid3"};
        QTest::newRow("one month lost") << "TabSheet5" << 5 << true << QStringList{"StringGrid4"};
        // Nothing read: nothing at all, not even what the page holds of its own.
        QTest::newRow("silent, time") << "TabSheet8" << 0 << false << QStringList{"*"};
        QTest::newRow("silent, address") << "ControlPanel" << 0 << false << QStringList{"*"};
    }
    void aFailedHandlersControlsAreLeftOut() {
        QFETCH(QString, form);
        QFETCH(int, spare);
        QFETCH(bool, faultOnce);
        QFETCH(QStringList, dropped);
        const Read sound(form, {});
        QVERIFY(sound.session.failures().isEmpty());
        QVERIFY2(sound.names().size() >= 2, qPrintable(sound.names().join(u' ')));
        for (const QString& name : dropped)
            QVERIFY(name == u'*' || sound.names().contains(name));

        VirtualMeterPort::Options options;
        options.fault = Fault::Silent;
        options.faultOnce = faultOnce;
        options.spareRequests = spare;
        const Read faulty(form, options);
        QVERIFY(!faulty.session.failures().isEmpty());
        QList<cli::ShownValue> expected;
        if (dropped != QStringList{QStringLiteral("*")})
            for (const cli::ShownValue& value : sound.values)
                if (!dropped.contains(value.first.section(u'[', 0, 0)))
                    expected << value;
        // Values the clock moves between the two reads are the dropped ones only.
        QCOMPARE(faulty.values, expected);
    }

    // The tables the command line keeps beside the pages agree with them: every read step has
    // its controls, every write step of the settings pages its group, every page key of the
    // settings file feeds exactly one group.
    void tablesMatchThePages() {
        TestClock clock(QDateTime(QDate(2026, 12, 11), QTime(10, 0, 0)));
        VirtualMeter meter(clock);
        VirtualMeterPort port(meter, clock);
        cli::TraceFile trace;
        cli::MeterSession session(port, clock, cli::LineSettings{}, QStringLiteral("0"), trace);
        const QStringList forms = {"TabSheet7", "ControlPanel", "TabSheet8",  "TabSheet5",
                                   "TabSheet1", "TabSheet10",   "TabSheet9",  "TabSheet11",
                                   "TabSheet6", "TabSheet3",    "TabSheet13", "TabSheet12",
                                   "TabSheet14"};
        for (const QString& form : forms) {
            MeterPage& page = *session.page(form);
            for (const PageStep& step : page.readSteps()) {
                const QStringList* controls = cli::controlsFilledBy(step.handler);
                QVERIFY2(controls && !controls->isEmpty(), step.handler);
                for (const QString& control : *controls)
                    QVERIFY2(page.findChild<QWidget*>(control), qPrintable(control));
            }
        }
        int steps = 0;
        for (MeterPage* page :
             {static_cast<MeterPage*>(session.limits), static_cast<MeterPage*>(session.display),
              static_cast<MeterPage*>(session.tariffs)}) {
            for (const PageStep& step : page->writeSteps()) {
                ++steps;
                const cli::SettingsGroup* group = cli::settingsGroupOf(step.handler);
                QVERIFY2(group, step.handler);
                QCOMPARE(QString::fromLatin1(group->page), page->objectName());
                QCOMPARE(group->types, step.types);
            }
        }
        QCOMPARE(steps, int(cli::settingsGroups().size()));
        for (const SettingsFile::Key& key : SettingsFile::Keys) {
            int feeding = 0;
            for (const cli::SettingsGroup& group : cli::settingsGroups())
                if (group.section && QByteArray(group.section) == key.section &&
                    group.keys.contains(QString::fromUtf8(key.key)))
                    ++feeding;
            QCOMPARE(feeding, key.page ? 1 : 0);
        }
    }
};

QTEST_MAIN(TestMeterSession)
#include "tst_meter_session.moc"
