#pragma once

#include "params/meter_page.h"
#include "protocol/pulse_limits.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;

namespace orvital {

class RadioGroup;
class SpinEdit;
class StringGrid;

// --- Texts of the page's controls for the meter's values ---
// (the values, their encodings and the exchanges are in protocol/pulse_limits.h)

// The two bytes of a four-digit limit as the edit box shows them: each as two upper-case
// hexadecimal digits ("0150"; a byte that is not BCD shows its letters).
QString decodeFourDigitLimit(std::uint8_t high, std::uint8_t low);

// A per-tariff record read from the meter as the grid shows it: the limit in kWh without
// leading zeros and the state text.
struct TariffLimitShown {
    QString energy;
    QString state;

    friend bool operator==(const TariffLimitShown&, const TariffLimitShown&) = default;
};
TariffLimitShown decodeTariffLimit(const std::array<std::uint8_t, 4>& record);

// The values of this page that the meter-settings file keeps (section "Импульсный выход и
// лимиты"); the member defaults are what a missing key reads as.
struct PulseLimitsFileValues {
    int pulseFunction = 0; // "Функция выхода": item index, -1 = none
    QString powerLimit = QStringLiteral("0000"); // "Лимит мощности": the text as it stands
    QString monthlyLimit = QStringLiteral("0000"); // "Лимит энергии за месяц": the text

    friend bool operator==(const PulseLimitsFileValues&, const PulseLimitsFileValues&) = default;
};

// The page "Импульсный выход и лимиты": pulse-output function, power limit, monthly energy limit
// (type 512), power-limit mode, per-tariff energy limits and relay mode (type 513), each with its
// read and write handler.
class PulseLimitsPage : public MeterPage {
    Q_OBJECT

public:
    static constexpr int Tariffs = LimitTariffs;

    explicit PulseLimitsPage(PageContext& ctx, QWidget* parent = nullptr);

    std::vector<PageStep> readSteps() override;
    std::vector<PageStep> writeSteps() override;
    void applyMeterType() override;

    void Button22Click(); // read the pulse-output function (0x2D)
    void Button23Click(); // write the pulse-output function (0x07)
    void Button28Click(); // read the power limit (0x22)
    void Button29Click(); // write the power limit (0x03)
    void Button30Click(); // read the monthly energy limit (0x23)
    void Button31Click(); // write the monthly energy limit (0x04)
    void Button57Click(); // read the power-limit mode (0x68)
    void Button58Click(); // write the power-limit mode (0x0F)
    void Button67Click(); // read the per-tariff energy limits (0x6E)
    void Button68Click(); // write the per-tariff energy limits (0x72)
    void Button69Click(); // read the relay mode (0x6D)
    void Button70Click(); // write the relay mode (0x71)

    // The check boxes' captions follow their state.
    void CheckBox22Click();
    void CheckBox23Click();
    // Prepares the grid menu for the selected column; the menu items set the grid's texts.
    void StringGrid8Click();
    void M31Click();
    void M32Click();
    void M33Click();

    // What the meter-settings file saves and loads. An item index beyond the items selects the
    // last one, a negative one none; the texts are taken as they are.
    PulseLimitsFileValues fileValues() const;
    void setFileValues(const PulseLimitsFileValues& values);

private:
    void buildControls();
    void buildGrid();
    void layOutControls();
    // The power limit and the monthly limit share their handling; only the exchange differs.
    void readFourDigitLimit(Reply (*read)(MeterLink&), QLineEdit* edit);
    void writeFourDigitLimit(Reply (*write)(MeterLink&, const std::array<std::uint8_t, 2>&),
                             const QLineEdit* edit);

public:
    // The page's controls, by their form names: the main window, the settings file and the
    // report reach them.
    RadioGroup* RadioGroup2 = nullptr;
    QGroupBox* GroupBox15 = nullptr;
    QLineEdit* Edit14 = nullptr;
    QLabel* powerUnitLabel = nullptr;
    QGroupBox* GroupBox13 = nullptr;
    QLineEdit* Edit15 = nullptr;
    QLabel* energyUnitLabel = nullptr;
    QGroupBox* GroupBox31 = nullptr;
    QLabel* thresholdLabel = nullptr;
    SpinEdit* SpinEdit16 = nullptr;
    QLabel* cyclesLabel = nullptr;
    SpinEdit* SpinEdit17 = nullptr;
    QCheckBox* CheckBox22 = nullptr;
    QCheckBox* CheckBox23 = nullptr;
    QGroupBox* GroupBox36 = nullptr;
    StringGrid* StringGrid8 = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QAction* M31 = nullptr;
    QAction* M32 = nullptr;
    QAction* M33 = nullptr;
    RadioGroup* RadioGroup1 = nullptr;
};

} // namespace orvital
