/*
 * Builds the page for the pulse output and the limits, and moves its values between the controls
 * and the meter through the exchanges of protocol/pulse_limits.h. The constructor creates the
 * controls, then the per-tariff grid and its menu, then the layout, and last shows the groups for
 * the meter type. Each read handler decodes a reply into its control and leaves the control as it
 * was when the read fails. Each write handler encodes the control's text first and sends nothing
 * if that fails. The grid menu only rewrites grid texts, which Button68Click later encodes.
 * readSteps and writeSteps list the handlers for page-wide reads and writes, each marked with the
 * meter types it applies to.
 */
#include "params/pulse_limits_page.h"

#include "link/meter_link.h"
#include "widgets/radio_group.h"
#include "widgets/spin_edit.h"
#include "widgets/string_grid.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace orvital {

namespace {

// Status text shown when a limit text from an edit box or the grid cannot be encoded; nothing is
// sent in that case.
const QString DataErrorText = QStringLiteral("DataError!");

// Grid columns and texts. The texts are compared exactly on the way to the meter, so they are
// kept as the menu sets them, spaces included.
constexpr int EnergyCol = 1;
constexpr int ModeCol = 2;
constexpr int SwitchCol = 3;
constexpr int GridCols = 4;
// One heading row, then rows 1..Tariffs, one per tariff; row r holds tariff r.
constexpr int GridRows = 1 + PulseLimitsPage::Tariffs;
constexpr int HeadingColWidth = 60;
constexpr int DefaultColWidth = 50;
constexpr int RowHeight = 18;
// The leading spaces are part of the values. Button68Click compares the first switch cell with
// SwitchOff, and MenuActions writes the same texts.
const QString SwitchOn = QStringLiteral("    Да");
const QString SwitchOff = QStringLiteral("    Нет");

// State text shown for what the meter reports.
struct StateText {
    TariffLimitState state;
    const char* text;
};
// A state missing from this table gets no text: decodeTariffLimit returns an empty state, and
// Button67Click leaves the mode cell as it was.
constexpr StateText ReadStates[] = {{TariffLimitState::On, "Вкл."},
                                    {TariffLimitState::Off, "Выкл."},
                                    {TariffLimitState::Exceeded, "Превыш."}};

// The grid menu by the selected column: the captions of M31..M33, a null caption for a hidden
// item.
struct MenuLayout {
    int column;
    const char* captions[3];
};
// The heading column 0 matches no entry, so clicking it leaves the menu as the last click set it.
// The energy column hides all three items. For example, selecting column 3 shows M31 "Да" and M32
// "Нет" and hides M33.
constexpr MenuLayout MenuLayouts[] = {
    {EnergyCol, {nullptr, nullptr, nullptr}},
    {ModeCol, {"Суммирование", "Неп. запись", "Выключение"}},
    {SwitchCol, {"Да", "Нет", nullptr}},
};

// What each menu item does: in the switch column it sets the switch of all four rows, in the mode
// column the mode of the selected row. A null text does nothing.
struct MenuAction {
    const char* switchText;
    const char* modeText;
};
// Indexed like the menu items: M31 uses entry 0, M32 entry 1 and M33 entry 2. The mode cell gets
// the short text ("Суммир."), not the menu caption ("Суммирование"). M33 in the switch column has
// no switch text and does nothing.
constexpr MenuAction MenuActions[] = {
    {"    Да", "Суммир."},
    {"    Нет", "Запись"},
    {nullptr, "Выкл."},
};

struct GridText {
    int col;
    int row;
    const char* text;
};
// The energy and mode cells start empty. Every switch cell starts as "    Нет", so Button68Click
// sends nothing until the menu sets "Да".
constexpr GridText GridTexts[] = {
    {1, 0, "Энергия "},   {2, 0, "  Режим "},   {3, 0, "  Запись "},  {0, 1, "   Тариф 1"},
    {0, 2, "   Тариф 2"}, {0, 3, "   Тариф 3"}, {0, 4, "   Тариф 4"}, {3, 1, "    Нет"},
    {3, 2, "    Нет"},    {3, 3, "    Нет"},    {3, 4, "    Нет"},
};

QLabel* makeLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QGroupBox* makeGroup(const QString& title, const char* name, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(QString::fromLatin1(name));
    return group;
}

} // namespace

