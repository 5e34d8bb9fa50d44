/*
 * Builds the table that drives every page of the main window, one row per page in page-index
 * order. Each row holds the header buttons the page enables, a factory that creates the page,
 * optional load and save actions and the start-up steps it runs. The actions take a plain
 * MeterPage and a FileContext and cast the page back to the class that the same row's factory
 * built. The table is built once, on first use, and then takes its form names and captions from
 * the page set.
 */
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

// The factory creates the page on the shared PageContext and hands the raw pointer to its caller,
// which then owns it.
template <class Page> std::function<MeterPage*(PageContext&)> build() {
    return [](PageContext& ctx) -> MeterPage* { return new Page(ctx); };
}

// Page actions written for one page class: with the dialogs and the program folder, with the
// folder alone, or with the page alone.
template <class Page, class Action> PageAction fileAction(Action action) {
    // The static_cast is correct only because the row that holds this action builds its page with
    // build<Page>() of the same class.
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
    // The settings-file functions pick their keys from the page's form name, so they take the
    // MeterPage as it is, with no cast.
    return [action](MeterPage& page, const FileContext& files) {
        action(page, files.dialogs, files.programFolder);
    };
}

// One shared step, reused by every page whose values live in the settings file.
const StartUpStep SettingsStartUp{StartUp::SettingsFile,
                                  [](MeterPage& page, const FileContext& files) {
                                      startUpSettingsPage(page, files.programFolder);
                                  }};

// The report reads through the pages of the window it is written from.
void reportFile(MeterPage& page, const FileContext& files) {
    // The other pages are found by form name through the FileContext. Only the report page itself
    // comes from the cast.
    const ReportPages pages{
        static_cast<ReportPage&>(page),         files.page<ConnectionPage>("TabSheet7"),
        files.page<AccessPage>("ControlPanel"), files.page<TimePage>("TabSheet8"),
        files.page<ReadingsPage>("TabSheet5"),  files.page<SchedulePage>("TabSheet1"),
        files.page<JournalPage>("TabSheet12")};
    saveParameterReport(pages, page.ctx().link, files.dialogs, files.programFolder);
}

// The export reads into the profile page's buffer without redrawing the page.
void profileExportFile(MeterPage& page, const FileContext& files) {
    // The checkbox is read before the export starts, so the value that counts is the one shown
    // when the save begins.
    const bool enabled = static_cast<ProfileExportPage&>(page).CheckBox51->isChecked();
    saveProfileExport(page.ctx().link, files.page<ProfilePage>("TabSheet14").profile,
                      page.ctx().clock, enabled, files.dialogs, files.programFolder);
}

template <class Page, class Action> PageAction pageAction(Action action) {
    return [action](MeterPage& page, const FileContext&) { action(static_cast<Page&>(page)); };
}

// The four flags choose which header buttons the page enables. A row that leaves out an action
// gets an empty PageAction in its place.
constexpr HeaderEnabling ReadWrite{true, true, false, false};
constexpr HeaderEnabling ReadOnly{true, false, false, false};
constexpr HeaderEnabling All{true, true, true, true};
constexpr HeaderEnabling SaveOnly{false, false, false, true};

} // namespace

// The rows in page-index order take their form names and captions from the page set, which the
// command line shares.
static std::vector<PageRow> withNames(std::vector<PageRow> rows) {
    // Q_ASSERT checks the sizes only in debug builds. In release builds the loop stops at the
    // shorter list, so a mismatch leaves the extra rows unnamed rather than reading past the page
    // set.
    const auto pages = pageSet();
    Q_ASSERT(rows.size() == pages.size());
    for (std::size_t index = 0; index < rows.size() && index < pages.size(); ++index) {
        rows[index].name = pages[index].form;
        rows[index].caption = pages[index].caption;
    }
    return rows;
}

const std::vector<PageRow>& pageTable() {
    // The static local is built once, on the first call, and C++ makes its initialisation
    // thread-safe. Rows that give only enabling and factory take empty actions and no start-up
    // steps.
    static const std::vector<PageRow> table = withNames({
        {ReadWrite,
         build<ConnectionPage>(),
         {},
         {},
         {{StartUp::OpenPort,
           pageAction<ConnectionPage>([](ConnectionPage& page) { page.openSelectedPort(); })}}},
        {ReadWrite, build<AccessPage>()},
        {ReadWrite,
         build<TimePage>(),
         {},
         {},
         {{StartUp::PcClock, pageAction<TimePage>([](TimePage& page) { page.SetTime(); })},
          {StartUp::ClockSelectors,
           pageAction<TimePage>([](TimePage& page) { page.ComboBox8->setCurrentIndex(0); })},
          {StartUp::PortSettings,
           pageAction<TimePage>([](TimePage& page) { page.ComboBox1->setCurrentIndex(0); })}}},
        {ReadOnly, build<ReadingsPage>()},
        {All,
         build<SchedulePage>(),
         fileAction<SchedulePage>(loadScheduleFile),
         fileAction<SchedulePage>(saveScheduleFile),
         {{StartUp::ScheduleFile, folderAction<SchedulePage>(startUpSchedule)},
          {StartUp::ScheduleGrid,
           pageAction<SchedulePage>([](SchedulePage& page) { page.layoutGrid(); })}}},
        {All,
         build<HolidayPage>(),
         fileAction<HolidayPage>(loadHolidayFile),
         fileAction<HolidayPage>(saveHolidayFile),
         {{StartUp::HolidayFile, folderAction<HolidayPage>(startUpHolidays)}}},
        {All,
         build<PulseLimitsPage>(),
         settingsFileAction(loadSettingsPage),
         settingsFileAction(saveSettingsPage),
         {SettingsStartUp}},
        {All,
         build<DisplayPage>(),
         settingsFileAction(loadSettingsPage),
         settingsFileAction(saveSettingsPage),
         {SettingsStartUp}},
        {{true, true, false, true},
         build<TariffControlPage>(),
         {},
         settingsFileAction(saveSettingsPage),
         {SettingsStartUp}},
        {{true, false, true, true}, build<ServicePage>()},
        {ReadWrite, build<MaximaPage>()},
        {ReadOnly, build<JournalPage>()},
        {ReadOnly, build<ProfilePage>()},
        {SaveOnly, build<ReportPage>(), {}, reportFile},
        {SaveOnly, build<ProfileExportPage>(), {}, profileExportFile},
    });
    // A reference to the one static table is returned, so callers see the same rows for the whole
    // run.
    return table;
}

} // namespace orvital
