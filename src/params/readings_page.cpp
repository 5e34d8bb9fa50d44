/*
 * Builds the readings page from two editable grids. One has a single data row for the current
 * tariff accumulators; the other has a row for each month's start readings. Each grid sits in its
 * own captioned group box. Button21Click and Button53Click read from the meter over the context's
 * link and decode each reply into TariffReadings. They pass the result through showReadings, which
 * fills one grid row and repaints. The month read stops at the first failed reply, and readSteps
 * lists both reads as page steps with their codes.
 */
#include "params/readings_page.h"

#include "protocol/readings.h"
#include "widgets/string_grid.h"

#include <QGroupBox>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvital {

namespace {

// Column 0 holds the row headings; columns 1 to Tariffs hold one tariff each.
constexpr int Columns = 1 + ReadingsPage::Tariffs;
constexpr int HeadingColWidth = 105;
constexpr int TariffColWidth = 55;
// One column of the accumulator grid is a little wider, as the page was drawn.
constexpr int WideTariffCol = 3;
constexpr int WideTariffColWidth = 58;

const QString ReadingsHeading = QStringLiteral(" Показания,10*Вт*ч");
// Column headings "Тариф 1" .. "Тариф 4" and the widest reading a cell is made to fit.
const QString TariffHeading = QStringLiteral("Тариф %1");
const QString WidestReading = QStringLiteral("166666665");

const QString MonthNames[ReadingsPage::Months] = {
    QStringLiteral(" Январь"),  QStringLiteral(" Февраль"), QStringLiteral(" Март"),
    QStringLiteral(" Апрель"),  QStringLiteral(" Май"),     QStringLiteral(" Июнь"),
    QStringLiteral(" Июль"),    QStringLiteral(" Август"),  QStringLiteral(" Сентябрь"),
    QStringLiteral(" Октябрь"), QStringLiteral(" Ноябрь"),  QStringLiteral(" Декабрь"),
};

// Row 0 gets the tariff headings in columns 1 to Tariffs, and the caller fills column 0. The rows
// count includes that heading row, so 2 leaves one data row.
StringGrid* makeGrid(const char* name, int rows, QWidget* parent) {
    auto* grid = new StringGrid(Columns, rows, 1, 1, parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setDefaultColWidth(TariffColWidth);
    grid->setColWidth(0, HeadingColWidth);
    grid->setEditing(true);
    grid->setRangeSelect(true);
    for (int tariff = 1; tariff <= ReadingsPage::Tariffs; ++tariff)
        grid->setCell(tariff, 0, TariffHeading.arg(tariff));
    return grid;
}

// The grid is reparented into the group. The stretch after it keeps the grid at the top when the
// group is taller than the grid.
QGroupBox* makeGroup(const QString& caption, const char* name, StringGrid* grid, QWidget* parent) {
    auto* group = new QGroupBox(caption, parent);
    group->setObjectName(QString::fromLatin1(name));
    grid->setParent(group);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(8, 4, 8, 6);
    layout->addWidget(grid);
    layout->addStretch(1);
    return group;
}

} // namespace

QString readingText(const std::array<std::uint8_t, 4>& record) {
    return QString::number(decodeReading(record));
}

ReadingsPage::ReadingsPage(PageContext& ctx, QWidget* parent) : MeterPage(ctx, parent) {
    setObjectName(QStringLiteral("TabSheet5"));

    StringGrid3 = makeGrid("StringGrid3", 2, this);
    StringGrid3->setColWidth(WideTariffCol, WideTariffColWidth);
    // Column comes first in setCell, so this labels data row 1. The month grid instead puts the
    // same text in its corner cell.
    StringGrid3->setCell(0, 1, ReadingsHeading);
    StringGrid3->setScrollBars(StringGrid::ScrollBars::None);

    StringGrid4 = makeGrid("StringGrid4", 1 + Months, this);
    StringGrid4->setCell(0, 0, ReadingsHeading);
    // Month names go in rows 1 to Months, matching showMonthStartReadings, which places month 0 in
    // row 1.
    for (int month = 1; month <= Months; ++month)
        StringGrid4->setCell(0, month, MonthNames[month - 1]);
    StringGrid4->setScrollBars(StringGrid::ScrollBars::Vertical);

    for (StringGrid* grid : {StringGrid3, StringGrid4})
        grid->fitFontToColumns(
            {{1, WidestReading}, {2, WidestReading}, {3, WidestReading}, {4, WidestReading}});

    GroupBox29 = makeGroup(QStringLiteral("Показания тарифных аккумуляторов"), "GroupBox29",
                           StringGrid3, this);
    GroupBox30 =
        makeGroup(QStringLiteral("Показания на начало месяца"), "GroupBox30", StringGrid4, this);

    // The fixed size is taken only after the column widths and font are set, so the hint reflects
    // them.
    StringGrid3->setFixedSize(StringGrid3->sizeHint());
    // The month grid is taller than the page: it shows what fits and scrolls the rest.
    StringGrid4->setFixedWidth(StringGrid4->sizeHint().width() +
                               StringGrid4->verticalScrollBar()->sizeHint().width());

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(8, 4, 8, 4);
    page->setSpacing(4);
    // Stretch 0 against 1 gives all spare page height to the month group.
    page->addWidget(GroupBox29, 0, Qt::AlignLeft);
    page->addWidget(GroupBox30, 1, Qt::AlignLeft);
}

// Grid column tariff reads tensOfWh[tariff - 1]. For example, tariff 1 is element 0 and tariff 4
// is element 3.
void ReadingsPage::showReadings(StringGrid* grid, int row, const TariffReadings& readings) const {
    for (int tariff = 1; tariff <= Tariffs; ++tariff)
        grid->setCell(tariff, row, QString::number(readings.tensOfWh[std::size_t(tariff - 1)]));
    // The window does not get to paint during the exchanges otherwise.
    grid->repaint();
}

void ReadingsPage::Button21Click() {
    const Reply reply = readCurrentReadings(ctx_.link);
    // A failed read leaves the grid's current texts unchanged.
    if (!reply)
        return;
    showCurrentReadings(TariffReadings::decode(reply));
}

void ReadingsPage::showCurrentReadings(const TariffReadings& readings) {
    showReadings(StringGrid3, 1, readings);
}

void ReadingsPage::showMonthStartReadings(int month, const TariffReadings& readings) {
    // Row 0 holds headings, so month m goes to row m + 1. For example, month 11 lands in row 12.
    showReadings(StringGrid4, month + 1, readings);
}

void ReadingsPage::Button53Click() {
    // Each month is a separate exchange, shown as soon as it arrives.
    for (int month = 0; month < Months; ++month) {
        const Reply reply = readMonthStartReadings(ctx_.link, month);
        if (!reply)
            return; // the months read before stay, the later ones keep their texts
        showMonthStartReadings(month, TariffReadings::decode(reply));
    }
}

std::vector<PageStep> ReadingsPage::readSteps() {
    return {
        {"Button21Click", MeterTypes::Both, [this] { Button21Click(); }, {}, {{1, 0x27}}},
        {"Button53Click", MeterTypes::Both, [this] { Button53Click(); }, {}, {{12, 0x32}}},
    };
}

} // namespace orvital
