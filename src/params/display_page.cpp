/*
 * Builds the display page's controls from constant tables of member pointers, so that one table
 * row gives a widget's form name, its caption and the DisplayPage field that holds it. The same
 * tables later give the bit order for reading and writing each mask. The constructor builds the
 * controls, then lays them out, then applies the meter type, and each later step expects the
 * widgets to exist already. Each read handler takes a Reply from ctx_.link and fills controls only
 * when the reply tests true. Each write handler gathers the controls and sends them. readSteps and
 * writeSteps offer these handlers as PageStep lists, while fileValues and setFileValues move the
 * main mask and the four display times to and from DisplayFileValues.
 */
#include "params/display_page.h"

#include "link/meter_link.h"
#include "widgets/spin_edit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvital {

namespace {

// The spin fields' ranges: the meter takes a display time of one byte and a delay of four bits.
constexpr int DelayMax = 15;
// TimeMax is the largest one-byte value, and TimeStart is what every display-time field shows
// before any read or load.
constexpr int TimeMax = 255;
constexpr int TimeStart = 10;

// A check box of a mask: the member that holds it, its form name and caption.
struct BoxEntry {
    // A pointer to a DisplayPage field, so one constant table can both fill and later read the
    // page's own members through this->*box.
    QCheckBox* DisplayPage::*box;
    const char* name;
    const char* caption;
};

// The main-values mask, bit 0 first.
constexpr BoxEntry MainBoxes[8] = {
    {&DisplayPage::CheckBox3, "CheckBox3", "Тариф 1"},
    {&DisplayPage::CheckBox4, "CheckBox4", "Тариф 2"},
    {&DisplayPage::CheckBox5, "CheckBox5", "Тариф 3"},
    {&DisplayPage::CheckBox6, "CheckBox6", "Тариф 4"},
    {&DisplayPage::CheckBox7, "CheckBox7", "Сумма"},
    {&DisplayPage::CheckBox8, "CheckBox8", "Мощность"},
    {&DisplayPage::CheckBox9, "CheckBox9", "Время"},
    {&DisplayPage::CheckBox10, "CheckBox10", "Дата"},
};

// The additional-parameters mask, bit 0 first. Bit 2 has a box of its own that is never shown,
// so a write gives the meter back what it last reported there.
constexpr BoxEntry AdditionalBoxes[8] = {
    {&DisplayPage::CheckBox27, "CheckBox27", "Т. распис."},
    {&DisplayPage::CheckBox28, "CheckBox28", "Напр., ток"},
    {&DisplayPage::CheckBox29, "CheckBox29", "Максимумы"},
    {&DisplayPage::CheckBox30, "CheckBox30", "Максимумы"},
    {&DisplayPage::CheckBox31, "CheckBox31", "Нар. счётчика"},
    {&DisplayPage::CheckBox32, "CheckBox32", "Нар. батареи"},
    {&DisplayPage::CheckBox33, "CheckBox33", "Лим. мощн."},
    {&DisplayPage::CheckBox34, "CheckBox34", "Лим. эн."},
};
constexpr int HiddenAdditionalBit = 2;

// The shown additional boxes as they stand in their column, top to bottom.
constexpr QCheckBox* DisplayPage::*AdditionalColumn[] = {
    &DisplayPage::CheckBox27, &DisplayPage::CheckBox28, &DisplayPage::CheckBox30,
    &DisplayPage::CheckBox33, &DisplayPage::CheckBox34, &DisplayPage::CheckBox31,
    &DisplayPage::CheckBox32,
};

// A spin field of the group "Время индикации" with its label.
struct SpinEntry {
    SpinEdit* DisplayPage::*edit;
    const char* name;
    QLabel* DisplayPage::*label;
    const char* labelName;
    const char* caption;
    // The field's upper bound; buildControls always passes 0 as the lower bound, so the update
    // delay takes 0..15 and each display time 0..255.
    int maximum;
    // The value the field holds before anything is read or loaded: TimeStart for the times and 0
    // for the delay.
    int start;
};

// The four display times in the order they travel, then the update delay.
constexpr SpinEntry Spins[] = {
    {&DisplayPage::SpinEdit9, "SpinEdit9", &DisplayPage::nonCurrentTariffLabel,
     "nonCurrentTariffLabel", "Нетекущий тариф", TimeMax, TimeStart},
    {&DisplayPage::SpinEdit11, "SpinEdit11", &DisplayPage::currentTariffLabel, "currentTariffLabel",
     "Текущий тариф", TimeMax, TimeStart},
    {&DisplayPage::SpinEdit12, "SpinEdit12", &DisplayPage::powerTimeDateLabel, "powerTimeDateLabel",
     "Мощность время и дата", TimeMax, TimeStart},
    {&DisplayPage::SpinEdit13, "SpinEdit13", &DisplayPage::additionalLabel, "additionalLabel",
     "Дополнит. параметры", TimeMax, TimeStart},
    {&DisplayPage::SpinEdit18, "SpinEdit18", &DisplayPage::updateDelayLabel, "updateDelayLabel",
     "Задержка обновления", DelayMax, 0},
};

} // namespace

