#pragma once

#include "sim/meter_data_group.h"

namespace orvital {

class Clock;

// The meter's the half-hourly power profile.
class ProfileData : public MeterDataGroup {
public:
    explicit ProfileData(const Clock& clock) : clock_(clock) {}

    std::vector<Command> commands() override;

private:
    const Clock& clock_;
};

} // namespace orvital
