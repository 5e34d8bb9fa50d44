// The read steps of "Показания", "Управление тарифами", "Сервис" and "Максимумы" without the
// window, on the virtual meter: the values they give for what the meter holds, the exchanges
// they make, and what a silent meter leaves of them.

#include "link/meter_link.h"
#include "link/test_clock.h"
#include "protocol/page_reads.h"
#include "sim/maxima_data.h"
#include "sim/service_data.h"
#include "sim/virtual_meter.h"
#include "sim/virtual_meter_port.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace orvital;

namespace {

// The failure text that each silent exchange leaves in a step's message.
const QString NoReply = QStringLiteral("Ошибка обмена 1!");

struct Bench {
    // The clock starts at a fixed moment, so anything the virtual meter derives from time is the
    // same on every run.
    TestClock clock{QDateTime(QDate(2026, 12, 11), QTime(10, 0, 0))};
    VirtualMeter meter{clock};
    VirtualMeterPort port{meter, clock};
    MeterLink link{port, clock};
    // The context is built after link and clock, set to meter type 513, and shared by every step
    // of each run.
    ReadContext ctx{link, clock, 513, {}};

    Bench() {
        port.open(VirtualMeterPort::DeviceName);
        // No status callback is given; these tests read outcomes from StepResult instead.
        link.setWiring({[] { return QStringLiteral("0"); },
                        [] { return 0; },
                        [] { return false; },
                        [] { return 5; },
                        {}});
    }

    // Runs every step; the values of all, and each step's result.
    QJsonObject run(const std::vector<ReadStep>& steps,
                    std::vector<StepResult>* results = nullptr) {
        QJsonObject values;
        // Every step runs; unlike the settings bench, there is no meter-type filter.
        for (const ReadStep& step : steps) {
            const StepResult result = step.run(ctx, values);
            if (results != nullptr)
                results->push_back(result);
        }
        return values;
    }
    // Byte 4 of each request is its command code, collected in the order the meter received the
    // requests.
    QByteArray commands() const {
        QByteArray codes;
        for (const QByteArray& request : meter.requests())
            codes.append(request.at(4));
        return codes;
    }
    // spare is the number of requests still answered before the silence starts. silence(4) lets
    // four month reads through and fails the fifth.
    void silence(int spare = 0) {
        port.setOptions({.fault = VirtualMeterPort::Fault::Silent, .spareRequests = spare});
    }
};

// Handler names in step order, used to check each page's step list.
QStringList stepNames(const std::vector<ReadStep>& steps) {
    QStringList names;
    for (const ReadStep& step : steps)
        names << QString::fromLatin1(step.handler);
    return names;
}

} // namespace

class TstValueReads : public QObject {
    Q_OBJECT

private slots:
    void stepsFollowThePages() {
        // The lists are compared in sequence, so the step order is part of what is checked.
        QCOMPARE(stepNames(readingsReads()), QStringList({"Button21Click", "Button53Click"}));
        QCOMPARE(stepNames(tariffReads()), QStringList({"Button39Click"}));
        QCOMPARE(stepNames(serviceReads()),
                 QStringList({"Button14Click", "Button42Click", "Button27Click", "Button49Click",
                              "Button34Click", "Button61Click", "Button65Click"}));
        QCOMPARE(stepNames(maximaReads()), QStringList({"Button59Click"}));
    }

