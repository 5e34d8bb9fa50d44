/*
 * Holds the single page table shared by the window and the command line, in page-index order, and
 * looks pages up in it by form name or by command-line name. Lookups scan the table from the start
 * and return a pointer into it; the first match wins. The table is static, so the pointers stay
 * valid for the whole program.
 */
#include "protocol/page_set.h"

namespace orvital {

namespace {

// clang-format off
constexpr PageInfo Pages[] = {
    {"TabSheet7",    "Связь",                     "connection", connectionReads},
    {"ControlPanel", "Доступ",                    "address",    accessReads},
    {"TabSheet8",    "Время",                     "time",       timeReads},
    {"TabSheet5",    "Показания",                 "readings",   readingsReads},
    {"TabSheet1",    "Тарифное расписание",       "schedule",   scheduleReads},
    {"TabSheet10",   "Праздники",                 "holidays",   holidayReads},
    {"TabSheet9",    "Импульсный выход и лимиты", "limits",     limitsReads},
    {"TabSheet11",   "Циклическая индикация",     "display",    displayReads},
    {"TabSheet6",    "Управление тарифами",       "tariffs",    tariffReads},
    {"TabSheet3",    "Сервис",                    "service",    serviceReads},
    {"TabSheet13",   "Максимумы",                 "maxima",     maximaReads},
    {"TabSheet12",   "Журнал событий",            "journals",   journalReads},
    {"TabSheet14",   "Профиль мощности",          "profile",    profileReads},
    {"TabSheet2",    "Отчёт",                     nullptr,      nullptr},
    {"TabSheet15",   "Отчёт по профилю мощности", nullptr,      nullptr},
};
// clang-format on

} // namespace

std::span<const PageInfo> pageSet() {
    // The span covers all fifteen entries, the two report pages included. Their null cliName and
    // reads mark them as never read, either by the command line or from the meter.
    return Pages;
}

const PageInfo* pageByForm(const QString& form) {
    for (const PageInfo& page : Pages)
        if (form == QLatin1String(page.form))
            return &page;
    return nullptr;
}

const PageInfo* pageByCliName(const QString& name) {
    for (const PageInfo& page : Pages)
        if (page.cliName != nullptr && name == QLatin1String(page.cliName))
            return &page;
    return nullptr;
}

} // namespace orvital
