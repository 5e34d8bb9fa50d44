#pragma once

#include "sim/meter_data_group.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>

#include <array>
#include <cstdint>

namespace orvital {

class Clock;

// The meter's service values: firmware version and date, serial number, release date, the time
// stamps of its last events, battery voltage, the mains values it measures and its operating
// hours. A meter as it leaves the works for the demo: events of the last days (from the clock it
// runs on), mains values that move a little from one read to the next.
class ServiceData : public MeterDataGroup {
public:
    // The mains as the meter measures them, in the units they travel in: voltage in 0.1 V,
    // current in 0.01 A, power in W, frequency in 0.01 Hz.
    struct Mains {
        int voltage = 0;
        int current = 0;
        int power = 0;
        int frequency = 0;

        friend bool operator==(const Mains&, const Mains&) = default;
    };

    // The events the meter stamps with its clock.
    enum class Event { SwitchOn, SwitchOff, CoverOpened, CoverClosed, Parametrisation };

    explicit ServiceData(const Clock& clock);

    std::vector<Command> commands() override;

    // Firmware version major.minor, each 0..99; RangeError outside.
    int versionMajor() const { return versionMajor_; }
    int versionMinor() const { return versionMinor_; }
    void setVersion(int major, int minor);
    // The four bytes the meter reports with its version, as stored.
    QByteArray firmwareDateBytes() const;
    void setFirmwareDateBytes(const QByteArray& bytes); // RangeError unless 4 bytes

    std::int32_t serialNumber() const { return serialNumber_; }
    void setSerialNumber(std::int32_t number) { serialNumber_ = number; }

    // Years 2000..2099; RangeError outside. The meter counts its operating hours from this day.
    QDate releaseDate() const { return releaseDate_; }
    void setReleaseDate(const QDate& date);

    // Years 2000..2099; RangeError outside.
    QDateTime eventTime(Event event) const;
    void setEventTime(Event event, const QDateTime& time);

    // Battery voltage in 0.01 V, 0..999; RangeError outside.
    int batteryVoltage() const { return batteryVoltage_; }
    void setBatteryVoltage(int centivolts);

    // Hours since the start of the release day, by the clock, up to 999999.
    int meterHours() const;
    // Hours the clock has run on the battery, 0..999999; RangeError outside.
    int batteryHours() const { return batteryHours_; }
    void setBatteryHours(int hours);

    // The values the mains readings move around; each field within what its digits carry
    // (voltage, current and frequency 0..9999, power 0..999999), RangeError outside.
    Mains nominalMains() const { return nominal_; }
    void setNominalMains(const Mains& mains);
    // Off: every read answers the nominal values exactly.
    void setMainsVariation(bool on) { varying_ = on; }
    // The values the last reads answered: the frequency from the frequency read, the rest from
    // the voltage, current and power read.
    Mains lastMains() const { return last_; }

    // The tariff in use, 0 = tariff 1; the frequency read carries it after the two frequency
    // bytes. RangeError outside 0..3.
    int currentTariff() const { return currentTariff_; }
    void setCurrentTariff(int tariff);

private:
    bool readVersion(Out reply);
    bool readSerialNumber(Out reply);
    bool readEvent(Event event, Out reply);
    bool readFrequency(Out reply);
    bool readMains(Out reply);
    bool readReleaseDate(Out reply);
    bool readBattery(Out reply);
    bool readHours(Out reply);

    // A step of the meter's measurement noise: -span..span.
    int jitter(int span);

    const Clock& clock_;
    int versionMajor_ = 2;
    int versionMinor_ = 15;
    std::array<std::uint8_t, 4> firmwareDate_{0x21, 0x09, 0x23, 0x01};
    std::int32_t serialNumber_ = 51203417;
    QDate releaseDate_;
    std::array<QDateTime, 5> events_;
    int batteryVoltage_ = 347;
    int batteryHours_ = 41;
    int currentTariff_ = 0;
    // 229.8 V, 4.37 A and 975 W at 50.00 Hz: a household with the kettle off.
    Mains nominal_{2298, 437, 975, 5000};
    Mains last_ = nominal_;
    bool varying_ = true;
    std::uint32_t noise_ = 0x2F6E2B1u;
};

} // namespace orvital