// Builds the limit from the high byte first, then the low byte, and returns its digit text.
QString decodeFourDigitLimit(std::uint8_t high, std::uint8_t low) {
    return FourDigitLimit{high, low}.digits();
}

// If several entries matched, the last one would win. The energy is formatted by QString::number,
// so a limit of 150 reads "150" with no leading zeros.
TariffLimitShown decodeTariffLimit(const std::array<std::uint8_t, 4>& record) {
    const TariffLimit limit = TariffLimit::decode(record);
    QString state;
    for (const StateText& read : ReadStates)
        if (limit.state == read.state)
            state = QString::fromUtf8(read.text);
    return {QString::number(limit.energyKwh), state};
}

// buildGrid must run before layOutControls, which places GroupBox36. applyMeterType must run last,
// because it hides groups created by both.
PulseLimitsPage::PulseLimitsPage(PageContext& ctx, QWidget* parent) : MeterPage(ctx, parent) {
    setObjectName(QStringLiteral("TabSheet9"));
    buildControls();
    buildGrid();
    layOutControls();
    applyMeterType();
}

void PulseLimitsPage::buildControls() {
    RadioGroup2 = new RadioGroup(QStringLiteral("Функция выхода"),
                                 {QStringLiteral("5000 имп./кВт"), QStringLiteral("10000 имп./кВт"),
                                  QStringLiteral("Управление нагрузкой")},
                                 this);
    RadioGroup2->setObjectName(QStringLiteral("RadioGroup2"));
    // The pulse function starts at its first item.
    RadioGroup2->setItemIndex(0);

    GroupBox15 = makeGroup(QStringLiteral("Лимит мощности"), "GroupBox15", this);
    Edit14 = new QLineEdit(GroupBox15);
    Edit14->setObjectName(QStringLiteral("Edit14"));
    powerUnitLabel = makeLabel(QStringLiteral("* 10 Вт"), "powerUnitLabel", GroupBox15);

    GroupBox13 = makeGroup(QStringLiteral("Лимит энергии за месяц"), "GroupBox13", this);
    Edit15 = new QLineEdit(GroupBox13);
    Edit15->setObjectName(QStringLiteral("Edit15"));
    energyUnitLabel = makeLabel(QStringLiteral("кВт*ч"), "energyUnitLabel", GroupBox13);

    GroupBox31 = makeGroup(QStringLiteral("Режим лимита мощности"), "GroupBox31", this);
    thresholdLabel = makeLabel(QStringLiteral("Порог"), "thresholdLabel", GroupBox31);
    SpinEdit16 = new SpinEdit(0, 255, 1, GroupBox31);
    SpinEdit16->setObjectName(QStringLiteral("SpinEdit16"));
    SpinEdit16->setToolTip(QStringLiteral("Счётчик превышения"));
    thresholdLabel->setBuddy(SpinEdit16);
    cyclesLabel = makeLabel(QStringLiteral("Циклы"), "cyclesLabel", GroupBox31);
    cyclesLabel->setToolTip(QStringLiteral("Циклы индикации"));
    SpinEdit17 = new SpinEdit(0, 15, 1, GroupBox31);
    SpinEdit17->setObjectName(QStringLiteral("SpinEdit17"));
    SpinEdit17->setToolTip(QStringLiteral("Циклы индикации"));
    cyclesLabel->setBuddy(SpinEdit17);
    CheckBox22 = new QCheckBox(QStringLiteral("Сброс"), GroupBox31);
    CheckBox22->setObjectName(QStringLiteral("CheckBox22"));
    CheckBox22->setToolTip(QStringLiteral("Режим счётчик превышения"));
    CheckBox23 = new QCheckBox(QStringLiteral("Ожидание"), GroupBox31);
    CheckBox23->setObjectName(QStringLiteral("CheckBox23"));
    CheckBox23->setToolTip(QStringLiteral("Ожидание начала потребления"));

    RadioGroup1 = new RadioGroup(QStringLiteral("Режим функционирования реле"),
                                 {QStringLiteral("Включено"), QStringLiteral("Выключено"),
                                  QStringLiteral("Управление по лимитам")},
                                 this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    // Starts with no item selected, until a read or the operator picks one; relayModeCode then
    // receives -1.
    RadioGroup1->setItemIndex(-1);

    // Every handler of the page's own widgets runs under the window's error guard; the captions
    // follow every change of the state, by the operator or by a read.
    connect(CheckBox22, &QCheckBox::toggled, this,
            [this] { ctx_.run([this] { CheckBox22Click(); }); });
    connect(CheckBox23, &QCheckBox::toggled, this,
            [this] { ctx_.run([this] { CheckBox23Click(); }); });
}

void PulseLimitsPage::buildGrid() {
    GroupBox36 = makeGroup(QStringLiteral("Лимиты энергии"), "GroupBox36", this);
    StringGrid8 = new StringGrid(GridCols, GridRows, 1, 1, GroupBox36);
    StringGrid8->setObjectName(QStringLiteral("StringGrid8"));
    StringGrid8->setToolTip(QStringLiteral("Выделите ячейку и вызовите меню"));
    StringGrid8->setDefaultColWidth(DefaultColWidth);
    StringGrid8->setColWidth(0, HeadingColWidth);
    StringGrid8->setRowHeights(RowHeight);
    StringGrid8->setScrollBars(StringGrid::ScrollBars::None);
    // Editing is on so the operator can type the energy limits; the mode and switch texts come
    // from the menu.
    StringGrid8->setEditing(true);
    StringGrid8->setRangeSelect(true);
    for (const GridText& text : GridTexts)
        StringGrid8->setCell(text.col, text.row, QString::fromUtf8(text.text));
    // Sample texts sized like the widest expected cell: six energy digits, the longest state text
    // and the switch text with its spaces.
    StringGrid8->fitFontToColumns({{EnergyCol, QStringLiteral("999999")},
                                   {ModeCol, QStringLiteral("Превыш.")},
                                   {SwitchCol, SwitchOff}});
    // Must follow fitFontToColumns, so the fixed size is taken with the fitted font and the layout
    // does not stretch the grid.
    StringGrid8->setFixedSize(StringGrid8->sizeHint());

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    // Pointers to the member fields, so the loop can store each new action in M31..M33; names runs
    // in parallel with them.
    QAction** items[] = {&M31, &M32, &M33};
    const char* names[] = {"M31", "M32", "M33"};
    for (int i = 0; i < 3; ++i) {
        *items[i] = PopupMenu3->addAction(QString());
        (*items[i])->setObjectName(QString::fromLatin1(names[i]));
        // Hidden until a cell of the mode or switch column is selected.
        (*items[i])->setVisible(false);
    }
    StringGrid8->setPopupMenu(PopupMenu3);
    // A click only prepares the menu for the clicked column; the menu items do the editing.
    connect(StringGrid8, &StringGrid::cellClicked, this,
            [this] { ctx_.run([this] { StringGrid8Click(); }); });
    connect(M31, &QAction::triggered, this, [this] { ctx_.run([this] { M31Click(); }); });
    connect(M32, &QAction::triggered, this, [this] { ctx_.run([this] { M32Click(); }); });
    connect(M33, &QAction::triggered, this, [this] { ctx_.run([this] { M33Click(); }); });
}

void PulseLimitsPage::layOutControls() {
    Edit14->setMaximumWidth(70);
    Edit15->setMaximumWidth(70);
    auto* power = new QHBoxLayout(GroupBox15);
    power->setContentsMargins(6, 2, 6, 6);
    power->addWidget(Edit14);
    power->addWidget(powerUnitLabel);
    power->addStretch(1);

    auto* monthly = new QHBoxLayout(GroupBox13);
    monthly->setContentsMargins(6, 2, 6, 6);
    monthly->addWidget(Edit15);
    monthly->addWidget(energyUnitLabel);
    monthly->addStretch(1);

    auto* mode = new QGridLayout(GroupBox31);
    mode->setContentsMargins(6, 2, 6, 6);
    mode->setHorizontalSpacing(8);
    mode->setVerticalSpacing(3);
    mode->addWidget(thresholdLabel, 0, 0);
    mode->addWidget(cyclesLabel, 0, 1);
    mode->addWidget(SpinEdit16, 1, 0);
    mode->addWidget(SpinEdit17, 1, 1);
    mode->addWidget(CheckBox22, 2, 0);
    mode->addWidget(CheckBox23, 2, 1);

    auto* limits = new QVBoxLayout(GroupBox36);
    limits->setContentsMargins(6, 2, 6, 6);
    limits->addWidget(StringGrid8);

    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    left->addWidget(RadioGroup2);
    left->addWidget(GroupBox15);
    left->addWidget(GroupBox31);
    left->addStretch(1);

    // The monthly limit (type 512) and the per-tariff limits (type 513) take the same place;
    // only one of them is ever shown.
    auto* right = new QGridLayout;
    right->setVerticalSpacing(4);
    right->addWidget(GroupBox13, 0, 0, Qt::AlignTop);
    // Sharing cell 0,0 with GroupBox13 works only because applyMeterType hides one of the two.
    right->addWidget(GroupBox36, 0, 0, Qt::AlignTop);
    right->addWidget(RadioGroup1, 1, 0, Qt::AlignTop);
    // The empty stretching row keeps both groups pinned to the top.
    right->setRowStretch(2, 1);

    auto* page = new QHBoxLayout(this);
    page->setContentsMargins(4, 4, 4, 4);
    page->setSpacing(8);
    page->addLayout(left, 1);
    page->addLayout(right, 1);
}

void PulseLimitsPage::applyMeterType() {
    // Any type other than 513 gets the type-512 layout, with the monthly limit shown and the grid
    // and relay mode hidden.
    const bool type513 = ctx_.meterType == 513;
    GroupBox36->setVisible(type513);
    RadioGroup1->setVisible(type513);
    GroupBox13->setVisible(!type513);
}

void PulseLimitsPage::Button22Click() {
    const Reply reply = readPulseFunction(ctx_.link);
    if (!reply)
        return;
    // A code that pulseFunctionItem does not map leaves the selection unchanged.
    if (const std::optional<int> item = pulseFunctionItem(PulseOutput::decode(reply).code))
        RadioGroup2->setItemIndex(*item);
}

void PulseLimitsPage::Button23Click() {
    // A selection with no code, such as none (-1), sends nothing.
    const std::optional<std::uint8_t> code = pulseFunctionCode(RadioGroup2->itemIndex());
    if (!code)
        return;
    writePulseFunction(ctx_.link, *code);
}

void PulseLimitsPage::Button28Click() {
    readFourDigitLimit(readPowerLimit, Edit14);
}

void PulseLimitsPage::Button29Click() {
    writeFourDigitLimit(writePowerLimit, Edit14);
}

void PulseLimitsPage::Button30Click() {
    readFourDigitLimit(readMonthlyLimit, Edit15);
}

void PulseLimitsPage::Button31Click() {
    writeFourDigitLimit(writeMonthlyLimit, Edit15);
}

// Shared by the power limit (Edit14) and the monthly limit (Edit15). Only the exchange function
// passed in differs.
void PulseLimitsPage::readFourDigitLimit(Reply (*read)(MeterLink&), QLineEdit* edit) {
    const Reply reply = read(ctx_.link);
    if (!reply)
        return;
    edit->setText(FourDigitLimit::decode(reply).digits());
}

void PulseLimitsPage::writeFourDigitLimit(Reply (*write)(MeterLink&,
                                                         const std::array<std::uint8_t, 2>&),
                                          const QLineEdit* edit) {
    // The text is encoded before anything is sent. A text that does not encode sets DataErrorText,
    // and write is never called.
    const auto limit = encodeFourDigitLimit(edit->text());
    if (!limit) {
        ctx_.link.setStatus(DataErrorText);
        return;
    }
    write(ctx_.link, *limit);
}

void PulseLimitsPage::Button57Click() {
    const Reply reply = readPowerLimitMode(ctx_.link);
    if (!reply)
        return;
    const PowerLimitMode mode = decodePowerLimitMode(reply);
    SpinEdit16->setValue(mode.threshold);
    SpinEdit17->setValue(mode.cycles);
    // setChecked emits toggled only when the state changes, and that runs the caption handlers, so
    // the captions follow the values that were read.
    CheckBox22->setChecked(mode.subtract);
    CheckBox23->setChecked(mode.noWait);
}

void PulseLimitsPage::Button58Click() {
    // The fields are packed in the same order as the read fills them: threshold, cycles, subtract,
    // noWait.
    writePowerLimitMode(ctx_.link, {SpinEdit16->value(), SpinEdit17->value(),
                                    CheckBox22->isChecked(), CheckBox23->isChecked()});
}

void PulseLimitsPage::Button67Click() {
    const Reply reply = readTariffLimits(ctx_.link);
    if (!reply)
        return;
    const auto limits = decodeTariffLimits(reply);
    for (int tariff = 1; tariff <= Tariffs; ++tariff) {
        // The decoded records are zero-based, while grid rows start at 1 below the heading, hence
        // tariff - 1.
        const TariffLimit& limit = limits[std::size_t(tariff - 1)];
        StringGrid8->setCell(EnergyCol, tariff, QString::number(limit.energyKwh));
        // The switch column is not touched by a read; only the energy and mode cells change.
        for (const StateText& read : ReadStates)
            if (limit.state == read.state)
                StringGrid8->setCell(ModeCol, tariff, QString::fromUtf8(read.text));
    }
    // The window does not get to paint during a page-wide read otherwise.
    StringGrid8->repaint();
}

void PulseLimitsPage::Button68Click() {
    // Only the first row's switch counts; the menu sets all four together.
    if (StringGrid8->cell(SwitchCol, 1) == SwitchOff)
        return;
    // Every record is encoded before anything is sent, so one bad cell keeps all four back.
    TariffLimitRecords records{};
    for (int tariff = 1; tariff <= Tariffs; ++tariff) {
        const auto record = encodeTariffLimit(StringGrid8->cell(EnergyCol, tariff),
                                              StringGrid8->cell(ModeCol, tariff));
        if (!record) {
            ctx_.link.setStatus(DataErrorText);
            return;
        }
        records[std::size_t(tariff - 1)] = *record;
    }
    // Reached only when all four records encoded, so the meter gets them in one write.
    writeTariffLimits(ctx_.link, records);
}

void PulseLimitsPage::Button69Click() {
    const Reply reply = readRelayMode(ctx_.link);
    if (!reply)
        return;
    // The decoded mode is cast to its byte code and mapped to an item of RadioGroup1.
    RadioGroup1->setItemIndex(relayModeItem(std::uint8_t(decodeRelayMode(reply))));
}

void PulseLimitsPage::Button70Click() {
    const std::optional<std::uint8_t> code = relayModeCode(RadioGroup1->itemIndex());
    if (!code)
        return;
    writeRelayMode(ctx_.link, *code);
}

void PulseLimitsPage::CheckBox22Click() {
    // Checked means subtract, matching mode.subtract in Button57Click and Button58Click.
    CheckBox22->setText(CheckBox22->isChecked() ? QStringLiteral("Вычитание")
                                                : QStringLiteral("Сброс"));
}

void PulseLimitsPage::CheckBox23Click() {
    // Checked means noWait, matching mode.noWait in the read and the write of the power-limit
    // mode.
    CheckBox23->setText(CheckBox23->isChecked() ? QStringLiteral("Нет ожидания")
                                                : QStringLiteral("Ожидание"));
}

void PulseLimitsPage::StringGrid8Click() {
    const int col = StringGrid8->currentCol();
    const auto* layout = std::find_if(std::begin(MenuLayouts), std::end(MenuLayouts),
                                      [col](const MenuLayout& l) { return l.column == col; });
    if (layout == std::end(MenuLayouts))
        return;
    QAction* items[] = {M31, M32, M33};
    for (int i = 0; i < 3; ++i) {
        const char* caption = layout->captions[i];
        // Captions are set only for items that are shown; a hidden item keeps its old text.
        if (caption != nullptr)
            items[i]->setText(QString::fromUtf8(caption));
        items[i]->setVisible(caption != nullptr);
    }
}

namespace {

void applyMenuAction(StringGrid* grid, const MenuAction& action) {
    // The column is read again when the item is chosen, so the action follows the cell selected at
    // that moment.
    const int col = grid->currentCol();
    if (col == SwitchCol && action.switchText != nullptr) {
        // The switch of every tariff row, 1..4, is set whichever row is selected, so the four rows
        // always agree.
        for (int row = 1; row < GridRows; ++row)
            grid->setCell(SwitchCol, row, QString::fromUtf8(action.switchText));
    } else if (col == ModeCol && action.modeText != nullptr) {
        // Only the current row changes, even when a range of cells is selected.
        grid->setCell(ModeCol, grid->currentRow(), QString::fromUtf8(action.modeText));
    }
}

} // namespace

void PulseLimitsPage::M31Click() {
    applyMenuAction(StringGrid8, MenuActions[0]);
}

void PulseLimitsPage::M32Click() {
    applyMenuAction(StringGrid8, MenuActions[1]);
}

void PulseLimitsPage::M33Click() {
    applyMenuAction(StringGrid8, MenuActions[2]);
}

PulseLimitsFileValues PulseLimitsPage::fileValues() const {
    // Only these three values go to the settings file; the grid, the power-limit mode and the
    // relay mode are not saved.
    return {RadioGroup2->itemIndex(), Edit14->text(), Edit15->text()};
}

void PulseLimitsPage::setFileValues(const PulseLimitsFileValues& values) {
    // An out-of-range index is handled as the header describes: past the end selects the last
    // item, negative selects none.
    RadioGroup2->setItemIndex(values.pulseFunction);
    Edit14->setText(values.powerLimit);
    Edit15->setText(values.monthlyLimit);
}

std::vector<PageStep> PulseLimitsPage::readSteps() {
    return {
        {"Button22Click", MeterTypes::Both, [this] { Button22Click(); }, {}, {{1, 0x2D}}},
        {"Button28Click", MeterTypes::Both, [this] { Button28Click(); }, {}, {{1, 0x22}}},
        {"Button30Click", MeterTypes::Only512, [this] { Button30Click(); }, {}, {{1, 0x23}}},
        {"Button57Click", MeterTypes::Both, [this] { Button57Click(); }, {}, {{1, 0x68}}},
        {"Button67Click", MeterTypes::Only513, [this] { Button67Click(); }, {}, {{1, 0x6E}}},
        {"Button69Click", MeterTypes::Only513, [this] { Button69Click(); }, {}, {{1, 0x6D}}},
    };
}

std::vector<PageStep> PulseLimitsPage::writeSteps() {
    return {
        {"Button23Click", MeterTypes::Both, [this] { Button23Click(); }, {}, {{1, 0x07}}},
        {"Button29Click", MeterTypes::Both, [this] { Button29Click(); }, {}, {{1, 0x03}}},
        {"Button31Click", MeterTypes::Only512, [this] { Button31Click(); }, {}, {{1, 0x04}}},
        {"Button58Click", MeterTypes::Both, [this] { Button58Click(); }, {}, {{1, 0x0F}}},
        // Sends nothing while the write switch of the grid reads "Нет".
        {"Button68Click", MeterTypes::Only513, [this] { Button68Click(); }, {}, {{1, 0x72}}},
        {"Button70Click", MeterTypes::Only513, [this] { Button70Click(); }, {}, {{1, 0x71}}},
    };
}

} // namespace orvital
