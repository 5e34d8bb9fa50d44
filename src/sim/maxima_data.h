#pragma once

#include "sim/meter_data_group.h"

#include <QDateTime>

#include <array>
#include <cstdint>

namespace orvital {

class Clock;

// The meter's maxima of voltage, current and power: for each the maximum since the works, which
// nothing resets, and one the operator resets, each with the time it occurred. A maxima read
// answers two records of eight BCD bytes, the value's four digits, then hours, minutes,
// seconds, day, month, two-digit year: the non-resettable maximum first. A reset clears the
// resettable maximum of one quantity and stamps it with the time of the reset.
class MaximaData : public MeterDataGroup {
public:
    // The selector the requests carry.
    enum Quantity { Voltage = 0, Current = 1, Power = 2 };
    static constexpr int Quantities = 3;

    // The value's four digits in the quantity's unit: 0.1 V, 0.01 A, 0.01 kW.
    struct Maximum {
        int value = 0;
        QDateTime at;

        friend bool operator==(const Maximum&, const Maximum&) = default;
    };

    explicit MaximaData(const Clock& clock);

    std::vector<Command> commands() override;

    // RangeError for a quantity outside 0..2, a value outside 0..9999 or a time outside the
    // years 2000..2099.
    Maximum nonResettable(int quantity) const;
    void setNonResettable(int quantity, const Maximum& maximum);
    Maximum resettable(int quantity) const;
    void setResettable(int quantity, const Maximum& maximum);

private:
    bool readMaxima(In data, Out reply) const;
    bool reset(In data);

    const Clock& clock_;
    std::array<Maximum, Quantities> nonResettable_;
    std::array<Maximum, Quantities> resettable_;
};

} // namespace orvital
