// Every reply decoder of the pages, on the pages' real controls: each read handler of each page
// of the page table (and the page-wide reads, and a write of what was just read), the parameter
// report and the power-profile export, with replies of the length the exchange waits for, made of
// arbitrary bytes under a right CRC, so the handlers decode whatever a meter may send.
//
// A read never shows an error box: the meter's bytes are shown as they come (a broken date gets
// a status text). So an AppError out of a read is a finding, as is any other exception, a crash
// or a sanitizer report. The one box a page shows from what it read is the conversion error of a
// command-journal date whose year is no number, when that date is clicked.
//
// Input: eight bytes, then the replies (see ReplyLine: per exchange a control byte and the data
// bytes).
//   0  the page, by its row in the page table
//   1  what to run on it: 0..n-1 the page's read handlers in readSteps() order, n the page-wide
//      read, n+1 the page-wide read then the page-wide write, then the page's own extras
//      (journal: a click on a command date after the read; profile: the chart menu and labels
//      after the read); the report page writes the report, the export page the export
//   2  flags: bit 0 meter type 512 (else 513), bit 1 the replies start over when used up
//      (bounded), bit 2 the page is painted afterwards
//   3..7  parameters: the month of the schedule page (3); the day of the profile page (3, 4:
//      days after 1 Jan 2000, within the century); the export's PC clock (3, 4: days after
//      1 Feb 2000, up to 2099; 5, 6, 7: hour, minute, second) and bit 0 of 7 unticks
//      "Профиль мощности"; the report's groups (3..6: a bit per box, in the page's order); the
//      clicked cell of the command journal (3, 4); the chart menu (5)
#include "page_env.h"

#include "base/cp1251.h"
#include "params/holiday_page.h"
#include "params/journal_page.h"
#include "params/profile_export_page.h"
#include "params/profile_page.h"
#include "params/report_page.h"
#include "params/schedule_page.h"
#include "params/time_page.h"
#include "widgets/drop_down_combo_box.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QRegularExpression>

#include <array>

namespace {

using namespace orvital;
using fuzz::check;

// Bounds on the exchanges of one input, whatever the replies: a page's longest read is the three
// journals (192), the export needs 193 for a whole file; the report, which rewrites its file at
// every group, stops short of its longest runs and cuts the rest off as an operator would.
constexpr int MaxExchanges = 400;
constexpr int MaxReportExchanges = 128;
const QDate CenturyStart(2000, 1, 1);
constexpr int CenturyDays = 36525;
// The export writes its years as year - 2000, which has a meaning for 2000..2099 only: its PC
// clock starts a month into the century, so every day it goes back to lies within it.
const QDate ExportStart(2000, 2, 1);
const int ExportDays = int(ExportStart.daysTo(QDate(2099, 12, 31))) + 1;

struct Params {
    std::uint8_t flags;
    std::array<std::uint8_t, 5> p;

    QDate day() const { return CenturyStart.addDays((p[0] << 8 | p[1]) % CenturyDays); }
    QDate exportDay() const { return ExportStart.addDays((p[0] << 8 | p[1]) % ExportDays); }
};

enum class Allowed { None, DateYearConversion };

struct Action {
    std::function<void(const Params&)> run;
    Allowed allowed = Allowed::None;
    std::vector<const char*> touches; // pages whose state the action changes
    int maxExchanges = MaxExchanges;
};

bool allowedError(Allowed allowed, const QString& message) {
    static const QRegularExpression conversion(
        QStringLiteral("^'.*' is not a valid integer value$"));
    return allowed == Allowed::DateYearConversion && conversion.match(message).hasMatch();
}

class Target {
public:
    Target() {
        for (MeterPage* page : env_.pages)
            actions_.push_back(actionsOf(page));
    }

