/*
 * Lists a page's values as the window would show them: it walks every child widget of the page,
 * keeps those whose form name marks a value control and that are not hidden on the way up to the
 * page, and turns each into a name and text pair. A grid gives one pair per data row instead of
 * one for the whole grid.
 */
#include "cli/page_dump.h"

#include "widgets/radio_group.h"
#include "widgets/string_grid.h"

#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>

namespace orvital::cli {

namespace {

// Form names of the controls that show values: a control kind and its number ("Edit5",
// "SpinEdit14", "StringGrid3", "DateTimePicker1"). Group boxes and panels only frame others.
bool isValueControl(const QWidget& widget) {
    // Anchored at both ends, so "Edit5" and "StringGrid3" match while "GroupBox1", "Edit" or
    // "Edit5a" do not.
    static const QRegularExpression formName(QStringLiteral(
        "^(Edit|Label|SpinEdit|ComboBox|CheckBox|RadioGroup|StringGrid|Calendar|DateTimePicker)"
        "[0-9]+$"));
    return formName.match(widget.objectName()).hasMatch();
}

// Hidden on purpose (for the meter type, or never shown) on the way up to the page. The page
// itself is never shown, so isVisibleTo() would call everything hidden.
bool hiddenOnPage(const QWidget* widget, const QWidget& page) {
    // Stops before the page, whose own unshown state would otherwise hide every control; only a
    // widget hidden by an explicit hide counts, not one merely inside an unshown parent.
    for (; widget != nullptr && widget != &page; widget = widget->parentWidget())
        if (widget->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
            widget->testAttribute(Qt::WA_WState_Hidden))
            return true;
    return false;
}

QString dateText(const QDate& date) {
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString shownText(const QWidget& widget) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(&widget))
        return edit->text();
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        return label->text();
    if (const auto* date = qobject_cast<const QDateEdit*>(&widget))
        return dateText(date->date());
    if (const auto* spin = qobject_cast<const QSpinBox*>(&widget))
        return QString::number(spin->value());
    if (const auto* combo = qobject_cast<const QComboBox*>(&widget))
        return combo->currentText();
    if (const auto* check = qobject_cast<const QCheckBox*>(&widget))
        return (check->isChecked() ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) +
               check->text();
    // An itemIndex below zero means nothing is selected and gives an empty text; "&" mnemonic
    // markers are removed from the caption.
    if (const auto* radio = qobject_cast<const RadioGroup*>(&widget)) {
        const int item = radio->itemIndex();
        return item >= 0 ? radio->item(item)->text().remove(u'&') : QString();
    }
    if (const auto* calendar = qobject_cast<const QCalendarWidget*>(&widget))
        return dateText(calendar->selectedDate());
    // A control of any other kind shows as an empty text.
    return QString();
}

} // namespace

QList<ShownValue> gridRows(const StringGrid& grid, const QString& prefix) {
    QList<ShownValue> rows;
    for (int row = grid.fixedRows(); row < grid.rowCount(); ++row) {
        // The heading comes from column 0 when the grid has fixed columns, else the row number:
        // row 3 under prefix "T1" with heading "Январь" becomes "StringGrid3[T1 Январь]"; fixed
        // columns are left out of the cells.
        QString heading = grid.fixedCols() > 0 ? grid.cell(0, row).trimmed() : QString();
        if (heading.isEmpty())
            heading = QString::number(row);
        if (!prefix.isEmpty())
            heading = prefix + u' ' + heading;
        QStringList cells;
        for (int col = grid.fixedCols(); col < grid.colCount(); ++col)
            cells << grid.cell(col, row);
        rows << ShownValue{grid.objectName() + u'[' + heading + u']',
                           cells.join(QStringLiteral(" | "))};
    }
    return rows;
}

QList<ShownValue> shownValues(const QWidget& page) {
    QList<ShownValue> values;
    for (const QWidget* widget : page.findChildren<QWidget*>()) {
        if (!isValueControl(*widget) || hiddenOnPage(widget, page))
            continue;
        // Grids go in row by row without a prefix.
        if (const auto* grid = qobject_cast<const StringGrid*>(widget))
            values << gridRows(*grid);
        else
            values << ShownValue{widget->objectName(), shownText(*widget)};
    }
    return values;
}

} // namespace orvital::cli
