#include "sim/maxima_data.h"

namespace orvital {

std::vector<MeterDataGroup::Command> MaximaData::commands() {
    return {};
}

} // namespace orvital
