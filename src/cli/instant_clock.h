#pragma once

#include "link/clock.h"

namespace orvital::cli {

// Time for the instant virtual line: every wait of the exchange passes at once, and the PC's
// date and time run on from the start of the run by the waits taken. A fleet of virtual meters
// is then worked through in the time the program itself needs, so scripts and tests that use
// it do not wait for a line that is not there.
class InstantClock final : public Clock {
public:
    InstantClock() : start_(QDateTime::currentDateTime()) {}

    std::int64_t nowUs() const override { return nowUs_; }
    void sleepMs(int ms) override {
        if (ms > 0)
            nowUs_ += std::int64_t(ms) * 1000;
    }
    void sleepUs(std::int64_t us) override {
        if (us > 0)
            nowUs_ += us;
    }
    QDateTime localNow() const override { return start_.addMSecs(nowUs_ / 1000); }

private:
    QDateTime start_;
    std::int64_t nowUs_ = 0;
};

} // namespace orvital::cli
