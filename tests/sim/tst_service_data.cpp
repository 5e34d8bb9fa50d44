/*
 * Checks the meter's service-data group through a VirtualMeter whose TestClock stands at Start.
 * Setters on the ServiceData reached by meter.group<ServiceData>() fix what the meter holds.
 * askFrame and askData then send a one-byte command and give back either the whole reply frame or
 * its data. The cases cover exact frames, event time stamps, the plausibility of a fresh meter's
 * values, operating hours that grow with the clock, steady and varying mains readings, silence on
 * requests with a surplus byte, and setters that throw RangeError. Each test builds its own clock
 * and meter, so no state passes from one test to the next.
 */
#include "base/error.h"
#include "link/test_clock.h"
#include "sim/service_data.h"
#include "sim/virtual_meter.h"
#include "support/meter_requests.h"

#include <QTest>

#include <set>

using namespace orvital;
using test::askData;
using test::askFrame;

namespace {

// fromHex skips characters that are not hex digits, so the blanks that group bytes in the tables
// below are ignored.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// A request to address 0 and the whole reply frame, or nothing when the meter stays silent.
int bcd(char byte) {
    // Reads one BCD byte with the high nibble as tens and the low nibble as units: 0x59 gives
    // 5*10+9 = 59. Nibbles above 9 are not refused here; isBcd checks them separately.
    const auto b = std::uint8_t(byte);
    return (b >> 4) * 10 + (b & 0x0F);
}

// True when every nibble of every byte is a decimal digit; an empty array passes.
bool isBcd(const QByteArray& data) {
    for (const char c : data)
        if ((std::uint8_t(c) >> 4) > 9 || (std::uint8_t(c) & 0x0F) > 9)
            return false;
    return true;
}

// A number from consecutive BCD bytes, most significant pair first.
int bcdNumber(const QByteArray& data, int from, int count) {
    // Example: bytes 00 02 50 with count 3 give 0, then 0*100+2 = 2, then 2*100+50 = 250. Up to
    // four bytes fit in an int.
    int value = 0;
    for (int i = 0; i < count; ++i)
        value = value * 100 + bcd(data.at(from + i));
    return value;
}

// A time stamp reply: weekday, hours, minutes, seconds, day, month, two-digit year.
QDateTime stampOf(const QByteArray& data) {
    // Byte 0, the weekday, is not used here. The other six bytes are BCD, and the year is read as
    // 2000 plus two digits, so a stamp can only stand for years 2000 to 2099.
    return QDateTime(QDate(2000 + bcd(data.at(6)), bcd(data.at(5)), bcd(data.at(4))),
                     QTime(bcd(data.at(1)), bcd(data.at(2)), bcd(data.at(3))));
}

// The clock's present in every test; event stamps and release dates are judged against it.
const QDateTime Start(QDate(2026, 12, 11), QTime(10, 0, 0));

// Pairs an event with the hex text of the one-byte command that reads its time stamp.
struct EventRow {
    ServiceData::Event event;
    const char* command;
};

// eventStamps_data, eventStamps and demoMeterIsPlausible all loop over this table, so an event is
// only tested once it has a row here.
const EventRow EventRows[] = {
    {ServiceData::Event::SwitchOn, "2C"},        {ServiceData::Event::SwitchOff, "2B"},
    {ServiceData::Event::CoverOpened, "61"},     {ServiceData::Event::CoverClosed, "62"},
    {ServiceData::Event::Parametrisation, "6B"},
};

} // namespace

// Needed so that ServiceData::Event can be a QTest column and be read back with QFETCH.
Q_DECLARE_METATYPE(ServiceData::Event)

class TestServiceData : public QObject {
    Q_OBJECT

private slots:
    void wholeFrames_data();
    void wholeFrames();
    void eventStamps_data();
    void eventStamps();
    void demoMeterIsPlausible();
    void operatingHoursFollowTheClock();
    void steadyMains_data();
    void steadyMains();
    void mainsMoveALittle();
    void wrongLengthsAreNotAnswered_data();
    void wrongLengthsAreNotAnswered();
    void settersCheckRanges();
};