    void run(fuzz::Input& in) {
        reset_.restore();
        const std::uint8_t row = in.byte();
        const std::uint8_t what = in.byte();
        Params params{in.byte(), {}};
        for (auto& b : params.p)
            b = in.byte();
        const auto& actions = actions_[row % actions_.size()];
        if (actions.empty())
            return;
        const Action& action = actions[what % actions.size()];
        for (const char* name : action.touches)
            reset_.touch(env_.page(name));

        env_.beginInput();
        env_.ctx.meterType = (params.flags & 0x01) ? 512 : 513;
        env_.line.start(&in, params.flags & 0x02, action.maxExchanges,
                        [this] { env_.link.setCancelled(true); });
        try {
            action.run(params);
        } catch (const AppError& error) {
            if (!allowedError(action.allowed, error.message()))
                fuzz::fail(("an error box from a reply: " + error.message()).toUtf8().constData());
        }
        for (const QString& box : env_.errorBoxes())
            if (!allowedError(action.allowed, box))
                fuzz::fail(("an error box from a reply: " + box).toUtf8().constData());

        for (const char* name : action.touches) {
            MeterPage* page = env_.page(name);
            for (const StringGrid* grid : page->findChildren<StringGrid*>())
                for (int r = 0; r < grid->rowCount(); ++r)
                    for (int c = 0; c < grid->colCount(); ++c)
                        check(!fuzz::holdsLineBreak(grid->cell(c, r)),
                              "a line break in a grid cell");
            if (params.flags & 0x04)
                page->grab();
        }
        // What the input changed is put back before it ends, so the fuzzer's leak check meets
        // an input that frees what it takes.
        reset_.restore();
    }

private:
    fuzz::PageEnv env_;
    fuzz::PageReset reset_{env_};
    std::vector<std::vector<Action>> actions_;

    static void runSteps(const std::vector<PageStep>& steps, int meterType) {
        for (const PageStep& step : steps)
            if (step.runsFor(meterType) && (!step.when || step.when()))
                step.run();
    }

    std::vector<Action> actionsOf(MeterPage* page) {
        std::vector<Action> actions;
        if (page == nullptr)
            return actions;
        const char* name = nullptr;
        for (const PageRow& row : pageTable())
            if (page->objectName() == QLatin1String(row.name))
                name = row.name;
        const std::vector<PageStep> steps = page->readSteps();
        auto prepare = prepareOf(page);
        for (std::size_t i = 0; i < steps.size(); ++i)
            actions.push_back({[page, i, prepare](const Params& p) {
                                   prepare(p);
                                   page->readSteps()[i].run();
                               },
                               Allowed::None,
                               {name}});
        if (!steps.empty()) {
            actions.push_back({[this, page, prepare](const Params& p) {
                                   prepare(p);
                                   runSteps(page->readSteps(), env_.ctx.meterType);
                               },
                               Allowed::None,
                               {name}});
            // What was just read goes back to the meter as it is shown.
            actions.push_back({[this, page, prepare](const Params& p) {
                                   prepare(p);
                                   runSteps(page->readSteps(), env_.ctx.meterType);
                                   runSteps(page->writeSteps(), env_.ctx.meterType);
                               },
                               Allowed::None,
                               {name}});
        }
        if (auto* journal = qobject_cast<JournalPage*>(page)) {
            actions.push_back(
                {[journal](const Params& p) {
                     journal->Button74Click();
                     StringGrid* dates = journal->StringGrid10;
                     const int col =
                         dates->fixedCols() + p.p[0] % (dates->colCount() - dates->fixedCols());
                     const int row =
                         dates->fixedRows() + p.p[1] % (dates->rowCount() - dates->fixedRows());
                     dates->setSelection({col, row, col, row});
                     journal->StringGrid10Click();
                 },
                 Allowed::DateYearConversion,
                 {name}});
        } else if (auto* profile = qobject_cast<ProfilePage*>(page)) {
            actions.push_back({[profile, prepare](const Params& p) {
                                   prepare(p);
                                   profile->Button66Click();
                                   for (int bit = 0; bit < 8; bit += 2) {
                                       switch (p.p[2] >> bit & 0x03) {
                                       case 1:
                                           profile->N2Click();
                                           break;
                                       case 2:
                                           profile->N1Click();
                                           break;
                                       case 3:
                                           profile->Chart1DblClick();
                                           break;
                                       }
                                   }
                               },
                               Allowed::None,
                               {name}});
        } else if (auto* report = qobject_cast<ReportPage*>(page)) {
            actions.push_back({[this, report](const Params& p) { writeReport(*report, p); },
                               Allowed::None,
                               {"TabSheet2", "TabSheet7", "ControlPanel", "TabSheet8", "TabSheet5",
                                "TabSheet1", "TabSheet12"},
                               MaxReportExchanges});
        } else if (auto* exportPage = qobject_cast<ProfileExportPage*>(page)) {
            actions.push_back({[this, exportPage](const Params& p) { writeExport(*exportPage, p); },
                               Allowed::None,
                               {"TabSheet15", "TabSheet14"}});
        }
        return actions;
    }

