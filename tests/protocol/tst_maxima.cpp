// The maxima records both ways, and the frames of the read and of the reset.

#include "link/fake_port.h"
#include "link/meter_link.h"
#include "link/test_clock.h"
#include "protocol/maxima.h"
#include "support/fake_line.h"
#include "support/line_bytes.h"

#include <QTest>

using namespace orvital;
using test::spanOf;

using test::withCrc;

namespace {

using Line = test::FakeLine;

} // namespace

// Declared so MaximumQuantity can be a column type.
Q_DECLARE_METATYPE(MaximumQuantity)

class TstMaxima : public QObject {
    Q_OBJECT

private slots:
    // Value bytes, then hh mm ss dd mo yy: the non-resettable record first.
    void records_data() {
        // data is hex text, turned into bytes in records(); it is sixteen bytes, two records of
        // two value bytes and six stamp bytes each.
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("nonResettable");
        QTest::addColumn<QTime>("nonResettableTime");
        QTest::addColumn<QDate>("nonResettableDate");
        QTest::addColumn<int>("resettable");
        QTest::addColumn<QTime>("resettableTime");
        QTest::addColumn<QDate>("resettableDate");
        // Values read digit by digit, so 23 45 is 2345, which with the voltage divisor of 10 is
        // 234,5 V; 010126 is 1 January 2026.
        QTest::newRow("234,5 and 220,1 V")
            << QByteArray("2345 123005 070306 2201 080000 010126") << 2345 << QTime(12, 30, 5)
            << QDate(2006, 3, 7) << 2201 << QTime(8, 0, 0) << QDate(2026, 1, 1);
        // Nibbles above 9 still count as digits: 0A00 is 10 times 100, which is 1000, and FFFF is
        // 15000 + 1500 + 150 + 15, which is 16665; a zero stamp gives midnight but no date, and FF
        // stamps give neither.
        QTest::newRow("letters read digit-wise, no date in zeros")
            << QByteArray("0A00 000000 000000 FFFF FFFFFF FFFFFF") << 1000 << QTime(0, 0) << QDate()
            << 16665 << QTime() << QDate();
    }
    void records() {
        QFETCH(QByteArray, data);
        QFETCH(int, nonResettable);
        QFETCH(QTime, nonResettableTime);
        QFETCH(QDate, nonResettableDate);
        QFETCH(int, resettable);
        QFETCH(QTime, resettableTime);
        QFETCH(QDate, resettableDate);
        // The row's text is turned into bytes here, since the spaces in it are skipped by fromHex.
        const QByteArray bytes = QByteArray::fromHex(data);
        const MaximaRecords records = MaximaRecords::decode(spanOf(bytes));
        QCOMPARE(records.nonResettable.digits(), nonResettable);
        QCOMPARE(records.nonResettable.at.time(), nonResettableTime);
        QCOMPARE(records.nonResettable.at.date(), nonResettableDate);
        QCOMPARE(records.resettable.digits(), resettable);
        QCOMPARE(records.resettable.at.time(), resettableTime);
        QCOMPARE(records.resettable.at.date(), resettableDate);
        // Encoding must return the same sixteen bytes, including the non-decimal ones, and
        // decoding fifteen bytes throws RangeError.
        const auto encoded = records.encode();
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(encoded.data()), 16), bytes);
        QVERIFY_THROWS_EXCEPTION(RangeError, MaximaRecords::decode(spanOf(bytes.left(15))));
    }

    // Voltage divides by 10, current and power by 100, and any other value throws RangeError.
    void divisors() {
        QCOMPARE(maximumDivisor(MaximumQuantity::Voltage), 10);
        QCOMPARE(maximumDivisor(MaximumQuantity::Current), 100);
        QCOMPARE(maximumDivisor(MaximumQuantity::Power), 100);
        QVERIFY_THROWS_EXCEPTION(RangeError, maximumDivisor(MaximumQuantity(3)));
    }

    // A read is address, command 0x33 and the quantity byte; a reset is address, command 0x12,
    // eight zero bytes and the quantity byte.
    void frames_data() {
        QTest::addColumn<MaximumQuantity>("quantity");
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<QByteArray>("reset");
        QTest::newRow("voltage") << MaximumQuantity::Voltage << QByteArray("000000003300")
                                 << QByteArray("0000000012 0000000000000000 00");
        QTest::newRow("current") << MaximumQuantity::Current << QByteArray("000000003301")
                                 << QByteArray("0000000012 0000000000000000 01");
        QTest::newRow("power") << MaximumQuantity::Power << QByteArray("000000003302")
                               << QByteArray("0000000012 0000000000000000 02");
    }
    // Only the read is answered; the reset is sent anyway, and both frames are checked in the
    // order written.
    void frames() {
        QFETCH(MaximumQuantity, quantity);
        QFETCH(QByteArray, read);
        QFETCH(QByteArray, reset);
        Line line;
        line.port.answerNextWrite(
            withCrc(QByteArray::fromHex("0000000033 2345 123005 070306 2201 080000 010126")));
        const Reply reply = readMaxima(line.link, quantity);
        QVERIFY(reply.ok());
        // The scripted reply's second record is 2201, the resettable one.
        QCOMPARE(MaximaRecords::decode(reply).resettable.digits(), 2201);
        resetMaximum(line.link, quantity);
        QCOMPARE(line.port.written.size(), std::size_t(2));
        QCOMPARE(line.port.written[0].toHex(' '), withCrc(QByteArray::fromHex(read)).toHex(' '));
        QCOMPARE(line.port.written[1].toHex(' '), withCrc(QByteArray::fromHex(reset)).toHex(' '));
    }
};

QTEST_GUILESS_MAIN(TstMaxima)
#include "tst_maxima.moc"
