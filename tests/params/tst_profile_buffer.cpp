/*
 * Tests the profile code: encoding a block request for a day, decoding a block of eight records,
 * the energy and chart values derived from a record, and the 48-interval buffer that holds a day
 * as six blocks of eight. The last group runs readProfileDay through a PageBench against the
 * virtual meter. It checks the six requests sent, that the buffer ends up matching the meter's
 * stored day, and what a lost exchange part-way leaves in the buffer and status. plainDay and the
 * contents overloads turn meter days and buffers into comparable lists of (value, status) pairs.
 */
#include "protocol/profile_buffer.h"
#include "support/line_bytes.h"
#include "support/page_bench.h"

#include "base/error.h"
#include "sim/profile_data.h"

#include <QtTest>

using namespace orvital;

namespace {

QByteArray bytes(const char* hex) {
    return QByteArray::fromHex(hex);
}

// Copies an encoder's fixed-size byte array into a QByteArray so it can be compared and printed as
// hex.
template <std::size_t N> QByteArray toBytes(const std::array<std::uint8_t, N>& array) {
    return QByteArray(reinterpret_cast<const char*>(array.data()), qsizetype(N));
}

// A day the virtual meter answers as given: interval k has value base + k, status 0.
ProfileData::Day plainDay(int base) {
    ProfileData::Day day;
    // base + k must fit in 16 bits; plainDay(2000) gives values 2000 to 2047.
    for (int k = 0; k < 48; ++k)
        day[std::size_t(k)] = {std::uint16_t(base + k), 0};
    return day;
}

// The buffer's intervals as (value, status) pairs, for comparing whole buffers.
QList<QPair<int, int>> contents(const ProfileBuffer& buffer) {
    QList<QPair<int, int>> pairs;
    for (int k = 0; k < 48; ++k)
        pairs.append({buffer.ProfileValues[std::size_t(k)], buffer.ProfileStatus[std::size_t(k)]});
    return pairs;
}

// Same shape as the buffer overload, so a buffer and a meter day compare with one QCOMPARE.
QList<QPair<int, int>> contents(const ProfileData::Day& day) {
    QList<QPair<int, int>> pairs;
    for (const ProfileData::Record& record : day)
        pairs.append({record.value, record.status});
    return pairs;
}

} // namespace

class TstProfileBuffer : public QObject {
    Q_OBJECT

private slots:
    void requestEncoding_data();
    void requestEncoding();
    void blockDecoding_data();
    void blockDecoding();
    void derivedQuantities_data();
    void derivedQuantities();
    void startUpState();
    void storeBlock_data();
    void storeBlock();
    void unreadBlockIsFlagged();
    void intervalOutOfRange();

    // On the line, against the virtual meter.
    void readDayRequests_data();
    void readDayRequests();
    void readDayFromTheMeter();
    void failureStopsTheDay_data();
    void failureStopsTheDay();
};

void TstProfileBuffer::requestEncoding_data() {
    QTest::addColumn<int>("block");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QByteArray>("expected"); // empty: range error
    // Four bytes: the block number, then day, month and year within the century, each in BCD;
    // block 3, day 15, month 6, year 10 give 03 15 06 10.
    QTest::newRow("7 March 2006") << 0 << QDate(2006, 3, 7) << bytes("00070306");
    QTest::newRow("year 2000") << 5 << QDate(2000, 1, 1) << bytes("05010100");
    QTest::newRow("year 2009") << 2 << QDate(2009, 12, 31) << bytes("02311209");
    // Block numbers are plain, the date is BCD: 2010 goes as 10, not 0A.
    QTest::newRow("year 2010") << 3 << QDate(2010, 6, 15) << bytes("03150610");
    QTest::newRow("year 2099") << 4 << QDate(2099, 11, 29) << bytes("04291199");
    // Only blocks 0 to 5 exist, so 6 and -1 throw, as does a null date.
    QTest::newRow("block 6") << 6 << QDate(2010, 6, 15) << QByteArray();
    QTest::newRow("block -1") << -1 << QDate(2010, 6, 15) << QByteArray();
    QTest::newRow("no date") << 0 << QDate() << QByteArray();
}

