#pragma once

#include "params/meter_page.h"

#include <QWidget>

#include <array>
#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;

namespace orvital {

class SpinEdit;

// --- Encodings of the page, free of widgets ---

// A display mask: bit i set = the value of bit i is shown.
using MaskBits = std::array<bool, 8>;
std::uint8_t encodeMask(const MaskBits& bits);
MaskBits decodeMask(std::uint8_t mask);

// The additional-parameters request: the mask, then the update delay 0..15 in the low four bits
// (the upper four are zero). A delay outside 0..15 is a range error.
std::array<std::uint8_t, 2> encodeAdditional(const MaskBits& bits, int updateDelay);
// The update delay of the second reply byte; its upper four bits mean nothing to the page.
int decodeUpdateDelay(std::uint8_t delayByte);

// The four display times travel as plain numbers 0..255, not BCD, in the order non-current
// tariff, current tariff, power time and date, additional parameters. A time outside 0..255 is
// a range error.
using DisplayTimes = std::array<int, 4>;
std::array<std::uint8_t, 4> encodeDisplayTimes(const DisplayTimes& times);
DisplayTimes decodeDisplayTimes(const std::array<std::uint8_t, 4>& bytes);

// The battery display flag: 0x55 = enabled; every other byte reads as disabled.
std::uint8_t encodeBatteryFlag(bool enabled);
bool decodeBatteryFlag(std::uint8_t flag);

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
    bool readInto(std::uint8_t command);
    void sendWith(std::uint8_t command, std::initializer_list<std::uint8_t> data);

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
