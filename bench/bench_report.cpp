// The parameter report with every group and the power-profile export, each written from the
// window against the virtual meter at 9600 baud on the real clock. For each it sets the wall time
// against the sum of the protocol minimums of the exchanges it made (for every exchange the
// request on the line plus the pre-wait, or the reply's complete arrival if that is later, as in
// bench_exchange).
#include "app/main_form.h"
#include "link/clock.h"
#include "link/meter_link.h"
#include "params/connection_page.h"
#include "sim/virtual_meter.h"
#include "sim/virtual_meter_port.h"
#include "widgets/page_control.h"
#include "widgets/scripted_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace orvital;

namespace {

constexpr int Baud = 9600;
constexpr int SpeedIndex = 5;

// The protocol's minimum for the exchanges the meter received since the last clear.
double protocolMinimumMs(const VirtualMeter& meter) {
    const double byteMs = 10.0 * 1000.0 / Baud;
    double sum = 0;
    for (const QByteArray& frame : meter.requests()) {
        const int replyLength = ReplyLength(std::uint8_t(frame.at(4)));
        const double requestMs = double(frame.size()) * byteMs;
        const double preWait = replyLength * 2 * SpeedFactor[SpeedIndex] + 30;
        sum += std::max(requestMs + preWait, requestMs + replyLength * byteMs);
    }
    return sum;
}

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Figures {
    double wallMs;
    int exchanges;
    double minimumMs;
    double cpuMs;
    double ratio() const { return wallMs / minimumMs; }
};

Figures runSave(TMainForm& form, int page, VirtualMeter& meter, Clock& clock,
                ScriptedDialogs& dialogs, const QString& path) {
    form.PageControl1->setActivePageIndex(page);
    meter.clearRequests();
    dialogs.queueFileAnswer(path);
    const double cpu = threadCpuMs();
    const auto start = clock.nowUs();
    form.SpeedButton2Click();
    const double wall = double(clock.nowUs() - start) / 1000.0;
    return {wall, int(meter.requests().size()), protocolMinimumMs(meter), threadCpuMs() - cpu};
}

void print(const char* name, const Figures& f) {
    std::printf("%s: wall %.3f s, %d exchanges, protocol minimum %.3f s, ratio %.4f, cpu %.3f ms "
                "per exchange\n",
                name, f.wallMs / 1000.0, f.exchanges, f.minimumMs / 1000.0, f.ratio(),
                f.cpuMs / f.exchanges);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    SystemClock clock;
    VirtualMeter meter(clock);
    VirtualMeterPort port(meter, clock);
    VirtualMeterPort::Options options;
    options.lineTiming = true;
    port.setOptions(options);
    ScriptedDialogs dialogs;
    TMainForm form(
        AppContext{folder.path(), folder.path(), port, clock, dialogs, QStringLiteral("virtual")});
    form.TabSheet7->ComboBox4->setCurrentIndex(SpeedIndex);
    form.TabSheet7->ComboBox4Change();

    const Figures report =
        runSave(form, 13, meter, clock, dialogs, folder.filePath(QStringLiteral("report.txt")));
    print("report", report);
    const Figures exported =
        runSave(form, 14, meter, clock, dialogs, folder.filePath(QStringLiteral("profile.txt")));
    print("export", exported);
    for (const auto& box : dialogs.boxes)
        std::printf("box: %s\n", qPrintable(box.text));
    std::printf("report ratio %.4f, export ratio %.4f\n", report.ratio(), exported.ratio());
    return dialogs.boxes.empty() ? 0 : 1;
}
