// The read steps of the journals and the power profile without the window, on the virtual meter:
// the values they give, and what they leave out when the meter is silent.

#include "link/meter_link.h"
#include "link/test_clock.h"
#include "protocol/page_reads.h"
#include "sim/journal_data.h"
#include "sim/profile_data.h"
#include "sim/virtual_meter.h"
#include "sim/virtual_meter_port.h"
#include "support/line_bytes.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace orvital;

using Journal = JournalData::Journal;

namespace {

// The link on a virtual meter at address 0 (9600 baud, no echo, timeout 0), its clock at the
// given PC time.
struct Bench {
    // Members are built in declaration order, so each reference passed on is to a member already
    // constructed. The clock comes first, then the meter and port on it, the link on the port, and
    // the context on the link. 513 is one of the two values handlersOf asks runsFor about. The
    // null QDate leaves profileDate unset, which profileOfToday shows the profile step reads as
    // today.
    TestClock clock;
    VirtualMeter meter{clock};
    VirtualMeterPort port{meter, clock};
    MeterLink link{port, clock};
    ReadContext ctx{link, clock, 513, QDate()};

    // The port is opened under the virtual meter's device name before the link's wiring is set.
    explicit Bench(const QDateTime& now = QDateTime(QDate(2026, 12, 11), QTime(10, 0, 0)))
        : clock(now) {
        port.open(VirtualMeterPort::DeviceName);
        link.setWiring({[] { return QStringLiteral("0"); },
                        [] { return 0; },
                        [] { return false; },
                        [] { return 5; },
                        {}});
    }

    // spareRequests is how many requests still get answered before the port goes silent.
    // failureMidway sees spare + 1 requests reach the meter and exactly spare records or blocks
    // come back.
    void silence(int spareRequests = 0) {
        VirtualMeterPort::Options options;
        options.fault = VirtualMeterPort::Fault::Silent;
        options.spareRequests = spareRequests;
        port.setOptions(options);
    }
};

// Runs every step; the values they put in, and each step's outcome.
QJsonObject runAll(const std::vector<ReadStep>& steps, ReadContext& ctx,
                   std::vector<StepResult>* results = nullptr) {
    // Steps run in order into one shared object, so each adds its own keys to the same values. A
    // failed step does not stop the later ones: silentMeter gets one result per step. Results are
    // collected only when a vector is given.
    QJsonObject values;
    for (const ReadStep& step : steps) {
        const StepResult result = step.run(ctx, values);
        if (results != nullptr)
            results->push_back(result);
    }
    return values;
}

// Two digits of a record byte as the meter sent it.
QString hexAt(const QByteArray& bytes, int at) {
    // The byte is taken as the meter sent it, as two uppercase hex digits, so a BCD 08 stays "08"
    // and an invalid 1A stays "1A".
    return QString::fromLatin1(bytes.mid(at, 1).toHex().toUpper());
}

// Lists each step's handler name, adding a marker after it when runsFor is false for 512 or 513.
QStringList handlersOf(const std::vector<ReadStep>& steps) {
    QStringList names;
    for (const ReadStep& step : steps) {
        names << QString::fromLatin1(step.handler);
        if (!step.runsFor(512) || !step.runsFor(513))
            names << QStringLiteral("(one type only)");
    }
    return names;
}

// Fills all 48 half hours with 100 + k, so interval 47 keeps 147. The first four are then
// overwritten: 65535 is the largest 16-bit value, 4 a small value, 500 carries the flag status,
// and 1234 an ordinary value.
ProfileData::Day plantedDay() {
    ProfileData::Day day;
    for (int k = 0; k < 48; ++k)
        day[std::size_t(k)] = {std::uint16_t(100 + k), 0};
    day[0] = {65535, 0};
    day[1] = {4, 0};
    day[2] = {500, ProfileData::FlaggedRecord};
    day[3] = {1234, 0};
    return day;
}

} // namespace

class TstRecordReads : public QObject {
    Q_OBJECT

private slots:
    // The journal reads are three steps and the profile read is one. No marker appears, so every
    // one of them runs for both 512 and 513.
    void stepsFollowThePages() {
        QCOMPARE(handlersOf(journalReads()),
                 (QStringList{"Button55Click", "Button73Click", "Button74Click"}));
        QCOMPARE(handlersOf(profileReads()), QStringList{"Button66Click"});
    }