// The order matters because layOutControls and applyMeterType dereference the members that
// buildControls assigns.
DisplayPage::DisplayPage(PageContext& ctx, QWidget* parent) : MeterPage(ctx, parent) {
    setObjectName(QStringLiteral("TabSheet11"));
    buildControls();
    layOutControls();
    applyMeterType();
}

void DisplayPage::buildControls() {
    GroupBox16 = new QGroupBox(QStringLiteral("Параметры"), this);
    GroupBox16->setObjectName(QStringLiteral("GroupBox16"));
    // Both tables have exactly eight entries, which is why the inner loop runs bit 0..7; all
    // sixteen boxes are parented to GroupBox16.
    for (const BoxEntry* entries : {MainBoxes, AdditionalBoxes}) {
        for (int bit = 0; bit < 8; ++bit) {
            const BoxEntry& entry = entries[bit];
            auto* box = new QCheckBox(QString::fromUtf8(entry.caption), GroupBox16);
            box->setObjectName(QString::fromLatin1(entry.name));
            this->*entry.box = box;
        }
    }
    // CheckBox29 stays in AdditionalBoxes but not in AdditionalColumn, so it is never placed in
    // the layout while reads still tick it and writes still send it.
    CheckBox29->setVisible(false);

    GroupBox27 = new QGroupBox(QStringLiteral("Время индикации"), this);
    GroupBox27->setObjectName(QStringLiteral("GroupBox27"));
    // Each label becomes the buddy of its field, and the fields are created in Spins order, which
    // is also their row order in the grid.
    for (const SpinEntry& entry : Spins) {
        auto* label = new QLabel(QString::fromUtf8(entry.caption), GroupBox27);
        label->setObjectName(QString::fromLatin1(entry.labelName));
        auto* edit = new SpinEdit(0, entry.maximum, 1, GroupBox27);
        edit->setObjectName(QString::fromLatin1(entry.name));
        edit->setValue(entry.start);
        label->setBuddy(edit);
        this->*entry.label = label;
        this->*entry.edit = edit;
    }

    // This box is parented to the page itself rather than to a group, and applyMeterType decides
    // whether it is visible.
    CheckBox35 = new QCheckBox(QStringLiteral("Индикация под батарейкой"), this);
    CheckBox35->setObjectName(QStringLiteral("CheckBox35"));
}

