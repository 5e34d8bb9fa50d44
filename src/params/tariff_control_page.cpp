#include "params/tariff_control_page.h"

#include "protocol/tariff_count.h"
#include "widgets/radio_group.h"

#include <QVBoxLayout>

namespace orvital {

namespace {

constexpr int GroupWidth = 150;

} // namespace

TariffControlPage::TariffControlPage(PageContext& ctx, QWidget* parent) : MeterPage(ctx, parent) {
    setObjectName(QStringLiteral("TabSheet6"));

    RadioGroup3 = new RadioGroup(
        QStringLiteral("Кол-во тарифов"),
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}, this);
    RadioGroup3->setObjectName(QStringLiteral("RadioGroup3"));
    // What a new settings file holds; start-up sets the stored number over it.
    RadioGroup3->setItemIndex(0);
    RadioGroup3->setFixedWidth(GroupWidth);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(8, 8, 8, 8);
    page->addWidget(RadioGroup3, 0, Qt::AlignLeft);
    page->addStretch(1);
}

void TariffControlPage::Button39Click() {
    const Reply reply = readTariffCount(ctx_.link);
    if (!reply)
        return;
    // The group clamps: a reply of 0 selects nothing, one beyond 4 selects "4".
    RadioGroup3->setItemIndex(TariffCount::decode(reply).count - 1);
}

void TariffControlPage::Button40Click() {
    // With no item selected this is 0, as the program has always sent it.
    writeTariffCount(ctx_.link, {RadioGroup3->itemIndex() + 1});
}

int TariffControlPage::tariffCountForFile() const {
    return RadioGroup3->itemIndex() + 1;
}

void TariffControlPage::setTariffCountFromFile(int count) {
    // count - 1 would overflow for the smallest int a file can hold.
    RadioGroup3->setItemIndex(count <= 0 ? -1 : count - 1);
}

std::vector<PageStep> TariffControlPage::readSteps() {
    return {
        {"Button39Click", MeterTypes::Both, [this] { Button39Click(); }, {}, {{1, 0x2E}}},
    };
}

std::vector<PageStep> TariffControlPage::writeSteps() {
    return {
        {"Button40Click", MeterTypes::Both, [this] { Button40Click(); }, {}, {{1, 0x0A}}},
    };
}

} // namespace orvital
