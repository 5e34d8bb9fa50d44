#pragma once

#include "params/meter_page.h"
#include "protocol/schedule_model.h"

#include <QStringList>
#include <QWidget>

#include <array>

class QAction;
class QLabel;
class QLocale;
class QMenu;

namespace orvital {

class DropDownComboBox;
class StringGrid;

// Weekday abbreviations Sunday..Saturday for the schedule grid's row headings: the locale's own
// short names, capitalised as Windows writes them. The heading column is 20 pixels wide, so a
// locale whose names are longer than two characters (or missing) gets the Russian ones, which
// also match the rest of the window.
QStringList weekdayAbbreviations(const QLocale& locale);

// The page "Тарифное расписание": one month of the tariff schedule in a grid, the whole year in
// the model TarRas, and the read and write of the month shown.
class SchedulePage : public MeterPage {
    Q_OBJECT

public:
    static constexpr int Months = ScheduleModel::Months;
    static constexpr int LinesPerMonth = ScheduleModel::LinesPerMonth;
    static constexpr int ModelLines = ScheduleModel::ModelLines;
    static constexpr int DayTypes = ScheduleModel::DayTypes;
    static constexpr int Points = ScheduleModel::Points;

    explicit SchedulePage(PageContext& ctx, QWidget* parent = nullptr);

    std::vector<PageStep> readSteps() override;
    std::vector<PageStep> writeSteps() override;

    // The schedule model, 108 lines: the grid shows one month of it.
    ScheduleModel TarRas;

    void LoadTarRas(); // model -> grid, for the month selected
    void SaveTarRas(); // grid -> model, for the month selected
    // Selects month 0..11 without the month selector's change action, and shows the model's
    // month in the grid.
    void showMonth(int month);
    // Day type 0..7 in the grid as read, painted at once.
    void showDayType(int dayType, const DayCells& cells);

    void ComboBox6DropDown(); // the month list opens: the grid still shows the old month
    void ComboBox6Change();   // another month was chosen
    void StringGrid1SetEditText(int col, int row, const QString& text);
    // The operator closed a cell editor on a changed text: false refuses it (the cell goes back
    // to its text from before), with the reason in the status panel.
    bool StringGrid1EndEdit(int col, int row, const QString& text);
    void Edit10Click(); // switches edit mode
    void Copy1Click();
    void Paste1Click();

    void Button12Click(); // read the month shown (0x31, one exchange per day type)
    void Button11Click(); // write the month shown (0x11, one exchange per day type)

    // Selects January and shows it.
    void layoutGrid();

    // Month shown, 0 = January.
    int month() const;

private:
    void buildControls();
    void layOutControls();
    // One grid row (day type) as the model and the encoders take it, and back.
    DayCells rowCells(int dayType) const;
    void showRowCells(int dayType, const DayCells& cells);
    // Why the cell cannot be left holding the text, naming the cell; empty when it can.
    QString cellTextProblem(int col, int row, const QString& text) const;

    QLabel* titleLabel_ = nullptr;

public:
    // The page's controls by their form names: the main window and the report reach them.
    StringGrid* StringGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Edit10 = nullptr;
    QAction* Copy1 = nullptr;
    QAction* Paste1 = nullptr;
    DropDownComboBox* ComboBox6 = nullptr;

private:
    // The program's own copy buffer (not the system clipboard): a block of at most all the
    // grid's non-fixed cells, and its size less one in each direction.
    std::array<std::array<QString, 2 * Points>, DayTypes> copyBuffer_;
    int copyWidth_ = 0;
    int copyHeight_ = 0;
    // Nothing copied yet: a paste then has nothing to put in.
    bool copied_ = false;
};

} // namespace orvital
