#pragma once

#include "cli/page_dump.h"

#include <QStringList>

namespace orvital::cli {

// The controls a page's read handler fills from the meter's reply, by form name ("Edit12",
// "StringGrid4"); nullptr for a handler the table does not know.
const QStringList* controlsFilledBy(const QString& handler);

// What a page read may print as read: `shown` without the controls of the read handlers in
// `unread` (those that failed, or never ran), so a control still holding what start-up put there
// (the PC clock, "Нет", an empty grid) never passes for the meter's value. When no read handler
// of the page succeeded, nothing is left: the page's own settings (the address typed, a tick)
// were not read either. A handler the table does not know leaves nothing, as its controls
// cannot be told apart.
QList<ShownValue> readValues(const QList<ShownValue>& shown, const QStringList& unread,
                             bool anySucceeded);

} // namespace orvital::cli
