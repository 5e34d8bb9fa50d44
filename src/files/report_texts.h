#pragma once

// The value texts of the parameter report: how it writes numbers, readings, maxima, events,
// limits and display names, its own where they differ from the pages'.

#include "protocol/display.h"
#include "protocol/journal_records.h"
#include "protocol/maxima.h"
#include "protocol/pulse_limits.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace orvital::report {

QString hex2(std::uint8_t b);
QString twoDigits(int n);
// A BCD byte's two digits as a number with a leading zero.
QString bcdTwoDigits(std::uint8_t b);
QString padded(QString text, int width);
// A reading in units of 10 Wh as the report writes it: Wh, eight digits and more.
QString readingText(long long tensOfWh);

struct MaximumKind {
    const char* key;
    const char* resettableKey;
    int integerDigits; // digits before the comma, of the four the value bytes hold
    const char* unit;
};
extern const MaximumKind MaximumKinds[MaximumQuantities];
// The value's four digits as sent, the comma where the quantity's unit puts it, then the stamp.
QString maximumText(const MaximumKind& kind, const MaximumRecord& record);

QString powerEventName(std::uint8_t code);
QString coverEventName(std::uint8_t code);
QString pulseFunctionName(const PulseOutput& output);
QString tariffLimitText(const TariffLimit& limit);
QString displayNames(const MaskBits& main, const MaskBits& additional);
// Places of a loop that failed, as ranges: "3, 12–63".
QString ranges(const QList<int>& places);
// The part of a group that was not read, or nothing to add when the whole group failed.
QString partsMissing(const QStringList& failed, int parts);

} // namespace orvital::report
