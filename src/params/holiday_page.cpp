/*
 * Shows the meter's holiday places in two grids, one per block, with the place numbers in row 0
 * and the place texts in row 1. Place p maps to grid (p-1)/PlacesPerBlock and to column
 * (p-1)%PlacesPerBlock+1. Button4Click and Button13Click move whole blocks between the grids and
 * the meter over ctx_.link, stopping at the first failure. gridsToList and listToGrids copy every
 * place between the grids and Prazdn.
 */
#include "params/holiday_page.h"

#include "link/clock.h"
#include "link/meter_link.h"
#include "protocol/holiday_block.h"
#include "widgets/string_grid.h"

#include <QDateTime>
#include <QLabel>
#include <QVBoxLayout>

#include <optional>
#include <vector>

namespace orvital {

namespace {

// These are the heading column width, the place column width and the row height passed to each
// StringGrid.
constexpr int HeadingColWidth = 60;
constexpr int PlaceColWidth = 31;
constexpr int RowHeight = 18;

// The link status shown when a block's texts cannot be turned into dates.
const QString DateErrorText = QStringLiteral("DateError!");

} // namespace

HolidayPage::HolidayPage(PageContext& ctx, QWidget* parent) : MeterPage(ctx, parent) {
    setObjectName(QStringLiteral("TabSheet10"));

    titleLabel_ = new QLabel(QStringLiteral("Таблица праздничных дней"), this);
    titleLabel_->setObjectName(QStringLiteral("holidayTitle"));
    StringGrid2 = makeGrid("StringGrid2", 1);
    // Passing 1 + PlacesPerBlock numbers StringGrid5's headings after StringGrid2's, so with eight
    // per block it shows 9..16.
    StringGrid5 = makeGrid("StringGrid5", 1 + PlacesPerBlock);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(8, 8, 8, 8);
    page->setSpacing(6);
    page->addWidget(titleLabel_);
    page->addWidget(StringGrid2);
    page->addWidget(StringGrid5);
    page->addStretch(1);
}

StringGrid* HolidayPage::makeGrid(const char* name, int firstPlace) {
    auto* grid = new StringGrid(1 + PlacesPerBlock, 2, 1, 1, this);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setDefaultColWidth(PlaceColWidth);
    grid->setColWidth(0, HeadingColWidth);
    grid->setRowHeights(RowHeight);
    grid->setScrollBars(StringGrid::ScrollBars::None);
    grid->setEditing(true);
    grid->setRangeSelect(true);
    // The two halves of one caption, one per row.
    grid->setCell(0, 0, QStringLiteral(" Праздни-"));
    grid->setCell(0, 1, QStringLiteral(" ки, ч.мес"));
    for (int col = 1; col <= PlacesPerBlock; ++col)
        grid->setCell(col, 0, QStringLiteral("   %1").arg(firstPlace + col - 1));
    grid->fitFontToColumns({{1, QStringLiteral("00.00")}});
    // The grid has no scroll bars, so it is fixed at its hint size and every cell stays visible.
    grid->setFixedSize(grid->sizeHint());
    return grid;
}

StringGrid* HolidayPage::gridOfBlock(int block) const {
    // Any block other than 0 maps to StringGrid5.
    return block == 0 ? StringGrid2 : StringGrid5;
}

StringGrid* HolidayPage::gridOfPlace(int place) const {
    // For place 9, (9-1)/8 = 1 selects StringGrid5 and (9-1)%8+1 = 1 selects its first column.
    return gridOfBlock((place - 1) / PlacesPerBlock);
}

int HolidayPage::colOfPlace(int place) {
    return (place - 1) % PlacesPerBlock + 1;
}

void HolidayPage::Button4Click() {
    MeterLink& link = ctx_.link;
    for (int block = 0; block < HolidayList::Blocks; ++block) {
        const Reply reply = readHolidayBlock(link, block);
        // The blocks are read in order, so a failure at block 1 leaves StringGrid5's texts
        // untouched.
        if (!reply)
            return; // a block read before stays shown
        const HolidayTexts texts = textsOfHolidayDates(HolidayDates::decode(reply));
        StringGrid* grid = gridOfBlock(block);
        for (int col = 1; col <= PlacesPerBlock; ++col)
            grid->setCell(col, 1, texts[col - 1]);
        // The window does not get to paint during the exchanges otherwise.
        grid->repaint();
    }
}

void HolidayPage::Button13Click() {
    MeterLink& link = ctx_.link;
    // The year is taken once from ctx_.clock and used for both blocks' conversions.
    const int currentYear = ctx_.clock.localNow().date().year();
    for (int block = 0; block < HolidayList::Blocks; ++block) {
        const StringGrid* grid = gridOfBlock(block);
        HolidayTexts texts;
        for (int col = 1; col <= PlacesPerBlock; ++col)
            texts[col - 1] = grid->cell(col, 1);
        const std::optional<HolidayDates> dates = holidayDatesOfTexts(texts, currentYear);
        if (!dates) {
            // Nothing of this block goes out, nor of any block after it.
            link.setStatus(DateErrorText);
            return;
        }
        // A failed write stops before the next block, although block 0 may already have been
        // written.
        if (!writeHolidayBlock(link, block, *dates))
            return;
    }
}

void HolidayPage::gridsToList() {
    // Every place 1..Places is overwritten, empty cells included.
    for (int place = 1; place <= Places; ++place)
        Prazdn.setEntry(place, gridOfPlace(place)->cell(colOfPlace(place), 1));
}

void HolidayPage::listToGrids() {
    for (int place = 1; place <= Places; ++place)
        gridOfPlace(place)->setCell(colOfPlace(place), 1, Prazdn.entry(place));
}

std::vector<PageStep> HolidayPage::readSteps() {
    return {
        {"Button4Click", MeterTypes::Both, [this] { Button4Click(); }, {}, {{2, 0x30}}},
    };
}

std::vector<PageStep> HolidayPage::writeSteps() {
    return {
        {"Button13Click", MeterTypes::Both, [this] { Button13Click(); }, {}, {{2, 0x10}}},
    };
}

} // namespace orvital
