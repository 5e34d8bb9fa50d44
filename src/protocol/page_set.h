#pragma once

#include "protocol/page_reads.h"

#include <QString>

#include <span>
#include <vector>

namespace orvital {

// One page of the program, as the window and the command line both know it: its form name, its
// tab caption, the name a command line read gives it, and its read steps without the window.
struct PageInfo {
    const char* form;
    const char* caption;
    const char* cliName;              // null: the command line does not read the page
    std::vector<ReadStep> (*reads)(); // null: the page reads nothing from the meter
};

// Every page in page-index order (the index the header buttons dispatch on).
std::span<const PageInfo> pageSet();
// The page of a form name or of a command-line name; null when there is none.
const PageInfo* pageByForm(const QString& form);
const PageInfo* pageByCliName(const QString& name);

// The caption the operator knows a page-wide read or write handler's group by ("Лимит
// мощности" for Button29Click); the handler's own name for one the table does not know.
QString stepCaption(const char* handler);

} // namespace orvital
