#include "app/progress.h"

#include "app/command_labels.h"
#include "link/meter_link.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvital {

namespace {

constexpr int Baud[9] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600};
constexpr double BitsPerByte = 10; // 8N1

struct HandlerRow {
    const char* handler;
    ExchangePlan plan;
};

// The handlers that loop over records; every other one makes a single exchange.
constexpr HandlerRow Handlers[] = {
    {"Button55Click", {64, 0x34, 8}}, // power journal
    {"Button73Click", {64, 0x35, 8}}, // cover journal
    {"Button74Click", {64, 0x36, 8}}, // command journal
    {"Button12Click", {8, 0x31, 8}},  // schedule read, one month
    {"Button11Click", {8, 0x11, 24}}, // schedule write, one month
    {"Button4Click", {2, 0x30, 8}},   // holidays read
    {"Button13Click", {2, 0x10, 24}}, // holidays write
    {"Button53Click", {12, 0x32, 8}}, // month-start readings
    {"Button59Click", {3, 0x33, 8}},  // maxima
};

constexpr ExchangePlan SingleExchange{1, 0x21, 7};

struct ReportRow {
    const char* box;
    ExchangePlan plan;
};

// The report's groups by their boxes, as they go when every exchange succeeds at once.
constexpr ReportRow ReportGroups[] = {
    {"CheckBox39", {1, 0x20, 7}},  {"CheckBox40", {1, 0x21, 7}},  {"CheckBox41", {1, 0x21, 7}},
    {"CheckBox43", {1, 0x24, 7}},  {"CheckBox42", {1, 0x27, 7}},  {"CheckBox44", {12, 0x32, 8}},
    {"CheckBox45", {96, 0x31, 8}}, {"CheckBox46", {2, 0x30, 8}},  {"CheckBox47", {3, 0x33, 8}},
    {"CheckBox49", {64, 0x34, 8}}, {"CheckBox48", {64, 0x35, 8}}, {"CheckBox50", {64, 0x36, 8}},
    {"CheckBox52", {1, 0x2D, 7}},  {"CheckBox53", {2, 0x6E, 8}},  {"CheckBox54", {1, 0x68, 7}},
    {"CheckBox71", {1, 0x6D, 7}},  {"CheckBox70", {3, 0x6A, 7}},  {"CheckBox69", {1, 0x2E, 7}},
    {"CheckBox68", {2, 0x28, 7}},  {"CheckBox67", {1, 0x66, 7}},  {"CheckBox66", {1, 0x69, 7}},
    {"CheckBox65", {1, 0x69, 7}},  {"CheckBox64", {1, 0x29, 7}},  {"CheckBox63", {2, 0x63, 7}},
    {"CheckBox62", {1, 0x81, 7}},
};

// The report asks whether the meter answers before its own groups.
constexpr ExchangePlan PresenceCheck{1, 0x69, 7};

} // namespace

double expectedExchangeMs(const LineTiming& timing, std::uint8_t command, int requestBytes) {
    const int index = std::clamp(timing.speedIndex, 0, 8);
    const int reply = ReplyLength(command);
    const double preWait = (timing.timeout * 9 + reply * 2) * SpeedFactor[index] + 30;
    const double onLine = (requestBytes + reply) * BitsPerByte * 1000.0 / Baud[index];
    return preWait + onLine;
}

double plannedMs(const std::vector<ExchangePlan>& plan, const LineTiming& timing) {
    double ms = 0;
    for (const ExchangePlan& run : plan)
        ms += run.count * expectedExchangeMs(timing, run.command, run.requestBytes);
    return ms;
}

int plannedCount(const std::vector<ExchangePlan>& plan) {
    int count = 0;
    for (const ExchangePlan& run : plan)
        count += run.count;
    return count;
}

QString timeLeftText(double ms) {
    const auto seconds = std::max<long long>(0, static_cast<long long>(std::ceil(ms / 1000.0)));
    if (seconds < 60)
        return QStringLiteral("Осталось около %1 с").arg(seconds);
    return QStringLiteral("Осталось около %1 мин %2 с")
        .arg(seconds / 60)
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString progressText(const QString& operation, const QByteArray& request, int done, int total,
                     const LineTiming& timing) {
    const int left = std::max(0, total - done);
    const auto command = request.size() > 4 ? std::uint8_t(request[4]) : std::uint8_t(0);
    const double ms = left * expectedExchangeMs(timing, command, int(request.size()));
    return operation + u'\n' + requestActivity(request) + u'\n' + timeLeftText(ms);
}

TimeLeftEstimate::TimeLeftEstimate(std::vector<ExchangePlan> plan, const LineTiming& timing)
    : plan_(std::move(plan)), timing_(timing) {}

void TimeLeftEstimate::exchanged(std::uint8_t command, double elapsedMs) {
    // TODO(estimate helper): correct by what the run has measured.
    (void)command;
    ++done_;
    elapsedMs_ = elapsedMs;
}

double TimeLeftEstimate::remainingMs() const {
    return std::max(0.0, plannedMs(plan_, timing_) - elapsedMs_);
}

QString progressText(const QString& operation, const QByteArray& request, double remainingMs) {
    return operation + u'\n' + requestActivity(request) + u'\n' + timeLeftText(remainingMs);
}

std::vector<ExchangePlan> handlerPlan(const char* handler) {
    for (const HandlerRow& row : Handlers)
        if (std::strcmp(row.handler, handler) == 0)
            return {row.plan};
    return {SingleExchange};
}

std::vector<ExchangePlan> reportPlan(const std::function<bool(const char* box)>& ticked) {
    std::vector<ExchangePlan> plan{PresenceCheck};
    for (const ReportRow& row : ReportGroups)
        if (ticked(row.box))
            plan.push_back(row.plan);
    return plan;
}

std::vector<ExchangePlan> exportPlan(int days) {
    return {{1, 0x2F, 7}, {days * 6, 0x37, 11}};
}

} // namespace orvital
