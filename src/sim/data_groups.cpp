/*
 * Builds the four data groups in a fixed order (service, maxima, journal, profile), constructs
 * each with the same clock, and hands them over owned by the returned vector.
 */
#include "sim/data_groups.h"

#include "sim/journal_data.h"
#include "sim/maxima_data.h"
#include "sim/profile_data.h"
#include "sim/service_data.h"

namespace orvital {

std::vector<std::unique_ptr<MeterDataGroup>> makeDataGroups(const Clock& clock) {
    std::vector<std::unique_ptr<MeterDataGroup>> groups;
    groups.push_back(std::make_unique<ServiceData>(clock));
    groups.push_back(std::make_unique<MaximaData>(clock));
    groups.push_back(std::make_unique<JournalData>(clock));
    groups.push_back(std::make_unique<ProfileData>(clock));
    return groups;
}

} // namespace orvital
