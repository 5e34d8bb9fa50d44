#pragma once

#include "params/meter_page.h"
#include "protocol/journal_model.h"

#include <QWidget>

#include <cstdint>
#include <initializer_list>

class QLabel;

namespace orvital {

class StringGrid;

// The page "Журнал событий": the meter's power, cover and command journals, 64 records each,
// read record by record into three grids, and the list of the commands accepted on a date of the
// command journal, shown when the date is clicked.
class JournalPage : public MeterPage {
    Q_OBJECT

public:
    static constexpr int Records = JournalRecords;

    explicit JournalPage(PageContext& ctx, QWidget* parent = nullptr);

    std::vector<PageStep> readSteps() override;

    void Button55Click(); // read the power journal (0x34)
    void Button73Click(); // read the cover journal (0x35)
    void Button74Click(); // read the command journal (0x36) and its masks
    // The commands accepted on the date selected in StringGrid10, listed in StringGrid11.
    void StringGrid10Click();

    // The mask tables of the last command-journal read (by the page or the report).
    JournalMasks masks;

private:
    StringGrid* makeJournalGrid(const char* name, std::initializer_list<int> widths,
                                std::initializer_list<const char*> headings);
    void buildDetailList();
    void layOutControls();
    // Reads records 0..63 of the power or the cover journal into the grid's rows 1..64, the event
    // as `eventText` names it; stops at the first failed exchange.
    void readEvents(JournalKind journal, StringGrid* grid, QString (*eventText)(std::uint8_t));

    QLabel* powerTitle_ = nullptr;
    QLabel* coverTitle_ = nullptr;
    QLabel* commandTitle_ = nullptr;

public:
    // The grids by their form names.
    StringGrid* StringGrid6 = nullptr;  // power journal
    StringGrid* StringGrid9 = nullptr;  // cover journal
    StringGrid* StringGrid10 = nullptr; // command journal: the dates
    StringGrid* StringGrid11 = nullptr; // the commands accepted on the selected date
};

} // namespace orvital
