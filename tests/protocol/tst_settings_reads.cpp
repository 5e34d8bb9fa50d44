// The page-wide reads of the limits and display pages without the window: on the demo meter the
// values under their documented names, the exchanges the meter type decides, and a silent meter
// giving failed steps and no values.

#include "link/meter_link.h"
#include "link/test_clock.h"
#include "protocol/page_reads.h"
#include "sim/virtual_meter.h"
#include "sim/virtual_meter_port.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace orvital;

namespace {

// A link on the virtual meter at address 0, 9600 baud, no echo, with the status panel's text.
struct Bench {
    // Members are built in declaration order, and each later one is constructed from the earlier
    // ones, so this order has to stay.
    TestClock clock;
    VirtualMeter meter{clock};
    VirtualMeterPort port{meter, clock};
    MeterLink link{port, clock};
    QString status;

    Bench() {
        // The port is opened before any exchange. The name selects the virtual meter device.
        port.open(VirtualMeterPort::DeviceName);
        // The link asks these callbacks for its settings. The last callback keeps the newest
        // status text in status.
        link.setWiring({
            [] { return QStringLiteral("0"); },
            [] { return 0; },
            [] { return false; },
            [] { return 5; },
            [this](const QString& text) { status = text; },
        });
    }

    // Silent makes the virtual meter answer nothing, so each exchange after this call fails.
    void silence() {
        VirtualMeterPort::Options options;
        options.fault = VirtualMeterPort::Fault::Silent;
        port.setOptions(options);
    }

    // Every step for the meter type, in order: the values and the results.
    QJsonObject run(const std::vector<ReadStep>& steps, int meterType,
                    std::vector<StepResult>* results = nullptr) {
        // One context is built per run and serves every step in it.
        ReadContext ctx{link, clock, meterType, {}};
        QJsonObject values;
        for (const ReadStep& step : steps) {
            // Steps not meant for the meter type are skipped and leave no result. So the result
            // count depends on the type: 5 for the limits page on 513, 4 on 512.
            if (!step.runsFor(meterType))
                continue;
            // Each step writes its values into the one object that run returns.
            const StepResult result = step.run(ctx, values);
            if (results != nullptr)
                results->push_back(result);
        }
        return values;
    }

