#pragma once

#include "sim/meter_data_group.h"

namespace orvital {

class Clock;

// The meter's the three event journals.
class JournalData : public MeterDataGroup {
public:
    explicit JournalData(const Clock& clock) : clock_(clock) {}

    std::vector<Command> commands() override;

private:
    const Clock& clock_;
};

} // namespace orvital
