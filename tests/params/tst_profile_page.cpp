/*
 * Checks the page that reads one day's load profile from a virtual meter and shows its 48
 * half-hour intervals two ways: as an energy row in a grid and as a stair chart of power or
 * consumption. A read is six 0x37 requests of eight records each, all made inside Button66Click,
 * so the bench's status, the grid and the chart can be checked as soon as the handler returns.
 * Free helpers such as profileHeading, stairOutline, automaticScale and timeLabelStepMinutes are
 * tested on their own first. The page tests then store a day in the meter, call the handlers and
 * compare cells, axis values, chart points and grabbed pixels. Every test builds its own Bench, so
 * no page state carries from one slot to the next.
 */
#include "params/profile_page.h"
#include "support/line_bytes.h"
#include "support/page_bench.h"

#include "base/error.h"
#include "sim/profile_data.h"
#include "widgets/string_grid.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QGraphicsSimpleTextItem>
#include <QMenu>
#include <QScrollBar>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtTest>

#include <memory>

using namespace orvital;

namespace {

// Status texts the bench shows after a completed exchange and after a request the meter leaves
// unanswered.
const QString Success = QStringLiteral("Обмен состоялся");
const QString NoReply = QStringLiteral("Ошибка обмена 1!");
// Left-axis titles: the kilowatt one the page is built with, then the ones the power and
// consumption modes put there.
const QString DesignTitle = QStringLiteral("Мощность, кВт");
const QString PowerTitle = QStringLiteral("Мощность, Вт");
const QString ConsumptionTitle = QStringLiteral("Потребление, Вт*ч");

// The PC's date and time of the bench: Friday 11 December 2026, 10:00.
const QDate Today(2026, 12, 11);

// A fresh ProfilePage on the bench's context; each test makes its own, so buffer, mode, check
// marks and labels start from the built state every time.
struct Bench : test::PageBench {
    // A member of the derived struct, so it is destroyed before the PageBench part whose context
    // it was built on.
    std::unique_ptr<ProfilePage> page;

    Bench() { page = std::make_unique<ProfilePage>(ctx); }

    // The day store the virtual meter answers 0x37 from; setDay has to come before Button66Click
    // for the read to see the new day.
    ProfileData& profileData() const { return meter.group<ProfileData>(); }
    // Shows the page at its size in the window, laid out.
    void show() const {
        // 505 × 285 is the page area the layout tests measure against; waiting for exposure and
        // then processing events lets the chart and grid settle their geometry before any rect or
        // pixel is read.
        page->resize(505, 285);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QCoreApplication::processEvents();
    }
    // Every 0x37 reply carries these eight records, whatever block and day is asked for.
    void answerEveryBlockWith(const QByteArray& record) {
        // setRawReply replaces what the meter would build from its store; with six blocks of eight
        // records, each of the 48 intervals gets this same record.
        meter.setRawReply(0x37, record.repeated(8));
    }
    // The meter goes silent at request number `request` (0 = the next one), once.
    void failAtRequest(int request) {
        // spareRequests counts the requests answered before the silent one, and faultOnce lets
        // later reads succeed: failAtRequest(3) answers blocks 0 to 2 and drops block 3, the
        // fourth request.
        VirtualMeterPort::Options options;
        options.fault = VirtualMeterPort::Fault::Silent;
        options.faultOnce = true;
        options.spareRequests = request;
        port.setOptions(options);
    }
    // Column 0 is the fixed heading, so columns 1 to 48 of row 1 are intervals 0 to 47.
    QStringList valueRow() const {
        QStringList texts;
        for (int col = 1; col <= 48; ++col)
            texts.append(page->StringGrid7->cell(col, 1));
        return texts;
    }
    // All 49 chart points, the last being the closing point at x = 1 that repeats the final
    // interval's value.
    QList<double> chartValues() const {
        QList<double> values;
        for (const QPointF& point : page->chartPoints())
            values.append(point.y());
        return values;
    }
};

// A day the virtual meter answers as given: interval k has value base + 5k, status 0.
ProfileData::Day plainDay(int base) {
    // plainDay(1000) gives interval 0 the value 1000 and interval 47 the value 1235; status 0
    // means every interval is plotted.
    ProfileData::Day day;
    for (int k = 0; k < 48; ++k)
        day[std::size_t(k)] = {std::uint16_t(base + 5 * k), 0};
    return day;
}

// Pixels of a strong red in a region of an image.
int redPixels(const QImage& image, const QRect& region) {
    // Only strongly red pixels count, so dark text or a light background gives zero; region is in
    // image pixels, so callers scale cell rects by the device pixel ratio.
    int count = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                ++count;
        }
    return count;
}

// Pixels that are not the cell's background: the text drawn in it.
int inkPixels(const QImage& image, const QRect& region) {
    // The background is sampled one pixel in from the region's bottom-right corner, away from the
    // text; every pixel of another colour counts, so zero means nothing was drawn in the cell.
    const QColor background = image.pixelColor(region.right() - 1, region.bottom() - 1);
    int count = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (image.pixelColor(x, y) != background)
                ++count;
    return count;
}

