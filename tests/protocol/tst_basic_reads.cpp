// The reads of the pages "Связь", "Доступ" and "Время" without the window, on the virtual meter:
// the values they give, the requests they send, and what a failure leaves out.

#include "link/meter_link.h"
#include "link/test_clock.h"
#include "protocol/page_reads.h"
#include "sim/virtual_meter.h"
#include "sim/virtual_meter_port.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

using namespace orvital;

namespace {

// A Saturday, in a zone without daylight-saving time, so that the clock's drift does not depend
// on the zone of the machine running the test.
const QDateTime PcStart(QDate(2024, 2, 10), QTime(10, 20, 30), QTimeZone(3 * 3600));

// A virtual meter at address 0 on a line of 9600 baud without echo, timeout 0.
struct Bench {
    TestClock clock{PcStart};
    VirtualMeter meter{clock};
    VirtualMeterPort port{meter, clock};
    MeterLink link{port, clock};
    ReadContext ctx{link, clock, 513, QDate()};

    Bench() {
        port.open(VirtualMeterPort::DeviceName);
        link.setWiring({[] { return QStringLiteral("0"); },
                        [] { return 0; },
                        [] { return false; },
                        [] { return 5; },
                        {}});
    }

    // The meter's settings as an operator might have left them.
    void prepare() {
        meter.setTimeoutSetting(0x0F);
        meter.setGroupAddress(-2);
        meter.setClockRecordOverride(QByteArray::fromHex("03140509070301"));
        meter.setSeasonSwitching(2);
        meter.setCorrectionLimit(30);
    }

    // Command and data of every request the meter heard, in order.
    QStringList requests() const {
        QStringList heard;
        for (const QByteArray& frame : meter.requests())
            heard << QString::fromLatin1(frame.mid(4, frame.size() - 6).toHex(' '));
        return heard;
    }
};

std::vector<ReadStep> readsOf(const QString& page) {
    if (page == QLatin1String("connection"))
        return connectionReads();
    if (page == QLatin1String("address"))
        return accessReads();
    return timeReads();
}

QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

} // namespace

