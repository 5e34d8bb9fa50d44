#pragma once

#include "sim/meter_data_group.h"

#include <memory>
#include <vector>

namespace orvital {

class Clock;

// The data groups a virtual meter is built with, each answering its own commands.
std::vector<std::unique_ptr<MeterDataGroup>> makeDataGroups(const Clock& clock);

} // namespace orvital