// The texts the chart's scene draws (axis labels and titles).
QStringList shownTexts(const QChart& chart) {
    QStringList texts;
    // QGraphicsSimpleTextItem does not derive from QGraphicsTextItem, so the page's value labels
    // are left out and only the chart's own axis texts are collected; hidden items are skipped so
    // only drawn texts count.
    for (const QGraphicsItem* item : chart.scene()->items())
        if (const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
            text && text->isVisible())
            texts.append(text->toPlainText());
    return texts;
}

} // namespace

// Qt Test runs the private slots in declaration order and feeds each one with the rows of its
// _data twin; slots without a twin run once.
class TstProfilePage : public QObject {
    Q_OBJECT

private slots:
    // What the page shows, without widgets.
    void headingTexts_data();
    void headingTexts();
    void stairOutlineOfPoints();
    void automaticScales_data();
    void automaticScales();
    void timeLabelSteps_data();
    void timeLabelSteps();

    // The page as it is built.
    void startUpState();
    void gridLayout();
    void pickerSpeaksRussian();
    void designChart();

    // Reading.
    void readRequests_data();
    void readRequests();
    void readCases_data();
    void readCases();
    void readFromTheMeter();
    void failedBlockLeavesTableAndChart_data();
    void failedBlockLeavesTableAndChart();
    void failedFirstReadKeepsDesign();
    void powerAfterEveryRead();

    // Chart modes, labels and the menu.
    void modesBeforeRead_data();
    void modesBeforeRead();
    void menuRunsTheModes();
    void automaticAxisAfterRead();
    void axisNeverHoldsARangeInTheOtherScalesSteps_data();
    void axisNeverHoldsARangeInTheOtherScalesSteps();
    void valueLabelsToggle();
    void timeLabelsFitThePage();

    // The table's red marks.
    void flaggedCellsPaintedRed();

    // The buffer as the export leaves it.
    void bufferFilledWithoutRedraw();

    void stepTables();
    void fitsThePageArea();
};

// The heading of column col is the end of interval col - 1, that is col × 30 minutes, after one
// blank: column 20 ends at 600 minutes, 10:00, and column 48 reads 24:00 rather than 00:00.
void TstProfilePage::headingTexts_data() {
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("heading");
    QTest::newRow("1") << 1 << " 00:30";
    QTest::newRow("2") << 2 << " 01:00";
    QTest::newRow("3") << 3 << " 01:30";
    QTest::newRow("20") << 20 << " 10:00";
    QTest::newRow("25") << 25 << " 12:30";
    QTest::newRow("47") << 47 << " 23:30";
    QTest::newRow("48") << 48 << " 24:00";
}

// Checks both the free function and the headings a new page writes into row 0, so the grid and the
// function cannot drift apart.
void TstProfilePage::headingTexts() {
    QFETCH(int, col);
    QFETCH(QString, heading);
    QCOMPARE(profileHeading(col), heading);
    const Bench bench;
    QCOMPARE(bench.page->StringGrid7->cell(col, 0), heading);
}

// Before each point after the first comes a point at its x with the previous y, which draws the
// stair's riser; a flat step still gets one, so (1.0, 7.0) appears twice and three points become
// five.
void TstProfilePage::stairOutlineOfPoints() {
    const std::vector<QPointF> points{{0.0, 5.0}, {0.5, 7.0}, {1.0, 7.0}};
    const std::vector<QPointF> expected{{0.0, 5.0}, {0.5, 5.0}, {0.5, 7.0}, {1.0, 7.0}, {1.0, 7.0}};
    QCOMPARE(stairOutline(points), expected);
}

// Each row pins maximum, step and decimals for a largest value: a value on a step is kept (100
// stays 100 in steps of 20), one just above moves up (100.4 becomes 125 in steps of 25), and all
// zeros still give a range of 1 so the axis never collapses.
void TstProfilePage::automaticScales_data() {
    QTest::addColumn<double>("largest");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("decimals");
    QTest::newRow("nothing but zeros") << 0.0 << 1.0 << 0.2 << 1;
    QTest::newRow("22") << 22.0 << 25.0 << 5.0 << 0;
    QTest::newRow("26214 W") << 26214.0 << 30000.0 << 10000.0 << 0;
    QTest::newRow("1.6 W") << 1.6 << 2.0 << 0.5 << 1;
    QTest::newRow("0.2 Wh") << 0.2 << 0.2 << 0.05 << 2;
    QTest::newRow("on a step") << 100.0 << 100.0 << 20.0 << 0;
    QTest::newRow("just above a step") << 100.4 << 125.0 << 25.0 << 0;
    QTest::newRow("2 kW") << 2000.0 << 2000.0 << 500.0 << 0;
}

void TstProfilePage::automaticScales() {
    QFETCH(double, largest);
    QFETCH(double, maximum);
    QFETCH(double, step);
    QFETCH(int, decimals);
    // Besides the row's numbers, every scale has to cover the largest value and hold at most five
    // steps, which bounds the ticks the axis creates.
    const AxisScale scale = automaticScale(largest);
    QVERIFY2(qFuzzyCompare(scale.maximum, maximum), qPrintable(QString::number(scale.maximum)));
    QVERIFY2(qFuzzyCompare(scale.step, step), qPrintable(QString::number(scale.step)));
    QCOMPARE(scale.decimals, decimals);
    QVERIFY(scale.maximum >= largest);
    // The tolerance absorbs rounding in the division, as in 0.2 / 0.05.
    QVERIFY(scale.maximum / scale.step <= 5.0 + 1e-9);
}

