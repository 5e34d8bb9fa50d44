// The page-wide read of the journals page (three journals of 64 records) against the virtual
// meter at 9600 baud on the real clock, the page shown so that every record is painted as it
// arrives. Sets the wall time of the whole read against the sum of the protocol's minimums: for
// each exchange the request on the line plus the pre-wait W = (T * 9 + L * 2) * SpeedFactor + 30,
// or the reply's complete arrival if that is later.
#include "link/clock.h"
#include "link/meter_link.h"
#include "params/journal_page.h"
#include "sim/virtual_meter.h"
#include "sim/virtual_meter_port.h"
#include "widgets/scripted_dialogs.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace orvital;

namespace {

// Without a display the page is drawn off screen, which costs the same painting.
void useOffscreenWithoutDisplay() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace

int main(int argc, char** argv) {
    useOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    constexpr int Baud = 9600;
    constexpr int SpeedIndex = 5;
    constexpr int Timeout = 0;
    constexpr int RequestLength = 6 + 2; // address, command, record number, CRC

    SystemClock clock;
    VirtualMeter meter(clock);
    VirtualMeterPort port(meter, clock);
    VirtualMeterPort::Options options;
    options.lineTiming = true;
    port.setOptions(options);
    port.setBaudRate(Baud);
    port.open(VirtualMeterPort::DeviceName);
    MeterLink link(port, clock);
    int succeeded = 0;
    link.setWiring({[] { return QStringLiteral("0"); }, [] { return Timeout; },
                    [] { return false; }, [] { return SpeedIndex; },
                    [&succeeded](const QString& text) {
                        if (text == QStringLiteral("Обмен состоялся"))
                            ++succeeded;
                    }});
    ScriptedDialogs dialogs;
    PageContext ctx{link, clock, dialogs};
    JournalPage page(ctx);
    page.resize(505, 285);
    page.show();
    QApplication::processEvents();

    const double byteMs = 10.0 * 1000.0 / Baud;
    double minimumMs = 0;
    double wallMs = 0;
    for (const PageStep& step : page.readSteps()) {
        const std::size_t before = meter.requests().size();
        const auto start = clock.nowUs();
        step.run();
        const double stepMs = double(clock.nowUs() - start) / 1000.0;
        wallMs += stepMs;
        double stepMinimumMs = 0;
        for (std::size_t i = before; i < meter.requests().size(); ++i) {
            const int replyLength = ReplyLength(std::uint8_t(meter.requests()[i].at(4)));
            const double preWait = (Timeout * 9 + replyLength * 2) * SpeedFactor[SpeedIndex] + 30;
            stepMinimumMs += RequestLength * byteMs + std::max(preWait, replyLength * byteMs);
        }
        minimumMs += stepMinimumMs;
        std::printf("%s: %zu exchanges, wall %.3f s, protocol minimum %.3f s, overhead %.2f ms "
                    "per exchange\n",
                    step.handler, meter.requests().size() - before, stepMs / 1000.0,
                    stepMinimumMs / 1000.0,
                    (stepMs - stepMinimumMs) / double(meter.requests().size() - before));
    }
    const std::size_t exchanges = meter.requests().size();
    if (succeeded != int(exchanges) || !dialogs.boxes.empty())
        std::printf("failed exchanges %d, error boxes %zu\n", int(exchanges) - succeeded,
                    dialogs.boxes.size());
    std::printf("journals read: %zu exchanges, wall %.3f s, protocol minimum %.3f s\n", exchanges,
                wallMs / 1000.0, minimumMs / 1000.0);
    return succeeded == int(exchanges) && exchanges == 192 ? EXIT_SUCCESS : EXIT_FAILURE;
}
