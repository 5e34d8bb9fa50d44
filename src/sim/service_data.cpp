#include "sim/service_data.h"

namespace orvital {

std::vector<MeterDataGroup::Command> ServiceData::commands() {
    return {};
}

} // namespace orvital