    // What the operator set on the page before pressing the header button.
    std::function<void(const Params&)> prepareOf(MeterPage* page) {
        if (auto* schedule = qobject_cast<SchedulePage*>(page))
            return [schedule](const Params& p) {
                schedule->ComboBox6DropDown();
                schedule->ComboBox6->setCurrentIndex(p.p[0] % SchedulePage::Months);
                schedule->ComboBox6Change();
            };
        if (auto* profile = qobject_cast<ProfilePage*>(page))
            return [profile](const Params& p) { profile->DateTimePicker1->setDate(p.day()); };
        return [](const Params&) {};
    }

    QString savedPath(const char* name) {
        const QString path = QDir(env_.folder.path()).filePath(QString::fromLatin1(name));
        QFile::remove(path);
        env_.dialogs.queueFileAnswer(path);
        return path;
    }

    void writeReport(ReportPage& report, const Params& p) {
        const auto& boxes = report.boxes();
        for (std::size_t i = 0; i < boxes.size(); ++i)
            boxes[i]->setChecked(p.p[i / 8] >> (i % 8) & 1);
        const QString path = savedPath("report.txt");
        pageTable()[rowOf(report)].save(report, env_.files());
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        // Every line is a section, a key with its value, or empty: no value breaks a line.
        const QStringList lines = cp1251::decode(file.readAll()).split(QStringLiteral("\r\n"));
        for (const QString& line : lines)
            check(line.isEmpty() || (line.startsWith(u'[') && line.endsWith(u']')) ||
                      (line.contains(u'=') && !fuzz::holdsLineBreak(line)),
                  "a report line that is neither section nor key");
    }

    void writeExport(ProfileExportPage& exportPage, const Params& p) {
        const QDateTime pcNow(p.exportDay(), QTime(p.p[2] % 24, p.p[3] % 60, p.p[4] % 60));
        env_.setPcClock(pcNow);
        const bool enabled = !(p.p[4] & 0x01);
        exportPage.CheckBox51->setChecked(enabled);
        const QString path = savedPath("profile.txt");
        pageTable()[rowOf(exportPage)].save(exportPage, env_.files());
        QFile file(path);
        const bool written = file.open(QIODevice::ReadOnly);
        if (!enabled) {
            check(written && file.size() == 0, "an unticked export did not leave an empty file");
            return;
        }
        // A run cut short (the input ran out) leaves no file behind.
        if (env_.link.cancelled()) {
            check(!written, "an export cut short wrote its file");
            return;
        }
        if (written)
            checkExport(file.readAll(), pcNow);
    }

    // The export's layout: the moment, two empty lines, the meter record, then three lines per
    // day from yesterday back to the day after the same day of the month before, 32 at most.
    static void checkExport(const QByteArray& bytes, const QDateTime& pcNow) {
        for (const char c : bytes)
            check(static_cast<unsigned char>(c) < 0x80, "a character outside ASCII in the export");
        QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
        check(!lines.isEmpty() && lines.takeLast().isEmpty(), "the export does not end with CR LF");
        check(lines.size() >= 4, "the export lacks its head");
        check(lines[0] == pcNow.toString(QStringLiteral("dd.MM.yy HH:mm:ss")),
              "the export's first line is not the moment of the export");
        check(lines[1].isEmpty() && lines[2].isEmpty(), "no two empty lines after the moment");
        static const QRegularExpression point(
            QStringLiteral("^<REC=POINT;COUNT=-?[0-9]+;ID=A\\+>$"));
        check(point.match(lines[3]).hasMatch(), "the meter record is malformed");
        static const QRegularExpression values(
            QStringLiteral("^P48=([0-9]{2}\\.[0-9]{4},){47}[0-9]{2}\\.[0-9]{4};$"));
        static const QRegularExpression statuses(QStringLiteral("^ST48=([ ?],){47}[ ?];>$"));
        const QDate today = pcNow.date();
        int days = 0;
        for (QDate day = today.addDays(-1); day.day() != today.day() && days < 32;
             day = day.addDays(-1), ++days) {
            const int at = 4 + 3 * days;
            check(at + 2 < lines.size(), "a day missing from the export");
            check(lines[at] == QStringLiteral("<REC=DAY;DATE=") +
                                   day.toString(QStringLiteral("ddMMyy")) + u';',
                  "a day record with the wrong date");
            check(values.match(lines[at + 1]).hasMatch(), "a malformed value line");
            check(statuses.match(lines[at + 2]).hasMatch(), "a malformed status line");
        }
        check(lines.size() == 4 + 3 * days, "more lines than days in the export");
    }

    std::size_t rowOf(const MeterPage& page) const {
        const auto at = std::find(env_.pages.begin(), env_.pages.end(), &page);
        return std::size_t(at - env_.pages.begin());
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Target* target = new Target;
    fuzz::Input in(data, size);
    target->run(in);
    return 0;
}