// The rows fit the step whose spacing, width × minutes / 1440, first reaches the label width: at
// 440 px two hours give about 36.7 px, short of 38, and three hours 55 px, so 180; 960 px gives
// exactly 40 per hour. A zero width leaves one step over the whole day, 1440.
void TstProfilePage::timeLabelSteps_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("labelWidth");
    QTest::addColumn<int>("minutes");
    QTest::newRow("wide") << 2000.0 << 40.0 << 30;
    QTest::newRow("exactly an hour") << 960.0 << 40.0 << 60;
    QTest::newRow("page width") << 440.0 << 38.0 << 180;
    QTest::newRow("narrow") << 120.0 << 40.0 << 480;
    QTest::newRow("not laid out") << 0.0 << 40.0 << 1440;
}

void TstProfilePage::timeLabelSteps() {
    QFETCH(double, width);
    QFETCH(double, labelWidth);
    QFETCH(int, minutes);
    QCOMPARE(timeLabelStepMinutes(width, labelWidth), minutes);
}

// A new page sends nothing, starts in power mode with N1 checked and the picker on Today, and
// holds value 0 with status 1 for all 48 intervals, so an unread interval counts as flagged.
void TstProfilePage::startUpState() {
    const Bench bench;
    const ProfilePage& page = *bench.page;
    QCOMPARE(page.objectName(), QStringLiteral("TabSheet14"));
    // Each named child is looked up under the page by its object name.
    for (const char* name : {"DateTimePicker1", "StringGrid7", "Chart1", "PopupMenu2"})
        QVERIFY2(page.findChild<QObject*>(QString::fromLatin1(name)) != nullptr, name);
    QCOMPARE(page.N1->objectName(), QStringLiteral("N1"));
    QCOMPARE(page.N2->objectName(), QStringLiteral("N2"));
    QCOMPARE(page.Series1->objectName(), QStringLiteral("Series1"));
    // The buffer: nothing read, every interval flagged.
    for (int k = 0; k < 48; ++k) {
        QCOMPARE(page.profile.ProfileValues[std::size_t(k)], std::uint16_t(0));
        QCOMPARE(page.profile.ProfileStatus[std::size_t(k)], std::uint16_t(1));
    }
    // The table stays blank before a read even though the buffer already holds zeros.
    QCOMPARE(bench.valueRow(), QStringList(48, QString()));
    QCOMPARE(page.DateTimePicker1->date(), Today);
    QVERIFY(page.N1->isChecked());
    QVERIFY(!page.N2->isChecked());
    QCOMPARE(page.chartMode(), ChartMode::Power);
    QVERIFY(!page.valueLabelsVisible());
    QCOMPARE(bench.meter.requests().size(), std::size_t(0));
}

