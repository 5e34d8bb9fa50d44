// The service values: the meter's bytes to numbers (and back where the program has a use for
// it), and the command each read puts on the line.

#include "link/fake_port.h"
#include "link/meter_link.h"
#include "link/test_clock.h"
#include "protocol/command_catalogue.h"
#include "protocol/service_values.h"
#include "support/fake_line.h"
#include "support/line_bytes.h"

#include <QTest>

#include <functional>

using namespace orvital;

using test::withCrc;

namespace {

using Line = test::FakeLine;

// The reply of a read whose data starts with the given bytes, zeros after up to the command's
// reply length, as the read takes it from the line.
Reply replyOf(std::uint8_t command, const QByteArray& dataHex,
              const std::function<Reply(MeterLink&)>& read) {
    // Each call builds a fresh FakeLine, so a scripted answer from one row never reaches the next.
    Line line;
    // The frame is four zero bytes, then the command code, then the data. For example, command
    // 0x28 with data "0215" gives 00 00 00 00 28 02 15 before padding.
    QByteArray frame =
        QByteArray::fromHex("00000000") + char(command) + QByteArray::fromHex(dataHex);
    // Zeros pad the frame to replyLengthOf(command) minus 2 bytes, so each row gives only the
    // leading data bytes it checks. withCrc is then applied to the padded frame.
    frame.append(QByteArray(replyLengthOf(command) - 2 - frame.size(), '\0'));
    line.port.answerNextWrite(withCrc(frame));
    const Reply reply = read(line.link);
    // qFatal stops the whole run instead of failing one row, because every decode that follows
    // would otherwise work on a reply that is not the scripted one.
    if (!reply.ok())
        qFatal("the scripted reply was not taken");
    return reply;
}

using Read = Reply (*)(MeterLink&);

} // namespace

// Registers ServiceEvent as a metatype so it can be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(ServiceEvent)

class TstServiceValues : public QObject {
    Q_OBJECT

private slots:
    // Every read of the page is a bare request of its command.
    void readFrames_data() {
        // The read function pointer is stored as void* and cast back to Read in readFrames, so the
        // column holds a type QTest can carry.
        QTest::addColumn<void*>("read");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("dataBytes");
        const auto row = [](const char* name, Read read, int command, int dataBytes) {
            QTest::newRow(name) << reinterpret_cast<void*>(read) << command << dataBytes;
        };
        row("version", readVersion, 0x28, 6);
        row("serial number", readSerial, 0x2F, 4);
        row("frequency", readFrequency, 0x81, 10);
        row("mains", readMains, 0x63, 7);
        row("release date", readReleaseDate, 0x66, 3);
        row("battery", readBatteryVoltage, 0x29, 2);
        row("operating hours", readOperatingHours, 0x69, 6);
        row("parametrisation", readParametrisation, 0x6B, 7);
    }
    void readFrames() {
        QFETCH(void*, read);
        QFETCH(int, command);
        QFETCH(int, dataBytes);
        Line line;
        // No answer is scripted here, so only the request frame and the reply size the read
        // reports are checked.
        const Reply reply = reinterpret_cast<Read>(read)(line.link);
        // Each read makes one write: a bare request of four zero bytes and the command code, with
        // withCrc applied, and no data.
        QCOMPARE(line.port.written.size(), std::size_t(1));
        QCOMPARE(line.port.written.front().toHex(' '),
                 withCrc(QByteArray::fromHex("00000000") + char(command)).toHex(' '));
        // The reply size ties each read to the data byte count in its row, for example 6 for the
        // version and 4 for the serial number.
        QCOMPARE(reply.size(), dataBytes);
    }

    void eventFrames_data() {
        QTest::addColumn<ServiceEvent>("event");
        QTest::addColumn<int>("command");
        QTest::newRow("switch-on") << ServiceEvent::SwitchOn << 0x2C;
        QTest::newRow("switch-off") << ServiceEvent::SwitchOff << 0x2B;
        QTest::newRow("cover opened") << ServiceEvent::CoverOpened << 0x61;
        QTest::newRow("cover closed") << ServiceEvent::CoverClosed << 0x62;
    }
    void eventFrames() {
        QFETCH(ServiceEvent, event);
        QFETCH(int, command);
        Line line;
        // The returned reply is ignored. Only the written frame shows which command the event
        // chose.
        readEventTime(line.link, event);
        QCOMPARE(line.port.written.front().toHex(' '),
                 withCrc(QByteArray::fromHex("00000000") + char(command)).toHex(' '));
    }

