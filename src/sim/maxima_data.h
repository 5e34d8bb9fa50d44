#pragma once

#include "sim/meter_data_group.h"

namespace orvital {

class Clock;

// The meter's the maxima and their resets.
class MaximaData : public MeterDataGroup {
public:
    explicit MaximaData(const Clock& clock) : clock_(clock) {}

    std::vector<Command> commands() override;

private:
    const Clock& clock_;
};

} // namespace orvital