    // The meter counts 10 Wh; the values are in Wh.
    void readings() {
        Bench bench;
        // 99999999 is the largest eight-digit count. Times 10 Wh it gives 999999990, which a
        // double holds exactly.
        bench.meter.setCurrentReading(3, 99999999);
        bench.meter.setMonthStartReading(4, 4, 12345678);
        const QJsonObject values = bench.run(readingsReads());
        // One 0x27 for the current readings, then one 0x32 per month, twelve in all.
        QCOMPARE(bench.commands(), QByteArray("\x27") + QByteArray(12, '\x32'));
        const QJsonObject current = values["current"].toObject();
        QCOMPARE(current.size(), 4);
        // Each tariff's value is the meter's count times 10.
        for (int t = 1; t <= 4; ++t)
            QCOMPARE(current[QStringLiteral("t%1_energy_wh").arg(t)].toDouble(),
                     double(bench.meter.currentReading(t)) * 10);
        QCOMPARE(current["t3_energy_wh"].toDouble(), 999999990.0);
        const QJsonArray months = values["month_starts"].toArray();
        QCOMPARE(months.size(), 12);
        for (int m = 0; m < 12; ++m) {
            const QJsonObject month = months[m].toObject();
            // Months in the output are 1-based while the meter's index m is 0-based, so index 4 is
            // month 5.
            QCOMPARE(month["month"].toInt(), m + 1);
            for (int t = 1; t <= 4; ++t)
                QCOMPARE(month[QStringLiteral("t%1_energy_wh").arg(t)].toDouble(),
                         double(bench.meter.monthStartReading(m, t)) * 10);
        }
        QCOMPARE(months[4].toObject()["t4_energy_wh"].toDouble(), 123456780.0);
    }

    // A month that fails ends the loop: the months before it are in, no later one is asked for.
    void monthLoopStopsAtAFailure() {
        Bench bench;
        // Four months are answered and the fifth request gets nothing.
        bench.silence(4);
        std::vector<StepResult> results;
        // Only the month step runs, so all five requests are 0x32.
        const QJsonObject values = bench.run({readingsReads()[1]}, &results);
        QCOMPARE(bench.commands(), QByteArray(5, '\x32'));
        QVERIFY(!results[0].ok);
        QCOMPARE(results[0].message, NoReply);
        const QJsonArray months = values["month_starts"].toArray();
        // The four answered months stay in the array, and no sixth month is requested after the
        // failure.
        QCOMPARE(months.size(), 4);
        QCOMPARE(months[3].toObject()["month"].toInt(), 4);
    }

