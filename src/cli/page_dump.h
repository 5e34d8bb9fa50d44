#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QWidget;

namespace orvital {
class StringGrid;
}

namespace orvital::cli {

// One control of a page as the window shows it: its form name (a grid row adds its heading in
// brackets) and its text.
using ShownValue = QPair<QString, QString>;

// What a page shows, control by control in the order the page holds them: edit boxes, labels
// that carry values, spin fields, selectors, check boxes ("[x] caption" / "[ ] caption"), radio
// groups (the selected item), the calendar and the date picker (dd.MM.yyyy), and each row of a
// grid (cells joined by " | "). Controls hidden for the meter type, and those without a form
// name (captions, layout), are left out.
QList<ShownValue> shownValues(const QWidget& page);

// The rows of one grid below its headings; `prefix` goes before each row heading.
QList<ShownValue> gridRows(const StringGrid& grid, const QString& prefix = QString());

} // namespace orvital::cli
