/*
 * Builds the "Максимумы" page from one table of rows, so that building, laying out, reading and
 * resetting all walk the same three quantities in the same order. Each row holds pointers to
 * members, and every method reaches its row's widgets through this->*. Button59Click asks the
 * meter for each quantity's maxima and formats the two BCD values with maximumValueText.
 * Button60Click collects the ticked quantities, asks the operator once, then sends a reset for
 * each ticked one. readSteps and writeSteps hand these two handlers to the window's page-wide read
 * and write.
 */
#include "params/maxima_page.h"

#include "base/error.h"
#include "link/meter_link.h"
#include "protocol/maxima.h"
#include "widgets/dialogs.h"
#include "widgets/labels.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace orvital {

namespace {

// Where each quantity puts its comma among the four digits: volts with one decimal, amperes and
// kilowatts with two.
struct MaximumFormat {
    MaximumQuantity quantity;
    int wholeDigits;
};

// maximumValueText finds its entry by quantity, not by position, so this table's order need not
// follow Rows. A quantity with no entry here is a range error.
constexpr MaximumFormat Formats[MaximumQuantities] = {
    {MaximumQuantity::Voltage, 3},
    {MaximumQuantity::Current, 2},
    {MaximumQuantity::Power, 2},
};

// One row of the page: the quantity, its caption, the two edit boxes (non-resettable,
// resettable) with the text they start with, and the reset box.
struct MaximumRow {
    MaximumQuantity quantity;
    QLabel* MaximaPage::*label;
    const char* labelName;
    const char* caption;
    QLineEdit* MaximaPage::*nonResettable;
    const char* nonResettableName;
    QLineEdit* MaximaPage::*resettable;
    const char* resettableName;
    const char* designText;
    QCheckBox* MaximaPage::*reset;
    const char* resetName;
    const char* resetWord; // "Сбросить максимум ..." of this quantity
};

// In the order the page reads and resets them.
constexpr MaximumRow Rows[MaximumQuantities] = {
    {MaximumQuantity::Voltage, &MaximaPage::voltageLabel, "voltageLabel", "Напряжение, В",
     &MaximaPage::Edit11, "Edit11", &MaximaPage::Edit18, "Edit18", "000,0", &MaximaPage::CheckBox24,
     "CheckBox24", "напряжения"},
    {MaximumQuantity::Current, &MaximaPage::currentLabel, "currentLabel", "Ток, А",
     &MaximaPage::Edit19, "Edit19", &MaximaPage::Edit20, "Edit20", "00,00", &MaximaPage::CheckBox25,
     "CheckBox25", "тока"},
    {MaximumQuantity::Power, &MaximaPage::powerLabel, "powerLabel", "Мощность, кВт",
     &MaximaPage::Edit21, "Edit21", &MaximaPage::Edit22, "Edit22", "00,00", &MaximaPage::CheckBox26,
     "CheckBox26", "мощности"},
};

QLineEdit* makeEdit(const char* name, const QString& text, QWidget* parent) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    // The meter's values are only shown here; a reset is asked for with the boxes.
    edit->setReadOnly(true);
    return edit;
}

} // namespace

// Worked example: high 0x23 and low 0x45 give "2345". Voltage keeps three whole digits, "234,5";
// current and power keep two, "23,45". The hexadecimal, upper-case formatting shows a nibble that
// is not BCD as its letter instead of rejecting it.
QString maximumValueText(MaximumQuantity quantity, std::uint8_t high, std::uint8_t low) {
    const QString digits = QStringLiteral("%1%2")
                               .arg(high, 2, 16, QLatin1Char('0'))
                               .arg(low, 2, 16, QLatin1Char('0'))
                               .toUpper();
    const auto* format =
        std::find_if(std::begin(Formats), std::end(Formats),
                     [quantity](const MaximumFormat& f) { return f.quantity == quantity; });
    // Reached only for a quantity absent from Formats. The thrown RangeError carries the page's
    // range-check text.
    if (format == std::end(Formats))
        throw RangeError(QStringLiteral("Range check error"));
    const int whole = format->wholeDigits;
    return digits.left(whole) + u',' + digits.mid(whole);
}

MaximaPage::MaximaPage(PageContext& ctx, QWidget* parent) : MeterPage(ctx, parent) {
    setObjectName(QStringLiteral("TabSheet13"));
    buildControls();
    layOutControls();
}

