// The power-profile block both ways: the request of a block of a day, the half hours of a reply,
// and the bytes the day's read puts on the line.

#include "base/error.h"
#include "link/fake_port.h"
#include "link/meter_link.h"
#include "link/test_clock.h"
#include "protocol/profile_block.h"
#include "support/fake_line.h"
#include "support/line_bytes.h"

#include <QTest>

using namespace orvital;

namespace {

// Copies a fixed array into a QByteArray for comparison with the expected frame bytes.
template <std::size_t N> QByteArray toBytes(const std::array<std::uint8_t, N>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(N));
}

using Line = test::FakeLine;

// A block of eight records with distinct values, all valid.
QByteArray plainBlockData() {
    // Record r is three bytes: 0x10 plus r, then r, then status 0, so its value, low byte first,
    // is 0x10 + r + 256r, and record 7 is 0x0717.
    QByteArray data;
    for (int r = 0; r < 8; ++r)
        data.append(char(0x10 + r)).append(char(r)).append('\0');
    return data;
}

} // namespace

// Covers the request of a block, its records and the stop of a day's read at a missing reply.
class TstProfileBlock : public QObject {
    Q_OBJECT

private slots:
    // The frame of one block: the block number plain, then the date in BCD, year within the
    // century.
    void blockRequest_data() {
        // The frame is four address bytes, command 0x37, the block number as a plain byte, then dd
        // mo yy in BCD.
        QTest::addColumn<int>("block");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QByteArray>("frame"); // without its CRC
        QTest::newRow("7 March 2006, block 0")
            << 0 << QDate(2006, 3, 7) << QByteArray::fromHex("0000000037 00 070306");
        // The year is reduced to its place in the century, so 2000 is sent as 00.
        QTest::newRow("2000 is 00")
            << 5 << QDate(2000, 10, 1) << QByteArray::fromHex("0000000037 05 011000");
        QTest::newRow("2009 is 09")
            << 3 << QDate(2009, 2, 28) << QByteArray::fromHex("0000000037 03 280209");
        QTest::newRow("2010 is 10")
            << 1 << QDate(2010, 12, 31) << QByteArray::fromHex("0000000037 01 311210");
    }
    // encodeProfileRequest gives the bytes after the five of address and command; the read sends
    // the full frame once and gets no answer.
    void blockRequest() {
        QFETCH(int, block);
        QFETCH(QDate, day);
        QFETCH(QByteArray, frame);
        QCOMPARE(toBytes(encodeProfileRequest(block, day)), frame.mid(5));
        Line line;
        const Reply reply = readProfileBlock(line.link, block, day);
        QCOMPARE(line.port.written.size(), std::size_t(1));
        QCOMPARE(line.port.written.front().toHex(' '), test::withCrc(frame).toHex(' '));
        // With nothing scripted, the read ends with WrongLength.
        QCOMPARE(reply.verdict(), Verdict::WrongLength); // nobody answered
    }

    // Blocks run from 0 to 5, and an invalid date is refused like a bad block number.
    void requestOutsideItsRangeStaysOffTheLine_data() {
        QTest::addColumn<int>("block");
        QTest::addColumn<QDate>("day");
        QTest::newRow("block -1") << -1 << QDate(2006, 3, 7);
        QTest::newRow("block 6") << 6 << QDate(2006, 3, 7);
        QTest::newRow("no date") << 0 << QDate();
    }
    // Each of these throws RangeError before any frame is written.
    void requestOutsideItsRangeStaysOffTheLine() {
        QFETCH(int, block);
        QFETCH(QDate, day);
        Line line;
        QVERIFY_THROWS_EXCEPTION(RangeError, readProfileBlock(line.link, block, day));
        QVERIFY(line.port.written.empty());
    }