// 49 columns are the heading plus the 48 intervals; 48 columns of 37 px cannot fit the page width,
// hence the horizontal scroll bar, while two rows of 18 px fit without a vertical one.
void TstProfilePage::gridLayout() {
    const Bench bench;
    const StringGrid& grid = *bench.page->StringGrid7;
    QCOMPARE(grid.colCount(), 49);
    QCOMPARE(grid.rowCount(), 2);
    QCOMPARE(grid.fixedCols(), 1);
    QCOMPARE(grid.fixedRows(), 1);
    QCOMPARE(grid.colWidth(0), 40);
    for (int col = 1; col <= 48; ++col)
        QCOMPARE(grid.colWidth(col), 37);
    QCOMPARE(grid.rowHeight(0), 18);
    QCOMPARE(grid.rowHeight(1), 18);
    QCOMPARE(grid.cell(0, 0), QStringLiteral("Время"));
    QCOMPARE(grid.cell(0, 1), QStringLiteral(" Вт*ч"));
    QCOMPARE(grid.toolTip(), QStringLiteral("Красным выделены ошибки"));
    QCOMPARE(grid.horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(grid.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(grid.editing());
}

void TstProfilePage::pickerSpeaksRussian() {
    // Whatever the system's locale, the picker and its calendar speak Russian.
    const QLocale system;
    // English is the default only while the page is built and is restored before any check can
    // return early, so a pass shows the picker sets Russian itself rather than inheriting the
    // default, and later tests keep the system locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const Bench bench;
    QLocale::setDefault(system);
    const QDateEdit& picker = *bench.page->DateTimePicker1;
    QCOMPARE(picker.locale().language(), QLocale::Russian);
    QVERIFY(picker.calendarPopup());
    QVERIFY(picker.calendarWidget() != nullptr);
    QCOMPARE(picker.calendarWidget()->locale().language(), QLocale::Russian);
    QCOMPARE(picker.calendarWidget()->locale().standaloneMonthName(12), QStringLiteral("декабрь"));
    // A Russian week starts on Monday.
    QCOMPARE(picker.calendarWidget()->firstDayOfWeek(), Qt::Monday);
    // Date only: day, month and year, no time.
    QCOMPARE(picker.displayedSections(),
             QDateTimeEdit::DaySection | QDateTimeEdit::MonthSection | QDateTimeEdit::YearSection);
    // Today, 11 December 2026, as day, month and year with dots.
    QCOMPARE(picker.text(), QStringLiteral("11.12.2026"));
}

// Before any read the chart keeps its built look: kilowatt title, range 0 to 22 with four minor
// ticks, no legend or title, and 49 points at zero.
void TstProfilePage::designChart() {
    const Bench bench;
    const ProfilePage& page = *bench.page;
    QCOMPARE(page.LeftAxis->titleText(), DesignTitle);
    QCOMPARE(page.LeftAxis->min(), 0.0);
    QCOMPARE(page.LeftAxis->max(), 22.0);
    QCOMPARE(page.LeftAxis->minorTickCount(), 4);
    QVERIFY(!page.BottomAxis->isLineVisible());
    QCOMPARE(page.BottomAxis->min(), 0.0);
    QCOMPARE(page.BottomAxis->max(), 1.0);
    QVERIFY(!page.Chart1->chart()->legend()->isVisible());
    QCOMPARE(page.Chart1->chart()->title(), QString());
    QCOMPARE(page.Series1->color(), QColor(255, 0, 128));
    QCOMPARE(page.Chart1->chart()->plotAreaBackgroundBrush().color(), QColor(255, 255, 128));
    // 49 points: x = k/48 and the closing 1.0, all at zero.
    const std::vector<QPointF> points = page.chartPoints();
    QCOMPARE(int(points.size()), 49);
    for (int k = 0; k < 48; ++k)
        QCOMPARE(points[std::size_t(k)], QPointF(double(k) / 48, 0.0));
    QCOMPARE(points.back(), QPointF(1.0, 0.0));
}

// Date bytes are day, month and two-digit year, each one BCD byte: 30 April 2000 becomes 30 04 00,
// 7 March 2006 becomes 07 03 06.
void TstProfilePage::readRequests_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QByteArray>("dateBytes");
    QTest::newRow("7 March 2006") << QDate(2006, 3, 7) << QByteArray::fromHex("070306");
    QTest::newRow("2000") << QDate(2000, 4, 30) << QByteArray::fromHex("300400");
    QTest::newRow("2009") << QDate(2009, 1, 9) << QByteArray::fromHex("090109");
    QTest::newRow("2010") << QDate(2010, 10, 10) << QByteArray::fromHex("101010");
}

// A read sends block numbers 0 to 5 in order, each followed by the date bytes; comparing the whole
// list also fails on any extra or repeated request.
void TstProfilePage::readRequests() {
    QFETCH(QDate, date);
    QFETCH(QByteArray, dateBytes);
    Bench bench;
    bench.page->DateTimePicker1->setDate(date);
    bench.page->Button66Click();
    QCOMPARE(bench.status, Success);
    std::vector<QByteArray> expected;
    for (int block = 0; block < 6; ++block)
        expected.push_back(test::requestFrame(0x37, QByteArray(1, char(block)) + dateBytes));
    QCOMPARE(bench.meter.requests(), expected);
}

// A record is value low byte, value high byte, status. Energy is value / 5 in whole units, power
// value × 0.4 and consumption value × 0.2; a nonzero status plots 0 while the table still shows
// the energy. D2 04 00 is 1234, giving 246, 493.6 and 246.8; labels use a decimal comma.
void TstProfilePage::readCases_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("energy");
    QTest::addColumn<double>("power");
    QTest::addColumn<double>("consumption");
    QTest::addColumn<QString>("label"); // value label in power mode
    QTest::newRow("65535") << QByteArray::fromHex("FFFF00") << "13107" << 26214.0 << 13107.0
                           << "26214";
    QTest::newRow("4") << QByteArray::fromHex("040000") << "0" << 1.6 << 0.8 << "1,6";
    QTest::newRow("status 2, value 500")
        << QByteArray::fromHex("F40102") << "100" << 0.0 << 0.0 << "0";
    QTest::newRow("1234") << QByteArray::fromHex("D20400") << "246" << 493.6 << 246.8 << "493,6";
}

// The read leaves power mode; N2Click then replots the same buffer as consumption without moving
// any x.
void TstProfilePage::readCases() {
    QFETCH(QByteArray, record);
    QFETCH(QString, energy);
    QFETCH(double, power);
    QFETCH(double, consumption);
    QFETCH(QString, label);
    Bench bench;
    bench.answerEveryBlockWith(record);
    bench.page->Button66Click();
    QCOMPARE(bench.status, Success);
    QCOMPARE(bench.valueRow(), QStringList(48, energy));
    QCOMPARE(bench.page->LeftAxis->titleText(), PowerTitle);
    // 49 equal values, the closing point repeating the last interval.
    QCOMPARE(bench.chartValues(), QList<double>(49, power));
    QCOMPARE(bench.page->valueLabelTexts(), QStringList(48, label));
    bench.page->N2Click();
    QCOMPARE(bench.page->LeftAxis->titleText(), ConsumptionTitle);
    QCOMPARE(bench.chartValues(), QList<double>(49, consumption));
    // x stays where the intervals start.
    const std::vector<QPointF> points = bench.page->chartPoints();
    for (int k = 0; k < 48; ++k)
        QCOMPARE(points[std::size_t(k)].x(), double(k) / 48);
    QCOMPARE(points.back().x(), 1.0);
}

