#include "protocol/exchange_plan.h"

#include "link/meter_link.h"
#include "protocol/command_catalogue.h"

#include <algorithm>

namespace orvital {

namespace {

constexpr int Baud[9] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600};
constexpr double BitsPerByte = 10; // 8N1
constexpr int CrcBytes = 2;

} // namespace

int ExchangePlan::requestBytes() const {
    const CommandInfo* info = commandInfo(command);
    return (info != nullptr && info->requestLength > 0 ? info->requestLength : 5) + CrcBytes;
}

double expectedExchangeMs(const LineTiming& timing, std::uint8_t command, int requestBytes) {
    const int index = std::clamp(timing.speedIndex, 0, 8);
    const int reply = replyLengthOf(command);
    const double preWait = (timing.timeout * 9 + reply * 2) * SpeedFactor[index] + 30;
    // The pre-wait starts once the request is out, and a meter that answers at once has its
    // whole reply in before the pre-wait ends: it allows 2 ms times the speed factor per reply
    // byte, more than a byte takes on the line at every speed.
    return requestBytes * BitsPerByte * 1000.0 / Baud[index] + preWait;
}

double expectedExchangeMs(const LineTiming& timing, std::uint8_t command) {
    return expectedExchangeMs(timing, command, ExchangePlan{1, command}.requestBytes());
}

double plannedMs(const std::vector<ExchangePlan>& plan, const LineTiming& timing) {
    double ms = 0;
    for (const ExchangePlan& run : plan)
        ms += run.count * expectedExchangeMs(timing, run.command, run.requestBytes());
    return ms;
}

int plannedCount(const std::vector<ExchangePlan>& plan) {
    int count = 0;
    for (const ExchangePlan& run : plan)
        count += run.count;
    return count;
}

} // namespace orvital
