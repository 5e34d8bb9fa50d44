// The calendar pages' reads without the window, on the virtual meter: the year's tariff schedule
// and the holiday table as JSON values, and nothing of them from a meter that does not answer.

#include "link/meter_link.h"
#include "link/test_clock.h"
#include "protocol/page_reads.h"
#include "sim/virtual_meter.h"
#include "sim/virtual_meter_port.h"
#include "support/line_bytes.h"

#include <QJsonArray>
#include <QTest>

using namespace orvital;

namespace {

const QString NoReply = QStringLiteral("Ошибка обмена 1!");

// The virtual meter at address 0 as it leaves the works, on a line without echo.
struct Line {
    TestClock clock{QDateTime(QDate(2026, 12, 11), QTime(10, 0, 0))};
    VirtualMeter meter{clock};
    VirtualMeterPort port{meter, clock};
    MeterLink link{port, clock};
    ReadContext context{link, clock, 513, {}};

    Line() {
        port.open(VirtualMeterPort::DeviceName);
        link.setWiring({[] { return QStringLiteral("0"); },
                        [] { return 0; },
                        [] { return false; },
                        [] { return 5; },
                        {}});
    }

    struct Run {
        QJsonObject values;
        QStringList failures;
    };
    Run run(const std::vector<ReadStep>& steps) {
        Run result;
        for (const ReadStep& step : steps) {
            const StepResult outcome = step.run(context, result.values);
            if (!outcome.ok)
                result.failures << outcome.message;
        }
        return result;
    }
};

QJsonObject point(int place, const char* time, int tariff) {
    return {{"point", place}, {"time", QLatin1String(time)}, {"tariff", tariff}};
}

QJsonObject dayType(const char* name, const QJsonArray& points) {
    return {{"day_type", QLatin1String(name)}, {"points", points}};
}

QJsonObject holiday(int day, int month) {
    return {{"day", day}, {"month", month}};
}

} // namespace

class TstCalendarReads : public QObject {
    Q_OBJECT

private slots:
    // Every month of the year in order, each day type as the meter keeps it: working days with
    // their four points, Saturday, Sunday and holidays with their two.
    void scheduleOfTheDemoMeter() {
        Line line;
        line.meter.setSchedulePoint(4, 3, 7, SchedulePoint::at(23, 59, 4)); // May, Wednesday
        const auto steps = scheduleReads();
        QCOMPARE(steps.size(), std::size_t(12));
        const Line::Run run = line.run(steps);
        QVERIFY(run.failures.isEmpty());

        const QJsonArray working{point(1, "07:00", 1), point(2, "10:00", 2), point(3, "17:00", 1),
                                 point(4, "21:00", 2)};
        const QJsonArray dayOff{point(1, "07:00", 1), point(2, "23:00", 2)};
        const QJsonArray months = run.values.value("months").toArray();
        QCOMPARE(months.size(), 12);
        for (int month = 0; month < 12; ++month) {
            QJsonArray mayWednesday = working;
            mayWednesday.append(point(8, "23:59", 4));
            const QJsonArray expected{
                dayType("sunday", dayOff),
                dayType("monday", working),
                dayType("tuesday", working),
                dayType("wednesday", month == 4 ? mayWednesday : working),
                dayType("thursday", working),
                dayType("friday", working),
                dayType("saturday", dayOff),
                dayType("holiday", dayOff),
            };
            const QJsonObject shown = months[month].toObject();
            QCOMPARE(shown.value("month").toInt(), month + 1);
            QCOMPARE(shown.value("day_types").toArray(), expected);
        }
    }

    // The same frames as the page's read of each month, January to December, one day type after
    // another.
    void scheduleRequestsEveryMonthInOrder() {
        Line line;
        line.run(scheduleReads());
        const std::vector<QByteArray>& requests = line.meter.requests();
        QCOMPARE(requests.size(), std::size_t(96));
        for (int month = 0; month < 12; ++month)
            for (int day = 0; day < 8; ++day)
                QCOMPARE(
                    requests[std::size_t(8 * month + day)].toHex(' '),
                    test::requestFrame(0x31, QByteArray(1, char(16 * month + day))).toHex(' '));
    }

    // A month that fails part-way keeps the day types read before the failure; the months after
    // it are read as usual.
    void scheduleMonthFailingPartWay() {
        Line line;
        line.port.setOptions({.fault = VirtualMeterPort::Fault::Silent,
                              .faultOnce = true,
                              .spareRequests = 8 + 3}); // February, Wednesday
        const Line::Run run = line.run(scheduleReads());
        QCOMPARE(run.failures, QStringList{NoReply});
        const QJsonArray months = run.values.value("months").toArray();
        QCOMPARE(months.size(), 12);
        const QJsonArray february = months[1].toObject().value("day_types").toArray();
        QCOMPARE(february.size(), 3);
        QCOMPARE(february[2].toObject().value("day_type").toString(), QStringLiteral("tuesday"));
        QCOMPARE(months[2].toObject().value("month").toInt(), 3);
        QCOMPARE(months[2].toObject().value("day_types").toArray().size(), 8);
    }

    void holidaysOfTheDemoMeter() {
        Line line;
        QByteArray table = line.meter.holidayBytes();
        table[4] = char(0x31); // place 3: 31.13, no month
        table[5] = char(0x13);
        line.meter.setHolidayBytes(table);
        const auto steps = holidayReads();
        QCOMPARE(steps.size(), std::size_t(1));
        const Line::Run run = line.run(steps);
        QVERIFY(run.failures.isEmpty());
        const QJsonArray expected{
            holiday(1, 1),  holiday(2, 1),  QJsonValue(),  holiday(4, 1),
            holiday(5, 1),  holiday(6, 1),  holiday(7, 1), holiday(8, 1),
            holiday(23, 2), holiday(8, 3),  holiday(1, 5), holiday(9, 5),
            holiday(12, 6), holiday(4, 11), QJsonValue(),  QJsonValue(),
        };
        QCOMPARE(run.values.value("holidays").toArray(), expected);
        QCOMPARE(line.meter.requests().size(), std::size_t(2));
        QCOMPARE(line.meter.requests()[1].toHex(' '),
                 test::requestFrame(0x30, QByteArray(1, '\1')).toHex(' '));
    }

    void holidaysSecondBlockFails() {
        Line line;
        line.port.setOptions(
            {.fault = VirtualMeterPort::Fault::Silent, .faultOnce = true, .spareRequests = 1});
        const Line::Run run = line.run(holidayReads());
        QCOMPARE(run.failures, QStringList{NoReply});
        const QJsonArray places = run.values.value("holidays").toArray();
        QCOMPARE(places.size(), 8);
        QCOMPARE(places[7], QJsonValue(holiday(8, 1)));
    }

    // A silent meter: every step fails with the exchange's text and leaves no values.
    void silentMeter_data() {
        QTest::addColumn<bool>("schedule");
        QTest::newRow("schedule") << true;
        QTest::newRow("holidays") << false;
    }
    void silentMeter() {
        QFETCH(bool, schedule);
        Line line;
        line.port.setOptions({.fault = VirtualMeterPort::Fault::Silent});
        const auto steps = schedule ? scheduleReads() : holidayReads();
        const Line::Run run = line.run(steps);
        QCOMPARE(run.failures, QStringList(qsizetype(steps.size()), NoReply));
        QVERIFY(run.values.isEmpty());
        // Each step stops at its first failure.
        QCOMPARE(line.meter.requests().size(), steps.size());
    }
};

QTEST_GUILESS_MAIN(TstCalendarReads)
#include "tst_calendar_reads.moc"
