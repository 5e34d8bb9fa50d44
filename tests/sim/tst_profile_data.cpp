#include "link/test_clock.h"
#include "sim/profile_data.h"
#include "sim/virtual_meter.h"
#include "support/line_bytes.h"

#include <QTest>

#include <algorithm>
#include <numeric>

using namespace orvital;

namespace {

// The meter's clock in these tests: Friday 11 December 2026, 10:00.
const QDateTime Now(QDate(2026, 12, 11), QTime(10, 0, 0));

std::uint8_t bcd(int value) {
    return std::uint8_t((value / 10) << 4 | value % 10);
}

// The request data of one block of a day: block, then BCD day, month, year of the century.
QByteArray blockRequest(int block, const QDate& date) {
    QByteArray data;
    data.append(char(block));
    data.append(char(bcd(date.day())));
    data.append(char(bcd(date.month())));
    data.append(char(bcd(date.year() % 100)));
    return data;
}

// The whole reply frame to a profile request with these data bytes, or nothing.
std::optional<QByteArray> ask(VirtualMeter& meter, const QByteArray& data) {
    return meter.handle(test::requestFrame(0x37, data));
}

// The records of a reply frame: value low byte first, then the status byte.
std::vector<ProfileData::Record> recordsOf(const QByteArray& frame) {
    std::vector<ProfileData::Record> records;
    for (int at = 5; at + 3 <= frame.size() - 2; at += 3)
        records.push_back(
            {std::uint16_t(std::uint8_t(frame[at]) | std::uint8_t(frame[at + 1]) << 8),
             std::uint8_t(frame[at + 2])});
    return records;
}

// A whole day as the line brings it: the six blocks in order.
std::vector<ProfileData::Record> dayOnTheLine(VirtualMeter& meter, const QDate& date) {
    std::vector<ProfileData::Record> records;
    for (int block = 0; block < 6; ++block) {
        const std::optional<QByteArray> reply = ask(meter, blockRequest(block, date));
        if (!reply)
            return {};
        const auto blockRecords = recordsOf(*reply);
        records.insert(records.end(), blockRecords.begin(), blockRecords.end());
    }
    return records;
}

// Mean value of the half hours [from, to).
double mean(const std::vector<ProfileData::Record>& records, int from, int to) {
    double sum = 0;
    for (int k = from; k < to; ++k)
        sum += records[std::size_t(k)].value;
    return sum / (to - from);
}

} // namespace

class TestProfileData : public QObject {
    Q_OBJECT

private slots:
    void replyFrame();
    void blocksCarryTheirIntervals_data();
    void blocksCarryTheirIntervals();
    void householdLoadCurve_data();
    void householdLoadCurve();
    void sameDaySameAnswer();
    void someDaysHaveFlaggedRecords();
    void noRecordsBeforeTheFirst_data();
    void noRecordsBeforeTheFirst();
    void todayUpToNow();
    void futureDayHasNoRecords();
    void plantedDay_data();
    void plantedDay();
    void refusedRequests_data();
    void refusedRequests();
};

void TestProfileData::replyFrame() {
    TestClock clock(Now);
    VirtualMeter meter(clock);
    const std::optional<QByteArray> reply = ask(meter, blockRequest(0, QDate(2026, 12, 1)));
    QVERIFY(reply);
    // Address 4, command echo, 24 data bytes, CRC 2: the 31 bytes the program waits for.
    QCOMPARE(reply->size(), 31);
    QCOMPARE(reply->left(5).toHex(), QByteArray("0000303937"));
    QCOMPARE(test::withCrc(reply->left(29)).toHex(), reply->toHex());
}

void TestProfileData::blocksCarryTheirIntervals_data() {
    QTest::addColumn<int>("block");
    for (int block = 0; block < 6; ++block)
        QTest::addRow("block %d", block) << block;
}

void TestProfileData::blocksCarryTheirIntervals() {
    QFETCH(int, block);
    TestClock clock(Now);
    VirtualMeter meter(clock);
    const QDate date(2026, 11, 20);
    const ProfileData::Day day = meter.group<ProfileData>().day(date);
    const std::optional<QByteArray> reply = ask(meter, blockRequest(block, date));
    QVERIFY(reply);
    const auto records = recordsOf(*reply);
    QCOMPARE(int(records.size()), 8);
    for (int r = 0; r < 8; ++r)
        QVERIFY2(records[std::size_t(r)] == day[std::size_t(block * 8 + r)],
                 qPrintable(QStringLiteral("record %1").arg(r)));
    // A block is not the same as the one before it: the meter did not answer block 0 six times.
    if (block > 0) {
        const auto before = recordsOf(*ask(meter, blockRequest(block - 1, date)));
        QVERIFY(records != before);
    }
}