// Reads whatever day the meter's store holds for 26 November and rebuilds the expected row and
// chart from its records with the page's own formulas.
void TstProfilePage::readFromTheMeter() {
    Bench bench;
    const QDate date(2026, 11, 26);
    bench.page->DateTimePicker1->setDate(date);
    bench.page->Button66Click();
    const ProfileData::Day day = bench.profileData().day(date);
    QStringList energies;
    QList<double> powers;
    for (const ProfileData::Record& record : day) {
        // Integer division, as the table shows whole units: 4 / 5 shows 0.
        energies.append(QString::number(record.value / 5));
        powers.append(record.status != 0 ? 0.0 : record.value * 4 / 10.0);
    }
    // The closing point repeats the last interval's power.
    powers.append(powers.back());
    QCOMPARE(bench.valueRow(), energies);
    QCOMPARE(bench.chartValues(), powers);
}

void TstProfilePage::failedBlockLeavesTableAndChart_data() {
    QTest::addColumn<int>("failingBlock");
    // One row per block, 0 to 5, that the meter leaves unanswered.
    for (int block = 0; block < 6; ++block)
        QTest::addRow("block %d", block) << block;
}

// A complete read of 1 December, then a read of 2 December that fails at the given block; table
// and chart must keep showing the first day.
void TstProfilePage::failedBlockLeavesTableAndChart() {
    QFETCH(int, failingBlock);
    Bench bench;
    const QDate first(2026, 12, 1);
    const QDate second(2026, 12, 2);
    bench.profileData().setDay(first, plainDay(1000));
    bench.profileData().setDay(second, plainDay(3000));
    bench.page->DateTimePicker1->setDate(first);
    bench.page->Button66Click();
    const QStringList shownTable = bench.valueRow();
    const QList<double> shownChart = bench.chartValues();
    // 1000 / 5 for interval 0 of the first day.
    QCOMPARE(shownTable.first(), QStringLiteral("200"));

    // So the count below holds the second read's requests alone.
    bench.meter.clearRequests();
    bench.page->DateTimePicker1->setDate(second);
    bench.failAtRequest(failingBlock);
    bench.page->Button66Click();
    QCOMPARE(bench.status, NoReply);
    // The read stops at the first unanswered request: the blocks before it and the silent one are
    // sent, none after it.
    QCOMPARE(int(bench.meter.requests().size()), failingBlock + 1);
    // Table and chart still show the first day.
    QCOMPARE(bench.valueRow(), shownTable);
    QCOMPARE(bench.chartValues(), shownChart);
    QCOMPARE(bench.page->LeftAxis->titleText(), PowerTitle);
    // The buffer holds the second day's blocks that arrived, the first day's after them; a mode
    // choice plots that mix.
    bench.page->N2Click();
    QList<double> mixed;
    for (int k = 0; k < 48; ++k)
        mixed.append((k < 8 * failingBlock ? 3000 : 1000) / 5.0 + k);
    mixed.append(mixed.back());
    QCOMPARE(bench.chartValues(), mixed);
    QCOMPARE(bench.valueRow(), shownTable);
}

void TstProfilePage::failedFirstReadKeepsDesign() {
    Bench bench;
    bench.failAtRequest(3);
    bench.page->Button66Click();
    QCOMPARE(int(bench.meter.requests().size()), 4);
    QCOMPARE(bench.valueRow(), QStringList(48, QString()));
    QCOMPARE(bench.page->LeftAxis->titleText(), DesignTitle);
    QCOMPARE(bench.page->LeftAxis->max(), 22.0);
    QCOMPARE(bench.chartValues(), QList<double>(49, 0.0));
    QVERIFY(bench.page->N1->isChecked());
}

// Record 0A 00 00 is value 10: power 4, consumption 2. Each successful read goes back to power
// mode and moves the mark to N1, even when consumption was chosen before it.
void TstProfilePage::powerAfterEveryRead() {
    Bench bench;
    bench.answerEveryBlockWith(QByteArray::fromHex("0A0000"));
    bench.page->N2Click();
    QVERIFY(bench.page->N2->isChecked());
    QVERIFY(!bench.page->N1->isChecked());
    for (int read = 0; read < 2; ++read) {
        bench.page->Button66Click();
        QVERIFY(bench.page->N1->isChecked());
        QVERIFY(!bench.page->N2->isChecked());
        QCOMPARE(bench.page->chartMode(), ChartMode::Power);
        QCOMPARE(bench.page->LeftAxis->titleText(), PowerTitle);
        QCOMPARE(bench.chartValues(), QList<double>(49, 4.0));
        bench.page->N2Click();
        QCOMPARE(bench.chartValues(), QList<double>(49, 2.0));
    }
}

using ModeHandler = void (ProfilePage::*)();

void TstProfilePage::modesBeforeRead_data() {
    QTest::addColumn<bool>("power");
    QTest::addColumn<QString>("title");
    QTest::newRow("N1") << true << PowerTitle;
    QTest::newRow("N2") << false << ConsumptionTitle;
}

// A mode chosen before any read drops the design title and 0..22 range for the mode's own title
// and the automatic scale of all-zero values.
void TstProfilePage::modesBeforeRead() {
    QFETCH(bool, power);
    QFETCH(QString, title);
    Bench bench;
    ProfilePage& page = *bench.page;
    // Leave the start-up mark first, so that the check mark really moves.
    if (power)
        page.N2Click();
    power ? page.N1Click() : page.N2Click();
    QCOMPARE(page.N1->isChecked(), power);
    QCOMPARE(page.N2->isChecked(), !power);
    QCOMPARE(page.LeftAxis->titleText(), title);
    // The design range is gone: the maximum follows the values, here nothing but zeros.
    QCOMPARE(page.LeftAxis->min(), 0.0);
    QVERIFY(page.LeftAxis->max() > 0.0);
    QVERIFY(page.LeftAxis->max() != 22.0);
    QCOMPARE(bench.chartValues(), QList<double>(49, 0.0));
    QCOMPARE(int(page.chartPoints().size()), 49);
    QCOMPARE(bench.meter.requests().size(), std::size_t(0));
}