    // The demo meter's journals, record by record as the meter keeps them.
    void demoJournals() {
        // Three journals of 64 records each, read with one request per record, give 3 × 64 = 192
        // requests at the meter.
        Bench bench;
        std::vector<StepResult> results;
        const QJsonObject values = runAll(journalReads(), bench.ctx, &results);
        for (const StepResult& result : results)
            QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(bench.meter.requests().size(), std::size_t(3 * 64));

        const JournalData& journals = bench.meter.group<JournalData>();
        // Each event name sits at the index of its event byte: power 0 is on and 1 is off, while
        // cover uses 0 to 3.
        const struct {
            const char* key;
            Journal journal;
            QStringList events; // by event byte
        } eventJournals[] = {
            {"power", Journal::Power, {"on", "off"}},
            {"cover", Journal::Cover, {"open", "close", "open1", "close1"}},
        };
        for (const auto& expected : eventJournals) {
            const QJsonArray records = values[QLatin1String(expected.key)].toArray();
            QCOMPARE(records.size(), 64);
            for (int n = 0; n < 64; ++n) {
                const QByteArray bytes = journals.record(expected.journal, n);
                const QJsonObject record = records[n].toObject();
                QCOMPARE(record[QLatin1String("record")].toInt(), n);
                QCOMPARE(record[QLatin1String("event")].toString(), expected.events[bytes[0]]);
                QCOMPARE(record[QLatin1String("code")].toInt(), int(bytes[0]));
                // Bytes 1 to 3 are hours, minutes and seconds. Bytes 4 to 6 are day, month and
                // two-digit year, which the record writes as 20YY-MM-DD.
                QCOMPARE(record[QLatin1String("time")].toString(),
                         hexAt(bytes, 1) + u':' + hexAt(bytes, 2) + u':' + hexAt(bytes, 3));
                QCOMPARE(record[QLatin1String("date")].toString(),
                         QStringLiteral("20") + hexAt(bytes, 6) + u'-' + hexAt(bytes, 5) + u'-' +
                             hexAt(bytes, 4));
                QCOMPARE(record[QLatin1String("raw")].toString(),
                         QString::fromLatin1(bytes.toHex().toUpper()));
            }
        }

        const QJsonArray commands = values[QLatin1String("commands")].toArray();
        QCOMPARE(commands.size(), 64);
        for (int n = 0; n < 64; ++n) {
            const QByteArray bytes = journals.record(Journal::Commands, n);
            const QJsonObject record = commands[n].toObject();
            // mask_c is bytes 0 and 1 taken high byte first, mask_b is byte 2 alone, and mask_a is
            // bytes 3 and 4 high byte first.
            QCOMPARE(record[QLatin1String("mask_c")].toInt(),
                     (std::uint8_t(bytes[0]) << 8) | std::uint8_t(bytes[1]));
            QCOMPARE(record[QLatin1String("mask_b")].toInt(), int(std::uint8_t(bytes[2])));
            QCOMPARE(record[QLatin1String("mask_a")].toInt(),
                     (std::uint8_t(bytes[3]) << 8) | std::uint8_t(bytes[4]));
            const QJsonArray names = record[QLatin1String("commands")].toArray();
            // Each accepted command appears both as a name and as a code, so the two arrays must
            // be the same length.
            QCOMPARE(names.size(), record[QLatin1String("command_codes")].toArray().size());
            // Only the first DatedCommandRecords records carry a date, read from bytes 5 to 7 in
            // the same day, month, year order.
            if (n < JournalData::DatedCommandRecords) {
                QCOMPARE(record[QLatin1String("date")].toString(),
                         QStringLiteral("20") + hexAt(bytes, 7) + u'-' + hexAt(bytes, 6) + u'-' +
                             hexAt(bytes, 5));
                QVERIFY(!names.isEmpty());
            } else {
                // An unused record: zeros, no date, nothing accepted.
                QVERIFY(record[QLatin1String("date")].isNull());
                QVERIFY(names.isEmpty());
            }
        }
    }