// Each row holds a one-byte command and the complete reply expected for the values set in
// wholeFrames, with the CRC appended by withCrc.
void TestServiceData::wholeFrames_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("frame");
    // The reply goes out under the meter's address 12345 = 00 00 30 39.
    QTest::newRow("version") << hex("28") << test::withCrc(hex("00003039 28 0215 15030500"));
    // The serial number goes out as plain binary, not BCD: 12345678 = 0x00BC614E.
    QTest::newRow("serial") << hex("2F") << test::withCrc(hex("00003039 2F 00BC614E"));
    // The release date is sent as day, month and two-digit year, each as one BCD byte.
    QTest::newRow("release date") << hex("66") << test::withCrc(hex("00003039 66 011226"));
    QTest::newRow("battery") << hex("29") << test::withCrc(hex("00003039 29 0312"));
    // Meter hours and then battery hours, three BCD bytes each: 250 and 6789.
    QTest::newRow("hours") << hex("69") << test::withCrc(hex("00003039 69 000250 006789"));
    // Voltage and current take two BCD bytes each and power takes three, exactly as given to
    // setNominalMains.
    QTest::newRow("mains") << hex("63") << test::withCrc(hex("00003039 63 2205 0512 001234"));
    // The frequency takes two BCD bytes. The eight bytes after it are all zero with this setup.
    QTest::newRow("frequency") << hex("81")
                               << test::withCrc(hex("00003039 81 4998 0000000000000000"));
    // 21.12.2007 was a Friday (5).
    QTest::newRow("switch-on") << hex("2C") << test::withCrc(hex("00003039 2C 05 142536 211207"));
}

void TestServiceData::wholeFrames() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, frame);
    TestClock clock(Start);
    // group<ServiceData>() returns a reference into the meter, so the setters below change what
    // this meter answers.
    VirtualMeter meter(clock);
    ServiceData& service = meter.group<ServiceData>();
    service.setVersion(2, 15);
    service.setFirmwareDateBytes(hex("15030500"));
    service.setSerialNumber(12345678);
    service.setBatteryVoltage(312);
    service.setBatteryHours(6789);
    // 250 hours before the clock's present.
    service.setReleaseDate(QDate(2026, 12, 1));
    // Switches off the movement of the mains values, so that the mains and frequency replies carry
    // exactly the nominal values set next.
    service.setMainsVariation(false);
    service.setNominalMains({2205, 512, 1234, 4998});
    service.setEventTime(ServiceData::Event::SwitchOn,
                         QDateTime(QDate(2007, 12, 21), QTime(14, 25, 36)));
    // A silent meter yields the text "silence", so a missing reply shows up in the failure message
    // rather than as an empty array.
    QCOMPARE(askFrame(meter, request).value_or("silence").toHex(' '), frame.toHex(' '));
}

void TestServiceData::eventStamps_data() {
    QTest::addColumn<ServiceData::Event>("event");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QByteArray>("data");
    // Each event gets three stamps: a Sunday to check weekday 0, the first instant a two-digit
    // year can show, and a date late in the century.
    for (const EventRow& row : EventRows) {
        const QByteArray request = hex(row.command);
        // Sunday is day 0, Saturday 6.
        QTest::addRow("%s Sunday", row.command)
            << row.event << request << QDateTime(QDate(2026, 12, 13), QTime(23, 59, 58))
            << hex("00 235958 131226");
        // 1 January 2000 was a Saturday, so its weekday byte is 06.
        QTest::addRow("%s Saturday", row.command)
            << row.event << request << QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0))
            << hex("06 000000 010100");
        QTest::addRow("%s Wednesday", row.command)
            << row.event << request << QDateTime(QDate(2099, 9, 9), QTime(9, 8, 7))
            << hex("03 090807 090999");
    }
}

void TestServiceData::eventStamps() {
    QFETCH(ServiceData::Event, event);
    QFETCH(QByteArray, request);
    QFETCH(QDateTime, time);
    QFETCH(QByteArray, data);
    TestClock clock(Start);
    VirtualMeter meter(clock);
    ServiceData& service = meter.group<ServiceData>();
    // The time is set once and then read back twice: over the line as bytes and through the
    // accessor as a QDateTime.
    service.setEventTime(event, time);
    QCOMPARE(askData(meter, request).toHex(' '), data.toHex(' '));
    QCOMPARE(service.eventTime(event), time);
    // Only this event changed: the others answer something else.
    for (const EventRow& other : EventRows)
        if (other.event != event)
            QVERIFY(askData(meter, hex(other.command)) != data);
}