// The menu holds N1 then N2; triggering them switches the mode and moves the mark, and triggering
// the checked one again leaves it checked.
void TstProfilePage::menuRunsTheModes() {
    Bench bench;
    bench.show();
    ProfilePage& page = *bench.page;
    QCOMPARE(page.PopupMenu2->actions(), (QList<QAction*>{page.N1, page.N2}));
    QCOMPARE(page.N1->text(), QStringLiteral("Мощность"));
    QCOMPARE(page.N2->text(), QStringLiteral("Потребление"));
    bench.answerEveryBlockWith(QByteArray::fromHex("0A0000"));
    page.Button66Click();
    page.N2->trigger();
    QCOMPARE(page.chartMode(), ChartMode::Consumption);
    QVERIFY(page.N2->isChecked());
    QVERIFY(!page.N1->isChecked());
    // Choosing the checked item again keeps its mark.
    page.N2->trigger();
    QVERIFY(page.N2->isChecked());
    page.N1->trigger();
    QCOMPARE(page.chartMode(), ChartMode::Power);
    QVERIFY(page.N1->isChecked());
    QVERIFY(!page.N2->isChecked());
    // The menu opens on the chart.
    emit page.Chart1->customContextMenuRequested(QPoint(40, 40));
    QVERIFY(page.PopupMenu2->isVisible());
    page.PopupMenu2->close();
}

// The axis maximum follows the largest plotted value: 65535 gives power 26214 and consumption
// 13107, while the flagged 65535 plots 0 and does not count. A later read of plainDay(100) tops
// out at value 335, power 134, and the maximum falls with it.
void TstProfilePage::automaticAxisAfterRead() {
    Bench bench;
    ProfileData::Day day = plainDay(0);
    day[30] = {65535, 0};
    day[31] = {65535, 2}; // flagged: plotted as 0, so it does not set the maximum
    bench.profileData().setDay(Today, day);
    bench.page->Button66Click();
    QCOMPARE(bench.page->LeftAxis->min(), 0.0);
    QCOMPARE(bench.page->LeftAxis->max(), automaticScale(26214.0).maximum);
    bench.page->N2Click();
    QCOMPARE(bench.page->LeftAxis->max(), automaticScale(13107.0).maximum);
    // A quieter day gets a lower axis.
    bench.profileData().setDay(Today, plainDay(100));
    bench.page->Button66Click();
    QCOMPARE(bench.page->LeftAxis->max(), automaticScale((100 + 5 * 47) * 0.4).maximum);
}

// The axis makes a tick for every step of its range the moment either changes: a range of the
// new scale in the steps of the old one (0..30000 in steps of 0.2) froze the window for minutes.
void TstProfilePage::axisNeverHoldsARangeInTheOtherScalesSteps_data() {
    QTest::addColumn<int>("firstBase");
    QTest::addColumn<int>("secondBase");
    QTest::newRow("quiet day, then a full one") << 0 << 65000;
    QTest::newRow("full day, then a quiet one") << 65000 << 0;
    // Each value is base + k capped at 65535; firstBase -1 skips the first read, so the starting
    // scale is the built 0 to 22 one.
    QTest::newRow("design scale, then a full day") << -1 << 65000;
}

// watch keeps the largest tick count seen at any range or step signal during the second read; it
// must stay within the larger of the counts before and after, which holds only if range and step
// never pair one scale's range with the other's step.
void TstProfilePage::axisNeverHoldsARangeInTheOtherScalesSteps() {
    QFETCH(int, firstBase);
    QFETCH(int, secondBase);
    Bench bench;
    QValueAxis* axis = bench.page->LeftAxis;
    const auto read = [&bench](int base) {
        ProfileData::Day day;
        for (int k = 0; k < 48; ++k)
            day[std::size_t(k)] = {std::uint16_t(std::min(65535, base + k)), 0};
        bench.profileData().setDay(Today, day);
        bench.page->Button66Click();
    };
    if (firstBase >= 0)
        read(firstBase);
    // Ticks of the scale in place, the minimum taken as 0.
    const double before = axis->max() / axis->tickInterval();
    double most = 0;
    const auto watch = [axis, &most] {
        most = std::max(most, (axis->max() - axis->min()) / axis->tickInterval());
    };
    // Connected only now, so only the second read's changes are watched.
    connect(axis, &QValueAxis::rangeChanged, this, watch);
    connect(axis, &QValueAxis::tickIntervalChanged, this, watch);
    read(secondBase);
    const double after = axis->max() / axis->tickInterval();
    // Zero would mean no signal fired and the bound below proved nothing.
    QVERIFY2(most > 0, "the scale did not change");
    QVERIFY2(most <= std::max(before, after) + 1e-9,
             qPrintable(QStringLiteral("%1 steps at one moment, %2 before and %3 after")
                            .arg(most)
                            .arg(before)
                            .arg(after)));
}

