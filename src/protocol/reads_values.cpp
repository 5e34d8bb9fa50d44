// The reads of the pages "Показания", "Управление тарифами", "Сервис" and "Максимумы" without the
// window: the same exchanges as the pages' read handlers, their values under the names
// docs/cli-json describes.

#include "link/clock.h"
#include "link/meter_link.h"
#include "protocol/maxima.h"
#include "protocol/page_reads.h"
#include "protocol/readings.h"
#include "protocol/service_values.h"
#include "protocol/tariff_count.h"

#include <QJsonArray>
#include <QString>

#include <optional>

namespace orvital {

namespace {

// The verdict text of a reply, used for every failed step in this file.
QString verdictOf(const Reply& reply) {
    return verdictText(reply.verdict());
}

// A handler of several exchanges goes on after a failure; its step says the first one.
struct Failures {
    // Holds the verdict text of the first failed reply; later failures never replace it.
    std::optional<QString> first;

    // OK replies and any failure after the first leave first untouched. If the version and the
    // serial both fail, the version's verdict is the one reported.
    void note(const Reply& reply) {
        if (!reply && !first)
            first = verdictOf(reply);
    }
    // An empty StepResult when every noted reply succeeded.
    StepResult result() const { return first ? StepResult::failed(*first) : StepResult{}; }
};

// The four tariffs of a block in Wh (the meter counts 10 Wh).
void insertTariffs(QJsonObject& object, const TariffReadings& readings) {
    // One key per tariff, from "t1_energy_wh" up to ReadingTariffs, each as a double JSON number.
    for (int tariff = 1; tariff <= ReadingTariffs; ++tariff)
        object.insert(QStringLiteral("t%1_energy_wh").arg(tariff),
                      double(readings.wattHours(tariff)));
}

// A stamp as far as it is sound: an event that never happened leaves bytes that make no time
// or no date, and those are left out.
void insertStamp(QJsonObject& object, const QString& prefix, const ServiceStamp& stamp) {
    // Time and date are judged separately: a sound time beside a date that does not decode gives
    // only "<prefix>_time". The time is written as hh:mm:ss and the date in ISO form; prefix
    // "switch_on" gives "switch_on_time" and "switch_on_date".
    if (const QTime time = stamp.time(); time.isValid())
        object.insert(prefix + QStringLiteral("_time"), time.toString(QStringLiteral("hh:mm:ss")));
    if (const QDate date = stamp.date(); date.isValid())
        object.insert(prefix + QStringLiteral("_date"), date.toString(Qt::ISODate));
}

// --- "Показания" ---

StepResult readCurrentStep(ReadContext& ctx, QJsonObject& values) {
    // A failed exchange inserts no "current" key.
    const Reply reply = readCurrentReadings(ctx.link);
    if (!reply)
        return StepResult::failed(verdictOf(reply));
    QJsonObject current;
    insertTariffs(current, TariffReadings::decode(reply));
    values.insert(QStringLiteral("current"), current);
    return {};
}

// The months read before a failure are sound and go in; the loop stops there, as the page's.
StepResult readMonthStartsStep(ReadContext& ctx, QJsonObject& values) {
    QJsonArray months;
    StepResult result;
    // The meter is asked for the month 0-based and the JSON carries it 1-based: index 0 is month
    // 1. A failure at index 2 keeps months 1 and 2 and returns the failure.
    for (int month = 0; month < ReadingMonths; ++month) {
        const Reply reply = readMonthStartReadings(ctx.link, month);
        if (!reply) {
            result = StepResult::failed(verdictOf(reply));
            break;
        }
        QJsonObject entry{{QStringLiteral("month"), month + 1}};
        insertTariffs(entry, TariffReadings::decode(reply));
        months.append(entry);
    }
    // If the very first read fails, no "month_starts" key goes in at all, rather than an empty
    // array.
    if (!months.isEmpty())
        values.insert(QStringLiteral("month_starts"), months);
    return result;
}

// --- "Управление тарифами" ---

StepResult readTariffCountStep(ReadContext& ctx, QJsonObject& values) {
    const Reply reply = readTariffCount(ctx.link);
    if (!reply)
        return StepResult::failed(verdictOf(reply));
    values.insert(QStringLiteral("tariff_count"), TariffCount::decode(reply).count);
    return {};
}

// --- "Сервис" ---

QString hexDigits(std::span<const std::uint8_t> bytes) {
    // Two uppercase hex digits per byte, zero-padded: bytes 0x05 0x1A give "051A". An empty span
    // gives an empty string.
    QString digits;
    for (const std::uint8_t byte : bytes)
        digits += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    return digits;
}

StepResult readVersionStep(ReadContext& ctx, QJsonObject& values) {
    Failures failures;
    const Reply version = readVersion(ctx.link);
    failures.note(version);
    if (version) {
        const FirmwareVersion firmware = FirmwareVersion::decode(version);
        values.insert(QStringLiteral("firmware_version_major"), firmware.majorNumber());
        values.insert(QStringLiteral("firmware_version_minor"), firmware.minorNumber());
        // The date bytes go out as their hex digits rather than as a number, so packed BCD reads
        // as its decimal digits.
        values.insert(QStringLiteral("firmware_date_digits"), hexDigits(firmware.date));
    }
    // The serial number is read even when the version read failed.
    const Reply serial = readSerial(ctx.link);
    failures.note(serial);
    if (serial)
        values.insert(QStringLiteral("serial_number"), decodeSerialNumber(serial));
    return failures.result();
}

StepResult readEventTimesStep(ReadContext& ctx, QJsonObject& values) {
    static const QString Prefixes[] = {QStringLiteral("switch_on"), QStringLiteral("switch_off"),
                                       QStringLiteral("cover_opened"),
                                       QStringLiteral("cover_closed")};
    Failures failures;
    // first keeps the pause off the first read, so N events need N − 1 pauses.
    bool first = true;
    int index = 0;
    for (const ServiceEvent event : ServiceEvents) {
        // The same pause as the page leaves the meter between these reads.
        if (!first)
            ctx.clock.sleepMs(EventPauseMs);
        first = false;
        const Reply reply = readEventTime(ctx.link, event);
        failures.note(reply);
        // A failed event leaves its keys out; the other events still go in.
        if (reply)
            insertStamp(values, Prefixes[index], decodeEventStamp(reply));
        // The index moves on for failed events too, so each later event keeps its own prefix.
        // ServiceEvents must hold no more entries than the four prefixes.
        ++index;
    }
    return failures.result();
}

StepResult readMainsStep(ReadContext& ctx, QJsonObject& values) {
    Failures failures;
    const Reply frequency = readFrequency(ctx.link);
    failures.note(frequency);
    // Frequency comes in centihertz: 5002 gives 50.02 Hz. The mains values are read even if this
    // read failed.
    if (frequency)
        values.insert(QStringLiteral("frequency_hz"),
                      FrequencyReply::decode(frequency).centihertz() / 100.0);
    const Reply mains = readMains(ctx.link);
    failures.note(mains);
    if (mains) {
        const MainsValues decoded = MainsValues::decode(mains);
        // Decivolts and centiamperes are scaled down: 2301 gives 230.1 V and 512 gives 5.12 A.
        // Watts stay as decoded.
        values.insert(QStringLiteral("voltage_v"), decoded.decivolts() / 10.0);
        values.insert(QStringLiteral("current_a"), decoded.centiamperes() / 100.0);
        values.insert(QStringLiteral("power_w"), decoded.watts());
    }
    return failures.result();
}

StepResult readReleaseDateStep(ReadContext& ctx, QJsonObject& values) {
    const Reply reply = readReleaseDate(ctx.link);
    if (!reply)
        return StepResult::failed(verdictOf(reply));
    // A date that does not decode still counts as a successful step, just without "release_date".
    if (const QDate date = ReleaseDate::decode(reply).date(); date.isValid())
        values.insert(QStringLiteral("release_date"), date.toString(Qt::ISODate));
    return {};
}

StepResult readBatteryStep(ReadContext& ctx, QJsonObject& values) {
    const Reply reply = readBatteryVoltage(ctx.link);
    if (!reply)
        return StepResult::failed(verdictOf(reply));
    // The battery voltage comes in centivolts: 305 gives 3.05 V.
    values.insert(QStringLiteral("battery_voltage_v"),
                  BatteryVoltage::decode(reply).centivolts() / 100.0);
    return {};
}

StepResult readHoursStep(ReadContext& ctx, QJsonObject& values) {
    const Reply reply = readOperatingHours(ctx.link);
    if (!reply)
        return StepResult::failed(verdictOf(reply));
    const OperatingHours hours = OperatingHours::decode(reply);
    values.insert(QStringLiteral("meter_operating_hours_h"), hours.meterHours());
    values.insert(QStringLiteral("battery_operating_hours_h"), hours.batteryHours());
    return {};
}

StepResult readParametrisationStep(ReadContext& ctx, QJsonObject& values) {
    const Reply reply = readParametrisation(ctx.link);
    if (!reply)
        return StepResult::failed(verdictOf(reply));
    // Same stamp decoding as the event times, giving "parametrisation_time" and
    // "parametrisation_date".
    insertStamp(values, QStringLiteral("parametrisation"), decodeEventStamp(reply));
    return {};
}

// --- "Максимумы" ---

QString quantityName(MaximumQuantity quantity) {
    // A value outside the three quantities gives an empty string, here and in quantityUnit.
    switch (quantity) {
    case MaximumQuantity::Voltage:
        return QStringLiteral("voltage");
    case MaximumQuantity::Current:
        return QStringLiteral("current");
    case MaximumQuantity::Power:
        return QStringLiteral("power");
    }
    return {};
}

QString quantityUnit(MaximumQuantity quantity) {
    switch (quantity) {
    case MaximumQuantity::Voltage:
        return QStringLiteral("V");
    case MaximumQuantity::Current:
        return QStringLiteral("A");
    case MaximumQuantity::Power:
        return QStringLiteral("kW");
    }
    return {};
}

QJsonObject maximumEntry(MaximumQuantity quantity, bool resettable, const MaximumRecord& record) {
    // The double cast keeps the division in floating point, so digits that are not a multiple of
    // the divisor keep their fraction.
    QJsonObject entry{
        {QStringLiteral("quantity"), quantityName(quantity)},
        {QStringLiteral("resettable"), resettable},
        {QStringLiteral("value"), double(record.digits()) / maximumDivisor(quantity)},
        {QStringLiteral("unit"), quantityUnit(quantity)},
    };
    // The record's time and date go in independently, under plain "time" and "date", each only
    // when valid.
    if (const QTime time = record.at.time(); time.isValid())
        entry.insert(QStringLiteral("time"), time.toString(QStringLiteral("hh:mm:ss")));
    if (const QDate date = record.at.date(); date.isValid())
        entry.insert(QStringLiteral("date"), date.toString(Qt::ISODate));
    return entry;
}

// Each quantity is read whatever became of the one before, as on the page; a failed one is
// left out of the array.
StepResult readMaximaStep(ReadContext& ctx, QJsonObject& values) {
    Failures failures;
    QJsonArray maxima;
    for (const MaximumQuantity quantity : MaximumQuantityOrder) {
        const Reply reply = readMaxima(ctx.link, quantity);
        failures.note(reply);
        if (!reply)
            continue;
        const MaximaRecords records = MaximaRecords::decode(reply);
        // Each quantity that was read gives two entries, the non-resettable maximum first and then
        // the resettable one, in MaximumQuantityOrder.
        maxima.append(maximumEntry(quantity, false, records.nonResettable));
        maxima.append(maximumEntry(quantity, true, records.resettable));
    }
    // If every quantity fails, the "maxima" key is left out and the step carries the first
    // verdict.
    if (!maxima.isEmpty())
        values.insert(QStringLiteral("maxima"), maxima);
    return failures.result();
}

} // namespace

// Each entry pairs a page handler name with a MeterTypes value and the step function; the entries
// stand in list order.
std::vector<ReadStep> readingsReads() {
    return {
        {"Button21Click", MeterTypes::Both, readCurrentStep},
        {"Button53Click", MeterTypes::Both, readMonthStartsStep},
    };
}

std::vector<ReadStep> tariffReads() {
    return {{"Button39Click", MeterTypes::Both, readTariffCountStep}};
}

// Listed in this order, which differs from the order of the handler numbers.
std::vector<ReadStep> serviceReads() {
    return {
        {"Button14Click", MeterTypes::Both, readVersionStep},
        {"Button42Click", MeterTypes::Both, readEventTimesStep},
        {"Button27Click", MeterTypes::Both, readMainsStep},
        {"Button49Click", MeterTypes::Both, readReleaseDateStep},
        {"Button34Click", MeterTypes::Both, readBatteryStep},
        {"Button61Click", MeterTypes::Both, readHoursStep},
        {"Button65Click", MeterTypes::Both, readParametrisationStep},
    };
}

std::vector<ReadStep> maximaReads() {
    return {{"Button59Click", MeterTypes::Both, readMaximaStep}};
}

} // namespace orvital