void TestServiceData::demoMeterIsPlausible() {
    // A new meter answers a version, a serial number and events of the recent past, all BCD, in
    // the order they would happen.
    TestClock clock(Start);
    VirtualMeter meter(clock);
    // Six bytes: the version as two BCD bytes, then four bytes that are not checked as BCD.
    const QByteArray version = askData(meter, hex("28"));
    QCOMPARE(version.size(), 6);
    QVERIFY(isBcd(version.left(2)));
    QVERIFY(bcd(version.at(0)) > 0);
    const QByteArray serial = askData(meter, hex("2F"));
    QCOMPARE(serial.size(), 4);
    // A serial number of all zeros or all ones is taken as unset.
    QVERIFY(serial != hex("00000000") && serial != hex("FFFFFFFF"));

    const QByteArray release = askData(meter, hex("66"));
    QVERIFY(isBcd(release));
    // The reply gives day, month and year in that order, the reverse of QDate's argument order.
    const QDate released(2000 + bcd(release.at(2)), bcd(release.at(1)), bcd(release.at(0)));
    QVERIFY(released.isValid());
    QVERIFY(released < Start.date());

    std::map<ServiceData::Event, QDateTime> stamps;
    for (const EventRow& row : EventRows) {
        const QByteArray data = askData(meter, hex(row.command));
        // The weekday byte is left out of the BCD check and is compared on its own below.
        QVERIFY2(isBcd(data.mid(1)), row.command);
        const QDateTime at = stampOf(data);
        QVERIFY2(at.isValid(), row.command);
        // Every stamp must lie after the release day and before the present.
        QVERIFY2(at < Start && at.date() > released, row.command);
        // Qt numbers Sunday as 7, so % 7 maps it to the meter's 0 and leaves Monday to Saturday as
        // 1 to 6.
        QCOMPARE(int(std::uint8_t(data.at(0))), at.date().dayOfWeek() % 7);
        stamps[row.event] = at;
    }
    using E = ServiceData::Event;
    // The events must follow the order in which they would happen: the meter switches off before
    // it switches on, and parametrisation falls between the cover opening and closing.
    QVERIFY(stamps[E::SwitchOff] < stamps[E::SwitchOn]);
    QVERIFY(stamps[E::CoverOpened] < stamps[E::Parametrisation]);
    QVERIFY(stamps[E::Parametrisation] < stamps[E::CoverClosed]);

    const QByteArray battery = askData(meter, hex("29"));
    QVERIFY(isBcd(battery));
    const int centivolts = bcdNumber(battery, 0, 2);
    // The first two BCD bytes read as a number, e.g. 03 12 gives 312, which must lie from 250 to
    // 370.
    QVERIFY(centivolts >= 250 && centivolts <= 370);

    // Operating hours: since the release day for the meter, fewer on the battery.
    const QByteArray hours = askData(meter, hex("69"));
    QVERIFY(isBcd(hours));
    const int meterHours = bcdNumber(hours, 0, 3);
    // Whole hours from midnight of the release day to Start. secsTo / 3600 truncates, so part of
    // an hour does not count.
    QCOMPARE(meterHours, int(QDateTime(released, QTime(0, 0)).secsTo(Start) / 3600));
    // The battery hours are the second three-byte number.
    QVERIFY(bcdNumber(hours, 3, 3) < meterHours);
}