    // The requirements' own records, planted in the meter.
    void plantedJournalRecords() {
        // Power record 0 is event 00 (on) at 08 30 00 on 15 06 07, which reads as 08:30:00 and
        // 2007-06-15. Record 1 has code FF, which still reads as off, while its invalid minute 1A
        // leaves the time null and raw keeps the bytes.
        Bench bench;
        JournalData& journals = bench.meter.group<JournalData>();
        journals.setRecord(Journal::Power, 0, QByteArray::fromHex("00083000150607"));
        journals.setRecord(Journal::Power, 1, QByteArray::fromHex("FF081A00150607"));
        // Cover event 02 is open1, the third name. Event 04 lies past the four names and reads as
        // error.
        journals.setRecord(Journal::Cover, 0, QByteArray::fromHex("02140509070306"));
        journals.setRecord(Journal::Cover, 1, QByteArray::fromHex("04140509070306"));
        // The command masks are 0003, 01 and 8004, with five set bits between them, matching the
        // five codes expected. The date bytes 07 03 06 read as 2006-03-07.
        journals.setRecord(Journal::Commands, 0, QByteArray::fromHex("0003018004070306"));
        const QJsonObject values = runAll(journalReads(), bench.ctx);

        const QJsonObject on = values[QLatin1String("power")].toArray()[0].toObject();
        QCOMPARE(on[QLatin1String("event")].toString(), QStringLiteral("on"));
        QCOMPARE(on[QLatin1String("time")].toString(), QStringLiteral("08:30:00"));
        QCOMPARE(on[QLatin1String("date")].toString(), QStringLiteral("2007-06-15"));
        const QJsonObject damaged = values[QLatin1String("power")].toArray()[1].toObject();
        QCOMPARE(damaged[QLatin1String("event")].toString(), QStringLiteral("off"));
        QCOMPARE(damaged[QLatin1String("code")].toInt(), 0xFF);
        QVERIFY(damaged[QLatin1String("time")].isNull()); // minute 1A
        QCOMPARE(damaged[QLatin1String("raw")].toString(), QStringLiteral("FF081A00150607"));

        const QJsonArray cover = values[QLatin1String("cover")].toArray();
        QCOMPARE(cover[0].toObject()[QLatin1String("event")].toString(), QStringLiteral("open1"));
        QCOMPARE(cover[1].toObject()[QLatin1String("event")].toString(), QStringLiteral("error"));

        const QJsonObject accepted = values[QLatin1String("commands")].toArray()[0].toObject();
        QCOMPARE(accepted[QLatin1String("date")].toString(), QStringLiteral("2006-03-07"));
        QCOMPARE(accepted[QLatin1String("command_codes")].toArray(),
                 (QJsonArray{0x02, 0x0F, 0x10, 0x70, 0x71}));
        QCOMPARE(accepted[QLatin1String("commands")].toArray(),
                 (QJsonArray{"Установка времени-даты", "Установка режима лимита мощности",
                             "Установка праздничных дней", "Установка режима доп. индикации",
                             "Установка режима управления реле"}));
    }

    // Energy is value × 0.2 Wh, and power is twice that over the half hour. So 65535 gives 13107
    // Wh and 26214 W, and 4 gives 0.8 and 1.6. QCOMPARE on doubles is fuzzy, so 246.8 need not be
    // exact. Status 2 on interval 2 comes from FlaggedRecord, and flagged is simply status != 0.
    void profileOfAChosenDay() {
        Bench bench;
        const QDate day(2026, 11, 3);
        bench.meter.group<ProfileData>().setDay(day, plantedDay());
        bench.ctx.profileDate = day;
        std::vector<StepResult> results;
        const QJsonObject values = runAll(profileReads(), bench.ctx, &results);
        QVERIFY(results.at(0).ok);
        QCOMPARE(values[QLatin1String("date")].toString(), QStringLiteral("2026-11-03"));
        const QJsonArray intervals = values[QLatin1String("intervals")].toArray();
        QCOMPARE(intervals.size(), 48);

        const struct {
            int index;
            const char* start;
            const char* end;
            int value;
            double energyWh;
            double powerW;
            int status;
        } expected[] = {
            {0, "00:00", "00:30", 65535, 13107, 26214, 0},
            {1, "00:30", "01:00", 4, 0.8, 1.6, 0},
            {2, "01:00", "01:30", 500, 100, 200, 2},
            {3, "01:30", "02:00", 1234, 246.8, 493.6, 0},
            {47, "23:30", "24:00", 147, 29.4, 58.8, 0},
        };
        for (const auto& e : expected) {
            const QJsonObject interval = intervals[e.index].toObject();
            QCOMPARE(interval[QLatin1String("index")].toInt(), e.index);
            QCOMPARE(interval[QLatin1String("start")].toString(), QString::fromLatin1(e.start));
            QCOMPARE(interval[QLatin1String("end")].toString(), QString::fromLatin1(e.end));
            QCOMPARE(interval[QLatin1String("value")].toInt(), e.value);
            QCOMPARE(interval[QLatin1String("energy_wh")].toDouble(), e.energyWh);
            QCOMPARE(interval[QLatin1String("power_w")].toDouble(), e.powerW);
            QCOMPARE(interval[QLatin1String("status")].toInt(), e.status);
            QCOMPARE(interval[QLatin1String("flagged")].toBool(), e.status != 0);
        }
    }