// A double-click on the chart's viewport shows the value labels and Chart1DblClick hides them
// again; with plainDay(2500) interval 0 shows 1000 and interval 47 1094, whole values without
// decimals.
void TstProfilePage::valueLabelsToggle() {
    Bench bench;
    bench.show();
    ProfilePage& page = *bench.page;
    bench.profileData().setDay(Today, plainDay(2500));
    page.Button66Click();
    QVERIFY(!page.valueLabelsVisible());
    QTest::mouseDClick(page.Chart1->viewport(), Qt::LeftButton, {}, QPoint(200, 100));
    QVERIFY(page.valueLabelsVisible());
    const QStringList texts = page.valueLabelTexts();
    QCOMPARE(texts.first(), QStringLiteral("1000"));
    QCOMPARE(texts.last(), QStringLiteral("1094")); // (2500 + 235) * 0.4
    // Every label stands in the plot area, over its own stair.
    const QRectF plotArea = page.Chart1->chart()->plotArea();
    int k = 0;
    // The value labels are the chart's simple text children; each must lie vertically inside the
    // plot area, inside the chart and centred on its interval.
    for (const QGraphicsItem* item : page.Chart1->chart()->childItems()) {
        const auto* label = dynamic_cast<const QGraphicsSimpleTextItem*>(item);
        if (label == nullptr)
            continue;
        QVERIFY(label->isVisible());
        const QRectF box = label->mapRectToParent(label->boundingRect());
        QVERIFY2(box.top() >= plotArea.top() - 0.5 && box.bottom() <= plotArea.bottom() + 0.5,
                 qPrintable(label->text()));
        QVERIFY(page.Chart1->chart()->rect().contains(box));
        // Interval k spans plotArea.width / 48 from the left edge, so its middle lies at (k + 0.5)
        // / 48 of the width.
        const double stairMiddle = plotArea.left() + plotArea.width() * (k + 0.5) / 48;
        QVERIFY(std::abs(box.center().x() - stairMiddle) < 1.5);
        ++k;
    }
    // 48 labels, one per interval; the closing point gets none.
    QCOMPARE(k, 48);
    page.Chart1DblClick();
    QVERIFY(!page.valueLabelsVisible());
    // Nothing else changes with the labels.
    QCOMPARE(page.LeftAxis->titleText(), PowerTitle);
    QCOMPARE(bench.chartValues().first(), 1000.0);
}

// The bottom axis relabels on resize: labels run from 00:00 to 24:00, spaced at least the width of
// 00:00 plus 4 px, each drawn in full, and a wider page gets more of them.
void TstProfilePage::timeLabelsFitThePage() {
    Bench bench;
    bench.show();
    // Processing events after the resize lets the chart lay out again and the page recompute its
    // labels before they are read.
    const auto labelsAt = [&](int width) {
        bench.page->resize(width, 285);
        QCoreApplication::processEvents();
        return bench.page->BottomAxis->categoriesLabels();
    };
    for (const int width : {505, 1200}) {
        const QStringList labels = labelsAt(width);
        QVERIFY(labels.size() >= 3);
        QCOMPARE(labels.first(), QStringLiteral("00:00"));
        QCOMPARE(labels.last(), QStringLiteral("24:00"));
        const QFontMetrics metrics(bench.page->BottomAxis->labelsFont());
        // The labels are taken as evenly spaced over the plot area: n labels leave n - 1 gaps.
        const double spacing =
            bench.page->Chart1->chart()->plotArea().width() / (labels.size() - 1);
        QVERIFY2(spacing >= metrics.horizontalAdvance(QStringLiteral("00:00")) + 4,
                 qPrintable(QStringLiteral("%1 px at %2").arg(spacing).arg(width)));
        for (const QString& label : labels)
            QVERIFY(QTime::fromString(label, QStringLiteral("hh:mm")).isValid() ||
                    label == QStringLiteral("24:00"));
        // The chart draws every one of them whole: none is cut short to "0...".
        const QStringList drawn = shownTexts(*bench.page->Chart1->chart());
        for (const QString& label : labels)
            QVERIFY2(drawn.contains(label), qPrintable(drawn.join(u' ')));
    }
    // More room, more labels.
    QVERIFY(labelsAt(1200).size() > labelsAt(505).size());
}

