#include "app/progress.h"

#include "link/meter_link.h"
#include "protocol/command_catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvital {

namespace {

struct HandlerRow {
    const char* handler;
    ExchangePlan plan[4]; // a run of count 0 ends the list
};

// What each handler of the page-wide read and write sends (the request lengths are the
// catalogue's).
constexpr HandlerRow Handlers[] = {
    // "Связь", "Доступ"
    {"Button75Click", {{1, 0x82}}},
    {"Button76Click", {{1, 0x75}}},
    {"Button26Click", {{1, 0x20}}},
    {"Button6Click", {{1, 0x00}}},
    {"Button25Click", {{1, 0x01}}},
    // "Время"
    {"Button7Click", {{1, 0x21}}},
    {"Button32Click", {{1, 0x25}}},
    {"Button9Click", {{1, 0x24}}},
    {"Button8Click", {{1, 0x02}}},
    {"Button33Click", {{1, 0x06}}},
    {"Button10Click", {{1, 0x05}}},
    // readings, schedule, holidays
    {"Button21Click", {{1, 0x27}}},
    {"Button53Click", {{12, 0x32}}},
    {"Button12Click", {{8, 0x31}}}, // one month
    {"Button11Click", {{8, 0x11}}}, // one month
    {"Button4Click", {{2, 0x30}}},
    {"Button13Click", {{2, 0x10}}},
    // pulse output, limits, relay
    {"Button22Click", {{1, 0x2D}}},
    {"Button28Click", {{1, 0x22}}},
    {"Button30Click", {{1, 0x23}}},
    {"Button57Click", {{1, 0x68}}},
    {"Button67Click", {{1, 0x6E}}},
    {"Button69Click", {{1, 0x6D}}},
    {"Button23Click", {{1, 0x07}}},
    {"Button29Click", {{1, 0x03}}},
    {"Button31Click", {{1, 0x04}}},
    {"Button58Click", {{1, 0x0F}}},
    // display, tariff control
    {"Button35Click", {{1, 0x2A}}},
    {"Button51Click", {{1, 0x67}}},
    {"Button62Click", {{1, 0x6A}}},
    {"Button71Click", {{1, 0x6F}}},
    {"Button36Click", {{1, 0x09}}},
    {"Button50Click", {{1, 0x0D}}},
    {"Button63Click", {{1, 0x70}}},
    {"Button72Click", {{1, 0x73}}},
    {"Button39Click", {{1, 0x2E}}},
    {"Button40Click", {{1, 0x0A}}},
    // maxima: the resets ticked, at most all three
    {"Button59Click", {{3, 0x33}}},
    {"Button60Click", {{3, 0x12}}},
    // journals, profile
    {"Button55Click", {{64, 0x34}}},
    {"Button73Click", {{64, 0x35}}},
    {"Button74Click", {{64, 0x36}}},
    {"Button66Click", {{6, 0x37}}},
    // service
    {"Button14Click", {{1, 0x28}, {1, 0x2F}}},
    {"Button42Click", {{1, 0x2C}, {1, 0x2B}, {1, 0x61}, {1, 0x62}}},
    {"Button27Click", {{1, 0x81}, {1, 0x63}}},
    {"Button49Click", {{1, 0x66}}},
    {"Button34Click", {{1, 0x29}}},
    {"Button61Click", {{1, 0x69}}},
    {"Button65Click", {{1, 0x6B}}},
};

constexpr ExchangePlan SingleExchange{1, 0x21};

// Marks the place of the presence check among the report's groups.
constexpr const char* PresenceCheckBox = nullptr;

struct ReportRow {
    const char* box;
    const char* handler; // a page's read handler the group runs, or null
    ExchangePlan plan[3];
};

// The report's groups in the order it goes through them, as they go when every exchange
// succeeds at once. A run of count 0 ends a group's list.
constexpr ReportRow ReportGroups[] = {
    {"CheckBox39", "Button26Click", {}},
    {PresenceCheckBox, nullptr, {{1, 0x69}}},
    {"CheckBox40", "Button7Click", {}},
    {"CheckBox41", "Button7Click", {}},
    {"CheckBox43", "Button9Click", {}},
    {"CheckBox42", "Button21Click", {}},
    {"CheckBox44", nullptr, {{12, 0x32}}},
    {"CheckBox45", nullptr, {{96, 0x31}}},
    {"CheckBox46", nullptr, {{2, 0x30}}},
    {"CheckBox47", nullptr, {{3, 0x33}}},
    {"CheckBox49", nullptr, {{64, 0x34}}},
    {"CheckBox48", nullptr, {{64, 0x35}}},
    {"CheckBox50", nullptr, {{64, 0x36}}},
    {"CheckBox52", nullptr, {{1, 0x2D}}},
    {"CheckBox53", nullptr, {{1, 0x22}, {1, 0x6E}}},
    {"CheckBox54", nullptr, {{1, 0x68}}},
    {"CheckBox71", nullptr, {{1, 0x6D}}},
    {"CheckBox70", nullptr, {{1, 0x2A}, {1, 0x6A}, {1, 0x67}}},
    {"CheckBox69", nullptr, {{1, 0x2E}}},
    {"CheckBox68", nullptr, {{1, 0x28}, {1, 0x2F}}},
    {"CheckBox67", nullptr, {{1, 0x66}}},
    {"CheckBox66", nullptr, {{1, 0x69}}},
    {"CheckBox65", nullptr, {{1, 0x69}}},
    {"CheckBox64", nullptr, {{1, 0x29}}},
    {"CheckBox63", nullptr, {{1, 0x81}, {1, 0x63}}},
    {"CheckBox62", nullptr, {{1, 0x81}}},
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

std::vector<ExchangePlan> handlerPlan(const char* handler) {
    for (const HandlerRow& row : Handlers) {
        if (std::strcmp(row.handler, handler) != 0)
            continue;
        std::vector<ExchangePlan> plan;
        for (const ExchangePlan& run : row.plan)
            if (run.count > 0)
                plan.push_back(run);
        return plan;
    }
    return {SingleExchange};
}

std::vector<ExchangePlan> reportPlan(const std::function<bool(const char* box)>& ticked) {
    std::vector<ExchangePlan> plan;
    for (const ReportRow& row : ReportGroups) {
        if (row.box != PresenceCheckBox && !ticked(row.box))
            continue;
        if (row.handler != nullptr) {
            for (const ExchangePlan& run : handlerPlan(row.handler))
                plan.push_back(run);
            continue;
        }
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