void TestProfileData::householdLoadCurve_data() {
    QTest::addColumn<QDate>("date");
    QTest::newRow("working day in winter") << QDate(2026, 1, 14);
    QTest::newRow("working day in summer") << QDate(2026, 7, 8);
    QTest::newRow("Saturday") << QDate(2026, 10, 10);
    QTest::newRow("Sunday") << QDate(2026, 3, 22);
}

void TestProfileData::householdLoadCurve() {
    QFETCH(QDate, date);
    TestClock clock(Now);
    VirtualMeter meter(clock);
    meter.group<ProfileData>().setFirstRecordDate(QDate(2020, 1, 1));
    const auto records = dayOnTheLine(meter, date);
    QCOMPARE(int(records.size()), 48);
    const double night = mean(records, 2, 10);    // 01:00 .. 05:00
    const double morning = mean(records, 13, 22); // 06:30 .. 11:00
    const double evening = mean(records, 36, 43); // 18:00 .. 21:30
    QVERIFY2(morning > 2 * night, qPrintable(QStringLiteral("%1 %2").arg(night).arg(morning)));
    QVERIFY2(evening > 3 * night, qPrintable(QStringLiteral("%1 %2").arg(night).arg(evening)));
    // A household: the busiest half hour stays within a few kW, the quietest is not zero.
    const auto [low, high] =
        std::minmax_element(records.begin(), records.end(),
                            [](const auto& a, const auto& b) { return a.value < b.value; });
    QVERIFY(high->value < 5000 * 2.5);
    QVERIFY(low->value > 0);
}

void TestProfileData::sameDaySameAnswer() {
    TestClock clock(Now);
    VirtualMeter meter(clock);
    const QDate date(2026, 9, 3);
    const auto first = dayOnTheLine(meter, date);
    clock.advanceUs(3'600'000'000LL); // an hour later the past is still the same
    QCOMPARE(dayOnTheLine(meter, date), first);
    // Another meter on another run says the same of that day.
    TestClock otherClock(Now);
    VirtualMeter other(otherClock);
    QCOMPARE(dayOnTheLine(other, date), first);
    // The next day is a different day.
    QVERIFY(dayOnTheLine(meter, date.addDays(1)) != first);
}

void TestProfileData::someDaysHaveFlaggedRecords() {
    TestClock clock(Now);
    VirtualMeter meter(clock);
    int flaggedDays = 0;
    const int days = 90;
    for (int back = 1; back <= days; ++back) {
        const auto records = dayOnTheLine(meter, Now.date().addDays(-back));
        QCOMPARE(int(records.size()), 48);
        const auto flagged = std::count_if(records.begin(), records.end(),
                                           [](const auto& r) { return r.status != 0; });
        // A few records at most on a day, and they keep some energy counted.
        QVERIFY(flagged <= 3);
        if (flagged > 0) {
            ++flaggedDays;
            for (const auto& record : records)
                QVERIFY(record.status == 0 || record.status == ProfileData::FlaggedRecord);
        }
    }
    QVERIFY2(flaggedDays >= 5 && flaggedDays <= days / 2, qPrintable(QString::number(flaggedDays)));
}

void TestProfileData::noRecordsBeforeTheFirst_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("recorded");
    // The meter was made on 11 December 2026; its first record is on 1 December 2025.
    QTest::newRow("first record") << QDate(2025, 12, 1) << true;
    QTest::newRow("the day before") << QDate(2025, 11, 30) << false;
    QTest::newRow("years before") << QDate(2009, 5, 5) << false;
    QTest::newRow("year 2000") << QDate(2000, 1, 1) << false;
}

void TestProfileData::noRecordsBeforeTheFirst() {
    QFETCH(QDate, date);
    QFETCH(bool, recorded);
    TestClock clock(Now);
    VirtualMeter meter(clock);
    QCOMPARE(meter.group<ProfileData>().firstRecordDate(), QDate(2025, 12, 1));
    const auto records = dayOnTheLine(meter, date);
    QCOMPARE(int(records.size()), 48);
    const auto valid =
        std::count_if(records.begin(), records.end(), [](const auto& r) { return r.status == 0; });
    if (recorded) {
        QVERIFY(valid >= 45);
        return;
    }
    for (const auto& record : records) {
        QCOMPARE(record.value, std::uint16_t(0));
        QCOMPARE(record.status, ProfileData::NoRecord);
    }
}

