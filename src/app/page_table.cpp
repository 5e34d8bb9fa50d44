#include "app/page_table.h"

#include "files/parameter_report.h"
#include "files/profile_export.h"
#include "files/schedule_files.h"
#include "files/settings_file.h"
#include "params/access_page.h"
#include "params/connection_page.h"
#include "params/display_page.h"
#include "params/holiday_page.h"
#include "params/journal_page.h"
#include "params/maxima_page.h"
#include "params/profile_export_page.h"
#include "params/profile_page.h"
#include "params/pulse_limits_page.h"
#include "params/readings_page.h"
#include "params/report_page.h"
#include "params/schedule_page.h"
#include "params/service_page.h"
#include "params/tariff_control_page.h"
#include "params/time_page.h"

#include <QCheckBox>
#include <QComboBox>

#include <cstring>

namespace orvital {

namespace {

template <class Page> std::function<MeterPage*(PageContext&)> build() {
    return [](PageContext& ctx) -> MeterPage* { return new Page(ctx); };
}

// Page actions written for one page class: with the dialogs and the program folder, with the
// folder alone, or with the page alone.
template <class Page, class Action> PageAction fileAction(Action action) {
    return [action](MeterPage& page, const FileContext& files) {
        action(static_cast<Page&>(page), files.dialogs, files.programFolder);
    };
}

template <class Page, class Action> PageAction folderAction(Action action) {
    return [action](MeterPage& page, const FileContext& files) {
        action(static_cast<Page&>(page), files.programFolder);
    };
}

// The settings-file operations, which pick the page's keys by the page's form name.
PageAction settingsFileAction(void (*action)(MeterPage&, Dialogs&, const QString&)) {
    return [action](MeterPage& page, const FileContext& files) {
        action(page, files.dialogs, files.programFolder);
    };
}

const StartUpStep SettingsStartUp{StartUp::SettingsFile,
                                  [](MeterPage& page, const FileContext& files) {
                                      startUpSettingsPage(page, files.programFolder);
                                  }};

// The report reads through the pages of the window it is written from.
void reportFile(MeterPage& page, const FileContext& files) {
    const ReportPages pages{
        static_cast<ReportPage&>(page),         files.page<ConnectionPage>("TabSheet7"),
        files.page<AccessPage>("ControlPanel"), files.page<TimePage>("TabSheet8"),
        files.page<ReadingsPage>("TabSheet5"),  files.page<SchedulePage>("TabSheet1"),
        files.page<JournalPage>("TabSheet12")};
    saveParameterReport(pages, page.ctx().link, files.dialogs, files.programFolder);
}

// The export reads into the profile page's buffer without redrawing the page.
void profileExportFile(MeterPage& page, const FileContext& files) {
    const bool enabled = static_cast<ProfileExportPage&>(page).CheckBox51->isChecked();
    saveProfileExport(page.ctx().link, files.page<ProfilePage>("TabSheet14").profile,
                      page.ctx().clock, enabled, files.dialogs, files.programFolder);
}

template <class Page, class Action> PageAction pageAction(Action action) {
    return [action](MeterPage& page, const FileContext&) { action(static_cast<Page&>(page)); };
}

constexpr HeaderEnabling ReadWrite{true, true, false, false};
constexpr HeaderEnabling ReadOnly{true, false, false, false};
constexpr HeaderEnabling All{true, true, true, true};
constexpr HeaderEnabling SaveOnly{false, false, false, true};

} // namespace

const std::vector<PageRow>& pageTable() {
    static const std::vector<PageRow> table = {
        {"TabSheet7",
         "Связь",
         ReadWrite,
         build<ConnectionPage>(),
         {},
         {},
         {{StartUp::OpenPort,
           pageAction<ConnectionPage>([](ConnectionPage& page) { page.openSelectedPort(); })}}},
        {"ControlPanel", "Доступ", ReadWrite, build<AccessPage>()},
        {"TabSheet8",
         "Время",
         ReadWrite,
         build<TimePage>(),
         {},
         {},
         {{StartUp::PcClock, pageAction<TimePage>([](TimePage& page) { page.SetTime(); })},
          {StartUp::ClockSelectors,
           pageAction<TimePage>([](TimePage& page) { page.ComboBox8->setCurrentIndex(0); })},
          {StartUp::PortSettings,
           pageAction<TimePage>([](TimePage& page) { page.ComboBox1->setCurrentIndex(0); })}}},
        {"TabSheet5", "Показания", ReadOnly, build<ReadingsPage>()},
        {"TabSheet1",
         "Тарифное расписание",
         All,
         build<SchedulePage>(),
         fileAction<SchedulePage>(loadScheduleFile),
         fileAction<SchedulePage>(saveScheduleFile),
         {{StartUp::ScheduleFile, folderAction<SchedulePage>(startUpSchedule)},
          {StartUp::ScheduleGrid,
           pageAction<SchedulePage>([](SchedulePage& page) { page.layoutGrid(); })}}},
        {"TabSheet10",
         "Праздники",
         All,
         build<HolidayPage>(),
         fileAction<HolidayPage>(loadHolidayFile),
         fileAction<HolidayPage>(saveHolidayFile),
         {{StartUp::HolidayFile, folderAction<HolidayPage>(startUpHolidays)}}},
        {"TabSheet9",
         "Импульсный выход и лимиты",
         All,
         build<PulseLimitsPage>(),
         settingsFileAction(loadSettingsPage),
         settingsFileAction(saveSettingsPage),
         {SettingsStartUp}},
        {"TabSheet11",
         "Циклическая индикация",
         All,
         build<DisplayPage>(),
         settingsFileAction(loadSettingsPage),
         settingsFileAction(saveSettingsPage),
         {SettingsStartUp}},
        {"TabSheet6",
         "Управление тарифами",
         {true, true, false, true},
         build<TariffControlPage>(),
         {},
         settingsFileAction(saveSettingsPage),
         {SettingsStartUp}},
        {"TabSheet3", "Сервис", {true, false, true, true}, build<ServicePage>()},
        {"TabSheet13", "Максимумы", ReadWrite, build<MaximaPage>()},
        {"TabSheet12", "Журнал событий", ReadOnly, build<JournalPage>()},
        {"TabSheet14", "Профиль мощности", ReadOnly, build<ProfilePage>()},
        {"TabSheet2", "Отчёт", SaveOnly, build<ReportPage>(), {}, reportFile},
        {"TabSheet15",
         "Отчёт по профилю мощности",
         SaveOnly,
         build<ProfileExportPage>(),
         {},
         profileExportFile},
    };
    return table;
}

namespace {

struct StepCaption {
    const char* handler;
    const char* caption;
};

// The caption of the group each handler of a page-wide read or write reads or writes, as the
// operator sees it on the page (a group box, a radio group, a check box, a tab).
constexpr StepCaption StepCaptions[] = {
    {"Button75Click", "Тайм-аут"},
    {"Button76Click", "Тайм-аут"},
    {"Button6Click", "Сетевой адрес"},
    {"Button26Click", "Груповой адрес"},
    {"Button25Click", "Груповой адрес"},
    {"Button7Click", "Часы - календарь"},
    {"Button8Click", "Часы - календарь"},
    {"Button32Click", "Коррекция времени"},
    {"Button33Click", "Коррекция времени"},
    {"Button9Click", "Сезонное время"},
    {"Button10Click", "Сезонное время"},
    {"Button21Click", "Показания тарифных аккумуляторов"},
    {"Button53Click", "Показания на начало месяца"},
    {"Button12Click", "Тарифное расписание"},
    {"Button11Click", "Тарифное расписание"},
    {"Button4Click", "Праздники"},
    {"Button13Click", "Праздники"},
    {"Button22Click", "Функция выхода"},
    {"Button23Click", "Функция выхода"},
    {"Button28Click", "Лимит мощности"},
    {"Button29Click", "Лимит мощности"},
    {"Button30Click", "Лимит энергии за месяц"},
    {"Button31Click", "Лимит энергии за месяц"},
    {"Button57Click", "Режим лимита мощности"},
    {"Button58Click", "Режим лимита мощности"},
    {"Button67Click", "Лимиты энергии"},
    {"Button68Click", "Лимиты энергии"},
    {"Button69Click", "Режим функционирования реле"},
    {"Button70Click", "Режим функционирования реле"},
    // One group box "Параметры" holds both masks.
    {"Button35Click", "Параметры (основные)"},
    {"Button36Click", "Параметры (основные)"},
    {"Button51Click", "Время индикации"},
    {"Button50Click", "Время индикации"},
    {"Button62Click", "Параметры (дополнительные)"},
    {"Button63Click", "Параметры (дополнительные)"},
    {"Button71Click", "Индикация под батарейкой"},
    {"Button72Click", "Индикация под батарейкой"},
    {"Button39Click", "Кол-во тарифов"},
    {"Button40Click", "Кол-во тарифов"},
    {"Button14Click", "Версия и серийный номер"},
    {"Button42Click", "Время вкл./выкл. и крышки"},
    {"Button27Click", "Параметры сети"},
    {"Button49Click", "Дата выпуска"},
    {"Button34Click", "Напряжение батареи"},
    {"Button61Click", "Наработка"},
    {"Button65Click", "Дата параметризации"},
    {"Button59Click", "Максимумы"},
    {"Button60Click", "Сброс максимумов"},
    {"Button55Click", "Журнал включения/выключения"},
    {"Button73Click", "Журнал открытия/закрытия крышки"},
    {"Button74Click", "Журнал команд"},
    {"Button66Click", "Профиль мощности"},
};

} // namespace

QString stepCaption(const char* handler) {
    for (const StepCaption& row : StepCaptions)
        if (std::strcmp(row.handler, handler) == 0)
            return QString::fromUtf8(row.caption);
    return QString::fromLatin1(handler);
}

} // namespace orvital
