#include "sim/service_data.h"

#include "base/error.h"
#include "link/clock.h"

#include <algorithm>

namespace orvital {

namespace {

constexpr std::uint8_t ReadVersion = 0x28;
constexpr std::uint8_t ReadBattery = 0x29;
constexpr std::uint8_t ReadSwitchOff = 0x2B;
constexpr std::uint8_t ReadSwitchOn = 0x2C;
constexpr std::uint8_t ReadSerialNumber = 0x2F;
constexpr std::uint8_t ReadCoverOpened = 0x61;
constexpr std::uint8_t ReadCoverClosed = 0x62;
constexpr std::uint8_t ReadMains = 0x63;
constexpr std::uint8_t ReadReleaseDate = 0x66;
constexpr std::uint8_t ReadHours = 0x69;
constexpr std::uint8_t ReadParametrisation = 0x6B;
constexpr std::uint8_t ReadFrequency = 0x81;

constexpr int FourDigitMax = 9999;
constexpr int SixDigitMax = 999999;
constexpr int BatteryMax = 999;

// The time-stamp reads: which event each answers.
struct EventCommand {
    std::uint8_t code;
    ServiceData::Event event;
};

constexpr EventCommand EventCommands[] = {
    {ReadSwitchOn, ServiceData::Event::SwitchOn},
    {ReadSwitchOff, ServiceData::Event::SwitchOff},
    {ReadCoverOpened, ServiceData::Event::CoverOpened},
    {ReadCoverClosed, ServiceData::Event::CoverClosed},
    {ReadParametrisation, ServiceData::Event::Parametrisation},
};

// The events of a new demo meter, days before the clock's present and at a time of day: a short
// power cut three nights ago, and the installer's visit twelve days ago with the cover open
// around the writing of the settings.
struct EventDefault {
    ServiceData::Event event;
    int daysAgo;
    int hours;
    int minutes;
    int seconds;
};

constexpr EventDefault EventDefaults[] = {
    {ServiceData::Event::SwitchOff, 3, 2, 14, 7},
    {ServiceData::Event::SwitchOn, 3, 2, 51, 40},
    {ServiceData::Event::CoverOpened, 12, 11, 31, 47},
    {ServiceData::Event::Parametrisation, 12, 11, 42, 5},
    {ServiceData::Event::CoverClosed, 12, 11, 49, 13},
};

// The meter left the works this many days before the clock's present.
constexpr int ReleaseDaysAgo = 400;

std::uint8_t toBcd(int value) {
    return std::uint8_t((value / 10 % 10) << 4 | value % 10);
}

// A number as `bytes` BCD bytes, most significant pair first.
void putBcd(MeterDataGroup::Out out, std::size_t at, int value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out[at + std::size_t(i)] = toBcd(value % 100);
        value /= 100;
    }
}

void checkRange(int value, int max, const char* what) {
    if (value < 0 || value > max)
        throw RangeError(QStringLiteral("%1 %2 is outside 0..%3")
                             .arg(QString::fromLatin1(what))
                             .arg(value)
                             .arg(max));
}

void checkYear(const QDate& date) {
    if (!date.isValid() || date.year() < 2000 || date.year() > 2099)
        throw RangeError(QStringLiteral("The meter keeps dates of 2000..2099, not %1")
                             .arg(date.toString(Qt::ISODate)));
}

// Wall-clock time without a zone, so no daylight-saving jump of the PC moves the meter's hours.
QDateTime naive(const QDateTime& local) {
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

std::size_t eventIndex(ServiceData::Event event) {
    return std::size_t(event);
}

} // namespace

ServiceData::ServiceData(const Clock& clock) : clock_(clock) {
    const QDateTime now = clock_.localNow();
    releaseDate_ = now.date().addDays(-ReleaseDaysAgo);
    for (const EventDefault& entry : EventDefaults)
        events_[eventIndex(entry.event)] = QDateTime(
            now.date().addDays(-entry.daysAgo), QTime(entry.hours, entry.minutes, entry.seconds));
}

std::vector<MeterDataGroup::Command> ServiceData::commands() {
    std::vector<Command> table = {
        {ReadVersion, 0, 6, [this](In, Out reply) { return readVersion(reply); }},
        {ReadSerialNumber, 0, 4, [this](In, Out reply) { return readSerialNumber(reply); }},
        {ReadFrequency, 0, 10, [this](In, Out reply) { return readFrequency(reply); }},
        {ReadMains, 0, 7, [this](In, Out reply) { return readMains(reply); }},
        {ReadReleaseDate, 0, 3, [this](In, Out reply) { return readReleaseDate(reply); }},
        {ReadBattery, 0, 2, [this](In, Out reply) { return readBattery(reply); }},
        {ReadHours, 0, 6, [this](In, Out reply) { return readHours(reply); }},
    };
    // A time stamp leads with the day of the week, as the meter's clock record does.
    for (const EventCommand& entry : EventCommands)
        table.push_back({entry.code, 0, 7, [this, event = entry.event](In, Out reply) {
                             return readEvent(event, reply);
                         }});
    return table;
}

void ServiceData::setCurrentTariff(int tariff) {
    if (tariff < 0 || tariff > 3)
        throw RangeError(QStringLiteral("No tariff %1").arg(tariff + 1));
    currentTariff_ = tariff;
}

void ServiceData::setVersion(int major, int minor) {
    checkRange(major, 99, "Version");
    checkRange(minor, 99, "Version");
    versionMajor_ = major;
    versionMinor_ = minor;
}

QByteArray ServiceData::firmwareDateBytes() const {
    return QByteArray(reinterpret_cast<const char*>(firmwareDate_.data()),
                      qsizetype(firmwareDate_.size()));
}

void ServiceData::setFirmwareDateBytes(const QByteArray& bytes) {
    if (bytes.size() != qsizetype(firmwareDate_.size()))
        throw RangeError(QStringLiteral("The firmware date has 4 bytes, not %1").arg(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), firmwareDate_.begin());
}

void ServiceData::setReleaseDate(const QDate& date) {
    checkYear(date);
    releaseDate_ = date;
}

QDateTime ServiceData::eventTime(Event event) const {
    return events_.at(eventIndex(event));
}

void ServiceData::setEventTime(Event event, const QDateTime& time) {
    checkYear(time.date());
    events_.at(eventIndex(event)) = time;
}

void ServiceData::setBatteryVoltage(int centivolts) {
    checkRange(centivolts, BatteryMax, "Battery voltage");
    batteryVoltage_ = centivolts;
}

int ServiceData::meterHours() const {
    const QDateTime released(releaseDate_, QTime(0, 0), Qt::UTC);
    const qint64 hours = released.secsTo(naive(clock_.localNow())) / 3600;
    return int(std::clamp<qint64>(hours, 0, SixDigitMax));
}

void ServiceData::setBatteryHours(int hours) {
    checkRange(hours, SixDigitMax, "Battery hours");
    batteryHours_ = hours;
}

void ServiceData::setNominalMains(const Mains& mains) {
    checkRange(mains.voltage, FourDigitMax, "Voltage");
    checkRange(mains.current, FourDigitMax, "Current");
    checkRange(mains.power, SixDigitMax, "Power");
    checkRange(mains.frequency, FourDigitMax, "Frequency");
    nominal_ = mains;
    last_ = mains;
}

int ServiceData::jitter(int span) {
    if (!varying_ || span <= 0)
        return 0;
    // A linear congruential generator: the same demo meter moves the same way every run.
    noise_ = noise_ * 1664525u + 1013904223u;
    return int((noise_ >> 8) % std::uint32_t(2 * span + 1)) - span;
}

bool ServiceData::readVersion(Out reply) {
    reply[0] = toBcd(versionMajor_);
    reply[1] = toBcd(versionMinor_);
    std::copy(firmwareDate_.begin(), firmwareDate_.end(), reply.begin() + 2);
    return true;
}

bool ServiceData::readSerialNumber(Out reply) {
    const auto number = std::uint32_t(serialNumber_);
    for (int i = 0; i < 4; ++i)
        reply[std::size_t(i)] = std::uint8_t(number >> (24 - 8 * i));
    return true;
}

bool ServiceData::readEvent(Event event, Out reply) {
    const QDateTime& at = events_.at(eventIndex(event));
    // 0 = Sunday .. 6 = Saturday.
    reply[0] = std::uint8_t(at.date().dayOfWeek() % 7);
    putBcd(reply, 1, at.time().hour(), 1);
    putBcd(reply, 2, at.time().minute(), 1);
    putBcd(reply, 3, at.time().second(), 1);
    putBcd(reply, 4, at.date().day(), 1);
    putBcd(reply, 5, at.date().month(), 1);
    putBcd(reply, 6, at.date().year() % 100, 1);
    return true;
}

bool ServiceData::readFrequency(Out reply) {
    // The grid holds its frequency within a few hundredths of a hertz.
    last_.frequency = std::clamp(nominal_.frequency + jitter(4), 0, FourDigitMax);
    putBcd(reply, 0, last_.frequency, 2);
    reply[2] = std::uint8_t(currentTariff_);
    // The other seven bytes of this reply carry nothing this model keeps.
    return true;
}

bool ServiceData::readMains(Out reply) {
    // The voltage wanders by up to 2 V, the load by up to 5 %; the power follows both.
    const int voltage = std::clamp(nominal_.voltage + jitter(20), 0, FourDigitMax);
    const int current =
        std::clamp(nominal_.current + jitter(nominal_.current / 20), 0, FourDigitMax);
    const qint64 nominalVa = qint64(nominal_.voltage) * nominal_.current;
    const qint64 power =
        nominalVa == 0 ? nominal_.power
                       : (qint64(nominal_.power) * voltage * current + nominalVa / 2) / nominalVa;
    last_.voltage = voltage;
    last_.current = current;
    last_.power = int(std::clamp<qint64>(power, 0, SixDigitMax));
    putBcd(reply, 0, last_.voltage, 2);
    putBcd(reply, 2, last_.current, 2);
    putBcd(reply, 4, last_.power, 3);
    return true;
}

bool ServiceData::readReleaseDate(Out reply) {
    putBcd(reply, 0, releaseDate_.day(), 1);
    putBcd(reply, 1, releaseDate_.month(), 1);
    putBcd(reply, 2, releaseDate_.year() % 100, 1);
    return true;
}

bool ServiceData::readBattery(Out reply) {
    // Four digits with the volts in the second: 3.47 V travels as 03 47.
    putBcd(reply, 0, batteryVoltage_, 2);
    return true;
}

bool ServiceData::readHours(Out reply) {
    putBcd(reply, 0, meterHours(), 3);
    putBcd(reply, 3, batteryHours_, 3);
    return true;
}

} // namespace orvital
