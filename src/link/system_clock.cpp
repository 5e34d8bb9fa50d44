#include "link/clock.h"

#include <chrono>
#include <thread>

#ifdef Q_OS_WIN
#include <windows.h> // timeBeginPeriod (through mmsystem.h)
#endif

namespace orvital {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A sleep this long or longer ends on time: the system wakes a sleeper a fraction of a
// millisecond late, more on a busy machine, and an exchange makes two such sleeps. So the last
// stretch is not slept but watched. Shorter sleeps are the polls, where a late wake costs
// nothing and watching would keep a core busy.
constexpr std::chrono::microseconds ExactFrom{2000};
constexpr std::chrono::microseconds WatchedStretch{600};

void sleepFor(std::chrono::microseconds span) {
    if (span <= std::chrono::microseconds::zero())
        return;
    if (span < ExactFrom) {
        std::this_thread::sleep_for(span);
        return;
    }
    const auto deadline = SteadyClock::now() + span;
    std::this_thread::sleep_until(deadline - WatchedStretch);
    while (SteadyClock::now() < deadline)
        std::this_thread::yield();
}

} // namespace

SystemClock::SystemClock() {
#ifdef Q_OS_WIN
    timeBeginPeriod(1); // counted by the system: every begin has its end
#endif
}

SystemClock::~SystemClock() {
#ifdef Q_OS_WIN
    timeEndPeriod(1);
#endif
}

std::int64_t SystemClock::nowUs() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(SteadyClock::now().time_since_epoch()).count();
}

void SystemClock::sleepMs(int ms) {
    sleepFor(std::chrono::milliseconds(ms));
}

void SystemClock::sleepUs(std::int64_t us) {
    sleepFor(std::chrono::microseconds(us));
}

QDateTime SystemClock::localNow() const {
    return QDateTime::currentDateTime();
}

} // namespace orvital