class TstBasicReads : public QObject {
    Q_OBJECT

private slots:
    void stepsReadTheMeter_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("prepared");
        QTest::addColumn<QStringList>("handlers");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QJsonObject>("values");
        QTest::newRow("connection, demo meter")
            << "connection" << false << QStringList{"Button75Click"} << QStringList{"82"}
            << json(R"({"timeout": 0})");
        QTest::newRow("connection, timeout 15")
            << "connection" << true << QStringList{"Button75Click"} << QStringList{"82"}
            << json(R"({"timeout": 15})");
        QTest::newRow("address, demo meter")
            << "address" << false << QStringList{"Button26Click"} << QStringList{"20"}
            << json(R"({"group_address": 0})");
        QTest::newRow("address, group -2") << "address" << true << QStringList{"Button26Click"}
                                           << QStringList{"20"} << json(R"({"group_address": -2})");
        // The demo meter's clock runs from the PC's.
        QTest::newRow("time, demo meter")
            << "time" << false << QStringList{"Button7Click", "Button32Click", "Button9Click"}
            << QStringList{"21", "25 00", "24 00"}
            << json(R"({"time": "10:20:30", "date": "2024-02-10", "weekday": 6,
                        "correction": "forbidden", "correction_limit": 0, "season": "none",
                        "drift_s": 0})");
        QTest::newRow("time, set meter")
            << "time" << true << QStringList{"Button7Click", "Button32Click", "Button9Click"}
            << QStringList{"21", "25 00", "24 00"}
            << json(R"({"time": "14:05:09", "date": "2001-03-07", "weekday": 3,
                        "correction": "allowed", "correction_limit": 30, "season": "auto",
                        "drift_s": -723586521})");
    }
    void stepsReadTheMeter() {
        QFETCH(QString, page);
        QFETCH(bool, prepared);
        QFETCH(QStringList, handlers);
        QFETCH(QStringList, requests);
        QFETCH(QJsonObject, values);
        Bench bench;
        if (prepared)
            bench.prepare();
        QJsonObject read;
        QStringList ran;
        for (const ReadStep& step : readsOf(page)) {
            QVERIFY(step.runsFor(512) && step.runsFor(513));
            ran << QString::fromLatin1(step.handler);
            const StepResult result = step.run(bench.ctx, read);
            QVERIFY2(result.ok, qPrintable(result.message));
            QVERIFY(result.message.isEmpty());
        }
        QCOMPARE(ran, handlers);
        QCOMPARE(bench.requests(), requests);
        QCOMPARE(read, values);
    }

    // A meter that hears but never answers: every step makes its exchange, fails with the
    // exchange's own text and gives no value.
    void silentMeterGivesNothing_data() {
        QTest::addColumn<QString>("page");
        QTest::newRow("connection") << "connection";
        QTest::newRow("address") << "address";
        QTest::newRow("time") << "time";
    }
    void silentMeterGivesNothing() {
        QFETCH(QString, page);
        Bench bench;
        bench.prepare();
        VirtualMeterPort::Options silent;
        silent.fault = VirtualMeterPort::Fault::Silent;
        bench.port.setOptions(silent);
        QJsonObject read;
        const std::vector<ReadStep> steps = readsOf(page);
        for (const ReadStep& step : steps) {
            const StepResult result = step.run(bench.ctx, read);
            QVERIFY(!result.ok);
            QCOMPARE(result.message, QStringLiteral("Ошибка обмена 1!"));
        }
        QCOMPARE(bench.requests().size(), qsizetype(steps.size()));
        QVERIFY2(read.isEmpty(), QJsonDocument(read).toJson().constData());
    }

    // The clock step keeps what is sound of a record that is not: the time of a broken date,
    // time and date beside a wrong day of the week, with the page's own message.
    void clockRecordChecked_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QJsonObject>("values");
        QTest::newRow("wrong day of the week")
            << QByteArray::fromHex("00235958311299") << QStringLiteral("Неверный день недели!")
            << json(R"({"time": "23:59:58", "date": "2099-12-31"})");
        QTest::newRow("no such date")
            << QByteArray::fromHex("04083000290201") << QStringLiteral("TimeDateError!")
            << json(R"({"time": "08:30:00"})");
        QTest::newRow("hour 25") << QByteArray::fromHex("06250000010100") << QString()
                                 << json(R"({"date": "2000-01-01", "weekday": 6})");
        QTest::newRow("all FF") << QByteArray(7, char(0xFF)) << QStringLiteral("TimeDateError!")
                                << QJsonObject();
    }
    void clockRecordChecked() {
        QFETCH(QByteArray, record);
        QFETCH(QString, message);
        QFETCH(QJsonObject, values);
        Bench bench;
        bench.meter.setClockRecordOverride(record);
        const ReadStep clockStep = timeReads().front();
        QCOMPARE(clockStep.handler, "Button7Click");
        QJsonObject read;
        const StepResult result = clockStep.run(bench.ctx, read);
        QCOMPARE(result.ok, message.isEmpty());
        QCOMPARE(result.message, message);
        QCOMPARE(read, values);
    }

    // The drift needs the clock and the season flag: the meter's clock against the PC's at the
    // clock's reply, under the flag the same page read reads last.
    void driftUnderTheSeasonFlag_data() {
        QTest::addColumn<QDateTime>("pc");
        QTest::addColumn<QTime>("meterTime");   // on the PC's date
        QTest::addColumn<QByteArray>("record"); // answered instead when not empty
        QTest::addColumn<int>("season");
        QTest::addColumn<int>("spare"); // requests answered before the meter falls silent
        QTest::addColumn<QJsonValue>("drift");
        const QDateTime summer(QDate(2024, 7, 15), QTime(12, 0), QTimeZone("Europe/Berlin"));
        const QDateTime winter(QDate(2024, 1, 15), QTime(12, 0), QTimeZone("Europe/Berlin"));
        QTest::newRow("no switching, meter on winter time in summer")
            << summer << QTime(11, 0) << QByteArray() << 0 << -1 << QJsonValue(0);
        QTest::newRow("no switching, meter on summer time")
            << summer << QTime(12, 0) << QByteArray() << 0 << -1 << QJsonValue(3600);
        QTest::newRow("switching, meter on summer time")
            << summer << QTime(12, 0) << QByteArray() << 1 << -1 << QJsonValue(0);
        QTest::newRow("switching, winter, 10 s behind")
            << winter << QTime(11, 59, 50) << QByteArray() << 2 << -1 << QJsonValue(-10);
        QTest::newRow("no switching, winter, 7 s ahead")
            << winter << QTime(12, 0, 7) << QByteArray() << 0 << -1 << QJsonValue(7);
        // A Sunday's byte on a Monday: the step fails, the drift is still sound.
        QTest::newRow("wrong day of the week")
            << summer << QTime() << QByteArray::fromHex("00120000150724") << 1 << -1
            << QJsonValue(0);
        QTest::newRow("no date") << summer << QTime() << QByteArray::fromHex("04083000290201") << 1
                                 << -1 << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("season read failed") << summer << QTime(12, 0) << QByteArray() << 1 << 2
                                            << QJsonValue(QJsonValue::Undefined);
    }
    void driftUnderTheSeasonFlag() {
        QFETCH(QDateTime, pc);
        QFETCH(QTime, meterTime);
        QFETCH(QByteArray, record);
        QFETCH(int, season);
        QFETCH(int, spare);
        QFETCH(QJsonValue, drift);
        if (!pc.timeZone().isValid())
            QSKIP("no time-zone data on this system");
        Bench bench;
        bench.clock.setLocalStart(pc);
        if (record.isEmpty())
            bench.meter.setClockTime(QDateTime(pc.date(), meterTime));
        else
            bench.meter.setClockRecordOverride(record);
        bench.meter.setSeasonSwitching(std::uint8_t(season));
        if (spare >= 0)
            bench.port.setOptions(
                {.fault = VirtualMeterPort::Fault::Silent, .spareRequests = spare});
        QJsonObject read;
        for (const ReadStep& step : timeReads())
            step.run(bench.ctx, read);
        QCOMPARE(bench.requests(), QStringList({"21", "25 00", "24 00"}));
        QCOMPARE(read.value(QStringLiteral("drift_s")), drift);
        QCOMPARE(read.contains(QStringLiteral("season")), spare < 0);
    }

    // Each page read takes a set of steps of its own: a season read without the clock read
    // before it gives no drift, nor one from another meter's clock.
    void noDriftWithoutTheClockRead() {
        Bench bench;
        QJsonObject first;
        const std::vector<ReadStep> steps = timeReads();
        for (const ReadStep& step : steps)
            step.run(bench.ctx, first);
        QVERIFY(first.contains(QStringLiteral("drift_s")));
        QJsonObject second;
        QVERIFY(timeReads().back().run(bench.ctx, second).ok);
        QVERIFY(second.contains(QStringLiteral("season")));
        QVERIFY(!second.contains(QStringLiteral("drift_s")));
        // The same set again, with the clock read failing this time.
        bench.port.setOptions({.fault = VirtualMeterPort::Fault::Silent, .faultOnce = true});
        QJsonObject third;
        for (const ReadStep& step : steps)
            step.run(bench.ctx, third);
        QVERIFY(third.contains(QStringLiteral("season")));
        QVERIFY(!third.contains(QStringLiteral("drift_s")));
    }

    void settingsNamed_data() {
        QTest::addColumn<int>("season");
        QTest::addColumn<int>("correction");
        QTest::addColumn<QJsonObject>("values");
        QTest::newRow("none, forbidden")
            << 0 << 0
            << json(R"({"season": "none", "correction": "forbidden", "correction_limit": 0})");
        QTest::newRow("1, limit 1")
            << 1 << 1
            << json(R"({"season": "auto", "correction": "allowed", "correction_limit": 1})");
        QTest::newRow("FF, 31")
            << 0xFF << 31
            << json(R"({"season": "auto", "correction": "invalid", "correction_limit": 31})");
        QTest::newRow("2, FF")
            << 2 << 0xFF
            << json(R"({"season": "auto", "correction": "invalid", "correction_limit": 255})");
    }
    void settingsNamed() {
        QFETCH(int, season);
        QFETCH(int, correction);
        QFETCH(QJsonObject, values);
        Bench bench;
        bench.meter.setSeasonSwitching(std::uint8_t(season));
        bench.meter.setCorrectionLimit(std::uint8_t(correction));
        QJsonObject read;
        const std::vector<ReadStep> steps = timeReads();
        for (std::size_t i = 1; i < steps.size(); ++i)
            QVERIFY(steps[i].run(bench.ctx, read).ok);
        QCOMPARE(read, values);
    }
};

QTEST_GUILESS_MAIN(TstBasicReads)
#include "tst_basic_reads.moc"