    // One record of a block: its three bytes at its place, the rest of the block plain.
    void records_data() {
        // Each row places three bytes at one record, low value byte, high value byte, status. The
        // figures follow value / 5 for watt-hours, rounded down (1234 gives 246), value × 2 for
        // the export, and value × 4 for power.
        QTest::addColumn<int>("record");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("energyWh");     // the table's
        QTest::addColumn<int>("energyDeciWh"); // the export's
        QTest::addColumn<int>("powerDeciW");
        QTest::newRow("largest value")
            << 0 << QByteArray::fromHex("FFFF00") << 65535 << 0 << 13107 << 131070 << 262140;
        QTest::newRow("value 4") << 3 << QByteArray::fromHex("040000") << 4 << 0 << 0 << 8 << 16;
        QTest::newRow("flagged 500")
            << 7 << QByteArray::fromHex("F40102") << 500 << 2 << 100 << 1000 << 2000;
        QTest::newRow("export's 1234")
            << 5 << QByteArray::fromHex("D20400") << 1234 << 0 << 246 << 2468 << 4936;
        // A status of 0xFF is kept whole and marks the record as flagged.
        QTest::newRow("status FF")
            << 1 << QByteArray::fromHex("0500FF") << 5 << 0xFF << 1 << 10 << 20;
    }
    void records() {
        QFETCH(int, record);
        QFETCH(QByteArray, bytes);
        QFETCH(int, value);
        QFETCH(int, status);
        QFETCH(int, energyWh);
        QFETCH(int, energyDeciWh);
        QFETCH(int, powerDeciW);
        // Builds the plain 24 bytes and overwrites the three bytes of the chosen record, at offset
        // record × 3.
        QByteArray data = plainBlockData();
        data.replace(record * 3, 3, bytes);
        std::array<std::uint8_t, ProfileBlockBytes> raw{};
        std::copy(data.begin(), data.end(), raw.begin());

        const ProfileBlock block = decodeProfileBlock(raw);
        // Every other record must still decode to its plain value with status 0.
        for (int r = 0; r < ProfileRecordsPerBlock; ++r) {
            const ProfileRecord expected =
                r == record ? ProfileRecord{std::uint16_t(value), std::uint16_t(status)}
                            : ProfileRecord{std::uint16_t(0x10 + r + 256 * r), 0};
            QCOMPARE(block[std::size_t(r)], expected);
        }
        const ProfileRecord& decoded = block[std::size_t(record)];
        // A record is flagged exactly when its status is not zero.
        QCOMPARE(decoded.flagged(), status != 0);
        QCOMPARE(profileEnergyWh(decoded.value), energyWh);
        QCOMPARE(profileEnergyDeciWh(decoded.value), energyDeciWh);
        QCOMPARE(profilePowerDeciW(decoded.value), powerDeciW);
        // Encoding the decoded block must give back the same bytes.
        QCOMPARE(toBytes(encodeProfileBlock(block)).toHex(), data.toHex());
    }

    // The day goes block by block from 0 and ends at the first reply that does not come.
    void dayStopsAtTheFirstFailure() {
        // Only block 0 is answered; the request for block 1 of the same day goes unanswered and
        // ends the read.
        Line line;
        line.port.answerNextWrite(
            test::withCrc(QByteArray::fromHex("0000000037") + plainBlockData()));
        QList<int> taken;
        ProfileBlock first{};
        const Verdict verdict =
            readProfileBlocks(line.link, QDate(2006, 3, 7), [&](int block, const ProfileBlock& b) {
                taken.append(block);
                first = b;
            });
        QCOMPARE(verdict, Verdict::WrongLength);
        QCOMPARE(taken, QList<int>{0});
        // Record 7 of the plain block is 0x0717 with status 0.
        QCOMPARE(first[7], (ProfileRecord{0x0717, 0}));
        QCOMPARE(line.port.written.size(), std::size_t(2));
        // The second frame asks for block 1 of 07.03.06.
        QCOMPARE(line.port.written.back().toHex(),
                 test::withCrc(QByteArray::fromHex("0000000037 01 070306")).toHex());
    }
};

// A GUI-less main; the .moc include belongs to the Q_OBJECT class in this file.
QTEST_GUILESS_MAIN(TstProfileBlock)
#include "tst_profile_block.moc"
