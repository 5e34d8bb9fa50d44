// A day type of the tariff schedule: its points from the meter's bytes and back, and the frames
// of its read and write.

#include "base/error.h"
#include "link/fake_port.h"
#include "link/meter_link.h"
#include "link/test_clock.h"
#include "protocol/schedule_day.h"
#include "support/fake_line.h"
#include "support/line_bytes.h"

#include <QTest>

using namespace orvital;
using test::bytesOf;
using test::spanOf;

namespace {

using Point = std::optional<ChangePoint>;

// A day type with these points first and the rest inactive.
ScheduleDay dayOf(std::initializer_list<ChangePoint> points) {
    // Points fill from index 0 in the order given; the slots after them keep a default
    // ScheduleDay's inactive points.
    ScheduleDay day;
    int at = 0;
    for (const ChangePoint& point : points)
        day.points[at++] = point;
    return day;
}

using Line = test::FakeLine;

} // namespace

// The optional point has to be a declared metatype before it can be a QTest data column.
Q_DECLARE_METATYPE(Point)

class TstScheduleDay : public QObject {
    Q_OBJECT

private slots:
    // The top two bits of the first byte are the tariff minus one, and its low six bits are the
    // BCD hour. The second byte is the BCD minutes. So 47 is 01 000111, tariff 2 at 07, and C7 is
    // 11 000111, tariff 4 at 07. FF FF and any hour past 23 or minute past 59 give no point.
    void pointFromBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Point>("point");
        QTest::newRow("47 30") << QByteArray::fromHex("4730") << Point(ChangePoint{7, 30, 2});
        QTest::newRow("C7 00") << QByteArray::fromHex("C700") << Point(ChangePoint{7, 0, 4});
        QTest::newRow("23 59") << QByteArray::fromHex("2359") << Point(ChangePoint{23, 59, 1});
        QTest::newRow("62 00") << QByteArray::fromHex("6200") << Point(ChangePoint{22, 0, 2});
        QTest::newRow("FF FF inactive") << QByteArray::fromHex("FFFF") << Point();
        QTest::newRow("24 00 no time") << QByteArray::fromHex("2400") << Point();
        QTest::newRow("23 60 no time") << QByteArray::fromHex("2360") << Point();
        // BCD digits are not checked beyond the time of day: 1A reads as 10 + 10 hours.
        QTest::newRow("1A 05 odd digit")
            << QByteArray::fromHex("1A05") << Point(ChangePoint{20, 5, 1});
    }
    void pointFromBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(Point, point);
        QCOMPARE(decodeChangePoint(std::uint8_t(bytes[0]), std::uint8_t(bytes[1])), point);
    }

    // A point outside the ranges (tariff outside 1..4, hour 24, minute 60) encodes as the inactive
    // FF FF rather than raising. 23:59 tariff 4 is 11 100011 = E3, then 59.
    void pointToBytes_data() {
        QTest::addColumn<Point>("point");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("22:00 tariff 2")
            << Point(ChangePoint{22, 0, 2}) << QByteArray::fromHex("6200");
        QTest::newRow("23:59 tariff 4")
            << Point(ChangePoint{23, 59, 4}) << QByteArray::fromHex("E359");
        QTest::newRow("00:00 tariff 1")
            << Point(ChangePoint{0, 0, 1}) << QByteArray::fromHex("0000");
        QTest::newRow("inactive") << Point() << QByteArray::fromHex("FFFF");
        QTest::newRow("tariff 5") << Point(ChangePoint{8, 0, 5}) << QByteArray::fromHex("FFFF");
        QTest::newRow("tariff 0") << Point(ChangePoint{8, 0, 0}) << QByteArray::fromHex("FFFF");
        QTest::newRow("24:00") << Point(ChangePoint{24, 0, 1}) << QByteArray::fromHex("FFFF");
        QTest::newRow("10:60") << Point(ChangePoint{10, 60, 1}) << QByteArray::fromHex("FFFF");
    }
    void pointToBytes() {
        QFETCH(Point, point);
        QFETCH(QByteArray, bytes);
        QCOMPARE(bytesOf(encodeChangePoint(point)).toHex(' '), bytes.toHex(' '));
    }

    // Sixteen bytes are eight points of two bytes each. Inactive slots keep their place, so C7 30
    // lands at index 3, not 2, and encoding gives back the same bytes.
    void dayBothWays() {
        const QByteArray bytes =
            QByteArray::fromHex("07 00 62 00 FF FF C7 30 FF FF FF FF FF FF 23 59");
        const ScheduleDay day = ScheduleDay::decode(spanOf(bytes));
        ScheduleDay expected;
        expected.points[0] = ChangePoint{7, 0, 1};
        expected.points[1] = ChangePoint{22, 0, 2};
        expected.points[3] = ChangePoint{7, 30, 4};
        expected.points[7] = ChangePoint{23, 59, 1};
        QCOMPARE(day, expected);
        QCOMPARE(bytesOf(day.encode()).toHex(' '), bytes.toHex(' '));
        QVERIFY_THROWS_EXCEPTION(RangeError, ScheduleDay::decode(spanOf(bytes.left(15))));
    }

    // The month goes in the high nibble and the day type in the low one. So March (2), Monday (1)
    // gives 0x21, and December (11), holiday (7) gives 0xB7.
    void selector_data() {
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("dayType");
        QTest::addColumn<int>("selector");
        QTest::newRow("January, Sunday") << 0 << 0 << 0x00;
        QTest::newRow("March, Monday") << 2 << 1 << 0x21;
        QTest::newRow("December, holiday") << 11 << 7 << 0xB7;
    }
    void selector() {
        QFETCH(int, month);
        QFETCH(int, dayType);
        QFETCH(int, selector);
        QCOMPARE(int(daySelector(month, dayType)), selector);
    }

    // Monday of March with 07:00 tariff 1 and 22:00 tariff 2, the rest inactive.
    void writeFrame() {
        // The write is command 11 with the sixteen point bytes followed by the selector 21 as the
        // last byte. Exactly one frame is sent, and no answer is scripted.
        Line line;
        const Reply reply = writeScheduleDay(line.link, 2, 1, dayOf({{7, 0, 1}, {22, 0, 2}}));
        QCOMPARE(line.port.written.size(), std::size_t(1));
        QCOMPARE(line.port.written.front().toHex(' '),
                 test::requestFrame(0x11, QByteArray::fromHex("07 00 62 00 FF FF FF FF FF FF FF FF "
                                                              "FF FF FF FF 21"))
                     .toHex(' '));
        QCOMPARE(reply.verdict(), Verdict::WrongLength); // nobody answered
    }

    // The read is command 31 with only the selector as data. The points come back in the order
    // sent, so 07:30 precedes 07:00 rather than being sorted.
    void readFrameAndReply() {
        Line line;
        const QByteArray data =
            QByteArray::fromHex("47 30 C7 00 FF FF FF FF FF FF FF FF FF FF FF FF");
        line.port.answerNextWrite(test::withCrc(QByteArray::fromHex("00000000 31") + data));
        const Reply reply = readScheduleDay(line.link, 11, 7);
        QCOMPARE(line.port.written.front().toHex(' '),
                 test::requestFrame(0x31, QByteArray::fromHex("B7")).toHex(' '));
        QVERIFY(reply.ok());
        QCOMPARE(ScheduleDay::decode(reply), dayOf({{7, 30, 2}, {7, 0, 4}}));
    }
};

QTEST_GUILESS_MAIN(TstScheduleDay)
#include "tst_schedule_day.moc"
