// How right the time left in the progress box is: the parameter report with every group and the
// power-profile export, each written from the window against the virtual meter at 600 and at
// 9600 baud, on the test clock with the line's own timing (no real waiting). After 10 % of the
// run's exchanges, "elapsed + time left" is set against the run's real length. The time left is
// taken from the progress box's text (whole seconds) and, beside it, from an estimate of the
// bench's own driven by the same exchanges (unrounded). The last line is the worst error of the
// box per operation over the two speeds.
#include "app/main_form.h"
#include "app/progress.h"
#include "files/profile_export.h"
#include "link/meter_link.h"
#include "link/test_clock.h"
#include "params/connection_page.h"
#include "params/report_page.h"
#include "sim/virtual_meter.h"
#include "sim/virtual_meter_port.h"
#include "widgets/page_control.h"
#include "widgets/scripted_dialogs.h"
#include "widgets/spin_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace orvital;

namespace {

constexpr int ReportPage_ = 13;
constexpr int ExportPage = 14;
constexpr double Share = 0.10; // of the run's exchanges, when the estimate is taken

// The seconds of "Осталось около 3 мин 05 с" (the box's last line); -1 when there is none.
double boxSecondsLeft(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("Осталось около (?:(\\d+) мин )?(\\d+) с$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return -1;
    return match.captured(1).toDouble() * 60 + match.captured(2).toDouble();
}

struct Update {
    double elapsedMs;
    double boxLeftMs;
    double ownLeftMs;
};

struct Figures {
    int exchanges;
    double realMs;
    double atMs;      // elapsed when the estimate was taken
    double boxLeftMs; // the box's time left then
    double ownLeftMs; // the bench's own estimate then
    double boxError() const { return std::abs(atMs + boxLeftMs - realMs) / realMs * 100; }
    double ownError() const { return std::abs(atMs + ownLeftMs - realMs) / realMs * 100; }
};

Figures run(TMainForm& form, int page, int speedIndex, TestClock& clock, ScriptedDialogs& dialogs,
            const QString& path) {
    form.TabSheet7->ComboBox4->setCurrentIndex(speedIndex);
    form.TabSheet7->ComboBox4Change();
    form.PageControl1->setActivePageIndex(page);

    std::vector<ExchangePlan> plan;
    if (page == ReportPage_) {
        auto* report = form.findChild<ReportPage*>(QStringLiteral("TabSheet2"));
        for (QCheckBox* box : report->boxes())
            box->setChecked(true);
        plan = reportPlan([](const char*) { return true; });
    } else {
        auto* enabled = form.findChild<QCheckBox*>(QStringLiteral("CheckBox51"));
        enabled->setChecked(true);
        plan = exportPlan(int(profileExportDays(clock.localNow().date()).size()));
    }
    TimeLeftEstimate own(plan, {speedIndex, form.TabSheet7->SpinEdit14->value()});

    std::vector<Update> updates;
    const std::size_t log = dialogs.progressLogs.size();
    const std::int64_t startUs = clock.nowUs();
    // Every update after the box's opening follows one exchange, the request still in TxBuf.
    dialogs.onProgressUpdate = [&](int) {
        const auto& texts = dialogs.progressLogs.back().updates;
        if (texts.size() < 2)
            return;
        const double elapsed = double(clock.nowUs() - startUs) / 1000.0;
        own.exchanged(form.link.TxBuf[4], elapsed, form.link.ExchangeOk);
        updates.push_back({elapsed, boxSecondsLeft(texts.back().text) * 1000.0, own.remainingMs()});
    };
    dialogs.queueFileAnswer(path);
    form.SpeedButton2Click();
    dialogs.onProgressUpdate = nullptr;
    const double realMs = double(clock.nowUs() - startUs) / 1000.0;
    if (dialogs.progressLogs.size() != log + 1 || updates.empty())
        return {0, realMs, 0, 0, 0};
    const auto at =
        std::min(updates.size() - 1, std::size_t(std::ceil(Share * double(updates.size()))) - 1);
    return {int(updates.size()), realMs, updates[at].elapsedMs, updates[at].boxLeftMs,
            updates[at].ownLeftMs};
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    TestClock clock;
    VirtualMeter meter(clock);
    VirtualMeterPort port(meter, clock);
    port.setOptions({.lineTiming = true});
    ScriptedDialogs dialogs;
    TMainForm form(
        AppContext{folder.path(), folder.path(), port, clock, dialogs, QStringLiteral("virtual")});
    port.setEchoSource([&form] { return form.echoTicked(); });

    struct Speed {
        int index;
        const char* name;
    };
    const Speed speeds[] = {{1, "600"}, {5, "9600"}};
    double worst[2] = {0, 0};
    bool complete = true;
    for (const int page : {ReportPage_, ExportPage}) {
        const char* name = page == ReportPage_ ? "report" : "export";
        for (const Speed& speed : speeds) {
            const Figures f = run(form, page, speed.index, clock, dialogs,
                                  folder.filePath(QStringLiteral("%1.txt").arg(name)));
            if (f.exchanges == 0) {
                std::printf("%s at %s baud: no progress box\n", name, speed.name);
                complete = false;
                continue;
            }
            std::printf("%s at %s baud: %d exchanges, %.1f s; after %.1f s the box says %.0f s "
                        "left (error %.1f%%), the estimate %.1f s (error %.1f%%)\n",
                        name, speed.name, f.exchanges, f.realMs / 1000, f.atMs / 1000,
                        f.boxLeftMs / 1000, f.boxError(), f.ownLeftMs / 1000, f.ownError());
            double& w = worst[page == ReportPage_ ? 0 : 1];
            w = std::max(w, f.boxError());
        }
    }
    for (const auto& box : dialogs.boxes)
        std::printf("box: %s\n", qPrintable(box.text));
    std::printf("eta error report %.1f%%, export %.1f%%\n", worst[0], worst[1]);
    return complete && dialogs.boxes.empty() ? 0 : 1;
}
