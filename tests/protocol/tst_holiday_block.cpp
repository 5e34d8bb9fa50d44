// A block of the holiday table: its dates from the meter's bytes and back, and the frames of its
// read and write.

#include "base/error.h"
#include "link/fake_port.h"
#include "link/meter_link.h"
#include "link/test_clock.h"
#include "protocol/holiday_block.h"
#include "support/fake_line.h"
#include "support/line_bytes.h"

#include <QTest>

using namespace orvital;
using test::bytesOf;
using test::spanOf;

namespace {

using Place = std::optional<HolidayDate>;

// A block with these places first and the rest empty.
HolidayDates datesOf(std::initializer_list<Place> places) {
    // Starts from a default block, whose places the "empty" row of blockBothWays shows encoding as
    // sixteen FF bytes, so any place not given here stays empty.
    HolidayDates dates;
    // Places fill from index 0 in the order given, so the first entry of the list becomes place 0
    // of the block.
    int at = 0;
    for (const Place& place : places)
        dates.places[at++] = place;
    return dates;
}

using Line = test::FakeLine;

} // namespace

// These declarations let QTest columns and QFETCH carry the optional date and the whole block as
// row data.
Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(HolidayDates)

class TstHolidayBlock : public QObject {
    Q_OBJECT

private slots:
    // Each row is a day byte then a month byte, and each byte reads its two hex digits as decimal
    // digits, so 0x23 0x02 is day 23 of month 2.
    void dateFromBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Place>("place");
        QTest::newRow("23 02") << QByteArray::fromHex("2302") << Place(HolidayDate{23, 2});
        // No calendar check on reading.
        QTest::newRow("31 02") << QByteArray::fromHex("3102") << Place(HolidayDate{31, 2});
        // A zero day and month still decode to a date, not to an empty place.
        QTest::newRow("00 00") << QByteArray::fromHex("0000") << Place(HolidayDate{0, 0});
        QTest::newRow("31 12") << QByteArray::fromHex("3112") << Place(HolidayDate{31, 12});
        // FF FF is the marker of an empty place.
        QTest::newRow("FF FF empty") << QByteArray::fromHex("FFFF") << Place();
        // Month 0x13 reads as 13 and day 0x32 reads as 32, both out of range, so these decode to
        // an empty place rather than to a date.
        QTest::newRow("01 13 no month") << QByteArray::fromHex("0113") << Place();
        QTest::newRow("32 01 no day") << QByteArray::fromHex("3201") << Place();
    }
    // Each byte is cast to std::uint8_t before the call, so 0xFF arrives as 255 whatever the
    // signedness of char.
    void dateFromBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(Place, place);
        QCOMPARE(decodeHolidayDate(std::uint8_t(bytes[0]), std::uint8_t(bytes[1])), place);
    }

    // A block is sixteen bytes, eight places of two bytes each, and an empty place is written as
    // FF FF; every row is checked in both directions.
    void blockBothWays_data() {
        QTest::addColumn<HolidayDates>("dates");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("01.01, 08.03, empty")
            << datesOf({HolidayDate{1, 1}, HolidayDate{8, 3}, Place()})
            << QByteArray::fromHex("01 01 08 03 FF FF FF FF FF FF FF FF FF FF FF FF");
        // Eight dates fill block 0 exactly; the three that remain of the same list go to block 1
        // in the next row.
        QTest::newRow("default list, block 0")
            << datesOf({HolidayDate{1, 1}, HolidayDate{2, 1}, HolidayDate{23, 2}, HolidayDate{8, 3},
                        HolidayDate{1, 5}, HolidayDate{2, 5}, HolidayDate{9, 5},
                        HolidayDate{12, 6}})
            << QByteArray::fromHex("01 01 02 01 23 02 08 03 01 05 02 05 09 05 12 06");
        QTest::newRow("default list, block 1")
            << datesOf({HolidayDate{5, 10}, HolidayDate{7, 11}, HolidayDate{12, 12}})
            << QByteArray::fromHex("05 10 07 11 12 12 FF FF FF FF FF FF FF FF FF FF");
        QTest::newRow("empty") << HolidayDates() << QByteArray(16, char(0xFF));
    }
    // The bytes are compared as spaced hex text so that a failure prints readable bytes; decoding
    // the same bytes must then give back the same block.
    void blockBothWays() {
        QFETCH(HolidayDates, dates);
        QFETCH(QByteArray, bytes);
        QCOMPARE(bytesOf(dates.encode()).toHex(' '), bytes.toHex(' '));
        QCOMPARE(HolidayDates::decode(spanOf(bytes)), dates);
    }

    // Encoding a day of 160 throws RangeError, and decoding needs the full sixteen bytes, so
    // fifteen bytes throw as well.
    void limits() {
        QVERIFY_THROWS_EXCEPTION(RangeError, encodeHolidayDate(HolidayDate{160, 1}));
        QVERIFY_THROWS_EXCEPTION(RangeError, HolidayDates::decode(spanOf(QByteArray(15, '\0'))));
    }

    void writeFrames_data() {
        QTest::addColumn<int>("block");
        QTest::newRow("block 0") << 0;
        QTest::newRow("block 1") << 1;
    }
    // Runs once for block 0 and once for block 1; no reply is scripted, and only the single frame
    // written is checked.
    void writeFrames() {
        QFETCH(int, block);
        Line line;
        // The block number goes after the sixteen data bytes, as the last data byte of a frame
        // with command 0x10.
        writeHolidayBlock(line.link, block, datesOf({HolidayDate{1, 1}, HolidayDate{8, 3}}));
        QCOMPARE(line.port.written.size(), std::size_t(1));
        QCOMPARE(line.port.written.front().toHex(' '),
                 test::requestFrame(0x10, QByteArray::fromHex("01 01 08 03 FF FF FF FF FF FF FF FF "
                                                              "FF FF FF FF") +
                                              QByteArray(1, char(block)))
                     .toHex(' '));
    }

    // Reads block 1 and decodes the reply's data with the same rules as dateFromBytes.
    void readFrameAndReply() {
        Line line;
        const QByteArray data =
            QByteArray::fromHex("23 02 31 02 00 00 FF FF 01 13 32 01 07 11 FF FF");
        // The scripted reply is four zero address bytes, the command 0x30 and the sixteen bytes,
        // with the CRC appended by withCrc.
        line.port.answerNextWrite(test::withCrc(QByteArray::fromHex("00000000 30") + data));
        // The request is command 0x30 with the block number as its only data byte.
        const Reply reply = readHolidayBlock(line.link, 1);
        QCOMPARE(line.port.written.front().toHex(' '),
                 test::requestFrame(0x30, QByteArray::fromHex("01")).toHex(' '));
        QVERIFY(reply.ok());
        // Traced place by place: 23.02, 31.02 with no calendar check, 00.00, FF FF empty, month 13
        // empty, day 32 empty, 07.11, and a last FF FF that is empty too.
        QCOMPARE(HolidayDates::decode(reply),
                 datesOf({HolidayDate{23, 2}, HolidayDate{31, 2}, HolidayDate{0, 0}, Place(),
                          Place(), Place(), HolidayDate{7, 11}}));
    }
};

// The macro supplies a main that runs the slots without a GUI application; the .moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TstHolidayBlock)
#include "tst_holiday_block.moc"