// Intervals 1, 3 and 40 get statuses 2, 1 and 0x80, so columns 2, 4 and 41 must paint red; any
// nonzero status marks a cell, and every cell still draws its number.
void TstProfilePage::flaggedCellsPaintedRed() {
    Bench bench;
    ProfileData::Day day = plainDay(500);
    day[1].status = 2;
    day[3].status = 1;
    day[40].status = 0x80;
    bench.profileData().setDay(Today, day);
    bench.show();
    bench.page->Button66Click();
    StringGrid& grid = *bench.page->StringGrid7;
    // The row is still the numbers, the marks are only the colour.
    QCOMPARE(grid.cell(2, 1), QString::number((500 + 5) / 5));
    grid.setSelection({45, 1, 45, 1}); // the selection away from the cells looked at
    grid.horizontalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    QImage image = grid.viewport()->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    // cellRect is in logical pixels and the grab in device pixels, so both corner and size are
    // scaled.
    const auto region = [&](int col, int row) {
        const QRect rect = grid.cellRect(col, row);
        return QRect((rect.topLeft() * scale), rect.size() * scale);
    };
    for (int col = 1; col <= 6; ++col) {
        const bool flagged = col == 2 || col == 4;
        QVERIFY2(inkPixels(image, region(col, 1)) > 0, qPrintable(QString::number(col)));
        QCOMPARE(redPixels(image, region(col, 1)) > 0, flagged);
        QCOMPARE(redPixels(image, region(col, 0)), 0); // headings never
    }
    // Interval 40 is in column 41, out of view until scrolled to.
    grid.scrollToBottom();
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    image = grid.viewport()->grab().toImage();
    QVERIFY(!grid.cellRect(41, 1).isEmpty());
    QVERIFY(redPixels(image, region(41, 1)) > 0);
    // Column 42 is interval 41, status 0.
    QCOMPARE(redPixels(image, region(42, 1)), 0);

    // The marks follow the status of the next read.
    bench.profileData().setDay(Today, plainDay(500));
    bench.page->Button66Click();
    grid.horizontalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    image = grid.viewport()->grab().toImage();
    QCOMPARE(redPixels(image, region(2, 1)), 0);
    QCOMPARE(redPixels(image, region(4, 1)), 0);
}

// readProfileDay fills page.profile over the link without touching the widgets, and
// markBlockUnread(5) resets intervals 40 to 47; table and chart keep the last read until a mode
// choice replots the chart alone and showBuffer refreshes both.
void TstProfilePage::bufferFilledWithoutRedraw() {
    Bench bench;
    ProfilePage& page = *bench.page;
    bench.answerEveryBlockWith(QByteArray::fromHex("0A0000"));
    page.Button66Click();
    const QStringList table = bench.valueRow();
    const QList<double> chart = bench.chartValues();
    // What the export does: fill the buffer day by day without the page.
    bench.meter.clearRawReplies();
    bench.profileData().setDay(QDate(2026, 12, 5), plainDay(50));
    QVERIFY(readProfileDay(bench.link, QDate(2026, 12, 5), page.profile));
    page.profile.markBlockUnread(5);
    QCOMPARE(bench.valueRow(), table);
    QCOMPARE(bench.chartValues(), chart);
    // A mode choice plots what the export left.
    page.N2Click();
    // Interval 0 has value 50, consumption 10; interval 39 is (50 + 195) × 0.2 = 49; interval 40
    // opens the reset block and plots 0.
    QCOMPARE(bench.chartValues()[0], 10.0);
    QCOMPARE(bench.chartValues()[39], (50 + 5 * 39) * 0.2);
    QCOMPARE(bench.chartValues()[40], 0.0);
    QCOMPARE(bench.valueRow(), table);
    // showBuffer brings the table along too.
    page.showBuffer();
    QCOMPARE(bench.valueRow()[0], QStringLiteral("10"));
    QCOMPARE(bench.valueRow()[47], QStringLiteral("0"));
    // showBuffer keeps the chosen mode, unlike a read, which returns to power.
    QCOMPARE(page.chartMode(), ChartMode::Consumption);
}

// The page-wide read is the single Button66Click step, run for meter types 512 and 513, and
// running it sends the six block requests; there is nothing to write.
void TstProfilePage::stepTables() {
    Bench bench;
    const std::vector<PageStep> read = bench.page->readSteps();
    QCOMPARE(int(read.size()), 1);
    QCOMPARE(QString::fromLatin1(read[0].handler), QStringLiteral("Button66Click"));
    QVERIFY(read[0].runsFor(512));
    QVERIFY(read[0].runsFor(513));
    read[0].run();
    QCOMPARE(int(bench.meter.requests().size()), 6);
    QVERIFY(bench.page->writeSteps().empty());
}

// At 505 × 285 the grid sits at most 4 px above the page's lower edge with both rows and its
// scroll bar visible; the chart lies above it, with the picker inside the chart's top strip, no
// narrower than its size hint, over a plot area wider than 300 px and taller than 100 px.
void TstProfilePage::fitsThePageArea() {
    Bench bench;
    bench.show();
    const ProfilePage& page = *bench.page;
    const QRect area = page.rect();
    // The table at the bottom with both rows and its scroll bar whole.
    const StringGrid& grid = *page.StringGrid7;
    QVERIFY(area.contains(grid.geometry()));
    QVERIFY(area.bottom() - grid.geometry().bottom() <= 4);
    QVERIFY(grid.viewport()->height() >= grid.rowHeight(0) + grid.rowHeight(1) + 2);
    QVERIFY(grid.horizontalScrollBar()->isVisible());
    // The chart above it, the picker in the chart's top strip, above the plot area.
    QVERIFY(page.Chart1->geometry().bottom() < grid.geometry().top());
    const QRect picker = page.DateTimePicker1->geometry();
    QVERIFY(page.Chart1->rect().contains(picker));
    QVERIFY(picker.bottom() < page.Chart1->chart()->plotArea().top());
    QVERIFY(page.DateTimePicker1->width() >= page.DateTimePicker1->sizeHint().width());
    QVERIFY(page.Chart1->chart()->plotArea().width() > 300);
    QVERIFY(page.Chart1->chart()->plotArea().height() > 100);
}

// QTEST_MAIN supplies main with the application object the widgets need; the moc output is
// included because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstProfilePage)
#include "tst_profile_page.moc"
