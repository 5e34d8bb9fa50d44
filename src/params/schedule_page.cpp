#include "params/schedule_page.h"

#include "link/meter_link.h"
#include "protocol/schedule_day.h"
#include "widgets/dialogs.h"
#include "widgets/drop_down_combo_box.h"
#include "widgets/string_grid.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace orvital {

namespace {

constexpr int HeadingColWidth = 20;
constexpr int TimeColWidth = 33;
constexpr int TariffColWidth = 12;
constexpr int RowHeight = 18;

const QString SizeMismatchText =
    QStringLiteral("Размер области копирование не совпадает с размером выделения");

const QString MonthItems[SchedulePage::Months] = {
    QStringLiteral("январь"),  QStringLiteral("февраль"), QStringLiteral("март"),
    QStringLiteral("апрель"),  QStringLiteral("май"),     QStringLiteral("июнь"),
    QStringLiteral("июль"),    QStringLiteral("август"),  QStringLiteral("сентябрь"),
    QStringLiteral("октябрь"), QStringLiteral("ноябрь"),  QStringLiteral("декабрь"),
};

constexpr int HolidayDayType = SchedulePage::DayTypes - 1;

// Grid columns of change point j (0..7); grid row r holds day type r - 1.
int timeCol(int point) {
    return 2 * point + 1;
}
int tariffCol(int point) {
    return 2 * point + 2;
}
int rowOf(int dayType) {
    return dayType + 1;
}

} // namespace

QStringList weekdayAbbreviations(const QLocale& locale) {
    QStringList names;
    // Qt counts Monday = 1 .. Sunday = 7.
    for (int day : {7, 1, 2, 3, 4, 5, 6}) {
        QString name = locale.standaloneDayName(day, QLocale::ShortFormat);
        if (name.isEmpty() || name.size() > 2) {
            QStringList russian;
            for (int dayType = 0; dayType < HolidayDayType; ++dayType)
                russian.append(dayTypeAbbreviation(dayType));
            return russian;
        }
        name[0] = name[0].toUpper();
        names.append(name);
    }
    return names;
}

SchedulePage::SchedulePage(PageContext& ctx, QWidget* parent) : MeterPage(ctx, parent) {
    setObjectName(QStringLiteral("TabSheet1"));
    buildControls();
    layOutControls();
}

