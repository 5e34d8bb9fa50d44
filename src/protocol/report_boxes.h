#pragma once

#include <span>

namespace orvital {

// One group of the parameter report as the page "Отчёт" offers it: the form name of its check
// box and the caption the operators know it by (spelling included). The page builds its boxes
// from these, the report and the command line find the groups by them.
struct ReportGroup {
    const char* box;
    const char* caption;
};

// Every group, in the order of the page's check boxes (not the order the report is written in).
std::span<const ReportGroup> reportGroups();

} // namespace orvital