void TestProfileData::todayUpToNow() {
    // 10:00 exactly: the half hours up to 10:00 are recorded, from 10:00 on not yet.
    TestClock clock(Now);
    VirtualMeter meter(clock);
    auto records = dayOnTheLine(meter, Now.date());
    QCOMPARE(int(records.size()), 48);
    for (int k = 0; k < 20; ++k)
        QVERIFY2(records[std::size_t(k)].value > 0, qPrintable(QString::number(k)));
    for (int k = 20; k < 48; ++k)
        QVERIFY2((records[std::size_t(k)] == ProfileData::Record{0, ProfileData::NoRecord}),
                 qPrintable(QString::number(k)));
    // Half an hour later one more is recorded.
    clock.advanceUs(30 * 60 * 1'000'000LL);
    records = dayOnTheLine(meter, Now.date());
    QVERIFY(records[20].value > 0);
    QCOMPARE(records[21].status, ProfileData::NoRecord);
}

void TestProfileData::futureDayHasNoRecords() {
    TestClock clock(Now);
    VirtualMeter meter(clock);
    for (const auto& record : dayOnTheLine(meter, Now.date().addDays(1)))
        QVERIFY((record == ProfileData::Record{0, ProfileData::NoRecord}));
}

void TestProfileData::plantedDay_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QByteArray>("yearByte");
    // The year travels as BCD of the century's year: 2009 is 09, 2010 is 10 (not 0A).
    QTest::newRow("2000") << QDate(2000, 2, 29) << QByteArray("00");
    QTest::newRow("2009") << QDate(2009, 12, 31) << QByteArray("09");
    QTest::newRow("2010") << QDate(2010, 1, 1) << QByteArray("10");
    QTest::newRow("future") << QDate(2030, 6, 15) << QByteArray("30");
}

void TestProfileData::plantedDay() {
    QFETCH(QDate, date);
    QFETCH(QByteArray, yearByte);
    TestClock clock(Now);
    VirtualMeter meter(clock);
    ProfileData::Day planted;
    for (int k = 0; k < 48; ++k)
        planted[std::size_t(k)] = {std::uint16_t(k * 1000 + 7), std::uint8_t(k % 3)};
    planted[47] = {65535, 0};
    meter.group<ProfileData>().setDay(date, planted);
    QCOMPARE(blockRequest(5, date).mid(3).toHex(), yearByte);
    const std::optional<QByteArray> last = ask(meter, blockRequest(5, date));
    QVERIFY(last);
    // Interval 40: 40007 = 0x9C47, low byte first, status 1.
    QCOMPARE(last->mid(5, 3).toHex(), QByteArray("479c01"));
    QCOMPARE(last->mid(26, 3).toHex(), QByteArray("ffff00"));
    const auto records = dayOnTheLine(meter, date);
    QCOMPARE(int(records.size()), 48);
    for (int k = 0; k < 48; ++k)
        QVERIFY(records[std::size_t(k)] == planted[std::size_t(k)]);
    // The day after is the meter's own again.
    QVERIFY(dayOnTheLine(meter, date.addDays(1)) != records);
}

void TestProfileData::refusedRequests_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("block 6") << QByteArray::fromHex("06011226");
    QTest::newRow("block FF") << QByteArray::fromHex("FF011226");
    QTest::newRow("day not BCD") << QByteArray::fromHex("001A1226");
    QTest::newRow("day 32") << QByteArray::fromHex("00321226");
    QTest::newRow("day 0") << QByteArray::fromHex("00001226");
    QTest::newRow("month 13") << QByteArray::fromHex("00011326");
    QTest::newRow("year not BCD") << QByteArray::fromHex("000112A0");
    QTest::newRow("31 April") << QByteArray::fromHex("00310426");
    QTest::newRow("29 February 2025") << QByteArray::fromHex("00290225");
    QTest::newRow("no date") << QByteArray::fromHex("00");
    QTest::newRow("one byte too many") << QByteArray::fromHex("0001122600");
}

void TestProfileData::refusedRequests() {
    QFETCH(QByteArray, data);
    TestClock clock(Now);
    VirtualMeter meter(clock);
    QVERIFY(!ask(meter, data));
    // The same meter answers a proper request.
    QVERIFY(ask(meter, QByteArray::fromHex("05290224")));
}

QTEST_GUILESS_MAIN(TestProfileData)
#include "tst_profile_data.moc"
