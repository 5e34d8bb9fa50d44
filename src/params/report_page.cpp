/*
 * Builds one check box per report group from reportGroups(), each starting checked. The boxes are
 * laid out in columns of Rows and kept in boxes_ for lookup by form name.
 */
#include "params/report_page.h"

#include "protocol/report_boxes.h"

#include <QCheckBox>
#include <QGridLayout>

namespace orvital {

namespace {

// Two columns hold the longest captions side by side; fourteen rows fill the page's height.
constexpr int Rows = 14;

} // namespace

ReportPage::ReportPage(PageContext& ctx, QWidget* parent) : MeterPage(ctx, parent) {
    setObjectName(QStringLiteral("TabSheet2"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(0);
    const auto groups = reportGroups();
    Q_ASSERT(groups.size() == std::size_t(Groups));
    for (int i = 0; i < Groups; ++i) {
        auto* check = new QCheckBox(QString::fromUtf8(groups[std::size_t(i)].caption), this);
        check->setObjectName(QString::fromLatin1(groups[std::size_t(i)].box));
        check->setChecked(true);
        // Index i fills column i / Rows, row i % Rows. For example, i = 14 goes to row 0 of column
        // 1, so 28 groups fill two columns.
        grid->addWidget(check, i % Rows, i / Rows);
        boxes_[std::size_t(i)] = check;
    }
    // The empty column 2 and row Rows absorb spare space, keeping the boxes packed at the top
    // left.
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(Rows, 1);
}

// This is a linear search over boxes_, and it returns nullptr when no box has that name.
QCheckBox* ReportPage::box(const char* name) const {
    for (QCheckBox* check : boxes_)
        if (check->objectName() == QLatin1String(name))
            return check;
    return nullptr;
}

} // namespace orvital
