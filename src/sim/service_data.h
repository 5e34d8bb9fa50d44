#pragma once

#include "sim/meter_data_group.h"

namespace orvital {

class Clock;

// The meter's the service values (version, serial number, battery, mains values, hours of
// operation).
class ServiceData : public MeterDataGroup {
public:
    explicit ServiceData(const Clock& clock) : clock_(clock) {}

    std::vector<Command> commands() override;

private:
    const Clock& clock_;
};

} // namespace orvital
