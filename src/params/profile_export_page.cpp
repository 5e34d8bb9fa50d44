/*
 * Builds the export page with a single tick box, ticked when the page is built; the export reads
 * the box, and the page itself sends nothing to the meter.
 */
#include "params/profile_export_page.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace orvital {

ProfileExportPage::ProfileExportPage(PageContext& ctx, QWidget* parent) : MeterPage(ctx, parent) {
    setObjectName(QStringLiteral("TabSheet15"));
    CheckBox51 = new QCheckBox(QStringLiteral("Профиль мощности"), this);
    CheckBox51->setObjectName(QStringLiteral("CheckBox51"));
    CheckBox51->setChecked(true);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(8, 8, 8, 8);
    page->addWidget(CheckBox51);
    page->addStretch(1);
}

} // namespace orvital
