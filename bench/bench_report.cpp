// The parameter report with every group and the power-profile export, each written from the
// window against the virtual meter at 9600 baud on the real clock. For each it sets the wall time
// against the sum of the protocol minimums of the exchanges it made (for every exchange the
// request on the line plus the pre-wait, or the reply's complete arrival if that is later, as in
// bench_exchange). Pass --runs N to make each run N times (default 3); the fastest counts.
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
#include <optional>
#include <vector>

using namespace orvital;

namespace {

constexpr int Baud = 9600;
constexpr int SpeedIndex = 5;

// The protocol's minimum for one exchange: the request on the line, then the pre-wait or the
// reply's complete arrival, whichever is later.
double exchangeMinimumMs(std::uint8_t command, int requestBytes) {
    const double byteMs = 10.0 * 1000.0 / Baud;
    const int replyLength = ReplyLength(command);
    const double requestMs = double(requestBytes) * byteMs;
    const double preWait = replyLength * 2 * SpeedFactor[SpeedIndex] + 30;
    return std::max(requestMs + preWait, requestMs + replyLength * byteMs);
}

// The protocol's minimum for the exchanges the meter received since the last clear.
double protocolMinimumMs(const VirtualMeter& meter) {
    double sum = 0;
    for (const QByteArray& frame : meter.requests())
        sum += exchangeMinimumMs(std::uint8_t(frame.at(4)), int(frame.size()));
    return sum;
}

// The virtual meter's line with a stopwatch: an exchange runs from the purge before its write to
// the last read of its reply, so the wall time splits into the exchanges themselves and the
// window's own work between them.
class TimedPort final : public SerialPort {
public:
    TimedPort(SerialPort& line, Clock& clock) : line_(line), clock_(clock) {}

    void clear() {
        excessMs_.clear();
        insideUs_ = 0;
        lastReadUs_ = -1;
        startUs_ = -1;
    }
    double insideMs() const { return double(insideUs_) / 1000.0; }
    // How far each exchange ran over its own minimum, at a quantile (0.5: the median).
    double excessMsAt(double quantile) const {
        if (excessMs_.empty())
            return 0;
        std::vector<double> sorted = excessMs_;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, std::size_t(quantile * double(sorted.size())))];
    }

    void open(const QString& name) override { line_.open(name); }
    void close() override { line_.close(); }
    bool isOpen() const override { return line_.isOpen(); }
    void setBaudRate(int baud) override { line_.setBaudRate(baud); }
    int write(const std::uint8_t* data, int n) override {
        if (n > 4)
            minimumMs_ = exchangeMinimumMs(data[4], n);
        return line_.write(data, n);
    }
    int read(std::uint8_t* buffer, int n) override {
        const int got = line_.read(buffer, n);
        if (startUs_ >= 0) {
            lastReadUs_ = clock_.nowUs();
            insideUs_ += lastReadUs_ - startUs_;
            excessMs_.push_back(double(lastReadUs_ - startUs_) / 1000.0 - minimumMs_);

            startUs_ = -1;
        }
        return got;
    }
    int inputCount() override { return line_.inputCount(); }
    int outputCount() override { return line_.outputCount(); }
    int drainOutput(int timeoutMs) override { return line_.drainOutput(timeoutMs); }
    void purgeInput() override {
        startUs_ = clock_.nowUs();
        line_.purgeInput();
    }
    void purgeOutput() override { line_.purgeOutput(); }
    void setDtr(bool on) override { line_.setDtr(on); }
    void setEventCharHandler(std::function<void()> handler) override {
        line_.setEventCharHandler(std::move(handler));
    }

private:
    SerialPort& line_;
    Clock& clock_;
    std::int64_t insideUs_ = 0;
    std::int64_t startUs_ = -1;
    std::int64_t lastReadUs_ = -1;
    double minimumMs_ = 0;
    std::vector<double> excessMs_;
};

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
    double insideMs;
    double medianExcessMs;
    double p90ExcessMs;
    double maxExcessMs;
    double ratio() const { return wallMs / minimumMs; }
};

Figures runSave(TMainForm& form, int page, VirtualMeter& meter, TimedPort& line, Clock& clock,
                ScriptedDialogs& dialogs, const QString& path) {
    form.PageControl1->setActivePageIndex(page);
    meter.clearRequests();
    line.clear();
    dialogs.queueFileAnswer(path);
    const double cpu = threadCpuMs();
    const auto start = clock.nowUs();
    form.SpeedButton2Click();
    const double wall = double(clock.nowUs() - start) / 1000.0;
    return {wall,
            int(meter.requests().size()),
            protocolMinimumMs(meter),
            threadCpuMs() - cpu,
            line.insideMs(),
            line.excessMsAt(0.5),
            line.excessMsAt(0.9),
            line.excessMsAt(1.0)};
}

void print(const char* name, const Figures& f) {
    std::printf("%s: wall %.3f s, %d exchanges, protocol minimum %.3f s, ratio %.4f, cpu %.3f ms "
                "per exchange\n",
                name, f.wallMs / 1000.0, f.exchanges, f.minimumMs / 1000.0, f.ratio(),
                f.cpuMs / f.exchanges);
    // Where the time above the minimum goes, per exchange.
    std::printf("%s: per exchange %.3f ms over the minimum inside the exchange (median %.3f, "
                "90%% %.3f, max %.3f), %.3f ms between exchanges\n",
                name, (f.insideMs - f.minimumMs) / f.exchanges, f.medianExcessMs, f.p90ExcessMs,
                f.maxExcessMs, (f.wallMs - f.insideMs) / f.exchanges);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    SystemClock clock;
    VirtualMeter meter(clock);
    VirtualMeterPort line(meter, clock);
    VirtualMeterPort::Options options;
    options.lineTiming = true;
    line.setOptions(options);
    TimedPort port(line, clock);
    ScriptedDialogs dialogs;
    TMainForm form(
        AppContext{folder.path(), folder.path(), port, clock, dialogs, QStringLiteral("virtual")});
    form.TabSheet7->ComboBox4->setCurrentIndex(SpeedIndex);
    form.TabSheet7->ComboBox4Change();

    // Each run is made this often and the fastest counts: a machine that stalls a thread for
    // tens of milliseconds now and then (other work, a virtual machine's host) says nothing
    // about the program. Every run is printed.
    int runs = 3;
    if (argc > 2 && QByteArray(argv[1]) == "--runs")
        runs = std::max(1, QByteArray(argv[2]).toInt());
    std::optional<Figures> report;
    std::optional<Figures> exported;
    for (int i = 0; i < runs; ++i) {
        const Figures r = runSave(form, 13, meter, port, clock, dialogs,
                                  folder.filePath(QStringLiteral("report.txt")));
        print("report", r);
        if (!report || r.wallMs < report->wallMs)
            report = r;
        const Figures e = runSave(form, 14, meter, port, clock, dialogs,
                                  folder.filePath(QStringLiteral("profile.txt")));
        print("export", e);
        if (!exported || e.wallMs < exported->wallMs)
            exported = e;
    }
    for (const auto& box : dialogs.boxes)
        std::printf("box: %s\n", qPrintable(box.text));
    std::printf("best of %d runs\n", runs);
    std::printf("report ratio %.4f, export ratio %.4f\n", report->ratio(), exported->ratio());
    return dialogs.boxes.empty() ? 0 : 1;
}