void TstProfileBuffer::requestEncoding() {
    QFETCH(int, block);
    QFETCH(QDate, date);
    QFETCH(QByteArray, expected);
    if (expected.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(RangeError, encodeProfileRequest(block, date));
        return;
    }
    QCOMPARE(toBytes(encodeProfileRequest(block, date)).toHex(), expected.toHex());
}

void TstProfileBuffer::blockDecoding_data() {
    QTest::addColumn<int>("record");
    QTest::addColumn<QByteArray>("recordBytes");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("status");
    // Each record is three bytes: value low byte, value high byte, then status; 34 12 00 is value
    // 0x1234 with status 0.
    QTest::newRow("low byte first") << 0 << bytes("341200") << 0x1234 << 0;
    QTest::newRow("largest") << 7 << bytes("FFFF00") << 65535 << 0;
    // Value bytes are binary, so 99 00 decodes to 0x99, that is 153.
    QTest::newRow("plain, not BCD") << 3 << bytes("990000") << 0x99 << 0;
    QTest::newRow("status 2") << 5 << bytes("F40102") << 500 << 2;
    QTest::newRow("status FF") << 1 << bytes("0100FF") << 1 << 255;
    // 00 01 80 gives value 256 from the high byte alone and status 0x80.
    QTest::newRow("high byte only") << 6 << bytes("000180") << 256 << 0x80;
}

void TstProfileBuffer::blockDecoding() {
    QFETCH(int, record);
    QFETCH(QByteArray, recordBytes);
    QFETCH(int, value);
    QFETCH(int, status);
    // The other records carry a pattern of their own, so a decoder reading the wrong offset is
    // caught.
    std::array<std::uint8_t, 24> data{};
    // Byte i holds A0 + i, so each record differs from its neighbours.
    for (int i = 0; i < 24; ++i)
        data[std::size_t(i)] = std::uint8_t(0xA0 + i);
    for (int i = 0; i < 3; ++i)
        data[std::size_t(record * 3 + i)] = std::uint8_t(recordBytes[i]);
    const ProfileBlock block = decodeProfileBlock(data);
    for (int r = 0; r < 8; ++r) {
        // Records other than the one under test are decoded by the same rule from the pattern
        // bytes.
        const ProfileRecord expected =
            r == record ? ProfileRecord{std::uint16_t(value), std::uint16_t(status)}
                        : ProfileRecord{std::uint16_t(data[std::size_t(r * 3)] |
                                                      data[std::size_t(r * 3 + 1)] << 8),
                                        data[std::size_t(r * 3 + 2)]};
        QVERIFY2(block[std::size_t(r)] == expected, qPrintable(QString::number(r)));
    }
}

void TstProfileBuffer::derivedQuantities_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("energy");         // table, Wh
    QTest::addColumn<double>("power");       // chart, W
    QTest::addColumn<double>("consumption"); // chart, Wh
    // Energy is the value divided by 5 with the remainder dropped, power the value times 0.4, and
    // consumption the value times 0.2; 65535 gives 13107, 26214 and 13107.
    QTest::newRow("65535") << 65535 << 0 << 13107 << 26214.0 << 13107.0;
    QTest::newRow("4") << 4 << 0 << 0 << 1.6 << 0.8;
    QTest::newRow("5") << 5 << 0 << 1 << 2.0 << 1.0;
    QTest::newRow("1") << 1 << 0 << 0 << 0.4 << 0.2;
    QTest::newRow("9: remainder dropped") << 9 << 0 << 1 << 3.6 << 1.8;
    QTest::newRow("0") << 0 << 0 << 0 << 0.0 << 0.0;
    // Any nonzero status zeroes both chart values, but the table energy is still computed from the
    // value, so 500 gives 100.
    QTest::newRow("status 2, value 500") << 500 << 2 << 100 << 0.0 << 0.0;
    QTest::newRow("status 1, value 65535") << 65535 << 1 << 13107 << 0.0 << 0.0;
    QTest::newRow("status FF") << 12 << 255 << 2 << 0.0 << 0.0;
}