// Column 0 holds the main boxes with row equal to bit; column 1 holds the seven shown additional
// boxes in AdditionalColumn order, which differs from bit order (bit 3 sits on row 2, bit 6 on row
// 3).
void DisplayPage::layOutControls() {
    auto* boxes = new QGridLayout(GroupBox16);
    boxes->setContentsMargins(6, 2, 6, 6);
    boxes->setHorizontalSpacing(12);
    boxes->setVerticalSpacing(2);
    for (int bit = 0; bit < 8; ++bit)
        boxes->addWidget(this->*MainBoxes[bit].box, bit, 0);
    int row = 0;
    for (QCheckBox* DisplayPage::*box : AdditionalColumn)
        boxes->addWidget(this->*box, row++, 1);
    // Row 8 is the first row below the eight main boxes, so stretching it keeps every box packed
    // at the top.
    boxes->setRowStretch(8, 1);

    auto* times = new QGridLayout(GroupBox27);
    times->setContentsMargins(6, 2, 6, 6);
    times->setHorizontalSpacing(8);
    times->setVerticalSpacing(3);
    row = 0;
    for (const SpinEntry& entry : Spins) {
        times->addWidget(this->*entry.label, row, 0);
        times->addWidget(this->*entry.edit, row, 1);
        ++row;
    }

    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    right->addWidget(GroupBox27);
    right->addWidget(CheckBox35);
    right->addStretch(1);

    // GroupBox16 is aligned to the top and the trailing stretch takes the spare width, so both
    // columns stay at the left.
    auto* page = new QHBoxLayout(this);
    page->setContentsMargins(4, 4, 4, 4);
    page->setSpacing(8);
    page->addWidget(GroupBox16, 0, Qt::AlignTop);
    page->addLayout(right);
    page->addStretch(1);
}

// On any type other than 513 the battery box is only hidden, so its checked state stays as it was.
void DisplayPage::applyMeterType() {
    CheckBox35->setVisible(ctx_.meterType == 513);
}

// The index into the returned array equals the mask bit, taken from MainBoxes.
std::array<QCheckBox*, 8> DisplayPage::mainMaskBoxes() const {
    std::array<QCheckBox*, 8> boxes{};
    for (std::size_t bit = 0; bit < boxes.size(); ++bit)
        boxes[bit] = this->*MainBoxes[bit].box;
    return boxes;
}

std::array<QCheckBox*, 8> DisplayPage::additionalMaskBoxes() const {
    std::array<QCheckBox*, 8> boxes{};
    for (std::size_t bit = 0; bit < boxes.size(); ++bit)
        boxes[bit] = this->*AdditionalBoxes[bit].box;
    return boxes;
}

// SpinEdit18 is left out because the update delay travels with the additional mask, not with the
// display times.
std::array<SpinEdit*, 4> DisplayPage::timeEdits() const {
    return {SpinEdit9, SpinEdit11, SpinEdit12, SpinEdit13};
}

namespace {

// Builds MaskBits by index from the boxes' checked states, so index k of the result is bit k.
MaskBits ticked(const std::array<QCheckBox*, 8>& boxes) {
    MaskBits bits{};
    for (std::size_t bit = 0; bit < bits.size(); ++bit)
        bits[bit] = boxes[bit]->isChecked();
    return bits;
}

// Sets each box from the bit with the same index, overwriting whatever the user had ticked.
void tick(const std::array<QCheckBox*, 8>& boxes, const MaskBits& bits) {
    for (std::size_t bit = 0; bit < bits.size(); ++bit)
        boxes[bit]->setChecked(bits[bit]);
}

} // namespace

// When the reply fails, the boxes keep their current ticks.
void DisplayPage::Button35Click() {
    const Reply reply = readMainDisplayMask(ctx_.link);
    if (!reply)
        return;
    tick(mainMaskBoxes(), decodeMainMask(reply));
}

// Sends the boxes exactly as they are ticked now, without reading the meter first.
void DisplayPage::Button36Click() {
    writeMainDisplayMask(ctx_.link, ticked(mainMaskBoxes()));
}

// The decoded times go to the fields in Spins order: non-current tariff, current tariff,
// power/time/date, additional.
void DisplayPage::Button51Click() {
    const Reply reply = readDisplayTimes(ctx_.link);
    if (!reply)
        return;
    const DisplayTimes times = decodeDisplayTimes(reply);
    const std::array<SpinEdit*, 4> edits = timeEdits();
    for (std::size_t i = 0; i < edits.size(); ++i)
        edits[i]->setValue(times[i]);
}

