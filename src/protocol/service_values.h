#pragma once

#include "protocol/request.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <array>
#include <cstdint>
#include <span>

namespace orvital {

class MeterLink;

// The service values keep the bytes as the meter sent them: the window and the report show
// most of them as their two hexadecimal digits each, so a byte that is not BCD shows its
// letters there. The numbers are read from the same bytes, digit-wise and unvalidated, like
// every BCD value of the program.

// A time stamp of the meter: hours, minutes, seconds, day, month, two-digit year, six BCD bytes.
struct ServiceStamp {
    std::array<std::uint8_t, 6> bytes{};

    int hour() const { return HexToInt(bytes[0]); }
    int minute() const { return HexToInt(bytes[1]); }
    int second() const { return HexToInt(bytes[2]); }
    int day() const { return HexToInt(bytes[3]); }
    int month() const { return HexToInt(bytes[4]); }
    int year() const { return 2000 + HexToInt(bytes[5]); }
    // Invalid when the bytes are no time of day (or no date): an event that never happened
    // leaves zeros or the FF markers there.
    QTime time() const { return QTime(hour(), minute(), second()); }
    QDate date() const { return QDate(year(), month(), day()); }

    static ServiceStamp decode(std::span<const std::uint8_t> bytes); // at least 6 bytes
    static ServiceStamp from(const QDateTime& at);                   // years 2000..2099

    friend bool operator==(const ServiceStamp&, const ServiceStamp&) = default;
};

// Firmware version (two BCD bytes, major then minor) and the four bytes of its date.
struct FirmwareVersion {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::array<std::uint8_t, 4> date{};

    int majorNumber() const { return HexToInt(major); }
    int minorNumber() const { return HexToInt(minor); }

    static FirmwareVersion decode(const Reply& reply);
    std::array<std::uint8_t, 6> encode() const;

    friend bool operator==(const FirmwareVersion&, const FirmwareVersion&) = default;
};

// The serial number: four bytes, most significant first, taken as a signed 32-bit number (the
// program has always shown FF FF FF FF as -1). The profile export writes the same number.
std::int32_t decodeSerialNumber(const std::array<std::uint8_t, 4>& bytes);
std::array<std::uint8_t, 4> encodeSerialNumber(std::int32_t number);
std::int32_t decodeSerialNumber(const Reply& reply);

// The day the meter left the works: day, month, two-digit year.
struct ReleaseDate {
    std::array<std::uint8_t, 3> bytes{};

    QDate date() const {
        return QDate(2000 + HexToInt(bytes[2]), HexToInt(bytes[1]), HexToInt(bytes[0]));
    }

    static ReleaseDate decode(const Reply& reply) { return {{reply[0], reply[1], reply[2]}}; }
};

// Battery voltage: four BCD digits d1 d2 d3 d4 of which d2,d3d4 is the voltage; the first digit
// is not part of it.
struct BatteryVoltage {
    std::uint8_t high = 0;
    std::uint8_t low = 0;

    int centivolts() const { return (high & 0x0F) * 100 + HexToInt(low); }

    static BatteryVoltage decode(const Reply& reply) { return {reply[0], reply[1]}; }
};

// The reply of the frequency read: the frequency in its first two bytes (d1 d2,d3 d4 Hz), and
// eight bytes more, which the service page does not use.
struct FrequencyReply {
    std::array<std::uint8_t, 10> bytes{};

    int centihertz() const { return HexToInt(bytes[0]) * 100 + HexToInt(bytes[1]); }

    static FrequencyReply decode(const Reply& reply);
};

// The mains read: voltage d1 d2 d3,d4 V, current d1 d2,d3 d4 A, power six digits in W.
struct MainsValues {
    std::array<std::uint8_t, 2> voltage{};
    std::array<std::uint8_t, 2> current{};
    std::array<std::uint8_t, 3> power{};

    int decivolts() const { return HexToInt(voltage[0]) * 100 + HexToInt(voltage[1]); }
    int centiamperes() const { return HexToInt(current[0]) * 100 + HexToInt(current[1]); }
    int watts() const {
        return HexToInt(power[0]) * 10000 + HexToInt(power[1]) * 100 + HexToInt(power[2]);
    }

    static MainsValues decode(const Reply& reply);
    std::array<std::uint8_t, 7> encode() const;
};

// Operating hours of the meter and of its battery, six BCD digits each.
struct OperatingHours {
    std::array<std::uint8_t, 3> meter{};
    std::array<std::uint8_t, 3> battery{};

    int meterHours() const { return sixDigits(meter); }
    int batteryHours() const { return sixDigits(battery); }

    static OperatingHours decode(const Reply& reply);
    static int sixDigits(const std::array<std::uint8_t, 3>& bytes) {
        return HexToInt(bytes[0]) * 10000 + HexToInt(bytes[1]) * 100 + HexToInt(bytes[2]);
    }
};

// The events the meter stamps, in the order the service page reads them.
enum class ServiceEvent { SwitchOn, SwitchOff, CoverOpened, CoverClosed };
inline constexpr ServiceEvent ServiceEvents[] = {ServiceEvent::SwitchOn, ServiceEvent::SwitchOff,
                                                 ServiceEvent::CoverOpened,
                                                 ServiceEvent::CoverClosed};
// The meter is given this long between two event reads.
inline constexpr int EventPauseMs = 50;

// An event or parametrisation reply: the day of the week, which nobody shows, then the stamp.
ServiceStamp decodeEventStamp(const Reply& reply);

Reply readVersion(MeterLink& link);
Reply readSerial(MeterLink& link);
Reply readEventTime(MeterLink& link, ServiceEvent event);
Reply readFrequency(MeterLink& link);
Reply readMains(MeterLink& link);
Reply readReleaseDate(MeterLink& link);
Reply readBatteryVoltage(MeterLink& link);
Reply readOperatingHours(MeterLink& link);
Reply readParametrisation(MeterLink& link);

} // namespace orvital
