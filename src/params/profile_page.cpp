#include "params/profile_page.h"

#include "base/error.h"
#include "link/clock.h"
#include "link/meter_link.h"
#include "widgets/labels.h"
#include "widgets/string_grid.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>

namespace orvital {

namespace {

constexpr int MinutesPerInterval = 30;
constexpr int MinutesPerDay = ProfileIntervals * MinutesPerInterval;

// The table: the fixed column and row hold the captions, columns 1..48 the intervals.
constexpr int GridCols = 1 + ProfileIntervals;
constexpr int GridRows = 2;
constexpr int ValueRow = 1;
constexpr int HeadingColWidth = 40;
constexpr int IntervalColWidth = 37;
constexpr int RowHeight = 18;
constexpr int CellTextIndent = 2;

const QColor SeriesColour(255, 0, 128);
const QColor WallColour(255, 255, 128); // light yellow behind the stairs
const QColor FlaggedColour(Qt::red);

// The vertical axis as the page is built, until the first read or mode choice.
const QString DesignAxisTitle = QStringLiteral("Мощность, кВт");
constexpr double DesignAxisMaximum = 22.0;
constexpr int MinorTicks = 4;

// The two ways of plotting the buffer: the axis title and the menu item that carries the check
// mark.
struct ModeEntry {
    ChartMode mode;
    const char* axisTitle;
    QAction* ProfilePage::*item;
};
constexpr ModeEntry Modes[] = {
    {ChartMode::Power, "Мощность, Вт", &ProfilePage::N1},
    {ChartMode::Consumption, "Потребление, Вт*ч", &ProfilePage::N2},
};

const ModeEntry& modeEntry(ChartMode mode) {
    return *std::find_if(std::begin(Modes), std::end(Modes),
                         [mode](const ModeEntry& e) { return e.mode == mode; });
}

// Steps of the time labels, shortest first; each divides the day.
constexpr int TimeLabelSteps[] = {30, 60, 120, 180, 240, 360, 480, 720, MinutesPerDay};
// Room a time label needs beyond its text: the chart frames every label with a margin and cuts
// short ("0...") a label that does not fit between its neighbours.
constexpr int TimeLabelGap = 14;

// Round steps of the value axis within a power of ten, and the most steps the axis shows.
constexpr double RoundSteps[] = {1.0, 2.0, 2.5, 5.0, 10.0};
constexpr int MostAxisSteps = 5;

// Value labels stand upright over the middle of their stair, this far above it.
constexpr int ValueLabelLift = 2;

int decimalsOf(double step) {
    int decimals = 0;
    for (double scaled = step; decimals < 6; scaled *= 10.0, ++decimals)
        if (std::abs(scaled - std::round(scaled)) < 1e-9 * std::max(1.0, scaled))
            break;
    return decimals;
}

// A chart value as its label shows it: Russian decimal comma, one decimal where there is one
// (every value is a multiple of 0.2), no thousands separator.
QString valueText(double value) {
    QLocale locale = windowLocale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const bool whole = std::abs(value - std::round(value)) < 1e-9;
    return locale.toString(value, 'f', whole ? 0 : 1);
}

// The axis draws a tick item for every step of its range, from the moment either is set. Going
// to a larger step, the step comes first; to a smaller one, the range: so the axis never holds
// the new range in the old steps (0..30000 in steps of 0.2 would be 150000 ticks, a frozen
// window) nor the old range in the new steps, only ever at most the ticks of one of the scales.
void setAxisScale(QValueAxis* axis, double maximum, double step, int decimals) {
    if (step >= axis->tickInterval()) {
        axis->setTickInterval(step);
        axis->setRange(0.0, maximum);
    } else {
        axis->setRange(0.0, maximum);
        axis->setTickInterval(step);
    }
    axis->setLabelFormat(QStringLiteral("%.%1f").arg(decimals));
}

QFont smallerFont(QFont font, double points) {
    font.setPointSizeF(points);
    return font;
}

} // namespace

QString timeOfDayText(int minutes) {
    if (minutes < 0 || minutes > MinutesPerDay)
        throw rangeCheckError();
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString profileHeading(int col) {
    if (col < 1 || col > ProfileIntervals)
        throw rangeCheckError();
    return QLatin1Char(' ') + timeOfDayText(col * MinutesPerInterval);
}

std::vector<QPointF> profileChartPoints(const ProfileBuffer& buffer, ChartMode mode) {
    std::vector<QPointF> points;
    points.reserve(ProfileIntervals + 1);
    for (int k = 0; k < ProfileIntervals; ++k) {
        const ProfileRecord record = buffer.record(k);
        points.emplace_back(double(k) / ProfileIntervals,
                            profileChartValue(record.value, record.status, mode));
    }
    points.emplace_back(1.0, points.back().y());
    return points;
}

std::vector<QPointF> stairOutline(const std::vector<QPointF>& points) {
    std::vector<QPointF> outline;
    for (std::size_t i = 0; i < points.size(); ++i) {
        outline.push_back(points[i]);
        if (i + 1 < points.size())
            outline.emplace_back(points[i + 1].x(), points[i].y());
    }
    return outline;
}

AxisScale automaticScale(double largestValue) {
    if (!(largestValue > 0.0))
        return {1.0, 0.2, 1};
    const double magnitude = std::pow(10.0, std::floor(std::log10(largestValue / MostAxisSteps)));
    double step = magnitude;
    double steps = 0;
    for (const double round : RoundSteps) {
        step = round * magnitude;
        // A hair of tolerance, so that 0.6 over steps of 0.2 counts as three steps, not 3.0000001.
        steps = std::ceil(largestValue / step - 1e-9);
        if (steps <= MostAxisSteps)
            break;
    }
    return {steps * step, step, decimalsOf(step)};
}

int timeLabelStepMinutes(double axisWidth, double labelWidth) {
    for (const int step : TimeLabelSteps)
        if (axisWidth * step / MinutesPerDay >= labelWidth)
            return step;
    return MinutesPerDay;
}

ProfilePage::ProfilePage(PageContext& ctx, QWidget* parent) : MeterPage(ctx, parent) {
    setObjectName(QStringLiteral("TabSheet14"));
    buildControls();
    buildChart();
    layOutControls();
}

ProfilePage::~ProfilePage() = default;

void ProfilePage::buildControls() {
    StringGrid7 = new StringGrid(GridCols, GridRows, 1, 1, this);
    StringGrid7->setObjectName(QStringLiteral("StringGrid7"));
    StringGrid7->setToolTip(QStringLiteral("Красным выделены ошибки"));
    StringGrid7->setDefaultColWidth(IntervalColWidth);
    StringGrid7->setColWidth(0, HeadingColWidth);
    StringGrid7->setRowHeights(RowHeight);
    StringGrid7->setScrollBars(StringGrid::ScrollBars::Horizontal);
    // Edits are allowed, as on the other tables, but nothing uses what is typed.
    StringGrid7->setEditing(true);
    StringGrid7->setCell(0, 0, QStringLiteral("Время"));
    StringGrid7->setCell(0, ValueRow, QStringLiteral(" Вт*ч"));
    for (int col = 1; col < GridCols; ++col)
        StringGrid7->setCell(col, 0, profileHeading(col));
    // The widest energy a record can give: 65535 div 5.
    StringGrid7->fitFontToColumns({{1, QStringLiteral("13107")}});
    StringGrid7->setCellPainter([this](QPainter& painter, const QRect& rect, int col, int row) {
        return StringGrid7DrawCell(painter, rect, col, row);
    });

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    N1 = PopupMenu2->addAction(QStringLiteral("Мощность"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupMenu2->addAction(QStringLiteral("Потребление"));
    N2->setObjectName(QStringLiteral("N2"));
    for (QAction* item : {N1, N2})
        item->setCheckable(true);
    N1->setChecked(true);
    connect(N1, &QAction::triggered, this, [this] { ctx_.run([this] { N1Click(); }); });
    connect(N2, &QAction::triggered, this, [this] { ctx_.run([this] { N2Click(); }); });
}

void ProfilePage::buildChart() {
    chart_ = new QChart;
    chart_->legend()->hide();
    chart_->setBackgroundRoundness(0);
    chart_->setBackgroundBrush(Qt::white);
    chart_->setPlotAreaBackgroundBrush(WallColour);
    chart_->setPlotAreaBackgroundVisible(true);
    chart_->setLocale(windowLocale());
    chart_->setLocalizeNumbers(true);
    chart_->layout()->setContentsMargins(0, 0, 0, 0);

    stairs_ = new QLineSeries(chart_);
    Series1 = new QAreaSeries(stairs_);
    Series1->setObjectName(QStringLiteral("Series1"));
    Series1->setColor(SeriesColour);
    Series1->setBorderColor(SeriesColour);
    chart_->addSeries(Series1);

    const QFont labelFont = smallerFont(font(), 7.5);
    const QFont titleFont = smallerFont(font(), 8);
    // Small enough for 48 upright labels side by side in the page's width.
    const QFont valueFont = smallerFont(font(), 6.5);

    BottomAxis = new QCategoryAxis;
    BottomAxis->setObjectName(QStringLiteral("BottomAxis"));
    BottomAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // The first label sits on 00:00 itself, which the axis takes only as the end of a category.
    BottomAxis->setStartValue(-1e-9);
    BottomAxis->setRange(0.0, 1.0);
    BottomAxis->setLineVisible(false);
    BottomAxis->setLabelsFont(labelFont);
    chart_->addAxis(BottomAxis, Qt::AlignBottom);

    LeftAxis = new QValueAxis;
    LeftAxis->setObjectName(QStringLiteral("LeftAxis"));
    LeftAxis->setTickType(QValueAxis::TicksDynamic);
    LeftAxis->setTickAnchor(0.0);
    LeftAxis->setMinorTickCount(MinorTicks);
    LeftAxis->setMinorGridLineVisible(false);
    LeftAxis->setLabelsFont(labelFont);
    LeftAxis->setTitleFont(titleFont);
    chart_->addAxis(LeftAxis, Qt::AlignLeft);
    Series1->attachAxis(BottomAxis);
    Series1->attachAxis(LeftAxis);

    Chart1 = new QChartView(chart_, this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setFrameShape(QFrame::NoFrame);
    Chart1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Chart1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2->popup(Chart1->viewport()->mapToGlobal(at)); });
    Chart1->viewport()->installEventFilter(this);

    // The date of the read stands in the chart's top strip, which has no title.
    DateTimePicker1 = new QDateEdit(Chart1);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setLocale(windowLocale());
    DateTimePicker1->setDisplayFormat(windowLocale().dateFormat(QLocale::ShortFormat));
    DateTimePicker1->setCalendarPopup(true);
    auto* calendar = new QCalendarWidget(DateTimePicker1);
    calendar->setLocale(windowLocale());
    // The calendar took its first weekday from the system's locale when it was made.
    calendar->setFirstDayOfWeek(windowLocale().firstDayOfWeek());
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    DateTimePicker1->setCalendarWidget(calendar);
    DateTimePicker1->setDate(ctx_.clock.localNow().date());
    DateTimePicker1->adjustSize();
    DateTimePicker1->move(4, 3);
    chart_->setMargins(QMargins(4, DateTimePicker1->height() + 6, 10, 2));

    valueLabels_.reserve(ProfileIntervals);
    for (int k = 0; k < ProfileIntervals; ++k) {
        auto* label = new QGraphicsSimpleTextItem(chart_);
        label->setFont(valueFont);
        label->setRotation(-90);
        label->setZValue(1000);
        label->setVisible(false);
        valueLabels_.push_back(label);
    }
    connect(chart_, &QChart::plotAreaChanged, this, [this] {
        updateTimeLabels();
        placeValueLabels();
    });

    setDesignAxis();
    showPoints(profileChartPoints(profile, ChartMode::Power));
    updateTimeLabels();
}

void ProfilePage::layOutControls() {
    // The table shows its two rows and the scroll bar under them, no more.
    StringGrid7->setFixedHeight(StringGrid7->sizeHint().height() +
                                StringGrid7->horizontalScrollBar()->sizeHint().height());
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(2, 2, 2, 2);
    page->setSpacing(2);
    page->addWidget(Chart1, 1);
    page->addWidget(StringGrid7);
}

void ProfilePage::setDesignAxis() {
    LeftAxis->setTitleText(DesignAxisTitle);
    const AxisScale scale = automaticScale(DesignAxisMaximum);
    setAxisScale(LeftAxis, DesignAxisMaximum, scale.step, scale.decimals);
}

void ProfilePage::updateTimeLabels() {
    const QFontMetrics metrics(BottomAxis->labelsFont());
    const int labelWidth = metrics.horizontalAdvance(timeOfDayText(0)) + TimeLabelGap;
    const int step = timeLabelStepMinutes(chart_->plotArea().width(), labelWidth);
    if (step == timeLabelStep_)
        return;
    timeLabelStep_ = step;
    for (const QString& label : BottomAxis->categoriesLabels())
        BottomAxis->remove(label);
    for (int minutes = 0; minutes <= MinutesPerDay; minutes += step)
        BottomAxis->append(timeOfDayText(minutes), double(minutes) / MinutesPerDay);
}

void ProfilePage::placeValueLabels() {
    const QRectF plotArea = chart_->plotArea();
    const std::vector<QPointF> points = chartPoints();
    for (int k = 0; k < ProfileIntervals && k < int(points.size()); ++k) {
        QGraphicsSimpleTextItem* label = valueLabels_[std::size_t(k)];
        label->setVisible(labelsVisible_);
        const QPointF top = chart_->mapToPosition(
            QPointF((k + 0.5) / ProfileIntervals, points[std::size_t(k)].y()), Series1);
        // Turned upright, the text runs from its position upwards and its height lies to the
        // right of it. A label with no room above its stair stands inside it, in white.
        const QRectF size = label->boundingRect();
        const bool fitsAbove = top.y() - ValueLabelLift - size.width() >= plotArea.top();
        label->setBrush(fitsAbove ? Qt::black : Qt::white);
        const double bottom =
            fitsAbove ? top.y() - ValueLabelLift
                      : std::min(top.y() + ValueLabelLift + size.width(), plotArea.bottom());
        label->setPos(top.x() - size.height() / 2, bottom);
    }
}

void ProfilePage::plot(ChartMode mode) {
    mode_ = mode;
    for (const ModeEntry& entry : Modes)
        (this->*entry.item)->setChecked(entry.mode == mode);

    const std::vector<QPointF> points = profileChartPoints(profile, mode);
    double largest = 0.0;
    for (const QPointF& point : points)
        largest = std::max(largest, point.y());
    const AxisScale scale = automaticScale(largest);
    LeftAxis->setTitleText(QString::fromUtf8(modeEntry(mode).axisTitle));
    setAxisScale(LeftAxis, scale.maximum, scale.step, scale.decimals);

    showPoints(points);
}

void ProfilePage::showPoints(const std::vector<QPointF>& points) {
    const std::vector<QPointF> outline = stairOutline(points);
    stairs_->replace(QList<QPointF>(outline.begin(), outline.end()));
    for (int k = 0; k < ProfileIntervals; ++k)
        valueLabels_[std::size_t(k)]->setText(valueText(points[std::size_t(k)].y()));
    placeValueLabels();
}

void ProfilePage::fillTable() {
    for (int k = 0; k < ProfileIntervals; ++k)
        StringGrid7->setCell(
            k + 1, ValueRow,
            QString::number(profileEnergyWh(profile.ProfileValues[std::size_t(k)])));
    // The red marks follow the status words, which change without the texts.
    StringGrid7->viewport()->update();
}

void ProfilePage::Button66Click() {
    if (!readProfileDay(ctx_.link, DateTimePicker1->date(), profile))
        return; // the table and the chart keep the last day shown
    fillTable();
    // After every read the chart comes back as power, whichever mode was chosen before.
    N1Click();
}

void ProfilePage::N1Click() {
    plot(ChartMode::Power);
}

void ProfilePage::N2Click() {
    plot(ChartMode::Consumption);
}

void ProfilePage::Chart1DblClick() {
    labelsVisible_ = !labelsVisible_;
    for (QGraphicsSimpleTextItem* label : valueLabels_)
        label->setVisible(labelsVisible_);
}

bool ProfilePage::StringGrid7DrawCell(QPainter& painter, const QRect& rect, int col, int row) {
    if (col >= 1 && row == ValueRow && profile.isFlagged(col - 1))
        painter.setPen(FlaggedColour);
    painter.fillRect(rect, painter.brush());
    // Placed like the texts of the grid's other cells, so the numbers stand under the headings.
    painter.drawText(rect.adjusted(CellTextIndent, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     StringGrid7->cell(col, row));
    return true;
}

void ProfilePage::showBuffer() {
    fillTable();
    plot(mode_);
}

std::vector<QPointF> ProfilePage::chartPoints() const {
    // The stairs hold each defining point followed by the corner where its value ends.
    const QList<QPointF> outline = stairs_->points();
    std::vector<QPointF> points;
    for (qsizetype i = 0; i < outline.size(); i += 2)
        points.push_back(outline[i]);
    return points;
}

QStringList ProfilePage::valueLabelTexts() const {
    QStringList texts;
    for (const QGraphicsSimpleTextItem* label : valueLabels_)
        texts.append(label->text());
    return texts;
}

bool ProfilePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Chart1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        ctx_.run([this] { Chart1DblClick(); });
        return true;
    }
    return MeterPage::eventFilter(watched, event);
}

std::vector<PageStep> ProfilePage::readSteps() {
    return {{"Button66Click", MeterTypes::Both, [this] { Button66Click(); }, {}, {{6, 0x37}}}};
}

} // namespace orvital