void TstProfileBuffer::derivedQuantities() {
    QFETCH(int, value);
    QFETCH(int, status);
    QFETCH(int, energy);
    QFETCH(double, power);
    QFETCH(double, consumption);
    const auto v = std::uint16_t(value);
    const auto s = std::uint16_t(status);
    QCOMPARE(profileEnergyWh(v), energy);
    // Exact: the chart's labels show these numbers.
    QCOMPARE(profileChartValue(v, s, ChartMode::Power), power);
    QCOMPARE(profileChartValue(v, s, ChartMode::Consumption), consumption);
}

void TstProfileBuffer::startUpState() {
    const ProfileBuffer buffer;
    for (int k = 0; k < 48; ++k) {
        // A fresh buffer holds value 0 and status 1 in every interval, and status 1 counts as
        // flagged.
        QCOMPARE(buffer.ProfileValues[std::size_t(k)], std::uint16_t(0));
        QCOMPARE(buffer.ProfileStatus[std::size_t(k)], std::uint16_t(1));
        QVERIFY(buffer.isFlagged(k));
    }
    ProfileBuffer used;
    // A default block carries status 0, so storing it into block 2 unflags its intervals, 16 among
    // them; clear then restores the start-up state.
    used.storeBlock(2, ProfileBlock{});
    QVERIFY(!used.isFlagged(16));
    used.clear();
    QCOMPARE(contents(used), contents(buffer));
}

void TstProfileBuffer::storeBlock_data() {
    QTest::addColumn<int>("block");
    // Rows run from -1 to 6, so both out-of-range neighbours of the valid 0 to 5 are tried.
    for (int block = -1; block <= 6; ++block)
        QTest::addRow("block %d", block) << block;
}

void TstProfileBuffer::storeBlock() {
    QFETCH(int, block);
    ProfileBuffer buffer;
    ProfileBlock records;
    for (int r = 0; r < 8; ++r)
        records[std::size_t(r)] = {std::uint16_t(100 + r), std::uint16_t(r % 2 == 0 ? 0 : 3)};
    if (block < 0 || block > 5) {
        // A rejected block must leave the buffer untouched.
        QVERIFY_THROWS_EXCEPTION(RangeError, buffer.storeBlock(block, records));
        QCOMPARE(contents(buffer), contents(ProfileBuffer()));
        return;
    }
    buffer.storeBlock(block, records);
    for (int k = 0; k < 48; ++k) {
        // Block b covers intervals 8b to 8b + 7, so block 2 holds intervals 16 to 23.
        const bool inBlock = k / 8 == block;
        const ProfileRecord expected = inBlock ? records[std::size_t(k % 8)] : ProfileRecord{0, 1};
        QVERIFY2(buffer.record(k) == expected, qPrintable(QString::number(k)));
        QCOMPARE(buffer.isFlagged(k), expected.status != 0);
    }
}

void TstProfileBuffer::unreadBlockIsFlagged() {
    ProfileBuffer buffer;
    ProfileBlock valid;
    valid.fill({777, 0});
    for (int block = 0; block < 6; ++block)
        buffer.storeBlock(block, valid);
    // Marking a block unread puts its eight intervals back to value 0 and status 1 and touches no
    // other block.
    buffer.markBlockUnread(4);
    for (int k = 0; k < 48; ++k) {
        const ProfileRecord expected = k / 8 == 4 ? ProfileRecord{0, 1} : ProfileRecord{777, 0};
        QVERIFY2(buffer.record(k) == expected, qPrintable(QString::number(k)));
    }
    QVERIFY_THROWS_EXCEPTION(RangeError, buffer.markBlockUnread(6));
}

void TstProfileBuffer::intervalOutOfRange() {
    const ProfileBuffer buffer;
    // Intervals run from 0 to 47, so 48 and -1 throw.
    QVERIFY_THROWS_EXCEPTION(RangeError, buffer.record(48));
    QVERIFY_THROWS_EXCEPTION(RangeError, buffer.isFlagged(-1));
}