void TestServiceData::operatingHoursFollowTheClock() {
    TestClock clock(Start);
    VirtualMeter meter(clock);
    ServiceData& service = meter.group<ServiceData>();
    // From midnight on the 10th to 10:00 on the 11th is 24 + 10 = 34 hours.
    service.setReleaseDate(QDate(2026, 12, 10)); // 34 hours before the start
    // 999999 is the largest six-digit BCD value, so this checks that the battery field goes out as
    // set.
    service.setBatteryHours(999999);
    QCOMPARE(askData(meter, hex("69")).toHex(' '), hex("000034 999999").toHex(' '));
    // One microsecond short of the hour keeps the count at 34 because partial hours are dropped;
    // the next microsecond makes it 35.
    clock.advanceUs(std::int64_t(3600) * 1000 * 1000 - 1);
    QCOMPARE(askData(meter, hex("69")).toHex(' '), hex("000034 999999").toHex(' '));
    clock.advanceUs(1);
    QCOMPARE(askData(meter, hex("69")).toHex(' '), hex("000035 999999").toHex(' '));
    QCOMPARE(service.meterHours(), 35);
    // A release day after the clock's present counts no hours.
    service.setReleaseDate(QDate(2027, 1, 1));
    // The meter hours stop at zero instead of going negative.
    QCOMPARE(askData(meter, hex("69")).left(3).toHex(' '), hex("000000").toHex(' '));
}

void TestServiceData::steadyMains_data() {
    QTest::addColumn<int>("voltage");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("power");
    QTest::addColumn<int>("frequency");
    QTest::addColumn<QByteArray>("mains");
    QTest::addColumn<QByteArray>("frequencyBytes");
    // The rows include the largest values the fields hold (four digits for voltage, current and
    // frequency, six for power) and a power of 100000 that needs its top byte.
    QTest::newRow("household") << 2205 << 512 << 1234 << 5000 << hex("2205 0512 001234")
                               << hex("5000");
    QTest::newRow("largest") << 9999 << 9999 << 999999 << 9999 << hex("9999 9999 999999")
                             << hex("9999");
    QTest::newRow("no load") << 2300 << 0 << 0 << 4998 << hex("2300 0000 000000") << hex("4998");
    QTest::newRow("power 100000") << 2300 << 4348 << 100000 << 5001 << hex("2300 4348 100000")
                                  << hex("5001");
}

void TestServiceData::steadyMains() {
    QFETCH(int, voltage);
    QFETCH(int, current);
    QFETCH(int, power);
    QFETCH(int, frequency);
    QFETCH(QByteArray, mains);
    QFETCH(QByteArray, frequencyBytes);
    TestClock clock(Start);
    VirtualMeter meter(clock);
    ServiceData& service = meter.group<ServiceData>();
    service.setMainsVariation(false);
    service.setNominalMains({voltage, current, power, frequency});
    // The tariff in use follows the frequency, 0 for tariff 1.
    service.setCurrentTariff(2);
    // Three reads in a row show that, without variation, the values do not drift between readings.
    for (int read = 0; read < 3; ++read) {
        QCOMPARE(askData(meter, hex("63")).toHex(' '), mains.toHex(' '));
        // The frequency reply is two frequency bytes, one tariff byte ('\2' here) and seven zero
        // bytes.
        QCOMPARE(askData(meter, hex("81")).toHex(' '),
                 (frequencyBytes + QByteArray(1, '\2') + QByteArray(7, '\0')).toHex(' '));
    }
    // lastMains records what the meter last sent, which here is exactly the nominal values.
    QVERIFY((service.lastMains() == ServiceData::Mains{voltage, current, power, frequency}));
}