void DisplayPage::Button50Click() {
    const std::array<SpinEdit*, 4> edits = timeEdits();
    writeDisplayTimes(ctx_.link,
                      {edits[0]->value(), edits[1]->value(), edits[2]->value(), edits[3]->value()});
}

// One reply fills all eight additional bits, the hidden bit 2 among them, as well as the update
// delay.
void DisplayPage::Button62Click() {
    const Reply reply = readAdditionalDisplay(ctx_.link);
    if (!reply)
        return;
    const AdditionalDisplay additional = AdditionalDisplay::decode(reply);
    tick(additionalMaskBoxes(), additional.shown);
    SpinEdit18->setValue(additional.updateDelay);
}

// The mask and the delay always go out together, so writing one also rewrites the other from the
// current fields.
void DisplayPage::Button63Click() {
    writeAdditionalDisplay(ctx_.link, ticked(additionalMaskBoxes()), SpinEdit18->value());
}

// Runs only as a 513 step in readSteps, though the handler itself does not check the type.
void DisplayPage::Button71Click() {
    const Reply reply = readBatteryDisplayFlag(ctx_.link);
    if (!reply)
        return;
    CheckBox35->setChecked(decodeBatteryFlag(reply));
}

void DisplayPage::Button72Click() {
    writeBatteryDisplayFlag(ctx_.link, CheckBox35->isChecked());
}

// Only the main mask and the four display times go to the file; for example, with only "Тариф 1"
// and "Дата" ticked, mainValues is {1,0,0,0,0,0,0,1}.
DisplayFileValues DisplayPage::fileValues() const {
    DisplayFileValues values;
    const std::array<QCheckBox*, 8> boxes = mainMaskBoxes();
    for (std::size_t i = 0; i < boxes.size(); ++i)
        values.mainValues[i] = boxes[i]->isChecked() ? 1 : 0;
    const std::array<SpinEdit*, 4> edits = timeEdits();
    for (std::size_t i = 0; i < edits.size(); ++i)
        values.displayTimes[i] = edits[i]->value();
    return values;
}

// Only the lowest bit of a stored number decides the tick, so 2 unticks a box and 3 ticks it.
void DisplayPage::setFileValues(const DisplayFileValues& values) {
    const std::array<QCheckBox*, 8> boxes = mainMaskBoxes();
    for (std::size_t i = 0; i < boxes.size(); ++i)
        boxes[i]->setChecked((values.mainValues[i] & 1) != 0);
    // The spin fields bring a stored number outside 0..255 to the nearest bound.
    const std::array<SpinEdit*, 4> edits = timeEdits();
    for (std::size_t i = 0; i < edits.size(); ++i)
        edits[i]->setValue(values.displayTimes[i]);
}

// The four read steps follow the page's groups; the battery read is marked MeterTypes::Only513 and
// the others Both.
std::vector<PageStep> DisplayPage::readSteps() {
    return {
        {"Button35Click", MeterTypes::Both, [this] { Button35Click(); }, {}, {{1, 0x2A}}},
        {"Button51Click", MeterTypes::Both, [this] { Button51Click(); }, {}, {{1, 0x67}}},
        {"Button62Click", MeterTypes::Both, [this] { Button62Click(); }, {}, {{1, 0x6A}}},
        {"Button71Click", MeterTypes::Only513, [this] { Button71Click(); }, {}, {{1, 0x6F}}},
    };
}

// These mirror readSteps, with the battery write likewise marked Only513.
std::vector<PageStep> DisplayPage::writeSteps() {
    return {
        {"Button36Click", MeterTypes::Both, [this] { Button36Click(); }, {}, {{1, 0x09}}},
        {"Button50Click", MeterTypes::Both, [this] { Button50Click(); }, {}, {{1, 0x0D}}},
        {"Button63Click", MeterTypes::Both, [this] { Button63Click(); }, {}, {{1, 0x70}}},
        {"Button72Click", MeterTypes::Only513, [this] { Button72Click(); }, {}, {{1, 0x73}}},
    };
}

} // namespace orvital
