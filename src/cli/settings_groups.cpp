/*
 * Holds the fixed table of write steps for the pulse-output and limits, cyclic display and
 * tariff-control pages. Each step is tied to its page, handler, meter types, caption and the
 * settings-file section and keys that feed it. settingsGroupOf finds a step by handler name.
 * holding checks one group against a settings file: for each key it records whether the file lacks
 * it and, when present, whether its value reads as the kind SettingsFile::Keys declares for that
 * key.
 */
#include "cli/settings_groups.h"

#include "base/ini_file.h"
#include "files/settings_file.h"

namespace orvital::cli {

namespace {

constexpr const char* PulseLimits = "TabSheet9";
constexpr const char* Display = "TabSheet11";
constexpr const char* TariffControl = "TabSheet6";

const char* const LimitsSection = "Импульсный выход и лимиты";
const char* const MainValuesSection = "Циклическая индикация параметры";
const char* const TimesSection = "Циклическая индикация время индикации";
const char* const TariffsSection = "Управление тарифами";

// Matches section by bytes and key by text against SettingsFile::Keys; a key that has no
// declaration gives nullptr, which holding counts as unreadable.
const SettingsFile::Key* keyOf(const char* section, const QString& key) {
    for (const SettingsFile::Key& entry : SettingsFile::Keys)
        if (QByteArray(entry.section) == section && key == QString::fromUtf8(entry.key))
            return &entry;
    return nullptr;
}

} // namespace

const std::vector<SettingsGroup>& settingsGroups() {
    // Built once on the first call, so the pointers settingsGroupOf returns stay valid for the
    // rest of the run. A step with a nullptr section has an empty key list.
    static const std::vector<SettingsGroup> groups = {
        {PulseLimits,
         "Button23Click",
         MeterTypes::Both,
         "Функция выхода",
         LimitsSection,
         {"Функция выхода"}},
        {PulseLimits,
         "Button29Click",
         MeterTypes::Both,
         "Лимит мощности",
         LimitsSection,
         {"Лимит мощности"}},
        {PulseLimits,
         "Button31Click",
         MeterTypes::Only512,
         "Лимит энергии за месяц",
         LimitsSection,
         {"Лимит энергии за месяц"}},
        {PulseLimits, "Button58Click", MeterTypes::Both, "Режим лимита мощности", nullptr, {}},
        {PulseLimits, "Button68Click", MeterTypes::Only513, "Лимиты энергии", nullptr, {}},
        {PulseLimits,
         "Button70Click",
         MeterTypes::Only513,
         "Режим функционирования реле",
         nullptr,
         {}},
        {Display,
         "Button36Click",
         MeterTypes::Both,
         "Параметры (Тариф 1 … Дата)",
         MainValuesSection,
         {"Тариф 1", "Тариф 2", "Тариф 3", "Тариф 4", "Сумма", "Мощность", "Время", "Дата"}},
        {Display,
         "Button50Click",
         MeterTypes::Both,
         "Время индикации",
         TimesSection,
         {"Нетекущий тариф", "Текущий тариф", "Мощность время и дата", "После нажатия кнопки"}},
        {Display,
         "Button63Click",
         MeterTypes::Both,
         "Параметры (Т. распис. … Лим. эн.) и Задержка обновления",
         nullptr,
         {}},
        {Display, "Button72Click", MeterTypes::Only513, "Индикация под батарейкой", nullptr, {}},
        {TariffControl,
         "Button40Click",
         MeterTypes::Both,
         "Кол-во тарифов",
         TariffsSection,
         {"Количество тарифов"}},
    };
    return groups;
}

// Linear search by exact handler text; the first match wins and an unknown handler gives nullptr.
const SettingsGroup* settingsGroupOf(const QString& handler) {
    for (const SettingsGroup& group : settingsGroups())
        if (handler == QLatin1String(group.handler))
            return &group;
    return nullptr;
}

// For a group with no keys the loop never runs, so any stays false and whole() is false.
GroupHolding holding(const SettingsFile& file, const SettingsGroup& group) {
    GroupHolding held;
    const IniFile ini(file.path());
    const QString section = QString::fromUtf8(group.section);
    for (const QString& key : group.keys) {
        if (!file.holds(group.section, key.toUtf8().constData())) {
            held.missing << key;
            continue;
        }
        // A present key sets any even when its value turns out unreadable below.
        held.any = true;
        // The window's load takes a value it cannot read as the key's default; a meter must not
        // get that default from a file that seemed to say something else.
        const SettingsFile::Key* entry = keyOf(group.section, key);
        // An integer reads the same with defaults 0 and 1 only when the text itself parsed: "5"
        // gives 5 both times, while "abc" falls back to 0 and then 1 and so counts as unreadable.
        // A string key only has to be non-empty.
        const bool readable =
            entry != nullptr &&
            (entry->kind == SettingsFile::Kind::String
                 ? !ini.readString(section, key, QString()).isEmpty()
                 : ini.readInteger(section, key, 0) == ini.readInteger(section, key, 1));
        // The entry quotes the raw text, so an empty value shows as "Тариф 1 = «»".
        if (!readable)
            held.unreadable
                << QStringLiteral("%1 = «%2»").arg(key, ini.readString(section, key, QString()));
    }
    return held;
}

} // namespace orvital::cli