    // Without a chosen day the step reads today by the clock, as the page's picker starts.
    void profileOfToday() {
        // The clock's date 2026-12-11 goes out as the BCD bytes 11 12 26. Each of the six requests
        // is command 37 with its block number 0 to 5 written over the first byte. 48 intervals
        // over six blocks is eight per block.
        Bench bench(QDateTime(QDate(2026, 12, 11), QTime(10, 0, 0)));
        const QJsonObject values = runAll(profileReads(), bench.ctx);
        QCOMPARE(values[QLatin1String("date")].toString(), QStringLiteral("2026-12-11"));
        QCOMPARE(bench.meter.requests().size(), std::size_t(6));
        for (int block = 0; block < 6; ++block)
            QCOMPARE(
                bench.meter.requests()[std::size_t(block)].toHex(),
                test::requestFrame(
                    0x37, QByteArray::fromHex("00111226").replace(0, 1, QByteArray(1, char(block))))
                    .toHex());
        const ProfileData::Day meterDay = bench.meter.group<ProfileData>().day(QDate(2026, 12, 11));
        const QJsonArray intervals = values[QLatin1String("intervals")].toArray();
        QCOMPARE(intervals.size(), 48);
        for (int k = 0; k < 48; ++k) {
            const QJsonObject interval = intervals[k].toObject();
            QCOMPARE(interval[QLatin1String("value")].toInt(), int(meterDay[std::size_t(k)].value));
            QCOMPARE(interval[QLatin1String("status")].toInt(),
                     int(meterDay[std::size_t(k)].status));
            QCOMPARE(interval[QLatin1String("flagged")].toBool(),
                     meterDay[std::size_t(k)].status != 0);
        }
        // 10:00: the half hours from then on have not ended and come flagged.
        QVERIFY(intervals[20].toObject()[QLatin1String("flagged")].toBool());
    }

    // A silent meter: every step fails with the exchange's text after its first request and
    // puts nothing in.
    void silentMeter_data() {
        QTest::addColumn<bool>("profile");
        QTest::newRow("journals") << false;
        QTest::newRow("profile") << true;
    }
    // The meter counts each request it receives even when the port stays silent. One request per
    // step therefore shows that each step gives up after its first unanswered request.
    void silentMeter() {
        QFETCH(bool, profile);
        Bench bench;
        bench.silence();
        const std::vector<ReadStep> steps = profile ? profileReads() : journalReads();
        std::vector<StepResult> results;
        const QJsonObject values = runAll(steps, bench.ctx, &results);
        QVERIFY(values.isEmpty());
        QCOMPARE(results.size(), steps.size());
        for (const StepResult& result : results) {
            QVERIFY(!result.ok);
            QCOMPARE(result.message, QStringLiteral("Ошибка обмена 1!"));
        }
        QCOMPARE(bench.meter.requests().size(), steps.size());
    }

    // A reply lost midway: what came before stays, numbered, and nothing after is asked for.
    void failureMidway_data() {
        // spare is how many requests are answered. Ten answered journal requests leave records 0
        // to 9. Three answered profile blocks of eight leave intervals 0 to 23.
        QTest::addColumn<bool>("profile");
        QTest::addColumn<int>("spare");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("entries");
        QTest::newRow("power journal at record 10") << false << 10 << "power" << 10;
        QTest::newRow("profile at block 3") << true << 3 << "intervals" << 24;
    }
    void failureMidway() {
        QFETCH(bool, profile);
        QFETCH(int, spare);
        QFETCH(QString, key);
        QFETCH(int, entries);
        Bench bench;
        bench.silence(spare);
        // Only the first step of each list runs: the power journal for the journals and the single
        // profile step.
        const ReadStep step = profile ? profileReads().front() : journalReads().front();
        QJsonObject values;
        const StepResult result = step.run(bench.ctx, values);
        QVERIFY(!result.ok);
        QCOMPARE(result.message, QStringLiteral("Ошибка обмена 1!"));
        // The answered requests plus the one that went unanswered.
        QCOMPARE(int(bench.meter.requests().size()), spare + 1);
        const QJsonArray read = values[key].toArray();
        QCOMPARE(read.size(), entries);
        const QString number = profile ? QStringLiteral("index") : QStringLiteral("record");
        for (int i = 0; i < entries; ++i)
            QCOMPARE(read[i].toObject()[number].toInt(), i);
    }
};

QTEST_GUILESS_MAIN(TstRecordReads)
#include "tst_record_reads.moc"
