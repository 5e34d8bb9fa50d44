#include "sim/maxima_data.h"

#include "base/error.h"
#include "link/clock.h"

namespace orvital {

namespace {

constexpr std::uint8_t ResetMaximum = 0x12;
constexpr std::uint8_t ReadMaxima = 0x33;

constexpr int RecordSize = 8;
constexpr int ValueMax = 9999;
// The reset names its quantity after eight bytes the meter does not look at.
constexpr std::size_t ResetSelectorByte = 8;

// The maxima of a new demo meter: days before the clock's present and the time of day they
// occurred, the value in the quantity's unit. The highest load came with a winter evening's
// cooking, the voltage peak on a quiet night; the resettable ones since the last reset.
struct MaximumDefault {
    int value;
    int daysAgo;
    int hours;
    int minutes;
    int seconds;
};

struct QuantityDefaults {
    MaximumDefault nonResettable;
    MaximumDefault resettable;
};

constexpr QuantityDefaults Defaults[MaximaData::Quantities] = {
    {{2487, 95, 3, 12, 44}, {2412, 9, 4, 40, 3}},    // 248.7 V, 241.2 V
    {{3215, 200, 19, 5, 31}, {1874, 5, 18, 15, 50}}, // 32.15 A, 18.74 A
    {{705, 200, 19, 5, 31}, {412, 5, 18, 15, 50}},   // 7.05 kW, 4.12 kW
};

std::uint8_t toBcd(int value) {
    return std::uint8_t((value / 10 % 10) << 4 | value % 10);
}

void putRecord(MeterDataGroup::Out out, std::size_t at, const MaximaData::Maximum& maximum) {
    out[at] = toBcd(maximum.value / 100);
    out[at + 1] = toBcd(maximum.value % 100);
    const QDate date = maximum.at.date();
    const QTime time = maximum.at.time();
    out[at + 2] = toBcd(time.hour());
    out[at + 3] = toBcd(time.minute());
    out[at + 4] = toBcd(time.second());
    out[at + 5] = toBcd(date.day());
    out[at + 6] = toBcd(date.month());
    out[at + 7] = toBcd(date.year() % 100);
}

std::size_t quantityIndex(int quantity) {
    if (quantity < 0 || quantity >= MaximaData::Quantities)
        throw RangeError(QStringLiteral("No maximum of quantity %1").arg(quantity));
    return std::size_t(quantity);
}

void checkMaximum(const MaximaData::Maximum& maximum) {
    if (maximum.value < 0 || maximum.value > ValueMax)
        throw RangeError(
            QStringLiteral("A maximum of %1 has more than four digits").arg(maximum.value));
    const QDate date = maximum.at.date();
    if (!maximum.at.isValid() || date.year() < 2000 || date.year() > 2099)
        throw RangeError(QStringLiteral("The meter keeps dates of 2000..2099, not %1")
                             .arg(maximum.at.toString(Qt::ISODate)));
}

MaximaData::Maximum maximumFrom(const MaximumDefault& entry, const QDateTime& now) {
    return {entry.value, QDateTime(now.date().addDays(-entry.daysAgo),
                                   QTime(entry.hours, entry.minutes, entry.seconds))};
}

} // namespace

MaximaData::MaximaData(const Clock& clock) : clock_(clock) {
    const QDateTime now = clock_.localNow();
    for (std::size_t q = 0; q < std::size_t(Quantities); ++q) {
        nonResettable_[q] = maximumFrom(Defaults[q].nonResettable, now);
        resettable_[q] = maximumFrom(Defaults[q].resettable, now);
    }
}

std::vector<MeterDataGroup::Command> MaximaData::commands() {
    return {
        {ReadMaxima, 1, 2 * RecordSize,
         [this](In data, Out reply) { return readMaxima(data, reply); }},
        {ResetMaximum, int(ResetSelectorByte) + 1, 0, [this](In data, Out) { return reset(data); }},
    };
}

MaximaData::Maximum MaximaData::nonResettable(int quantity) const {
    return nonResettable_[quantityIndex(quantity)];
}

void MaximaData::setNonResettable(int quantity, const Maximum& maximum) {
    const std::size_t q = quantityIndex(quantity);
    checkMaximum(maximum);
    nonResettable_[q] = maximum;
}

MaximaData::Maximum MaximaData::resettable(int quantity) const {
    return resettable_[quantityIndex(quantity)];
}

void MaximaData::setResettable(int quantity, const Maximum& maximum) {
    const std::size_t q = quantityIndex(quantity);
    checkMaximum(maximum);
    resettable_[q] = maximum;
}

bool MaximaData::readMaxima(In data, Out reply) const {
    // A quantity the meter does not know gets no answer.
    const std::size_t q = data[0];
    if (q >= std::size_t(Quantities))
        return false;
    putRecord(reply, 0, nonResettable_[q]);
    putRecord(reply, RecordSize, resettable_[q]);
    return true;
}

bool MaximaData::reset(In data) {
    const std::size_t q = data[ResetSelectorByte];
    if (q >= std::size_t(Quantities))
        return false;
    resettable_[q] = {0, clock_.localNow()};
    return true;
}

} // namespace orvital