    // Byte 0 of an event reply is the day of the week, which has no effect.
    void eventStamp_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QDate>("date");
        // The data is seven BCD bytes: weekday, hour, minute, second, day, month and two-digit
        // year. So 03 14 25 36 21 12 07 gives 14:25:36 on 21 December 2007.
        QTest::newRow("14:25:36 21.12.07")
            << QByteArray("03142536211207") << QTime(14, 25, 36) << QDate(2007, 12, 21);
        QTest::newRow("weekday ignored")
            << QByteArray("FF142536211207") << QTime(14, 25, 36) << QDate(2007, 12, 21);
        // All zeros give a valid midnight time but an invalid date, because day 0 and month 0 make
        // no QDate.
        QTest::newRow("never happened: zeros")
            << QByteArray("00000000000000") << QTime(0, 0, 0) << QDate();
        // FF bytes are not decimal digits, so both the time and the date come out invalid.
        QTest::newRow("empty markers") << QByteArray("FFFFFFFFFFFFFF") << QTime() << QDate();
        // Hour 24 makes the time invalid while the date 01.01.26 still decodes, so time and date
        // are judged separately.
        QTest::newRow("hour 24") << QByteArray("00240000010126") << QTime() << QDate(2026, 1, 1);
    }
    void eventStamp() {
        QFETCH(QByteArray, data);
        QFETCH(QTime, time);
        QFETCH(QDate, date);
        // The row's data goes through a real SwitchOn read, so the decoder works on a reply as the
        // link delivers it.
        const Reply reply = replyOf(0x2C, data, [](MeterLink& link) {
            return readEventTime(link, ServiceEvent::SwitchOn);
        });
        const ServiceStamp stamp = decodeEventStamp(reply);
        QCOMPARE(stamp.time(), time);
        QCOMPARE(stamp.date(), date);
        // stamp.bytes keeps the six bytes after the weekday unchanged, even where the time or date
        // is invalid. mid(2) drops the weekday's two hex characters from the row.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(stamp.bytes.data()), 6).toHex().toUpper(),
                 data.mid(2).toUpper());
    }

    void stampFromATime() {
        const ServiceStamp stamp =
            ServiceStamp::from(QDateTime(QDate(2007, 12, 21), QTime(14, 25, 36)));
        // from() writes BCD in the reply's order: hour, minute, second, day, month, then the
        // year's last two digits (07 for 2007).
        const std::array<std::uint8_t, 6> expected{0x14, 0x25, 0x36, 0x21, 0x12, 0x07};
        QCOMPARE(stamp.bytes, expected);
        // A date in 2100 throws RangeError instead of producing a stamp.
        QVERIFY_THROWS_EXCEPTION(RangeError,
                                 ServiceStamp::from(QDateTime(QDate(2100, 1, 1), QTime(0, 0))));
    }

    void version_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        // Major and minor are the BCD bytes 0x02 and 0x15. The four bytes after them must come
        // back unchanged from encode.
        QTest::newRow("2.15") << QByteArray("021515030500") << 2 << 15;
        QTest::newRow("1.5") << QByteArray("010515030600") << 1 << 5;
    }
    void version() {
        QFETCH(QByteArray, data);
        QFETCH(int, major);
        QFETCH(int, minor);
        const FirmwareVersion version = FirmwareVersion::decode(replyOf(0x28, data, readVersion));
        QCOMPARE(version.majorNumber(), major);
        QCOMPARE(version.minorNumber(), minor);
        // encode() returns all six bytes, so the trailing bytes read from the meter survive a
        // decode-then-encode round trip.
        const auto encoded = version.encode();
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(encoded.data()), 6),
                 QByteArray::fromHex(data));
    }

    void serialNumber_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("number");
        // The serial number is a plain big-endian 32-bit integer, not BCD: 0x00BC614E is 12345678.
        QTest::newRow("12345678") << QByteArray("00BC614E") << 12345678;
        // The four bytes decode as a signed int, so FFFFFFFF is -1 and 80000000 is the most
        // negative int. Both encode back to the same bytes.
        QTest::newRow("all ones, signed") << QByteArray("FFFFFFFF") << -1;
        QTest::newRow("top bit") << QByteArray("80000000") << int(0x80000000u);
    }
    void serialNumber() {
        QFETCH(QByteArray, data);
        QFETCH(int, number);
        QCOMPARE(decodeSerialNumber(replyOf(0x2F, data, readSerial)), number);
        const auto encoded = encodeSerialNumber(number);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(encoded.data()), 4),
                 QByteArray::fromHex(data));
    }

    // The numbers the service page shows with their units: voltage 0.1 V, current 0.01 A, power
    // W, frequency 0.01 Hz, battery 0.01 V without the meter's first digit, hours.
    void numbers_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("number");
        // Mains data is seven BCD bytes: voltage in two, current in two and power in three. Each
        // row puts its digits in its field's place, and replyOf zero-fills the rest.
        QTest::newRow("voltage 220,5") << "voltage" << QByteArray("2205") << 2205;
        QTest::newRow("current 05,12") << "current" << QByteArray("00000512") << 512;
        QTest::newRow("power 1234") << "power" << QByteArray("00000000001234") << 1234;
        QTest::newRow("power 0") << "power" << QByteArray("00000000000000") << 0;
        // 100000 W uses all six digits of the three-byte power field.
        QTest::newRow("power 100000") << "power" << QByteArray("00000000100000") << 100000;
        QTest::newRow("power 5") << "power" << QByteArray("00000000000005") << 5;
        QTest::newRow("frequency 50,00") << "frequency" << QByteArray("5000") << 5000;
        QTest::newRow("battery 3,12") << "battery" << QByteArray("0312") << 312;
        // The battery's first BCD digit is dropped, so 13 05 gives 305, which is 3.05 V.
        QTest::newRow("battery 3,05 drops the 1") << "battery" << QByteArray("1305") << 305;
        // Operating hours are two three-byte BCD fields, meter hours first and battery hours
        // second. Both rows use the same bytes and pick one field each.
        QTest::newRow("meter hours 012345") << "meter hours" << QByteArray("012345006789") << 12345;
        QTest::newRow("battery hours 006789")
            << "battery hours" << QByteArray("012345006789") << 6789;
    }
    void numbers() {
        QFETCH(QString, value);
        QFETCH(QByteArray, data);
        QFETCH(int, number);
        // made starts at -1, so a value name that matches no branch fails the compare instead of
        // passing by chance.
        int made = -1;
        if (value == "voltage")
            made = MainsValues::decode(replyOf(0x63, data, readMains)).decivolts();
        else if (value == "current")
            made = MainsValues::decode(replyOf(0x63, data, readMains)).centiamperes();
        else if (value == "power")
            made = MainsValues::decode(replyOf(0x63, data, readMains)).watts();
        else if (value == "frequency")
            made = FrequencyReply::decode(replyOf(0x81, data, readFrequency)).centihertz();
        else if (value == "battery")
            made = BatteryVoltage::decode(replyOf(0x29, data, readBatteryVoltage)).centivolts();
        else if (value == "meter hours")
            made = OperatingHours::decode(replyOf(0x69, data, readOperatingHours)).meterHours();
        else if (value == "battery hours")
            made = OperatingHours::decode(replyOf(0x69, data, readOperatingHours)).batteryHours();
        QCOMPARE(made, number);
    }

    void mainsEncodeBack() {
        // These are raw bytes, turned back to hex for replyOf. The decoded 220.5 V, 5.12 A and
        // 1234 W must encode to the same seven bytes.
        const QByteArray data = QByteArray::fromHex("22050512001234");
        const MainsValues mains = MainsValues::decode(replyOf(0x63, data.toHex(), readMains));
        const auto encoded = mains.encode();
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(encoded.data()), 7), data);
    }

    void releaseDate_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QDate>("date");
        // Release date bytes are day, month and two-digit year in BCD, so 07 03 06 is 7 March
        // 2006.
        QTest::newRow("07.03.06") << QByteArray("070306") << QDate(2006, 3, 7);
        QTest::newRow("empty markers") << QByteArray("FFFFFF") << QDate();
    }
    void releaseDate() {
        QFETCH(QByteArray, data);
        QFETCH(QDate, date);
        QCOMPARE(ReleaseDate::decode(replyOf(0x66, data, readReleaseDate)).date(), date);
    }
};

// Runs the test object under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstServiceValues)
#include "tst_service_values.moc"
