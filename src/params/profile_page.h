#pragma once

#include "params/meter_page.h"
#include "protocol/profile_buffer.h"

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QAction;
class QDateEdit;
class QGraphicsSimpleTextItem;
class QMenu;
class QPainter;
class QRect;

class QAreaSeries;
class QCategoryAxis;
class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;

namespace orvital {

class StringGrid;

// --- What the page shows, free of widgets ---

// Column c = 1..48 of the table is headed with the end time of interval c - 1: " 00:30" ..
// " 24:00".
QString profileHeading(int col);
// A time of day in minutes 0..1440 as "hh:mm"; 1440 is "24:00", the end of the day.
QString timeOfDayText(int minutes);

// The points that define the chart: x = k/48 with the value of interval k, then the closing
// point x = 1.0 with the value of interval 47, so the last stair runs to 24:00.
std::vector<QPointF> profileChartPoints(const ProfileBuffer& buffer, ChartMode mode);
// The outline of the stairs through those points: each value holds until the next point's x.
std::vector<QPointF> stairOutline(const std::vector<QPointF>& points);

// The vertical axis for the largest value shown: a round step (1, 2, 2.5 or 5 times a power of
// ten) giving at most five steps, and the maximum as the first multiple of the step at or above
// the value. A chart of nothing but zeros gets the range 0..1.
struct AxisScale {
    double maximum;
    double step;
    int decimals; // of the step, for the axis labels
};
AxisScale automaticScale(double largestValue);

// The step of the time labels in minutes: the shortest of 30 min, 1, 2, 3, 4, 6, 8 and 12 hours
// at which labels of this width (gap included) do not run into each other along an axis of this
// length in pixels.
int timeLabelStepMinutes(double axisWidth, double labelWidth);

// The page "Профиль мощности": the half-hourly profile of the day chosen in DateTimePicker1, as
// energy in the table StringGrid7 (flagged intervals in red) and as a stair chart Chart1 of power
// or consumption, chosen with the chart's menu PopupMenu2.
class ProfilePage : public MeterPage {
    Q_OBJECT

public:
    explicit ProfilePage(PageContext& ctx, QWidget* parent = nullptr);
    ~ProfilePage() override;

    std::vector<PageStep> readSteps() override;

    // The profile buffer: the last day read here or by the profile export.
    ProfileBuffer profile;

    void Button66Click();  // read the day of DateTimePicker1 (0x37, six blocks)
    void N1Click();        // plot the buffer as power
    void N2Click();        // plot the buffer as consumption
    void Chart1DblClick(); // show or hide the value labels
    // Paints a value cell of the table; flagged intervals in red. Returns true (cell painted).
    bool StringGrid7DrawCell(QPainter& painter, const QRect& rect, int col, int row);

    // Shows the buffer as it stands: the table's energy row and the chart in the mode chosen.
    // The profile export fills the buffer without this; the page calls it after a read.
    void showBuffer();

    ChartMode chartMode() const { return mode_; }
    bool valueLabelsVisible() const { return labelsVisible_; }
    // The points the chart defines, read back from the drawn stairs.
    std::vector<QPointF> chartPoints() const;
    // The texts of the value labels, one per interval, as they stand over the stairs.
    QStringList valueLabelTexts() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildChart();
    void layOutControls();
    void fillTable();
    void plot(ChartMode mode);
    void setDesignAxis();
    void updateTimeLabels();
    void showPoints(const std::vector<QPointF>& points);
    void placeValueLabels();

    ChartMode mode_ = ChartMode::Power;
    bool labelsVisible_ = false;
    int timeLabelStep_ = 0;
    std::vector<QGraphicsSimpleTextItem*> valueLabels_;
    QChart* chart_ = nullptr;
    QLineSeries* stairs_ = nullptr;

public:
    // The page's controls, by their form names.
    QDateEdit* DateTimePicker1 = nullptr;
    StringGrid* StringGrid7 = nullptr;
    QChartView* Chart1 = nullptr;
    QAreaSeries* Series1 = nullptr;
    QValueAxis* LeftAxis = nullptr;
    QCategoryAxis* BottomAxis = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;
};

} // namespace orvital
