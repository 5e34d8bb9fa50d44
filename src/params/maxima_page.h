#pragma once

#include "params/meter_page.h"
#include "protocol/maxima.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace orvital {

// --- Encodings of the page, free of widgets ---

// A maximum's two BCD bytes as the page shows them: the four hexadecimal digits with the comma
// where the quantity puts it (voltage "234,5", current and power "05,12"). A byte that is not BCD
// shows its letters: 0A 00 in volts is "0A0,0".
QString maximumValueText(MaximumQuantity quantity, std::uint8_t high, std::uint8_t low);

// The page "Максимумы": the non-resettable and resettable maximum of voltage, current and power,
// and the reset of the resettable ones by quantity.
class MaximaPage : public MeterPage {
    Q_OBJECT

public:
    explicit MaximaPage(PageContext& ctx, QWidget* parent = nullptr);

    std::vector<PageStep> readSteps() override;
    std::vector<PageStep> writeSteps() override;

    void Button59Click(); // read the maxima of the three quantities (0x33)
    void Button60Click(); // reset the resettable maximum of each ticked quantity (0x12)

    // Asked before the reset, with the ticked quantities in the genitive ("напряжения", "тока").
    static QString resetQuestion(const QStringList& quantities);

private:
    void buildControls();
    void layOutControls();

public:
    // The page's controls, by their form names.
    QLabel* nonResettableHeading = nullptr;
    QLabel* resettableHeading = nullptr;
    QLabel* voltageLabel = nullptr;
    QLineEdit* Edit11 = nullptr;
    QLineEdit* Edit18 = nullptr;
    QCheckBox* CheckBox24 = nullptr;
    QLabel* currentLabel = nullptr;
    QLineEdit* Edit19 = nullptr;
    QLineEdit* Edit20 = nullptr;
    QCheckBox* CheckBox25 = nullptr;
    QLabel* powerLabel = nullptr;
    QLineEdit* Edit21 = nullptr;
    QLineEdit* Edit22 = nullptr;
    QCheckBox* CheckBox26 = nullptr;
};

} // namespace orvital