void SchedulePage::buildControls() {
    titleLabel_ = new QLabel(QStringLiteral("Таблица временных точек смены тарифа"), this);
    titleLabel_->setObjectName(QStringLiteral("scheduleTitle"));

    StringGrid1 = new StringGrid(1 + 2 * Points, 1 + DayTypes, 1, 1, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setRowHeights(RowHeight);
    StringGrid1->setColWidth(0, HeadingColWidth);
    for (int point = 0; point < Points; ++point) {
        StringGrid1->setColWidth(timeCol(point), TimeColWidth);
        StringGrid1->setColWidth(tariffCol(point), TariffColWidth);
        StringGrid1->setCell(timeCol(point), 0, QStringLiteral("Тчк.%1").arg(point + 1));
        StringGrid1->setCell(tariffCol(point), 0, QStringLiteral("Т"));
    }
    const QStringList weekdays = weekdayAbbreviations(QLocale::system());
    for (int day = 0; day < weekdays.size(); ++day)
        StringGrid1->setCell(0, rowOf(day), weekdays[day]);
    StringGrid1->setCell(0, rowOf(HolidayDayType), dayTypeAbbreviation(HolidayDayType));
    StringGrid1->fitFontToColumns(
        {{timeCol(0), QStringLiteral("00:00")}, {tariffCol(0), QStringLiteral("4")}});
    StringGrid1->setScrollBars(StringGrid::ScrollBars::None);
    StringGrid1->setRangeSelect(true);
    StringGrid1->setEditing(false);
    // Windows breaks a hint at carriage returns; a Qt tool tip breaks at line feeds.
    StringGrid1->setToolTip(QStringLiteral("Для перехода в режим\n"
                                           "редактирования вызовите\n"
                                           "меню правой кнопкой мыши"));
    // Every handler of the page's own widgets runs under the window's error guard.
    StringGrid1->onSetEditText([this](int col, int row, const QString& text) {
        ctx_.run([&] { StringGrid1SetEditText(col, row, text); });
    });
    StringGrid1->onEndEdit([this](int col, int row, const QString& text) {
        bool accepted = true;
        ctx_.run([&] { accepted = StringGrid1EndEdit(col, row, text); });
        return accepted;
    });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Edit10 = PopupMenu1->addAction(QStringLiteral("Edit"));
    Edit10->setObjectName(QStringLiteral("Edit10"));
    Edit10->setCheckable(true);
    Copy1 = PopupMenu1->addAction(QStringLiteral("Copy"));
    Copy1->setObjectName(QStringLiteral("Copy1"));
    Copy1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    Paste1 = PopupMenu1->addAction(QStringLiteral("Paste"));
    Paste1->setObjectName(QStringLiteral("Paste1"));
    Paste1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    StringGrid1->setPopupMenu(PopupMenu1);
    connect(Edit10, &QAction::triggered, this, [this] { ctx_.run([this] { Edit10Click(); }); });
    connect(Copy1, &QAction::triggered, this, [this] { ctx_.run([this] { Copy1Click(); }); });
    connect(Paste1, &QAction::triggered, this, [this] { ctx_.run([this] { Paste1Click(); }); });

    ComboBox6 = new DropDownComboBox(this);
    ComboBox6->setObjectName(QStringLiteral("ComboBox6"));
    for (const QString& item : MonthItems)
        ComboBox6->addItem(item);
    ComboBox6->setMaxVisibleItems(Months);
    ComboBox6->setCurrentIndex(0);
    ComboBox6->onDropDown([this] { ctx_.run([this] { ComboBox6DropDown(); }); });
    connect(ComboBox6, &DropDownComboBox::userChanged, this,
            [this] { ctx_.run([this] { ComboBox6Change(); }); });
}

void SchedulePage::layOutControls() {
    // The grid (about 400 x 173 with its frame) takes most of the 505 x 285 page area; the month
    // selector stands on the title's row, above the grid's right edge.
    auto* header = new QHBoxLayout;
    header->addWidget(titleLabel_);
    header->addStretch(1);
    header->addWidget(ComboBox6);

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addLayout(header);
    column->addWidget(StringGrid1);
    column->addStretch(1);

    auto* page = new QHBoxLayout(this);
    page->setContentsMargins(8, 8, 8, 8);
    page->addLayout(column);
    page->addStretch(1);
    StringGrid1->setFixedSize(StringGrid1->sizeHint());
}

int SchedulePage::month() const {
    return std::max(ComboBox6->currentIndex(), 0);
}

DayCells SchedulePage::rowCells(int dayType) const {
    const int row = rowOf(dayType);
    DayCells cells;
    for (int point = 0; point < Points; ++point)
        cells[point] = {StringGrid1->cell(timeCol(point), row),
                        StringGrid1->cell(tariffCol(point), row)};
    // A cell being typed into passes through texts that are no time yet ("1", "18:"); until it
    // holds one that can stay, it counts with the text it had before, so no keystroke takes a
    // point out of the model.
    if (const auto edit = StringGrid1->openEdit(); edit && edit->row == row) {
        const int point = (edit->col - 1) / 2;
        QString& text = edit->col == timeCol(point) ? cells[point].time : cells[point].tariff;
        if (!cellTextProblem(edit->col, edit->row, text).isEmpty())
            text = edit->before;
    }
    return cells;
}

QString SchedulePage::cellTextProblem(int col, int row, const QString& text) const {
    const int point = (col - 1) / 2;
    const QString cell = QStringLiteral("%1 / %2").arg(StringGrid1->cell(0, row),
                                                       StringGrid1->cell(timeCol(point), 0));
    if (col == timeCol(point)) {
        if (isScheduleTimeText(text))
            return {};
        return QStringLiteral("%1, время «%2» не принято: нужно чч:мм от 00:00 до 23:59, "
                              "пусто или *")
            .arg(cell, text);
    }
    if (isScheduleTariffText(text))
        return {};
    return QStringLiteral("%1, тариф «%2» не принят: нужна цифра от 1 до 4, пусто или *")
        .arg(cell, text);
}

void SchedulePage::showRowCells(int dayType, const DayCells& cells) {
    const int row = rowOf(dayType);
    for (int point = 0; point < Points; ++point) {
        StringGrid1->setCell(timeCol(point), row, cells[point].time);
        StringGrid1->setCell(tariffCol(point), row, cells[point].tariff);
    }
}

void SchedulePage::LoadTarRas() {
    for (int dayType = 0; dayType < DayTypes; ++dayType)
        showRowCells(dayType, TarRas.dayCells(month(), dayType));
}

void SchedulePage::SaveTarRas() {
    for (int dayType = 0; dayType < DayTypes; ++dayType)
        TarRas.storeDayCells(month(), dayType, rowCells(dayType));
}

void SchedulePage::showMonth(int month) {
    {
        const QSignalBlocker quiet(ComboBox6);
        ComboBox6->setCurrentIndex(month);
    }
    LoadTarRas();
}

void SchedulePage::showDayType(int dayType, const DayCells& cells) {
    showRowCells(dayType, cells);
    // The window does not get to paint during a read's exchanges otherwise.
    StringGrid1->repaint();
}

void SchedulePage::ComboBox6DropDown() {
    SaveTarRas();
}

void SchedulePage::ComboBox6Change() {
    LoadTarRas();
}

void SchedulePage::StringGrid1SetEditText(int, int, const QString&) {
    SaveTarRas();
}

bool SchedulePage::StringGrid1EndEdit(int col, int row, const QString& text) {
    const QString problem = cellTextProblem(col, row, text);
    if (problem.isEmpty())
        return true;
    ctx_.link.setStatus(problem);
    return false;
}

void SchedulePage::Edit10Click() {
    // The grid's state decides, not the item's check mark: a checkable item has already flipped
    // its mark by the time the menu reports the click.
    const bool on = !StringGrid1->editing();
    StringGrid1->setEditing(on);
    Edit10->setChecked(on);
}

void SchedulePage::Copy1Click() {
    const GridRect block = StringGrid1->selection();
    for (int row = block.Top; row <= block.Bottom; ++row)
        for (int col = block.Left; col <= block.Right; ++col)
            copyBuffer_.at(std::size_t(row - block.Top)).at(std::size_t(col - block.Left)) =
                StringGrid1->cell(col, row);
    copyWidth_ = block.Right - block.Left;
    copyHeight_ = block.Bottom - block.Top;
    copied_ = true;
}

void SchedulePage::Paste1Click() {
    // Before the first copy the buffer holds no cell of the operator's; pasting it would only
    // empty the cells selected.
    if (!copied_)
        return;
    const GridRect block = StringGrid1->selection();
    if (block.Right - block.Left != copyWidth_ || block.Bottom - block.Top != copyHeight_) {
        ctx_.dialogs.showMessage(SizeMismatchText);
        return;
    }
    // A block put one column off lands tariffs in time cells and times in tariff cells: the
    // paste then changes nothing, as an edit of such a text does.
    for (int dy = 0; dy <= copyHeight_; ++dy) {
        for (int dx = 0; dx <= copyWidth_; ++dx) {
            const QString problem =
                cellTextProblem(block.Left + dx, block.Top + dy,
                                copyBuffer_.at(std::size_t(dy)).at(std::size_t(dx)));
            if (!problem.isEmpty()) {
                ctx_.link.setStatus(QStringLiteral("Вставка отменена: ") + problem);
                return;
            }
        }
    }
    for (int dy = 0; dy <= copyHeight_; ++dy)
        for (int dx = 0; dx <= copyWidth_; ++dx)
            StringGrid1->setCell(block.Left + dx, block.Top + dy,
                                 copyBuffer_.at(std::size_t(dy)).at(std::size_t(dx)));
    SaveTarRas();
}

void SchedulePage::Button12Click() {
    MeterLink& link = ctx_.link;
    const int mo = month();
    for (int dayType = 0; dayType < DayTypes; ++dayType) {
        const Reply reply = readScheduleDay(link, mo, dayType);
        if (!reply)
            return; // the rows read so far stay shown; the model keeps the old month
        showDayType(dayType, cellsOfScheduleDay(ScheduleDay::decode(reply)));
    }
    SaveTarRas();
}

void SchedulePage::Button11Click() {
    MeterLink& link = ctx_.link;
    const int mo = month();
    for (int dayType = 0; dayType < DayTypes; ++dayType) {
        // A tariff beyond a byte stops the write here, before this day type goes out.
        const ScheduleDay day = scheduleDayOfCells(rowCells(dayType));
        if (!writeScheduleDay(link, mo, dayType, day))
            return; // the day types sent so far stay written in the meter
    }
}

void SchedulePage::layoutGrid() {
    ComboBox6->setCurrentIndex(0);
    LoadTarRas();
}

std::vector<PageStep> SchedulePage::readSteps() {
    return {
        {"Button12Click", MeterTypes::Both, [this] { Button12Click(); }, {}, {{8, 0x31}}},
    };
}

std::vector<PageStep> SchedulePage::writeSteps() {
    return {
        {"Button11Click", MeterTypes::Both, [this] { Button11Click(); }, {}, {{8, 0x11}}},
    };
}

} // namespace orvital
