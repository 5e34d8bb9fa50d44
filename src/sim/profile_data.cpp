#include "sim/profile_data.h"

namespace orvital {

std::vector<MeterDataGroup::Command> ProfileData::commands() {
    return {};
}

} // namespace orvital