void MaximaPage::buildControls() {
    nonResettableHeading =
        makeLabel("nonResettableHeading", QStringLiteral("Несбрасываемые"), this);
    resettableHeading = makeLabel("resettableHeading", QStringLiteral("Сбрасываемые"), this);
    for (const MaximumRow& row : Rows) {
        // The three pointers to members are set here, before layOutControls and the handlers read
        // them. That is why the constructor calls buildControls first. Both edit boxes start with
        // the same text, the row's digit pattern.
        this->*row.label = makeLabel(row.labelName, QString::fromUtf8(row.caption), this);
        const QString design = QString::fromUtf8(row.designText);
        this->*row.nonResettable = makeEdit(row.nonResettableName, design, this);
        this->*row.resettable = makeEdit(row.resettableName, design, this);
        auto* reset = new QCheckBox(QStringLiteral("Сброс"), this);
        reset->setObjectName(QString::fromLatin1(row.resetName));
        this->*row.reset = reset;
    }
}

void MaximaPage::layOutControls() {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    grid->addWidget(nonResettableHeading, 0, 1, Qt::AlignHCenter);
    grid->addWidget(resettableHeading, 0, 2, Qt::AlignHCenter);
    // Both edit boxes of every row share one fixed width. The width is the measured width of
    // "8888,8" plus 16 pixels, enough for the longest shown value and the frame.
    const int editWidth = fontMetrics().horizontalAdvance(QStringLiteral("8888,8")) + 16;
    int line = 1;
    for (const MaximumRow& row : Rows) {
        grid->addWidget(this->*row.label, line, 0);
        for (QLineEdit* edit : {this->*row.nonResettable, this->*row.resettable}) {
            edit->setFixedWidth(editWidth);
            // The non-resettable box goes to column 1 and the resettable one to column 2, under
            // their headings in row 0.
            grid->addWidget(edit, line, edit == this->*row.nonResettable ? 1 : 2, Qt::AlignHCenter);
        }
        grid->addWidget(this->*row.reset, line, 3);
        ++line;
    }
    // The empty stretching column 4 takes up any extra width, so the captions, boxes and tick
    // boxes stay packed on the left.
    grid->setColumnStretch(4, 1);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(12, 12, 12, 12);
    page->addLayout(grid);
    page->addStretch(1);
}

void MaximaPage::Button59Click() {
    for (const MaximumRow& row : Rows) {
        const Reply reply = readMaxima(ctx_.link, row.quantity);
        // A failed exchange skips only this quantity. Its two boxes keep their previous text, and
        // the remaining quantities are still read.
        if (!reply)
            continue;
        const MaximaRecords records = MaximaRecords::decode(reply);
        (this->*row.nonResettable)
            ->setText(maximumValueText(row.quantity, records.nonResettable.high,
                                       records.nonResettable.low));
        (this->*row.resettable)
            ->setText(
                maximumValueText(row.quantity, records.resettable.high, records.resettable.low));
    }
}

// Called only with a non-empty list. Example: one word, "тока", gives the singular question. Three
// words give the plural one with "напряжения, тока и мощности", where all but the last are joined
// by commas and the last is added with "и".
QString MaximaPage::resetQuestion(const QStringList& quantities) {
    if (quantities.size() == 1)
        return QStringLiteral("Сбросить максимум %1?\nПрежнее значение будет потеряно.")
            .arg(quantities.front());
    const QString named = quantities.mid(0, quantities.size() - 1).join(QStringLiteral(", ")) +
                          QStringLiteral(" и ") + quantities.back();
    return QStringLiteral("Сбросить максимумы %1?\nПрежние значения будут потеряны.").arg(named);
}

void MaximaPage::Button60Click() {
    // Only a ticked quantity's reset goes out; the others send nothing.
    QStringList ticked;
    for (const MaximumRow& row : Rows)
        if ((this->*row.reset)->isChecked())
            ticked << QString::fromUtf8(row.resetWord);
    // With nothing ticked, nothing is asked and nothing is sent.
    if (ticked.isEmpty())
        return;
    // A reset maximum cannot be written back: the operator says yes first. A no is told in the
    // status panel, so a page-wide write counts the reset as not made rather than as nothing to
    // do.
    if (!ctx_.dialogs.confirm(resetQuestion(ticked))) {
        ctx_.link.setStatus(cancelledByOperatorText());
        return;
    }
    // The tick boxes are read again here, and the resets go out in Rows order. A quantity whose
    // reset exchange fails does not stop the others.
    for (const MaximumRow& row : Rows)
        if ((this->*row.reset)->isChecked())
            resetMaximum(ctx_.link, row.quantity);
}

std::vector<PageStep> MaximaPage::readSteps() {
    // The plan's count of 3 matches the three rows Button59Click reads when every exchange
    // succeeds.
    return {{"Button59Click", MeterTypes::Both, [this] { Button59Click(); }, {}, {{3, 0x33}}}};
}

std::vector<PageStep> MaximaPage::writeSteps() {
    return {{"Button60Click", MeterTypes::Both, [this] { Button60Click(); }, {}, {{3, 0x12}}}};
}

} // namespace orvital
