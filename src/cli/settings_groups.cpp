#include "cli/settings_groups.h"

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

QString readDefault(const char* section, const QString& key) {
    for (const SettingsFile::Key& entry : SettingsFile::Keys)
        if (QByteArray(entry.section) == section && key == QString::fromUtf8(entry.key))
            return QString::fromUtf8(entry.readDefault);
    return QString();
}

} // namespace

const std::vector<SettingsGroup>& settingsGroups() {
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

const SettingsGroup* settingsGroupOf(const QString& handler) {
    for (const SettingsGroup& group : settingsGroups())
        if (handler == QLatin1String(group.handler))
            return &group;
    return nullptr;
}

GroupHolding holding(const SettingsFile& file, const SettingsGroup& group) {
    GroupHolding held;
    for (const QString& key : group.keys) {
        if (file.holds(group.section, key.toUtf8().constData()))
            held.any = true;
        else
            held.missing << key + QStringLiteral(" = ") + readDefault(group.section, key);
    }
    return held;
}

} // namespace orvital::cli