void TstProfileBuffer::readDayRequests_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QByteArray>("dateBytes");
    // The date bytes follow the rule in requestEncoding: day, month and year within the century,
    // in BCD.
    QTest::newRow("7 March 2006") << QDate(2006, 3, 7) << bytes("070306");
    QTest::newRow("2000") << QDate(2000, 10, 1) << bytes("011000");
    QTest::newRow("2009") << QDate(2009, 2, 28) << bytes("280209");
    QTest::newRow("2010") << QDate(2010, 12, 31) << bytes("311210");
}

void TstProfileBuffer::readDayRequests() {
    QFETCH(QDate, date);
    QFETCH(QByteArray, dateBytes);
    test::PageBench bench;
    ProfileBuffer buffer;
    // readProfileDay returns true once all six blocks have been read into the buffer.
    QVERIFY(readProfileDay(bench.link, date, buffer));
    QCOMPARE(bench.status, QStringLiteral("Обмен состоялся"));
    // Six requests, one per block, each once, the block number first.
    std::vector<QByteArray> expected;
    for (int block = 0; block < 6; ++block)
        expected.push_back(test::requestFrame(0x37, QByteArray(1, char(block)) + dateBytes));
    QCOMPARE(bench.meter.requests(), expected);
}

void TstProfileBuffer::readDayFromTheMeter() {
    test::PageBench bench;
    const QDate date(2026, 11, 3);
    ProfileBuffer buffer;
    QVERIFY(readProfileDay(bench.link, date, buffer));
    // The buffer matches the meter's day record for record.
    QCOMPARE(contents(buffer), contents(bench.meter.group<ProfileData>().day(date)));
    // A day before the meter's first record comes back flagged throughout.
    QVERIFY(readProfileDay(bench.link, QDate(2009, 1, 1), buffer));
    for (int k = 0; k < 48; ++k)
        QVERIFY(buffer.isFlagged(k));
}

void TstProfileBuffer::failureStopsTheDay_data() {
    QTest::addColumn<int>("failingBlock");
    for (int block = 0; block < 6; ++block)
        QTest::addRow("block %d", block) << block;
}

void TstProfileBuffer::failureStopsTheDay() {
    QFETCH(int, failingBlock);
    test::PageBench bench;
    const QDate before(2026, 12, 1);
    const QDate after(2026, 12, 2);
    bench.meter.group<ProfileData>().setDay(before, plainDay(1000));
    bench.meter.group<ProfileData>().setDay(after, plainDay(2000));
    ProfileBuffer buffer;
    // The first read fills the buffer with 1000 + k, so intervals left over from it can be told
    // apart from new ones.
    QVERIFY(readProfileDay(bench.link, before, buffer));
    // Clearing the log leaves only the second read's requests to be counted.
    bench.meter.clearRequests();

    VirtualMeterPort::Options options;
    options.fault = VirtualMeterPort::Fault::Silent;
    options.faultOnce = true;
    // The first failingBlock requests are answered, and the next meets one Silent fault.
    options.spareRequests = failingBlock;
    bench.port.setOptions(options);
    // A lost exchange makes the read return false and leaves the failure text as status.
    QVERIFY(!readProfileDay(bench.link, after, buffer));
    QCOMPARE(bench.status, QStringLiteral("Ошибка обмена 1!"));
    // No block after the failing one is asked for, and none is asked twice.
    QCOMPARE(int(bench.meter.requests().size()), failingBlock + 1);
    for (int k = 0; k < 48; ++k) {
        // Blocks read before the failure hold the new day. The failing block and those after it
        // keep the previous day's values with status 0, so they stay unflagged.
        const int expected = k < failingBlock * 8 ? 2000 + k : 1000 + k;
        QCOMPARE(int(buffer.ProfileValues[std::size_t(k)]), expected);
        QCOMPARE(int(buffer.ProfileStatus[std::size_t(k)]), 0);
    }
}

// Supplies main and the application object for this test class.
QTEST_MAIN(TstProfileBuffer)
#include "tst_profile_buffer.moc"
