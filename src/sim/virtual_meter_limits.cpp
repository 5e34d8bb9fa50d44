// The meter's pulse output, power and energy limits and relay.

#include "sim/virtual_meter.h"

#include "base/error.h"

#include <algorithm>

namespace orvital {

namespace {

constexpr int RecordBytes = 4;
constexpr int LimitDigitBytes = 3;

// Pulse-output functions the meter has: 5000, 10000 pulses per kWh, clock calibration, load
// control.
constexpr std::uint8_t LastPulseFunction = 0x03;
// Relay modes: on, off, following the limits.
constexpr std::uint8_t RelayModes[] = {0x00, 0xAA, 0x55};
// Per-tariff modes that keep the limit switched on.
constexpr std::uint8_t SummingMode = 0xA5;
constexpr std::uint8_t RecordingMode = 0x5A;
// States the meter reports for a tariff limit.
constexpr std::uint8_t StateOff = 0x55;
constexpr std::uint8_t StateExceeded = 0xAA;

bool isBcd(std::uint8_t byte) {
    return (byte >> 4) <= 9 && (byte & 0x0F) <= 9;
}

template <std::size_t N> QByteArray toBytes(const std::array<std::uint8_t, N>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(N));
}

template <std::size_t N>
void fromBytes(std::array<std::uint8_t, N>& target, const QByteArray& bytes, const char* what) {
    if (bytes.size() != qsizetype(N))
        throw RangeError(QStringLiteral("The %1 has %2 bytes, not %3")
                             .arg(QString::fromLatin1(what))
                             .arg(N)
                             .arg(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), target.begin());
}

// A limit the meter cannot read as digits is not taken: the meter stays silent.
bool storeBcd(VirtualMeter::In data, std::uint8_t* target) {
    if (!std::all_of(data.begin(), data.end(), isBcd))
        return false;
    std::copy(data.begin(), data.end(), target);
    return true;
}

void checkTariff(int tariff) {
    if (tariff < 1 || tariff > VirtualMeter::Tariffs)
        throw RangeError(QStringLiteral("No tariff %1").arg(tariff));
}

} // namespace

QByteArray VirtualMeter::powerLimitBytes() const {
    return toBytes(powerLimit_);
}

void VirtualMeter::setPowerLimitBytes(const QByteArray& bytes) {
    fromBytes(powerLimit_, bytes, "power limit");
}

QByteArray VirtualMeter::monthlyLimitBytes() const {
    return toBytes(monthlyLimit_);
}

void VirtualMeter::setMonthlyLimitBytes(const QByteArray& bytes) {
    fromBytes(monthlyLimit_, bytes, "monthly limit");
}

QByteArray VirtualMeter::powerLimitModeBytes() const {
    return toBytes(powerLimitMode_);
}

void VirtualMeter::setPowerLimitModeBytes(const QByteArray& bytes) {
    fromBytes(powerLimitMode_, bytes, "power-limit mode");
}

QByteArray VirtualMeter::tariffLimitBytes() const {
    return toBytes(tariffLimits_);
}

void VirtualMeter::setTariffLimitBytes(const QByteArray& bytes) {
    fromBytes(tariffLimits_, bytes, "per-tariff limit table");
}

bool VirtualMeter::tariffLimitExceeded(int tariff) const {
    checkTariff(tariff);
    return tariffExceeded_[std::size_t(tariff - 1)];
}

void VirtualMeter::setTariffLimitExceeded(int tariff, bool exceeded) {
    checkTariff(tariff);
    tariffExceeded_[std::size_t(tariff - 1)] = exceeded;
}

bool VirtualMeter::writePulseFunction(In data, Out) {
    if (data[0] > LastPulseFunction)
        return false;
    pulseFunction_ = data[0];
    return true;
}

bool VirtualMeter::writePowerLimit(In data, Out) {
    return storeBcd(data, powerLimit_.data());
}

bool VirtualMeter::writeMonthlyLimit(In data, Out) {
    return storeBcd(data, monthlyLimit_.data());
}

bool VirtualMeter::writePowerLimitMode(In data, Out) {
    // Bits 4 and 5 of the flags mean nothing to the meter.
    powerLimitMode_ = {data[0], std::uint8_t(data[1] & 0xCF)};
    return true;
}

bool VirtualMeter::writeTariffLimits(In data, Out) {
    for (int t = 0; t < Tariffs; ++t) {
        const auto record = data.subspan(std::size_t(t * RecordBytes), LimitDigitBytes);
        if (!std::all_of(record.begin(), record.end(), isBcd))
            return false;
    }
    std::copy(data.begin(), data.end(), tariffLimits_.begin());
    // A new limit starts unused.
    tariffExceeded_.fill(false);
    return true;
}

bool VirtualMeter::writeRelayMode(In data, Out) {
    if (std::find(std::begin(RelayModes), std::end(RelayModes), data[0]) == std::end(RelayModes))
        return false;
    relayMode_ = data[0];
    return true;
}

bool VirtualMeter::readPulseFunction(In, Out reply) {
    reply[0] = pulseFunction_;
    return true;
}

bool VirtualMeter::readPowerLimit(In, Out reply) {
    std::copy(powerLimit_.begin(), powerLimit_.end(), reply.begin());
    return true;
}

bool VirtualMeter::readMonthlyLimit(In, Out reply) {
    std::copy(monthlyLimit_.begin(), monthlyLimit_.end(), reply.begin());
    return true;
}

bool VirtualMeter::readPowerLimitMode(In, Out reply) {
    std::copy(powerLimitMode_.begin(), powerLimitMode_.end(), reply.begin());
    return true;
}

// The PC sends a data byte with this read; the meter does not look at it. It reports each
// tariff's state, not the mode it was given: off, exceeded, or the mode byte of a limit in force.
bool VirtualMeter::readTariffLimits(In, Out reply) {
    std::copy(tariffLimits_.begin(), tariffLimits_.end(), reply.begin());
    for (int t = 0; t < Tariffs; ++t) {
        std::uint8_t& state = reply[std::size_t(t * RecordBytes + LimitDigitBytes)];
        const bool on = state == SummingMode || state == RecordingMode;
        if (!on)
            state = StateOff;
        else if (tariffExceeded_[std::size_t(t)])
            state = StateExceeded;
    }
    return true;
}

bool VirtualMeter::readRelayMode(In, Out reply) {
    reply[0] = relayMode_;
    return true;
}

} // namespace orvital
