/*
 * Implements the meter's service reads and the decoders for their replies. Each read passes one
 * command code to request and returns the reply undecoded. The decode functions copy reply bytes
 * unchanged into the header's value structs, and each encode puts the bytes back in the order
 * decode took them. The numbers are computed later from those stored bytes by the header's
 * accessors. Time stamps can also be built the other way, from a date-time into six bytes.
 */
#include "protocol/service_values.h"

#include "base/error.h"

#include <QDateTime>

namespace orvital {

namespace {

// These are the command codes of the service reads; each read function below passes exactly one of
// them to request.
constexpr std::uint8_t ReadVersion = 0x28;
constexpr std::uint8_t ReadSerialNumber = 0x2F;
constexpr std::uint8_t ReadSwitchOn = 0x2C;
constexpr std::uint8_t ReadSwitchOff = 0x2B;
constexpr std::uint8_t ReadCoverOpened = 0x61;
constexpr std::uint8_t ReadCoverClosed = 0x62;
constexpr std::uint8_t ReadFrequency = 0x81;
constexpr std::uint8_t ReadMains = 0x63;
constexpr std::uint8_t ReadReleaseDate = 0x66;
constexpr std::uint8_t ReadBattery = 0x29;
constexpr std::uint8_t ReadHours = 0x69;
constexpr std::uint8_t ReadParametrisation = 0x6B;

// An event reply leads with the day of the week.
constexpr int EventStampByte = 1;

// Turns one decimal field of a stamp into its stamp byte through IntToHex.
std::uint8_t bcd(int value) {
    return IntToHex(value);
}

} // namespace

ServiceStamp ServiceStamp::decode(std::span<const std::uint8_t> bytes) {
    // Six bytes are required and any after them are ignored, which lets decodeEventStamp pass the
    // whole rest of a reply.
    if (bytes.size() < 6)
        throw rangeCheckError();
    ServiceStamp stamp;
    std::copy_n(bytes.begin(), 6, stamp.bytes.begin());
    return stamp;
}

ServiceStamp ServiceStamp::from(const QDateTime& at) {
    const int year = at.date().year();
    // Only the last two digits of the year are stored and year() adds 2000, so 1999 would read
    // back as 2099.
    if (year < 2000 || year > 2099)
        throw rangeCheckError();
    // The bytes go in the order the accessors read them: hour, minute, second, day, month, year;
    // 2024 is stored as 2024 % 100 = 24.
    return {{bcd(at.time().hour()), bcd(at.time().minute()), bcd(at.time().second()),
             bcd(at.date().day()), bcd(at.date().month()), bcd(year % 100)}};
}

FirmwareVersion FirmwareVersion::decode(const Reply& reply) {
    return {reply[0], reply[1], {reply[2], reply[3], reply[4], reply[5]}};
}

std::array<std::uint8_t, 6> FirmwareVersion::encode() const {
    return {major, minor, date[0], date[1], date[2], date[3]};
}

std::int32_t decodeSerialNumber(const std::array<std::uint8_t, 4>& bytes) {
    // Bytes are taken most significant first: 00 00 01 02 gives 258, and 80 00 00 00 becomes the
    // smallest int32 once converted on return.
    const std::uint32_t number = std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
                                 std::uint32_t(bytes[2]) << 8 | std::uint32_t(bytes[3]);
    return std::int32_t(number);
}

std::array<std::uint8_t, 4> encodeSerialNumber(std::int32_t number) {
    // This inverts the decode: -1 comes out as FF FF FF FF.
    const auto bits = std::uint32_t(number);
    return {std::uint8_t(bits >> 24), std::uint8_t(bits >> 16), std::uint8_t(bits >> 8),
            std::uint8_t(bits)};
}

std::int32_t decodeSerialNumber(const Reply& reply) {
    return decodeSerialNumber({reply[0], reply[1], reply[2], reply[3]});
}

FrequencyReply FrequencyReply::decode(const Reply& reply) {
    FrequencyReply frequency;
    for (std::size_t i = 0; i < frequency.bytes.size(); ++i)
        frequency.bytes[i] = reply[int(i)];
    return frequency;
}

MainsValues MainsValues::decode(const Reply& reply) {
    return {{reply[0], reply[1]}, {reply[2], reply[3]}, {reply[4], reply[5], reply[6]}};
}

std::array<std::uint8_t, 7> MainsValues::encode() const {
    return {voltage[0], voltage[1], current[0], current[1], power[0], power[1], power[2]};
}

OperatingHours OperatingHours::decode(const Reply& reply) {
    return {{reply[0], reply[1], reply[2]}, {reply[3], reply[4], reply[5]}};
}

ServiceStamp decodeEventStamp(const Reply& reply) {
    // Skips the leading day-of-week byte, so the stamp is taken from reply bytes 1..6.
    return ServiceStamp::decode(reply.data().subspan(EventStampByte));
}

Reply readVersion(MeterLink& link) {
    return request(link, ReadVersion);
}

Reply readSerial(MeterLink& link) {
    return request(link, ReadSerialNumber);
}

Reply readEventTime(MeterLink& link, ServiceEvent event) {
    switch (event) {
    case ServiceEvent::SwitchOn:
        return request(link, ReadSwitchOn);
    case ServiceEvent::SwitchOff:
        return request(link, ReadSwitchOff);
    case ServiceEvent::CoverOpened:
        return request(link, ReadCoverOpened);
    case ServiceEvent::CoverClosed:
        return request(link, ReadCoverClosed);
    }
    // Reached only by a value outside the four enumerators, such as one cast from an integer.
    throw rangeCheckError();
}

Reply readFrequency(MeterLink& link) {
    return request(link, ReadFrequency);
}

Reply readMains(MeterLink& link) {
    return request(link, ReadMains);
}

Reply readReleaseDate(MeterLink& link) {
    return request(link, ReadReleaseDate);
}

Reply readBatteryVoltage(MeterLink& link) {
    return request(link, ReadBattery);
}

Reply readOperatingHours(MeterLink& link) {
    return request(link, ReadHours);
}

Reply readParametrisation(MeterLink& link) {
    return request(link, ReadParametrisation);
}

} // namespace orvital
