#include "sim/journal_data.h"

namespace orvital {

std::vector<MeterDataGroup::Command> JournalData::commands() {
    return {};
}

} // namespace orvital
