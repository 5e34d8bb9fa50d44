#pragma once

#include "params/meter_page.h"
#include "protocol/display.h"

#include <QWidget>

#include <array>
#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;

namespace orvital {

class SpinEdit;

// The values, their encodings and the exchanges are in protocol/display.h.

// The values of this page that the meter-settings file keeps, in the file's key order. The
// member defaults are what a missing key reads as.
struct DisplayFileValues {
    // Section "Циклическая индикация параметры": "Тариф 1", "Тариф 2", "Тариф 3", "Тариф 4",
    // "Сумма", "Мощность", "Время", "Дата", the numbers as stored; an odd number ticks the box.
    std::array<int, 8> mainValues{};
    // Section "Циклическая индикация время индикации": "Нетекущий тариф", "Текущий тариф",
    // "Мощность время и дата", "После нажатия кнопки"; a number outside 0..255 shows as the
    // nearest bound.
    std::array<int, 4> displayTimes{};

    friend bool operator==(const DisplayFileValues&, const DisplayFileValues&) = default;
};

// The page "Циклическая индикация": which main values and additional parameters the meter's
// display cycles through, the display times with the update delay and, for the type 513, the
// display on battery; each group with its read and write handler.
class DisplayPage : public MeterPage {
    Q_OBJECT

public:
    explicit DisplayPage(PageContext& ctx, QWidget* parent = nullptr);

    std::vector<PageStep> readSteps() override;
    std::vector<PageStep> writeSteps() override;
    void applyMeterType() override;

    void Button35Click(); // read the main-values mask (0x2A)
    void Button36Click(); // write the main-values mask (0x09)
    void Button51Click(); // read the display times (0x67)
    void Button50Click(); // write the display times (0x0D)
    void Button62Click(); // read the additional parameters and the update delay (0x6A)
    void Button63Click(); // write the additional parameters and the update delay (0x70)
    void Button71Click(); // read the battery display flag (0x6F)
    void Button72Click(); // write the battery display flag (0x73)

    // The boxes of each mask by bit, bit 0 first.
    std::array<QCheckBox*, 8> mainMaskBoxes() const;
    std::array<QCheckBox*, 8> additionalMaskBoxes() const;

    // What the meter-settings file saves (check boxes as 0 or 1) and loads.
    DisplayFileValues fileValues() const;
    void setFileValues(const DisplayFileValues& values);

private:
    void buildControls();
    void layOutControls();
    std::array<SpinEdit*, 4> timeEdits() const;

public:
    // The page's controls, by their form names: the main window, the settings file and the
    // report reach them.
    QGroupBox* GroupBox16 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QCheckBox* CheckBox5 = nullptr;
    QCheckBox* CheckBox6 = nullptr;
    QCheckBox* CheckBox7 = nullptr;
    QCheckBox* CheckBox8 = nullptr;
    QCheckBox* CheckBox9 = nullptr;
    QCheckBox* CheckBox10 = nullptr;
    QCheckBox* CheckBox27 = nullptr;
    QCheckBox* CheckBox28 = nullptr;
    QCheckBox* CheckBox29 = nullptr; // never shown: carries bit 2 from a read to the next write
    QCheckBox* CheckBox30 = nullptr;
    QCheckBox* CheckBox31 = nullptr;
    QCheckBox* CheckBox32 = nullptr;
    QCheckBox* CheckBox33 = nullptr;
    QCheckBox* CheckBox34 = nullptr;
    QGroupBox* GroupBox27 = nullptr;
    QLabel* nonCurrentTariffLabel = nullptr;
    SpinEdit* SpinEdit9 = nullptr;
    QLabel* currentTariffLabel = nullptr;
    SpinEdit* SpinEdit11 = nullptr;
    QLabel* powerTimeDateLabel = nullptr;
    SpinEdit* SpinEdit12 = nullptr;
    QLabel* additionalLabel = nullptr;
    SpinEdit* SpinEdit13 = nullptr;
    QLabel* updateDelayLabel = nullptr;
    SpinEdit* SpinEdit18 = nullptr;
    QCheckBox* CheckBox35 = nullptr;
};

} // namespace orvital
