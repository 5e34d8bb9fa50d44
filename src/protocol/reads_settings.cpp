// The page-wide reads of "Импульсный выход и лимиты" and "Циклическая индикация" without the
// window: the same exchanges as the pages' read handlers, the values under the names of
// docs/cli-json/limits.md and display.md.

#include "link/meter_link.h"
#include "protocol/display.h"
#include "protocol/page_reads.h"
#include "protocol/pulse_limits.h"

#include <QJsonArray>

#include <cmath>

namespace orvital {

namespace {

// Every step below ends with this when its exchange fails, so a failed read inserts no value and
// the step carries the reply's verdict text.
StepResult failedBy(const Reply& reply) {
    return StepResult::failed(verdictText(reply.verdict()));
}

// Gives the JSON word for the decoded pulse function. It is "unknown" when the decoder yields no
// function; the step still succeeds, and the raw code stored beside it shows what was decoded.
QString pulseFunctionWord(const PulseOutput& output) {
    const std::optional<PulseFunction> function = output.function();
    if (!function)
        return QStringLiteral("unknown");
    switch (*function) {
    case PulseFunction::Pulses5000:
        return QStringLiteral("pulses_5000");
    case PulseFunction::Pulses10000:
        return QStringLiteral("pulses_10000");
    case PulseFunction::ClockCalibration:
        return QStringLiteral("clock_calibration");
    case PulseFunction::LoadControl:
        return QStringLiteral("load_control");
    }
    // Reached only for an enum value outside the four named cases.
    return QStringLiteral("unknown");
}

// On breaks out to the final return, so On and any value outside the named ones both come out as
// "on".
QString tariffStateWord(TariffLimitState state) {
    switch (state) {
    case TariffLimitState::Off:
        return QStringLiteral("off");
    case TariffLimitState::Exceeded:
        return QStringLiteral("exceeded");
    case TariffLimitState::On:
        break;
    }
    return QStringLiteral("on");
}

// Same shape as tariffStateWord: On and any unnamed mode fall through to "on".
QString relayWord(RelayMode mode) {
    switch (mode) {
    case RelayMode::Off:
        return QStringLiteral("off");
    case RelayMode::ByLimits:
        return QStringLiteral("by_limits");
    case RelayMode::On:
        break;
    }
    return QStringLiteral("on");
}

// A four-digit limit: the digits as the meter sent them always, the number only when both bytes
// are BCD. The power limit counts in 10 W, so its kilowatts have two decimals.
StepResult readFourDigit(Reply (*read)(MeterLink&), ReadContext& ctx, QJsonObject& values,
                         const QString& name, const QString& unit, double scale) {
    // A failed exchange inserts neither the digits key nor the number key.
    const Reply reply = read(ctx.link);
    if (!reply)
        return failedBy(reply);
    const FourDigitLimit limit = FourDigitLimit::decode(reply);
    // The digits go in under name + "_digits" even when value() is empty, so a limit with non-BCD
    // bytes still shows what was read.
    values.insert(name + QStringLiteral("_digits"), limit.digits());
    if (const std::optional<int> value = limit.value())
        values.insert(name + unit, std::round(*value * scale * 100.0) / 100.0);
    return {};
}

// The item names of the display masks, bit 0 first.
const char* const MainItems[8] = {"tariff_1", "tariff_2", "tariff_3", "tariff_4",
                                  "total",    "power",    "time",     "date"};
const char* const AdditionalItems[8] = {"schedule",    "voltage_current",    "maxima_bit_2",
                                        "maxima",      "meter_running_time", "battery_running_time",
                                        "power_limit", "energy_limit"};

// One name per set bit, in bit order: bits 0 and 4 set give ["tariff_1", "total"]. names has eight
// entries, so bits must not be wider than eight.
QJsonArray shownItems(const MaskBits& bits, const char* const (&names)[8]) {
    QJsonArray items;
    for (std::size_t bit = 0; bit < bits.size(); ++bit)
        if (bits[bit])
            items.append(QString::fromLatin1(names[bit]));
    return items;
}

// Indexed by position in DisplayTimes, so the display-times step needs times to have no more than
// four entries.
const char* const DisplayTimeNames[4] = {
    "display_time_non_current_tariff_s", "display_time_current_tariff_s",
    "display_time_power_time_date_s", "display_time_additional_s"};

} // namespace

// Each entry pairs the name of the page handler it mirrors with a MeterTypes value and the
// exchange. The steps stand in this order.
std::vector<ReadStep> limitsReads() {
    return {
        {"Button22Click", MeterTypes::Both,
         [](ReadContext& ctx, QJsonObject& values) {
             const Reply reply = readPulseFunction(ctx.link);
             if (!reply)
                 return failedBy(reply);
             const PulseOutput output = PulseOutput::decode(reply);
             values.insert(QStringLiteral("pulse_output"), pulseFunctionWord(output));
             // The raw code goes in too, so a function reported as "unknown" still carries its
             // decoded code.
             values.insert(QStringLiteral("pulse_output_code"), output.code);
             return StepResult{};
         }},
        {"Button28Click", MeterTypes::Both,
         [](ReadContext& ctx, QJsonObject& values) {
             // The meter counts the power limit in 10 W, so 0.01 turns it into kilowatts: 250
             // gives 2.5 kW.
             return readFourDigit(readPowerLimit, ctx, values, QStringLiteral("power_limit"),
                                  QStringLiteral("_kw"), 0.01);
         }},
        {"Button30Click", MeterTypes::Only512,
         [](ReadContext& ctx, QJsonObject& values) {
             // Scale 1.0: the monthly limit's number is already in kWh.
             return readFourDigit(readMonthlyLimit, ctx, values,
                                  QStringLiteral("monthly_energy_limit"), QStringLiteral("_kwh"),
                                  1.0);
         }},
        {"Button57Click", MeterTypes::Both,
         [](ReadContext& ctx, QJsonObject& values) {
             const Reply reply = readPowerLimitMode(ctx.link);
             if (!reply)
                 return failedBy(reply);
             const PowerLimitMode mode = decodePowerLimitMode(reply);
             values.insert(QStringLiteral("power_limit_threshold"), mode.threshold);
             values.insert(QStringLiteral("power_limit_display_cycles"), mode.cycles);
             // The exceed counter is named by the subtract flag: set gives "subtract", clear gives
             // "reset".
             values.insert(QStringLiteral("power_limit_exceed_counter"),
                           mode.subtract ? QStringLiteral("subtract") : QStringLiteral("reset"));
             // Inverted so the key reads positively: noWait false gives true.
             values.insert(QStringLiteral("power_limit_wait_for_consumption"), !mode.noWait);
             return StepResult{};
         }},
        {"Button67Click", MeterTypes::Only513,
         [](ReadContext& ctx, QJsonObject& values) {
             const Reply reply = readTariffLimits(ctx.link);
             if (!reply)
                 return failedBy(reply);
             QJsonArray tariffs;
             // Tariffs are numbered from 1 in the order decodeTariffLimits returns them, so the
             // third limit decoded is tariff 3.
             int tariff = 1;
             for (const TariffLimit& limit : decodeTariffLimits(reply))
                 tariffs.append(
                     QJsonObject{{QStringLiteral("tariff"), tariff++},
                                 {QStringLiteral("energy_limit_kwh"), limit.energyKwh},
                                 {QStringLiteral("state"), tariffStateWord(limit.state)}});
             values.insert(QStringLiteral("tariff_energy_limits"), tariffs);
             return StepResult{};
         }},
        {"Button69Click", MeterTypes::Only513,
         [](ReadContext& ctx, QJsonObject& values) {
             const Reply reply = readRelayMode(ctx.link);
             if (!reply)
                 return failedBy(reply);
             values.insert(QStringLiteral("relay_mode"), relayWord(decodeRelayMode(reply)));
             return StepResult{};
         }},
    };
}

// Same layout as limitsReads: handler name, MeterTypes value and exchange, in list order.
std::vector<ReadStep> displayReads() {
    return {
        {"Button35Click", MeterTypes::Both,
         [](ReadContext& ctx, QJsonObject& values) {
             const Reply reply = readMainDisplayMask(ctx.link);
             if (!reply)
                 return failedBy(reply);
             const MaskBits shown = decodeMainMask(reply);
             values.insert(QStringLiteral("main_display"), shownItems(shown, MainItems));
             // The mask is encoded again from the decoded bits and stored beside the item list,
             // rather than copied from the reply.
             values.insert(QStringLiteral("main_display_mask"), encodeMask(shown));
             return StepResult{};
         }},
        {"Button51Click", MeterTypes::Both,
         [](ReadContext& ctx, QJsonObject& values) {
             const Reply reply = readDisplayTimes(ctx.link);
             if (!reply)
                 return failedBy(reply);
             const DisplayTimes times = decodeDisplayTimes(reply);
             // Each time goes under the name of its position: times[1] goes under
             // "display_time_current_tariff_s".
             for (std::size_t i = 0; i < times.size(); ++i)
                 values.insert(QString::fromLatin1(DisplayTimeNames[i]), times[i]);
             return StepResult{};
         }},
        {"Button62Click", MeterTypes::Both,
         [](ReadContext& ctx, QJsonObject& values) {
             const Reply reply = readAdditionalDisplay(ctx.link);
             if (!reply)
                 return failedBy(reply);
             const AdditionalDisplay additional = AdditionalDisplay::decode(reply);
             values.insert(QStringLiteral("additional_display"),
                           shownItems(additional.shown, AdditionalItems));
             values.insert(QStringLiteral("additional_display_mask"), encodeMask(additional.shown));
             // The update delay goes in as decoded, with no unit conversion.
             values.insert(QStringLiteral("update_delay"), additional.updateDelay);
             return StepResult{};
         }},
        {"Button71Click", MeterTypes::Only513,
         [](ReadContext& ctx, QJsonObject& values) {
             const Reply reply = readBatteryDisplayFlag(ctx.link);
             if (!reply)
                 return failedBy(reply);
             values.insert(QStringLiteral("battery_display"), decodeBatteryFlag(reply));
             return StepResult{};
         }},
    };
}

} // namespace orvital
