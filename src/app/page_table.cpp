#include "app/page_table.h"

#include "app/file_actions.h"
#include "app/report_traces.h"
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

} // namespace orvital
