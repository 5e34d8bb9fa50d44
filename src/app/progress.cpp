#include "app/progress.h"

#include "link/meter_link.h"
#include "protocol/command_catalogue.h"

#include <algorithm>
#include <cmath>

namespace orvital {

namespace {

// Marks the place of the presence check among the report's groups.
constexpr const char* PresenceCheckBox = nullptr;

struct ReportRow {
    const char* box;
    ExchangePlan plan[3];
};

// The report's groups in the order it goes through them, as they go when every exchange
// succeeds at once. A run of count 0 ends a group's list.
constexpr ReportRow ReportGroups[] = {
    {"CheckBox39", {{1, 0x20}}}, // the page reads of "Доступ", "Время", "Показания"
    {PresenceCheckBox, {{1, 0x69}}},
    {"CheckBox40", {{1, 0x21}}},
    {"CheckBox41", {{1, 0x21}}},
    {"CheckBox43", {{1, 0x24}}},
    {"CheckBox42", {{1, 0x27}}},
    {"CheckBox44", {{12, 0x32}}},
    {"CheckBox45", {{96, 0x31}}},
    {"CheckBox46", {{2, 0x30}}},
    {"CheckBox47", {{3, 0x33}}},
    {"CheckBox49", {{64, 0x34}}},
    {"CheckBox48", {{64, 0x35}}},
    {"CheckBox50", {{64, 0x36}}},
    {"CheckBox52", {{1, 0x2D}}},
    {"CheckBox53", {{1, 0x22}, {1, 0x6E}}},
    {"CheckBox54", {{1, 0x68}}},
    {"CheckBox71", {{1, 0x6D}}},
    {"CheckBox70", {{1, 0x2A}, {1, 0x6A}, {1, 0x67}}},
    {"CheckBox69", {{1, 0x2E}}},
    {"CheckBox68", {{1, 0x28}, {1, 0x2F}}},
    {"CheckBox67", {{1, 0x66}}},
    {"CheckBox66", {{1, 0x69}}},
    {"CheckBox65", {{1, 0x69}}},
    {"CheckBox64", {{1, 0x29}}},
    {"CheckBox63", {{1, 0x81}, {1, 0x63}}},
    {"CheckBox62", {{1, 0x81}}},
};

} // namespace

QString timeLeftText(double ms) {
    const auto seconds = std::max<long long>(0, static_cast<long long>(std::ceil(ms / 1000.0)));
    if (seconds < 60)
        return QStringLiteral("Осталось около %1 с").arg(seconds);
    return QStringLiteral("Осталось около %1 мин %2 с")
        .arg(seconds / 60)
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

TimeLeftEstimate::TimeLeftEstimate(std::vector<ExchangePlan> plan, const LineTiming& timing) {
    for (const ExchangePlan& run : plan) {
        const double ms = expectedExchangeMs(timing, run.command, run.requestBytes());
        for (int i = 0; i < run.count; ++i)
            slots_.push_back({run.command, ms});
    }
    leftMs_.assign(slots_.size() + 1, 0.0);
    for (std::size_t i = slots_.size(); i-- > 0;)
        leftMs_[i] = leftMs_[i + 1] + slots_[i].ms;
    // The measured pace counts as much as this many exchanges of the plan's average would:
    // after the first few exchanges the run's own pace leads, while one slow exchange at the
    // start (a meter waking up, a repeat) cannot throw the estimate far off.
    if (!slots_.empty())
        priorMs_ = PriorExchanges * leftMs_[0] / double(slots_.size());
}

void TimeLeftEstimate::exchanged(std::uint8_t command, double elapsedMs, bool ok) {
    // The exchange is the next one of the plan with its command. Those passed over were left
    // out (a loop that stopped at a failure); a command the plan does not hold further on is an
    // exchange beyond it and moves nothing. A failed exchange stays to come, as the report and
    // the export repeat it; its time is measured all the same, so failures slow the pace.
    std::size_t at = next_;
    while (at < slots_.size() && slots_[at].command != command)
        ++at;
    if (at < slots_.size()) {
        next_ = ok ? at + 1 : at;
        // The first exchange only starts the stopwatch: the time before it (the file dialog,
        // opening the file) says nothing about the pace of the line.
        if (ok && exchanges_ > 0)
            doneMs_ += slots_[at].ms;
    }
    if (exchanges_ == 0)
        firstMs_ = elapsedMs;
    lastMs_ = elapsedMs;
    ++exchanges_;
}

double TimeLeftEstimate::pace() const {
    const double measuredMs = std::max(0.0, lastMs_ - firstMs_);
    if (priorMs_ <= 0)
        return 1.0;
    return (measuredMs + priorMs_) / (doneMs_ + priorMs_);
}

double TimeLeftEstimate::remainingMs() const {
    return leftMs_.empty() ? 0.0 : leftMs_[next_] * pace();
}

QString progressText(const QString& operation, const QByteArray& request, double remainingMs) {
    return operation + u'\n' + requestActivity(request) + u'\n' + timeLeftText(remainingMs);
}

std::vector<ExchangePlan> reportPlan(const std::function<bool(const char* box)>& ticked) {
    std::vector<ExchangePlan> plan;
    for (const ReportRow& row : ReportGroups) {
        if (row.box != PresenceCheckBox && !ticked(row.box))
            continue;
        for (const ExchangePlan& run : row.plan)
            if (run.count > 0)
                plan.push_back(run);
    }
    return plan;
}

std::vector<ExchangePlan> exportPlan(int days) {
    return {{1, 0x2F}, {days * 6, 0x37}};
}

} // namespace orvital
