#pragma once

#include "protocol/meter_types.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace orvital {
class SettingsFile;
}

namespace orvital::cli {

// One write step of the pages "Импульсный выход и лимиты", "Циклическая индикация" and
// "Управление тарифами", with the settings-file keys whose values it sends. A step fed by no key
// (power-limit mode, per-tariff limits, relay, additional display items, battery display) only
// ever sends what the page's controls hold after start-up, so a write of a file never sends it.
struct SettingsGroup {
    const char* page;    // form name of the page
    const char* handler; // the page's write step
    MeterTypes types;    // as the page runs the step
    const char* caption; // how messages name the group
    const char* section; // the keys' section; nullptr: the file keeps nothing of the group
    QStringList keys;

    bool runsFor(int meterType) const {
        return types == MeterTypes::Both || (types == MeterTypes::Only513) == (meterType == 513);
    }
};

const std::vector<SettingsGroup>& settingsGroups();
// The group of a write step, or nullptr.
const SettingsGroup* settingsGroupOf(const QString& handler);

// How much of a group a file holds.
struct GroupHolding {
    bool any = false;
    // The keys it lacks: "Тариф 2".
    QStringList missing;
    // The keys it has with a value that does not read as the key's kind (a number for an
    // integer or a tick box, some text for a limit): "Тариф 1 = «»".
    QStringList unreadable;

    bool whole() const { return any && missing.isEmpty() && unreadable.isEmpty(); }
};
GroupHolding holding(const SettingsFile& file, const SettingsGroup& group);

} // namespace orvital::cli
