#pragma once

#include "params/meter_page.h"
#include "protocol/service_values.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>

class QGroupBox;
class QLabel;
class QLineEdit;

namespace orvital {

// --- Encodings of the page, free of widgets ---
// The meter sends its service values as packed BCD; the page shows each byte as it came, two
// upper-case hexadecimal digits, so a byte that is not BCD shows its letters instead of being
// refused.

// Firmware version from its two BCD bytes, each written as a decimal number without leading
// zeros: 02 15 -> "Версия 2.15".
QString versionText(std::uint8_t major, std::uint8_t minor);
// Firmware date: "Дата  " and the eight digits of the four bytes.
QString firmwareDateText(const std::array<std::uint8_t, 4>& bytes);
// Release date: six digits, no separators.
QString releaseDateText(const std::array<std::uint8_t, 3>& bytes);
// Battery voltage from four digits d1 d2 d3 d4: "d2,d3d4"; the meter's first digit is not part
// of the voltage.
QString batteryText(std::uint8_t high, std::uint8_t low);
// Mains values as the page shows them, with their units.
QString mainsFrequencyText(std::uint8_t high, std::uint8_t low); // "50,00 Гц"
QString mainsVoltageText(std::uint8_t high, std::uint8_t low);   // "220,5 В"
QString mainsCurrentText(std::uint8_t high, std::uint8_t low);   // "05,12 A"
// Power in watts from six digits without their leading zeros (one digit always stays): "1234 Bт".
QString mainsPowerText(const std::array<std::uint8_t, 3>& bytes);
// Operating hours: six digits, leading zeros kept.
QString hoursText(const std::array<std::uint8_t, 3>& bytes);

// The page "Сервис": read-only service values of the meter, each group with its reader; the
// header read runs them all in turn.
class ServicePage : public MeterPage {
    Q_OBJECT

public:
    explicit ServicePage(PageContext& ctx, QWidget* parent = nullptr);

    std::vector<PageStep> readSteps() override;

    void Button14Click(); // firmware version and date (0x28), then the serial number (0x2F)
    void Button42Click(); // switch-on, switch-off, cover opened, cover closed (0x2C 0x2B 0x61 0x62)
    void Button27Click(); // mains frequency (0x81), then voltage, current and power (0x63)
    void Button49Click(); // release date (0x66)
    void Button34Click(); // battery voltage (0x29)
    void Button61Click(); // operating hours of meter and battery (0x69)
    void Button65Click(); // date of the last parametrisation (0x6B)

    // The pause between the four time-stamp reads of Button42Click.
    static constexpr int EventPauseMs = orvital::EventPauseMs;

private:
    void buildControls();
    void layOutControls();

public:
    // The page's controls, by their form names.
    QGroupBox* GroupBox18 = nullptr;
    QLabel* Label21 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* serialLabel = nullptr;
    QLineEdit* Edit8 = nullptr;
    QGroupBox* GroupBox26 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QGroupBox* GroupBox14 = nullptr;
    QLabel* Label16 = nullptr;
    QLabel* Label17 = nullptr;
    QLabel* Label19 = nullptr;
    QLabel* Label24 = nullptr;
    QGroupBox* GroupBox17 = nullptr;
    QLineEdit* Edit16 = nullptr;
    QLabel* batteryUnitLabel = nullptr;
    QGroupBox* GroupBox24 = nullptr;
    QLabel* powerCaption = nullptr;
    QLabel* Label62 = nullptr;
    QLabel* frequencyCaption = nullptr;
    QLabel* Label63 = nullptr;
    QLabel* voltageCaption = nullptr;
    QLabel* Label64 = nullptr;
    QLabel* currentCaption = nullptr;
    QLabel* Label65 = nullptr;
    QGroupBox* GroupBox34 = nullptr;
    QLineEdit* Edit24 = nullptr;
    QLabel* meterHoursUnitLabel = nullptr;
    QGroupBox* GroupBox32 = nullptr;
    QLineEdit* Edit23 = nullptr;
    QLabel* batteryHoursUnitLabel = nullptr;
    QGroupBox* GroupBox33 = nullptr;
    QLabel* Label55 = nullptr;
};

} // namespace orvital