void TestServiceData::mainsMoveALittle() {
    TestClock clock(Start);
    VirtualMeter meter(clock);
    ServiceData& service = meter.group<ServiceData>();
    // A fresh meter's defaults, with the mains variation left on.
    const ServiceData::Mains nominal = service.nominalMains();
    QVERIFY(nominal.voltage > 2000 && nominal.voltage < 2500);
    QVERIFY(nominal.frequency > 4900 && nominal.frequency < 5100);
    std::set<int> voltages, currents, powers, frequencies;
    // Forty reads give the value sets checked at the end room to fill.
    for (int read = 0; read < 40; ++read) {
        const QByteArray mains = askData(meter, hex("63"));
        const QByteArray frequency = askData(meter, hex("81"));
        QVERIFY(isBcd(mains) && isBcd(frequency));
        // The mains reply is decoded as two, two and three BCD bytes; the frequency is the first
        // two bytes of its own reply.
        const ServiceData::Mains shown{bcdNumber(mains, 0, 2), bcdNumber(mains, 2, 2),
                                       bcdNumber(mains, 4, 3), bcdNumber(frequency, 0, 2)};
        // What went out is what the meter says it measured.
        QVERIFY(shown == service.lastMains());
        QVERIFY(std::abs(shown.voltage - nominal.voltage) <= 20);
        QVERIFY(std::abs(shown.frequency - nominal.frequency) <= 4);
        // The bound uses integer division: a nominal current of 512 allows a move of 512 / 20 =
        // 25.
        QVERIFY(std::abs(shown.current - nominal.current) <= nominal.current / 20);
        // The power follows voltage and current.
        const double expected = double(nominal.power) * shown.voltage * shown.current /
                                (double(nominal.voltage) * nominal.current);
        // Example with nominal values 2205, 512 and 1234: a read of 2215 and 520 gives
        // 1234*2215*520/(2205*512) ≈ 1258.95, so only 1258 or 1259 pass.
        QVERIFY(std::abs(shown.power - expected) <= 1.0);
        voltages.insert(shown.voltage);
        currents.insert(shown.current);
        powers.insert(shown.power);
        frequencies.insert(shown.frequency);
    }
    // Enough distinct values show that the readings really vary rather than standing at one
    // offset.
    QVERIFY(voltages.size() > 5);
    QVERIFY(currents.size() > 5);
    QVERIFY(powers.size() > 5);
    QVERIFY(frequencies.size() > 3);
}

void TestServiceData::wrongLengthsAreNotAnswered_data() {
    QTest::addColumn<QByteArray>("request");
    // Every command of the service group, each followed by one surplus 00 byte.
    for (const char* command :
         {"28", "2F", "2C", "2B", "61", "62", "81", "63", "66", "29", "69", "6B"})
        QTest::newRow(command) << hex(command) + hex("00");
}

void TestServiceData::wrongLengthsAreNotAnswered() {
    QFETCH(QByteArray, request);
    TestClock clock(Start);
    VirtualMeter meter(clock);
    // A request one byte too long gets no reply at all.
    QVERIFY(!askFrame(meter, request).has_value());
    // Without the extra byte the same command is answered.
    QVERIFY(askFrame(meter, request.left(1)).has_value());
}

void TestServiceData::settersCheckRanges() {
    TestClock clock(Start);
    VirtualMeter meter(clock);
    ServiceData& service = meter.group<ServiceData>();
    // The refused values are a major version beyond two digits, a negative minor, firmware date
    // bytes that are not four long, a release day before 2000 or invalid, an event in 2100, and
    // battery and mains values that are too large or negative.
    QVERIFY_THROWS_EXCEPTION(RangeError, service.setVersion(100, 0));
    QVERIFY_THROWS_EXCEPTION(RangeError, service.setVersion(1, -1));
    QVERIFY_THROWS_EXCEPTION(RangeError, service.setFirmwareDateBytes(hex("010203")));
    QVERIFY_THROWS_EXCEPTION(RangeError, service.setReleaseDate(QDate(1999, 12, 31)));
    QVERIFY_THROWS_EXCEPTION(RangeError, service.setReleaseDate(QDate()));
    QVERIFY_THROWS_EXCEPTION(RangeError,
                             service.setEventTime(ServiceData::Event::SwitchOn,
                                                  QDateTime(QDate(2100, 1, 1), QTime(0, 0))));
    QVERIFY_THROWS_EXCEPTION(RangeError, service.setBatteryVoltage(1000));
    QVERIFY_THROWS_EXCEPTION(RangeError, service.setBatteryHours(1000000));
    QVERIFY_THROWS_EXCEPTION(RangeError, service.setNominalMains({10000, 0, 0, 5000}));
    QVERIFY_THROWS_EXCEPTION(RangeError, service.setNominalMains({2300, 0, 1000000, 5000}));
    QVERIFY_THROWS_EXCEPTION(RangeError, service.setNominalMains({2300, -1, 0, 5000}));
    // Nothing of a refused value was kept.
    QCOMPARE(service.versionMajor(), 2);
    QVERIFY(service.nominalMains().voltage < 10000);
    QCOMPARE(service.firmwareDateBytes().size(), 4);
}

QTEST_MAIN(TestServiceData)
#include "tst_service_data.moc"
