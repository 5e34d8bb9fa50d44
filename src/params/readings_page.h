#pragma once

#include "params/meter_page.h"
#include "protocol/readings.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>

class QGroupBox;

namespace orvital {

class StringGrid;

// One energy reading as the meter sends it (four packed-BCD bytes, in units of 10 Wh) as the
// grids show it: decimal text without leading zeros, FF FF FF FF as 166666665.
QString readingText(const std::array<std::uint8_t, 4>& record);

// The page "Показания": the current readings of the four tariff accumulators and the four
// tariff readings the meter stored at the start of each month. Read only; both grids accept
// typing, which changes nothing in the meter.
class ReadingsPage : public MeterPage {
    Q_OBJECT

public:
    static constexpr int Tariffs = ReadingTariffs;
    static constexpr int Months = ReadingMonths;

    explicit ReadingsPage(PageContext& ctx, QWidget* parent = nullptr);

    std::vector<PageStep> readSteps() override;

    void Button21Click(); // read the current accumulators (0x27)
    void Button53Click(); // read the month-start readings, month by month (0x32)

    // A read's readings in the grids: the current ones, those at the start of month 0..11.
    void showCurrentReadings(const TariffReadings& readings);
    void showMonthStartReadings(int month, const TariffReadings& readings);

private:
    // The four readings, tariff 1 first, into one row of a grid.
    void showReadings(StringGrid* grid, int row, const TariffReadings& readings) const;

public:
    // The controls by their form names: the main window and the report reach them.
    QGroupBox* GroupBox29 = nullptr;
    StringGrid* StringGrid3 = nullptr;
    QGroupBox* GroupBox30 = nullptr;
    StringGrid* StringGrid4 = nullptr;
};

} // namespace orvital