    // Byte 4 of each request is the command code after the four leading bytes, so this lists the
    // commands in the order the meter received them.
    QByteArray commands() const {
        QByteArray codes;
        for (const QByteArray& request : meter.requests())
            codes.append(request.at(4));
        return codes;
    }
};

// Invalid JSON yields an empty object, which demoMeter rejects before comparing.
QJsonObject parsed(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// QJsonObject keeps its keys sorted, so the compact text compares independently of the literal's
// key order and prints readably when a compare fails.
QString shown(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

using Reads = std::vector<ReadStep> (*)();

} // namespace

// Registers the step-list function pointer type so it can be a QTest column.
Q_DECLARE_METATYPE(Reads)

class TstSettingsReads : public QObject {
    Q_OBJECT

private slots:
    void demoMeter_data() {
        QTest::addColumn<Reads>("reads");
        QTest::addColumn<int>("meterType");
        // The command bytes are compared in sequence, so an extra, missing or reordered exchange
        // fails the row.
        QTest::addColumn<QByteArray>("commands");
        QTest::addColumn<QByteArray>("values");
        // 10000 pulses per kWh, 5 kW, 250 kWh a month, threshold 10 with 3 cycles subtracting;
        // tariff 1 summing 1500 kWh, tariff 2 recording 800 kWh and exceeded, 3 and 4 off; the
        // relay follows the limits.
        QTest::newRow("limits 513")
            << Reads(limitsReads) << 513 << QByteArray::fromHex("2D22686E6D")
            << QByteArray(R"({"pulse_output": "pulses_10000", "pulse_output_code": 1,
                "power_limit_digits": "0500", "power_limit_kw": 5,
                "power_limit_threshold": 10, "power_limit_display_cycles": 3,
                "power_limit_exceed_counter": "subtract",
                "power_limit_wait_for_consumption": true,
                "tariff_energy_limits": [
                    {"tariff": 1, "energy_limit_kwh": 1500, "state": "on"},
                    {"tariff": 2, "energy_limit_kwh": 800, "state": "exceeded"},
                    {"tariff": 3, "energy_limit_kwh": 0, "state": "off"},
                    {"tariff": 4, "energy_limit_kwh": 0, "state": "off"}],
                "relay_mode": "by_limits"})");
        // Type 512 sends 0x23 and not 0x6E or 0x6D. Only its values hold the monthly energy limit,
        // and they lack the tariff limits and relay mode.
        QTest::newRow("limits 512")
            << Reads(limitsReads) << 512 << QByteArray::fromHex("2D222368")
            << QByteArray(R"({"pulse_output": "pulses_10000", "pulse_output_code": 1,
                "power_limit_digits": "0500", "power_limit_kw": 5,
                "monthly_energy_limit_digits": "0250", "monthly_energy_limit_kwh": 250,
                "power_limit_threshold": 10, "power_limit_display_cycles": 3,
                "power_limit_exceed_counter": "subtract",
                "power_limit_wait_for_consumption": true})");
        // Tariffs 1 and 2, the sum, time and date; times 5, 10, 8, 30; the schedule, voltage
        // and current, the power limit and bit 2; delay 3; shown on battery.
        QTest::newRow("display 513")
            << Reads(displayReads) << 513 << QByteArray::fromHex("2A676A6F")
            << QByteArray(R"({"main_display": ["tariff_1", "tariff_2", "total", "time", "date"],
                "main_display_mask": 211,
                "display_time_non_current_tariff_s": 5, "display_time_current_tariff_s": 10,
                "display_time_power_time_date_s": 8, "display_time_additional_s": 30,
                "additional_display": ["schedule", "voltage_current", "maxima_bit_2",
                                       "power_limit"],
                "additional_display_mask": 71, "update_delay": 3,
                "battery_display": true})");
        // Mask 211 is 0b11010011, five set bits for the five main names. Mask 71 is 0b1000111,
        // four bits for the four additional ones. Only 513 sends 0x6F and reports battery_display.
        QTest::newRow("display 512")
            << Reads(displayReads) << 512 << QByteArray::fromHex("2A676A")
            << QByteArray(R"({"main_display": ["tariff_1", "tariff_2", "total", "time", "date"],
                "main_display_mask": 211,
                "display_time_non_current_tariff_s": 5, "display_time_current_tariff_s": 10,
                "display_time_power_time_date_s": 8, "display_time_additional_s": 30,
                "additional_display": ["schedule", "voltage_current", "maxima_bit_2",
                                       "power_limit"],
                "additional_display_mask": 71, "update_delay": 3})");
    }
    void demoMeter() {
        QFETCH(Reads, reads);
        QFETCH(int, meterType);
        QFETCH(QByteArray, commands);
        QFETCH(QByteArray, values);
        // A fresh bench per row, so requests from one row do not count in the next.
        Bench bench;
        std::vector<StepResult> results;
        const QJsonObject read = bench.run(reads(), meterType, &results);
        QCOMPARE(bench.commands().toHex(' '), commands.toHex(' '));
        // Every step must succeed, and its message is printed if one does not.
        for (const StepResult& result : results)
            QVERIFY2(result.ok, qPrintable(result.message));
        const QJsonObject expected = parsed(values.constData());
        // Guards against a malformed JSON literal becoming an empty expectation.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(shown(read), shown(expected));
    }

    // Every step of a silent meter fails with the exchange's text and reads nothing.
    void silentMeter_data() {
        QTest::addColumn<Reads>("reads");
        QTest::addColumn<int>("meterType");
        QTest::addColumn<int>("steps");
        // Each run step makes one request, so these counts equal the lengths of the command lists
        // in demoMeter_data.
        QTest::newRow("limits 513") << Reads(limitsReads) << 513 << 5;
        QTest::newRow("limits 512") << Reads(limitsReads) << 512 << 4;
        QTest::newRow("display 513") << Reads(displayReads) << 513 << 4;
        QTest::newRow("display 512") << Reads(displayReads) << 512 << 3;
    }
    void silentMeter() {
        QFETCH(Reads, reads);
        QFETCH(int, meterType);
        QFETCH(int, steps);
        Bench bench;
        bench.silence();
        std::vector<StepResult> results;
        const QJsonObject read = bench.run(reads(), meterType, &results);
        QCOMPARE(int(results.size()), steps);
        // Requests equal steps, so a silent meter is asked once per step.
        QCOMPARE(int(bench.meter.requests().size()), steps);
        for (const StepResult& result : results) {
            QVERIFY(!result.ok);
            QCOMPARE(result.message, QStringLiteral("Ошибка обмена 1!"));
        }
        // A failed exchange writes no value. If any key appears, it is printed.
        QVERIFY2(read.isEmpty(), qPrintable(shown(read)));
    }

    // A limit whose bytes are not BCD keeps its digits as the meter sent them, but no number.
    void limitThatIsNoNumber() {
        Bench bench;
        // 1A50 holds the non-decimal digit A, so the digits are kept as the meter's hex text but
        // no kW number is made.
        bench.meter.setPowerLimitBytes(QByteArray::fromHex("1A50"));
        // An unknown pulse code keeps its raw number in pulse_output_code, next to the text
        // "unknown".
        bench.meter.setPulseFunction(0x07);
        bench.meter.setRelayMode(0x37);
        // These mode bytes give threshold 255, which is the FF byte as a plain number, plus a
        // reset counter and no waiting. The demo meter's values are subtract and wait.
        bench.meter.setPowerLimitModeBytes(QByteArray::fromHex("FF40"));
        const QJsonObject read = bench.run(limitsReads(), 513);
        QCOMPARE(read.value("power_limit_digits").toString(), QStringLiteral("1A50"));
        QVERIFY(!read.contains("power_limit_kw"));
        QCOMPARE(read.value("pulse_output").toString(), QStringLiteral("unknown"));
        QCOMPARE(read.value("pulse_output_code").toInt(), 7);
        QCOMPARE(read.value("relay_mode").toString(), QStringLiteral("on"));
        QCOMPARE(read.value("power_limit_threshold").toInt(), 255);
        QCOMPARE(read.value("power_limit_exceed_counter").toString(), QStringLiteral("reset"));
        QCOMPARE(read.value("power_limit_wait_for_consumption").toBool(), false);
    }

    // Power limits in 10 W give kilowatts with two decimals.
    void powerLimitInKilowatts_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<double>("kw");
        // Two BCD bytes count 10 W steps: 0150 is 150 × 10 W = 1500 W = 1.5 kW, and 0005 is 50 W =
        // 0.05 kW.
        QTest::newRow("0150") << QByteArray::fromHex("0150") << 1.5;
        QTest::newRow("9999") << QByteArray::fromHex("9999") << 99.99;
        QTest::newRow("0005") << QByteArray::fromHex("0005") << 0.05;
        QTest::newRow("0000") << QByteArray::fromHex("0000") << 0.0;
    }
    void powerLimitInKilowatts() {
        QFETCH(QByteArray, bytes);
        QFETCH(double, kw);
        Bench bench;
        bench.meter.setPowerLimitBytes(bytes);
        const QJsonObject read = bench.run(limitsReads(), 513);
        // QCOMPARE on doubles is fuzzy, so 99.99 and 0.05 need not be exact binary values.
        QCOMPARE(read.value("power_limit_kw").toDouble(), kw);
    }
};

// Runs the test object under a QCoreApplication. The moc include below is needed because the
// Q_OBJECT class lives in a .cpp file.
QTEST_GUILESS_MAIN(TstSettingsReads)
#include "tst_settings_reads.moc"
