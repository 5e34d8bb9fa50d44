#pragma once

#include "protocol/request.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace orvital {

class MeterLink;

// The meter's pulse output, its power and energy limits and its relay: the values as the meter
// keeps them, their encodings both ways, and the exchanges of the page "Импульсный выход и
// лимиты".

inline constexpr int LimitTariffs = 4;

// A number as the operator types it: an optional sign and decimal digits, nothing else. Any
// other text, an empty one included, is not a number.
std::optional<long long> typedInteger(const QString& text);

// --- Pulse output ---

// The function codes the meter knows. Clock calibration has no item on the page; a code the
// meter does not list is kept as it came.
enum class PulseFunction : std::uint8_t {
    Pulses5000 = 0x00,
    Pulses10000 = 0x01,
    ClockCalibration = 0x02,
    LoadControl = 0x03,
};

struct PulseOutput {
    std::uint8_t code = 0;

    static PulseOutput decode(const Reply& reply);
    // Nothing for a code the meter does not list.
    std::optional<PulseFunction> function() const;

    friend bool operator==(const PulseOutput&, const PulseOutput&) = default;
};

// The item of the radio group "Функция выхода" (and of the settings file's "Функция выхода") ->
// the meter's code (nothing for no item), and back: the item to select (-1 for clock
// calibration, which has no item), or nothing for a code that leaves the selection as it is.
std::optional<std::uint8_t> pulseFunctionCode(int item);
std::optional<int> pulseFunctionItem(std::uint8_t code);

// --- Power limit (10 W) and monthly energy limit (kWh): four BCD digits ---

struct FourDigitLimit {
    std::uint8_t high = 0; // digits 1 and 2, as sent
    std::uint8_t low = 0;  // digits 3 and 4

    static FourDigitLimit decode(const Reply& reply);
    std::array<std::uint8_t, 2> encode() const { return {high, low}; }
    // 0..9999; nothing when a byte is not BCD.
    std::optional<int> value() const;
    // The two bytes as two upper-case hexadecimal digits each ("0150"; a byte that is not BCD
    // shows its letters).
    QString digits() const;

    friend bool operator==(const FourDigitLimit&, const FourDigitLimit&) = default;
};

// A limit as typed: an empty text or "*" is the limit 0; a text that is not a number, or a
// number outside 0..9999, cannot be sent and gives nothing. The bytes are high pair first.
std::optional<std::array<std::uint8_t, 2>> encodeFourDigitLimit(const QString& text);

// --- Power-limit mode: threshold byte and flag byte ---

struct PowerLimitMode {
    int threshold = 0;     // 0..255
    int cycles = 0;        // display cycles 0..15
    bool subtract = false; // "Вычитание" (set) / "Сброс"
    bool noWait = false;   // "Нет ожидания" (set) / "Ожидание"

    friend bool operator==(const PowerLimitMode&, const PowerLimitMode&) = default;
};
// A threshold outside 0..255 is a range error; the cycles keep their low four bits.
std::array<std::uint8_t, 2> encodePowerLimitMode(const PowerLimitMode& mode);
PowerLimitMode decodePowerLimitMode(std::uint8_t threshold, std::uint8_t flags);
PowerLimitMode decodePowerLimitMode(const Reply& reply);

// --- Per-tariff energy limits: four records of three BCD bytes of kWh and a mode/state byte ---

using TariffLimitRecord = std::array<std::uint8_t, 4>;
using TariffLimitRecords = std::array<TariffLimitRecord, LimitTariffs>;

// What the meter reports in a record's last byte: 0x55 off, 0xAA exceeded, anything else on.
enum class TariffLimitState { On, Off, Exceeded };

struct TariffLimit {
    int energyKwh = 0; // the six digits decoded pair by pair, as they came
    TariffLimitState state = TariffLimitState::On;

    static TariffLimit decode(const TariffLimitRecord& record);
    friend bool operator==(const TariffLimit&, const TariffLimit&) = default;
};
std::array<TariffLimit, LimitTariffs> decodeTariffLimits(const Reply& reply);

// One record to write: the energy text as typed and the exact text of the mode cell
// ("Суммир." sums, "Запись" records, every other text switches the limit off). Nothing for an
// energy text that is not a number or lies outside 0..999999.
std::optional<TariffLimitRecord> encodeTariffLimit(const QString& energy, const QString& mode);

// --- Relay mode ---

enum class RelayMode : std::uint8_t { On = 0x00, Off = 0xAA, ByLimits = 0x55 };

// Every code the meter does not list reads as on.
RelayMode decodeRelayMode(const Reply& reply);
// The item of the radio group "Режим функционирования реле" -> the meter's code (nothing for no
// item), and back.
std::optional<std::uint8_t> relayModeCode(int item);
int relayModeItem(std::uint8_t code);

// --- The exchanges, one request each ---

Reply readPulseFunction(MeterLink& link);
Reply writePulseFunction(MeterLink& link, std::uint8_t code);
Reply readPowerLimit(MeterLink& link);
Reply writePowerLimit(MeterLink& link, const std::array<std::uint8_t, 2>& limit);
Reply readMonthlyLimit(MeterLink& link);
Reply writeMonthlyLimit(MeterLink& link, const std::array<std::uint8_t, 2>& limit);
Reply readPowerLimitMode(MeterLink& link);
// The mode is encoded before anything is sent, so a range error sends nothing.
Reply writePowerLimitMode(MeterLink& link, const PowerLimitMode& mode);
Reply readTariffLimits(MeterLink& link);
Reply writeTariffLimits(MeterLink& link, const TariffLimitRecords& records);
Reply readRelayMode(MeterLink& link);
Reply writeRelayMode(MeterLink& link, std::uint8_t code);

} // namespace orvital
