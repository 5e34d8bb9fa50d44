#pragma once

#include "protocol/exchange_plan.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace orvital {

// Operations expected to take longer than this show the progress box.
inline constexpr double ProgressThresholdMs = 2000;

// "Осталось около 1 мин 05 с"; seconds rounded up, so the box never says nothing is left
// while an exchange still runs.
QString timeLeftText(double ms);

// The time left of a running operation: the exchanges still to come at their protocol times for
// the line's speed, corrected by the pace the run has measured so far (its time against the
// planned time of the exchanges it got done).
class TimeLeftEstimate {
public:
    TimeLeftEstimate() = default;
    TimeLeftEstimate(std::vector<ExchangePlan> plan, const LineTiming& timing);
    // One exchange ended: its command, the time since the operation started and whether it
    // succeeded (a failed one is still to come, as the report and the export repeat it).
    void exchanged(std::uint8_t command, double elapsedMs, bool ok = true);
    double remainingMs() const;

    // How many of the plan's average exchanges the planned pace weighs against the measured one.
    static constexpr double PriorExchanges = 4;

private:
    struct Slot {
        std::uint8_t command;
        double ms;
    };
    // Measured time over planned time of the exchanges done, leaning on 1 early in the run.
    double pace() const;

    std::vector<Slot> slots_;    // the plan, one exchange each
    std::vector<double> leftMs_; // planned time from each slot to the end
    std::size_t next_ = 0;       // the first slot still to come
    int exchanges_ = 0;
    double firstMs_ = 0; // elapsed time at the end of the first exchange
    double lastMs_ = 0;
    double doneMs_ = 0; // planned time of the slots done after the first exchange
    double priorMs_ = 0;
};

// The text of the progress box after an exchange, `request` being its frame: the operation,
// what the request was doing, the time left as the estimate gives it.
QString progressText(const QString& operation, const QByteArray& request, double remainingMs);

// The parameter report with the groups whose boxes are ticked.
std::vector<ExchangePlan> reportPlan(const std::function<bool(const char* box)>& ticked);
// The power-profile export over this many days.
std::vector<ExchangePlan> exportPlan(int days);

} // namespace orvital