    void tariffCount_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("three") << 3;
        QTest::newRow("none, as the meter says") << 0;
    }
    void tariffCount() {
        QFETCH(int, count);
        Bench bench;
        // The count is stored as one byte.
        bench.meter.setTariffCount(std::uint8_t(count));
        const QJsonObject values = bench.run(tariffReads());
        // One 0x2E exchange. A count of zero is reported as 0, not left out.
        QCOMPARE(bench.commands(), QByteArray("\x2E"));
        QCOMPARE(values, QJsonObject({{"tariff_count", count}}));
    }

    void service() {
        Bench bench;
        ServiceData& service = bench.meter.group<ServiceData>();
        service.setVersion(2, 15);
        service.setSerialNumber(12345678);
        // These bytes reappear as their hex digits in firmware_date_digits.
        service.setFirmwareDateBytes(QByteArray::fromHex("15030500"));
        service.setMainsVariation(false);
        // Nominal mains in meter units: 2205 is 220.5 V, 512 is 5.12 A, 1234 is 1234 W and 4998 is
        // 49.98 Hz.
        service.setNominalMains({2205, 512, 1234, 4998});
        service.setBatteryVoltage(312);
        service.setBatteryHours(6789);
        service.setReleaseDate(QDate(2024, 5, 17));
        // Only the switch-on, cover-closed and parametrisation times are set. The switch-off and
        // cover-opened keys still appear.
        service.setEventTime(ServiceData::Event::SwitchOn,
                             QDateTime(QDate(2007, 12, 21), QTime(14, 25, 36)));
        service.setEventTime(ServiceData::Event::CoverClosed,
                             QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        service.setEventTime(ServiceData::Event::Parametrisation,
                             QDateTime(QDate(2025, 6, 30), QTime(23, 59, 0)));
        std::vector<StepResult> results;
        const QJsonObject values = bench.run(serviceReads(), &results);
        // Twelve exchanges come from seven handlers because some handlers make several reads; the
        // first one, for example, reads 0x28 and 0x2F.
        QCOMPARE(bench.commands(), QByteArray::fromHex("28 2F 2C 2B 61 62 81 63 66 29 69 6B"));
        for (const StepResult& result : results)
            QVERIFY(result.ok);
        QCOMPARE(values["firmware_version_major"].toInt(), 2);
        QCOMPARE(values["firmware_version_minor"].toInt(), 15);
        QCOMPARE(values["firmware_date_digits"].toString(), QStringLiteral("15030500"));
        QCOMPARE(values["serial_number"].toInt(), 12345678);
        QCOMPARE(values["switch_on_time"].toString(), QStringLiteral("14:25:36"));
        QCOMPARE(values["switch_on_date"].toString(), QStringLiteral("2007-12-21"));
        QCOMPARE(values["cover_closed_time"].toString(), QStringLiteral("03:04:05"));
        QCOMPARE(values["cover_closed_date"].toString(), QStringLiteral("2026-01-02"));
        QVERIFY(values.contains("switch_off_date") && values.contains("cover_opened_time"));
        QCOMPARE(values["frequency_hz"].toDouble(), 49.98);
        QCOMPARE(values["voltage_v"].toDouble(), 220.5);
        QCOMPARE(values["current_a"].toDouble(), 5.12);
        QCOMPARE(values["power_w"].toInt(), 1234);
        QCOMPARE(values["release_date"].toString(), QStringLiteral("2024-05-17"));
        QCOMPARE(values["battery_voltage_v"].toDouble(), 3.12);
        // Meter hours are compared with the value the service data reports, not a fixed number.
        QCOMPARE(values["meter_operating_hours_h"].toInt(), service.meterHours());
        QCOMPARE(values["battery_operating_hours_h"].toInt(), 6789);
        QCOMPARE(values["parametrisation_time"].toString(), QStringLiteral("23:59:00"));
        QCOMPARE(values["parametrisation_date"].toString(), QStringLiteral("2025-06-30"));
        // The key count catches any value beyond the expected set.
        QCOMPARE(values.size(), 22);
    }

    // A handler of several reads goes on after a failure and says the first; what it read is in.
    void serviceGoesOnAfterAFailure() {
        Bench bench;
        // faultOnce silences only the first request, so the version read fails and the serial read
        // after it succeeds.
        bench.port.setOptions({.fault = VirtualMeterPort::Fault::Silent, .faultOnce = true});
        std::vector<StepResult> results;
        const QJsonObject values = bench.run({serviceReads()[0]}, &results);
        QCOMPARE(bench.commands(), QByteArray::fromHex("28 2F"));
        // The step's message is that of its first failure, even though a later read worked.
        QCOMPARE(results[0].message, NoReply);
        QVERIFY(!values.contains("firmware_version_major"));
        QCOMPARE(values["serial_number"].toInt(), bench.meter.group<ServiceData>().serialNumber());
    }

    void maxima() {
        Bench bench;
        MaximaData& maxima = bench.meter.group<MaximaData>();
        maxima.setNonResettable(MaximaData::Voltage,
                                {2345, QDateTime(QDate(2006, 3, 7), QTime(12, 30, 5))});
        maxima.setResettable(MaximaData::Voltage,
                             {2201, QDateTime(QDate(2026, 12, 1), QTime(8, 0, 0))});
        maxima.setNonResettable(MaximaData::Current,
                                {512, QDateTime(QDate(2020, 1, 1), QTime(0, 0, 1))});
        maxima.setResettable(MaximaData::Power,
                             {1234, QDateTime(QDate(2026, 12, 10), QTime(19, 45, 0))});
        std::vector<StepResult> results;
        const QJsonObject values = bench.run(maximaReads(), &results);
        // One 0x33 request per quantity, in the order voltage, current, power.
        QCOMPARE(bench.commands(), QByteArray::fromHex("33 33 33"));
        QVERIFY(results[0].ok);
        const QJsonArray list = values["maxima"].toArray();
        QCOMPARE(list.size(), 6);
        // Each quantity gives two entries, non-resettable first and resettable second, so odd
        // indices are resettable.
        const QStringList quantities{"voltage", "voltage", "current", "current", "power", "power"};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(list[i].toObject()["quantity"].toString(), quantities[i]);
            QCOMPARE(list[i].toObject()["resettable"].toBool(), i % 2 == 1);
        }
        // Voltage counts 0.1 V, so 2345 gives 234.5 V. The stamp is split into a time string and
        // an ISO date.
        QCOMPARE(list[0].toObject(), QJsonObject({{"quantity", "voltage"},
                                                  {"resettable", false},
                                                  {"value", 234.5},
                                                  {"unit", "V"},
                                                  {"time", "12:30:05"},
                                                  {"date", "2006-03-07"}}));
        QCOMPARE(list[1].toObject()["value"].toDouble(), 220.1);
        QCOMPARE(list[2].toObject()["value"].toDouble(), 5.12);
        QCOMPARE(list[2].toObject()["unit"].toString(), QStringLiteral("A"));
        // Power counts 10 W and is shown in kW: 1234 gives 12340 W, which is 12.34 kW.
        QCOMPARE(list[5].toObject()["value"].toDouble(), 12.34);
        QCOMPARE(list[5].toObject()["unit"].toString(), QStringLiteral("kW"));
        QCOMPARE(list[5].toObject()["time"].toString(), QStringLiteral("19:45:00"));
    }

    // The current read fails; voltage and power are still read and in.
    void maximaGoOnAfterAFailure() {
        Bench bench;
        // spareRequests 1 lets the voltage request through, faultOnce silences only the next one
        // (the current read), and power is answered again.
        bench.port.setOptions(
            {.fault = VirtualMeterPort::Fault::Silent, .faultOnce = true, .spareRequests = 1});
        std::vector<StepResult> results;
        const QJsonObject values = bench.run(maximaReads(), &results);
        QCOMPARE(bench.commands(), QByteArray::fromHex("33 33 33"));
        QCOMPARE(results[0].message, NoReply);
        const QJsonArray list = values["maxima"].toArray();
        // Four entries: the current pair is missing, so power moves up to indices 2 and 3.
        QCOMPARE(list.size(), 4);
        QCOMPARE(list[1].toObject()["quantity"].toString(), QStringLiteral("voltage"));
        QCOMPARE(list[2].toObject()["quantity"].toString(), QStringLiteral("power"));
    }

    // A silent meter: every step fails with the exchange's verdict and gives nothing.
    void silentMeter_data() {
        // page indexes the step lists built in silentMeter: 0 readings, 1 tariffs, 2 service, 3
        // maxima.
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("exchanges");
        QTest::newRow("readings") << 0 << 2; // the month loop stops at January
        QTest::newRow("tariffs") << 1 << 1;
        QTest::newRow("service") << 2 << 12; // every read of every handler is still made
        QTest::newRow("maxima") << 3 << 3;
    }
    void silentMeter() {
        QFETCH(int, page);
        QFETCH(int, exchanges);
        // This order has to match the page numbers in silentMeter_data.
        const std::vector<ReadStep> steps[] = {readingsReads(), tariffReads(), serviceReads(),
                                               maximaReads()};
        Bench bench;
        bench.silence();
        std::vector<StepResult> results;
        const QJsonObject values = bench.run(steps[page], &results);
        // Requests are counted at the meter, so a loop that stops early shows up here.
        QCOMPARE(int(bench.meter.requests().size()), exchanges);
        // Each step gives exactly one result, even when several of its reads fail.
        QCOMPARE(results.size(), steps[page].size());
        for (const StepResult& result : results) {
            QVERIFY(!result.ok);
            QCOMPARE(result.message, NoReply);
        }
        // On failure, any keys left behind are printed.
        QVERIFY2(values.isEmpty(), qPrintable(QStringList(values.keys()).join(' ')));
    }
};

// Runs the test object under a QCoreApplication. The moc include below serves the Q_OBJECT class
// defined in this .cpp file.
QTEST_GUILESS_MAIN(TstValueReads)
#include "tst_value_reads.moc"
