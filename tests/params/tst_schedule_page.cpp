/*
 * Drives the schedule page against a virtual meter, with no window needed for most checks. Each
 * test builds a Bench, which seeds the meter and the model, and then calls the page's handlers
 * directly or sends it keys. It then checks grid cells, model lines, the frames the meter
 * received, the status text and any message boxes. A read (Button12Click) sends one 0x31 request
 * per day type of the selected month, and a write (Button11Click) sends one 0x11 frame per day
 * type, with sixteen point bytes and a selector. Grid row r shows day type r-1, and columns 2p-1
 * and 2p hold point p's time and tariff.
 */
#include "params/schedule_page.h"
#include "support/line_bytes.h"
#include "support/page_bench.h"

#include "base/error.h"
#include "link/crc.h"
#include "link/meter_link.h"
#include "link/test_clock.h"
#include "sim/virtual_meter.h"
#include "sim/virtual_meter_port.h"
#include "widgets/drop_down_combo_box.h"
#include "widgets/scripted_dialogs.h"
#include "widgets/string_grid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QtTest>

#include <stdexcept>

using namespace orvital;

namespace {

// NoReply is the status text when the meter stays silent, and SizeMismatch is the message box text
// for a paste whose block differs in size from the selection.
const QString NoReply = QStringLiteral("Ошибка обмена 1!");
const QString SizeMismatch =
    QStringLiteral("Размер области копирование не совпадает с размером выделения");

// The page on a virtual meter at address 0, as start-up leaves it: the default schedule in the
// model and January in the grid. The meter holds 07:00 tariff 1, 22:00 tariff 2 for every day
// type of every month, the rest inactive.
struct Bench : test::PageBench {
    // Base classes are built before members, so ctx is ready when the page is built.
    SchedulePage page{ctx};

    Bench() {
        // Every point is first reset to inactive, so only points 1 and 2 are set, whatever the
        // meter held before.
        for (int month = 0; month < 12; ++month) {
            for (int dayType = 0; dayType < 8; ++dayType) {
                for (int point = 0; point < 8; ++point)
                    meter.setSchedulePoint(month, dayType, point, SchedulePoint::inactive());
                meter.setSchedulePoint(month, dayType, 0, SchedulePoint::at(7, 0, 1));
                meter.setSchedulePoint(month, dayType, 1, SchedulePoint::at(22, 0, 2));
            }
        }
        page.TarRas.setLines(ScheduleModel::defaultLines());
        // Called after the model is filled, because layoutGrid loads January from the model into
        // the grid.
        page.layoutGrid();
    }

    // Controls are found by objectName. A missing one throws instead of returning null, so a
    // renamed control fails at the lookup, not later as a crash.
    template <class T> T* child(const char* name) const {
        auto* found = page.findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr)
            throw std::runtime_error(std::string("no control ") + name);
        return found;
    }
    StringGrid* grid() const { return child<StringGrid>("StringGrid1"); }
    DropDownComboBox* months() const { return child<DropDownComboBox>("ComboBox6"); }

    // The month as the program selects it (no hooks run).
    void showMonth(int month) {
        months()->setCurrentIndex(month);
        // LoadTarRas fills the grid from the model's lines for that month, not from the meter.
        page.LoadTarRas();
    }
    // Time and tariff cells of points 1..8 in one grid row.
    QStringList row(int r) const {
        QStringList cells;
        // Column 0 holds the day abbreviations, so points start at column 1.
        for (int col = 1; col <= 16; ++col)
            cells.append(grid()->cell(col, r));
        return cells;
    }
    void setRow(int r, const QStringList& cells) {
        for (int col = 1; col <= 16; ++col)
            grid()->setCell(col, r, col - 1 < cells.size() ? cells[col - 1] : QString());
    }
    QString modelLine(int month, int dayType) const {
        // Same layout as the model: 9 lines per month, the title first.
        return page.TarRas.line(9 * month + 1 + dayType);
    }
};

QByteArray bytes(const char* hex) {
    return QByteArray::fromHex(hex);
}

QByteArray frame(std::uint8_t command, const QByteArray& data) {
    return test::requestFrame(command, data);
}

QByteArray selector(int month, int dayType) {
    // The month goes in the high nibble and the day type in the low one: (4, 1) gives 0x41.
    return QByteArray(1, char(16 * month + dayType));
}

// A grid row of the given points followed by inactive ones, as a read shows it.
QStringList readRow(const QStringList& points) {
    // A read shows inactive points as "*", while a load from the model shows them empty (see
    // loadedRow).
    QStringList cells = points;
    while (cells.size() < 16)
        cells.append(QStringLiteral("*"));
    return cells;
}

const QStringList DefaultPoints = {"07:00", "1", "22:00", "2"};

// A block of the grid, corners included, as a column of a data table.
QRect block(int left, int top, int right, int bottom) {
    return QRect(QPoint(left, top), QPoint(right, bottom));
}
GridRect cellsOf(const QRect& block) {
    // Converts the corners to GridRect's left, top, right, bottom order, which setSelection takes.
    return {block.left(), block.top(), block.right(), block.bottom()};
}

QStringList emptyRow() {
    return QStringList(16, QString());
}

QStringList loadedRow(const QStringList& points) {
    // A row as LoadTarRas shows it: missing points are empty, not "*".
    QStringList cells = points;
    while (cells.size() < 16)
        cells.append(QString());
    return cells;
}

} // namespace

class TstSchedulePage : public QObject {
    Q_OBJECT

private slots:
    void controls();
    void weekdayNames_data();
    void weekdayNames();
    void readPoint_data();
    void readPoint();
    void readKeepsEveryPointInTheModel();
    void failedReadLeavesModel_data();
    void failedReadLeavesModel();
    void writePoint_data();
    void writePoint();
    void tariffBeyondByteStopsWrite_data();
    void tariffBeyondByteStopsWrite();
    void defaultGridWrite_data();
    void defaultGridWrite();
    void failedWriteStops();
    void modelLineLayout_data();
    void modelLineLayout();
    void shortModel();
    void editModeToggles();
    void typingStoresEveryKeystroke();
    void pasteBlock();
    void pasteSizeMismatch();
    void pasteKeepsEveryPoint_data();
    void pasteKeepsEveryPoint();
    void editorClosesOnTextTheModelKeeps_data();
    void editorClosesOnTextTheModelKeeps();
    void listOpeningStoresShownMonth();
    void keyboardChangeLoadsWithoutStoring();
    void layoutGridShowsJanuary();
};

void TstSchedulePage::controls() {
    Bench b;
    QCOMPARE(b.page.objectName(), QStringLiteral("TabSheet1"));
    QVERIFY(!b.page.findChildren<QLabel*>().isEmpty());
    QCOMPARE(b.page.findChildren<QLabel*>().first()->text(),
             QStringLiteral("Таблица временных точек смены тарифа"));

    StringGrid* grid = b.grid();
    QCOMPARE(grid->colCount(), 17);
    QCOMPARE(grid->rowCount(), 9);
    QCOMPARE(grid->fixedCols(), 1);
    QCOMPARE(grid->fixedRows(), 1);
    // Widths add up to 20 + 8 * (33 + 12) = 380 pixels.
    QCOMPARE(grid->colWidth(0), 20);
    for (int p = 1; p <= 8; ++p) {
        QCOMPARE(grid->cell(2 * p - 1, 0), QStringLiteral("Тчк.%1").arg(p));
        QCOMPARE(grid->cell(2 * p, 0), QStringLiteral("Т"));
        QCOMPARE(grid->colWidth(2 * p - 1), 33);
        QCOMPARE(grid->colWidth(2 * p), 12);
    }
    for (int r = 0; r < 9; ++r)
        QCOMPARE(grid->rowHeight(r), 18);
    QCOMPARE(grid->cell(0, 8), QStringLiteral("Пр"));
    // The first row's label follows the system locale, while the last row, "Пр", is fixed.
    QCOMPARE(grid->cell(0, 1), weekdayAbbreviations(QLocale::system()).first());
    QCOMPARE(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(grid->rangeSelect());
    QVERIFY(!grid->editing());
    QCOMPARE(grid->toolTip().split(QLatin1Char('\n')),
             QStringList(
                 {"Для перехода в режим", "редактирования вызовите", "меню правой кнопкой мыши"}));

    QMenu* menu = grid->popupMenu();
    QVERIFY(menu != nullptr);
    QCOMPARE(menu->objectName(), QStringLiteral("PopupMenu1"));
    const QList<QAction*> items = menu->actions();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0]->objectName(), QStringLiteral("Edit10"));
    QCOMPARE(items[0]->text(), QStringLiteral("Edit"));
    QVERIFY(items[0]->isCheckable());
    QVERIFY(!items[0]->isChecked());
    QCOMPARE(items[1]->objectName(), QStringLiteral("Copy1"));
    QCOMPARE(items[1]->text(), QStringLiteral("Copy"));
    QCOMPARE(items[1]->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
    QCOMPARE(items[2]->objectName(), QStringLiteral("Paste1"));
    QCOMPARE(items[2]->text(), QStringLiteral("Paste"));
    QCOMPARE(items[2]->shortcut(), QKeySequence(QStringLiteral("Ctrl+V")));

    // Every heading and every text of the default month fits its cell, and the page fits the
    // window's page area.
    const QFontMetrics metrics(grid->font());
    // Each text must leave at least 3 pixels of its column free.
    for (int r = 0; r < 9; ++r)
        for (int col = 0; col < 17; ++col)
            QVERIFY2(metrics.horizontalAdvance(grid->cell(col, r)) <= grid->colWidth(col) - 3,
                     qPrintable(grid->cell(col, r)));
    QVERIFY(b.page.minimumSizeHint().width() <= 505);
    QVERIFY(b.page.minimumSizeHint().height() <= 285);

    DropDownComboBox* months = b.months();
    QCOMPARE(months->count(), 12);
    QCOMPARE(months->itemText(0), QStringLiteral("январь"));
    QCOMPARE(months->itemText(4), QStringLiteral("май"));
    QCOMPARE(months->itemText(11), QStringLiteral("декабрь"));
    QCOMPARE(months->maxVisibleItems(), 12);
}

void TstSchedulePage::weekdayNames_data() {
    // A locale's weekday abbreviations are used only when they fit the column; English and C fall
    // back to the Russian ones.
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QStringList>("names");
    const QStringList russian = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
    QTest::newRow("Russian, capitalised") << QLocale(QLocale::Russian) << russian;
    QTest::newRow("German fits the column")
        << QLocale(QLocale::German) << QStringList({"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"});
    QTest::newRow("English too long") << QLocale(QLocale::English) << russian;
    QTest::newRow("C too long") << QLocale::c() << russian;
}

void TstSchedulePage::weekdayNames() {
    QFETCH(QLocale, locale);
    QFETCH(QStringList, names);
    QCOMPARE(weekdayAbbreviations(locale), names);
}

void TstSchedulePage::readPoint_data() {
    // The first byte carries the tariff in its top two bits and the hour as two decimal digits
    // below them. 0x47 is tariff 2 at hour 07, 0xC7 is tariff 4, and 0x80 is tariff 3 at hour 00.
    // FFFF, an hour of 24 and a minute of 60 all read as "*" in both cells.
    QTest::addColumn<QByteArray>("point");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("tariff");
    QTest::newRow("47 30") << bytes("4730") << "07:30"
                           << "2";
    QTest::newRow("C7 00") << bytes("C700") << "07:00"
                           << "4";
    QTest::newRow("23 59") << bytes("2359") << "23:59"
                           << "1";
    QTest::newRow("80 00") << bytes("8000") << "00:00"
                           << "3";
    QTest::newRow("FF FF") << bytes("FFFF") << "*"
                           << "*";
    QTest::newRow("24 00") << bytes("2400") << "*"
                           << "*";
    QTest::newRow("minutes 60") << bytes("0760") << "*"
                                << "*";
    // The nibbles are not checked: 0x1A unpacks to 20.
    QTest::newRow("1A 05") << bytes("1A05") << "20:05"
                           << "1";
}

void TstSchedulePage::readPoint() {
    QFETCH(QByteArray, point);
    QFETCH(QString, time);
    QFETCH(QString, tariff);
    Bench b;
    // March, Friday (row 6), point 4.
    b.meter.setSchedulePoint(2, 5, 3, {std::uint8_t(point[0]), std::uint8_t(point[1])});
    b.showMonth(2);

    b.page.Button12Click();

    QStringList friday = readRow(DefaultPoints);
    friday[6] = time;
    friday[7] = tariff;
    // Every row is compared, so only March's Friday changed.
    for (int r = 1; r <= 8; ++r)
        QCOMPARE(b.row(r), r == 6 ? friday : readRow(DefaultPoints));
    // One request per day type, in day type order 0 to 7, each with March's selector.
    std::vector<QByteArray> expected;
    for (int d = 0; d < 8; ++d)
        expected.push_back(frame(0x31, selector(2, d)));
    QCOMPARE(b.meter.requests(), expected);
}

void TstSchedulePage::readKeepsEveryPointInTheModel() {
    Bench b;
    // January, Monday: points 1 and 3 active, point 2 inactive.
    b.meter.setSchedulePoint(0, 1, 0, SchedulePoint::at(6, 0, 1));
    b.meter.setSchedulePoint(0, 1, 1, SchedulePoint::inactive());
    b.meter.setSchedulePoint(0, 1, 2, SchedulePoint::at(18, 0, 3));

    b.page.Button12Click();

    // Point 2 is inactive, so it shows "*", yet point 3 stays in its own columns.
    QCOMPARE(b.row(2), readRow({"06:00", "1", "*", "*", "18:00", "3"}));
    // The inactive point keeps a blank slot, so point 3 stays where it is.
    QCOMPARE(b.modelLine(0, 1), QStringLiteral("Пн 06:00 1         18:00 3"));
    QCOMPARE(b.modelLine(0, 0), QStringLiteral("Вс 07:00 1 22:00 2"));

    // Away to February and back, as the operator does it.
    b.page.ComboBox6DropDown();
    b.months()->setCurrentIndex(1);
    b.page.ComboBox6Change();
    b.page.ComboBox6DropDown();
    b.months()->setCurrentIndex(0);
    b.page.ComboBox6Change();
    QCOMPARE(b.row(2), loadedRow({"06:00", "1", "", "", "18:00", "3"}));
    QCOMPARE(b.row(1), loadedRow(DefaultPoints));
    // And the month goes back to the meter as it was read.
    b.meter.clearRequests();
    b.page.Button11Click();
    QCOMPARE(b.meter.requests()[1],
             frame(0x11, bytes("0600FFFF9800") + QByteArray(10, char(0xFF)) + selector(0, 1)));
}

void TstSchedulePage::failedReadLeavesModel_data() {
    QTest::addColumn<int>("failAt");
    QTest::newRow("first day type") << 1;
    QTest::newRow("fourth") << 4;
    QTest::newRow("eighth") << 8;
}

void TstSchedulePage::failedReadLeavesModel() {
    QFETCH(int, failAt);
    Bench b;
    for (int d = 0; d < 8; ++d) {
        // Day types read before the break show 05:00/3, unlike the default points that the grid
        // and model started with.
        b.meter.setSchedulePoint(0, d, 0, SchedulePoint::at(5, 0, 3));
        b.meter.setSchedulePoint(0, d, 1, SchedulePoint::inactive());
    }
    const QStringList model = b.page.TarRas.lines();
    b.port.setOptions(
        {.fault = VirtualMeterPort::Fault::Silent, .faultOnce = true, .spareRequests = failAt - 1});

    b.page.Button12Click();

    QCOMPARE(b.status, NoReply);
    QCOMPARE(int(b.meter.requests().size()), failAt);
    for (int r = 1; r <= 8; ++r)
        QCOMPARE(b.row(r), r < failAt ? readRow({"05:00", "3"}) : loadedRow(DefaultPoints));
    QCOMPARE(b.page.TarRas.lines(), model);
}

void TstSchedulePage::writePoint_data() {
    // "sent" is point 2's bytes and "slot" its eight characters in the model line. For example,
    // 22:00/2 sends 0x22+0x40 = 62 00. Tariffs 0 and 5 and the times 24:00 and 12:60 send FFFF but
    // stay as typed in the model. A two-character tariff, a lone hour and one-digit minutes blank
    // the slot.
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("tariff");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("slot"); // what the model line keeps for point 2

    QTest::newRow("22:00 / 2") << "22:00"
                               << "2" << bytes("6200") << " 22:00 2";
    QTest::newRow("23:59 / 4") << "23:59"
                               << "4" << bytes("E359") << " 23:59 4";
    QTest::newRow("00:00 / 3") << "00:00"
                               << "3" << bytes("8000") << " 00:00 3";
    QTest::newRow("tariff 5") << "07:00"
                              << "5" << bytes("FFFF") << " 07:00 5";
    QTest::newRow("tariff 0") << "07:00"
                              << "0" << bytes("FFFF") << " 07:00 0";
    QTest::newRow("24:00 kept as typed") << "24:00"
                                         << "1" << bytes("FFFF") << " 24:00 1";
    QTest::newRow("12:60 kept as typed") << "12:60"
                                         << "1" << bytes("FFFF") << " 12:60 1";
    QTest::newRow("empty tariff") << "08:00"
                                  << "" << bytes("0800") << " 08:00  ";
    QTest::newRow("tariff *") << "08:00"
                              << "*" << bytes("0800") << " 08:00  ";
    QTest::newRow("tariff not a number") << "08:00"
                                         << "x" << bytes("0800") << " 08:00 x";
    QTest::newRow("tariff of two characters") << "08:00"
                                              << "12" << bytes("FFFF") << "        ";
    QTest::newRow("empty time") << ""
                                << "2" << bytes("FFFF") << "       2";
    QTest::newRow("time *") << "*"
                            << "2" << bytes("FFFF") << "       2";
    QTest::newRow("one-digit hours") << "7:00"
                                     << "1" << bytes("0700") << " 07:00 1";
    QTest::newRow("seconds ignored") << "7:00:30"
                                     << "3" << bytes("8700") << " 07:00 3";
    QTest::newRow("23:59:59") << "23:59:59"
                              << "4" << bytes("E359") << " 23:59 4";
    QTest::newRow("lone hour") << "7"
                               << "1" << bytes("FFFF") << "        ";
    QTest::newRow("one-digit minutes") << "7:5"
                                       << "1" << bytes("FFFF") << "        ";
    QTest::newRow("letters of five") << "ab:cd"
                                     << "1" << bytes("FFFF") << " ab:cd 1";
}

void TstSchedulePage::writePoint() {
    QFETCH(QString, time);
    QFETCH(QString, tariff);
    QFETCH(QByteArray, sent);
    QFETCH(QString, slot);
    Bench b;
    // May, Monday (row 2), point 2 after a point 1 of 07:00 tariff 1; point 3 stays set to show
    // that nothing after point 2 leaves the model, whatever point 2 holds.
    b.showMonth(4);
    b.setRow(2, {"07:00", "1", time, tariff, "20:00", "1"});

    b.page.Button11Click();

    QCOMPARE(int(b.meter.requests().size()), 8);
    // Monday is request 1. Its frame is point 1, point 2, point 3 at 20:00 tariff 1, five inactive
    // points, then selector 0x41.
    QCOMPARE(b.meter.requests()[1], frame(0x11, bytes("0700") + sent + bytes("2000") +
                                                    QByteArray(10, char(0xFF)) + selector(4, 1)));

    // The model is stored after the write, then reloaded through January, so the second write
    // sends what the model gives back.
    b.page.SaveTarRas();
    QCOMPARE(b.modelLine(4, 1), QStringLiteral("Пн 07:00 1") + slot + QStringLiteral(" 20:00 1"));
    // The month as the model gives it back goes to the meter as the grid went.
    b.showMonth(0);
    b.showMonth(4);
    b.page.Button11Click();
    // The second write adds eight more frames, so index 9 is its Monday.
    QCOMPARE(int(b.meter.requests().size()), 16);
    QCOMPARE(b.meter.requests()[9], b.meter.requests()[1]);
}

void TstSchedulePage::tariffBeyondByteStopsWrite_data() {
    // Row 3 is Tuesday, day type 2. Sunday and Monday are sent before Tuesday's tariff raises, so
    // each day type is encoded just before its frame. An empty time skips the tariff check, so 256
    // beside it does not raise.
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("tariff");
    QTest::addColumn<bool>("raises");
    QTest::newRow("256") << "08:00"
                         << "256" << true;
    QTest::newRow("-1") << "08:00"
                        << "-1" << true;
    QTest::newRow("256 next to an invalid time") << "ab"
                                                 << "256" << true;
    QTest::newRow("255 is inactive") << "08:00"
                                     << "255" << false;
    QTest::newRow("256 next to an empty time") << ""
                                               << "256" << false;
    // Too large for an integer, yet a number: no text that fails to convert and counts as 1.
    QTest::newRow("99999999999") << "08:00"
                                 << "99999999999" << true;
    QTest::newRow("-99999999999") << "08:00"
                                  << "-99999999999" << true;
}

void TstSchedulePage::tariffBeyondByteStopsWrite() {
    QFETCH(QString, time);
    QFETCH(QString, tariff);
    QFETCH(bool, raises);
    Bench b;
    b.setRow(3, {time, tariff});
    if (raises) {
        QVERIFY_THROWS_EXCEPTION(RangeError, b.page.Button11Click());
        QCOMPARE(int(b.meter.requests().size()), 2);
    } else {
        b.page.Button11Click();
        // When nothing raises, Tuesday goes out with all sixteen bytes inactive.
        QCOMPARE(b.meter.requests()[2], frame(0x11, QByteArray(16, char(0xFF)) + selector(0, 2)));
    }
}

void TstSchedulePage::defaultGridWrite_data() {
    QTest::addColumn<int>("month");
    QTest::newRow("January") << 0;
    QTest::newRow("March") << 2;
    QTest::newRow("December") << 11;
}

void TstSchedulePage::defaultGridWrite() {
    QFETCH(int, month);
    Bench b;
    // The month starts all inactive on the meter, so the point checked afterwards can only come
    // from this write.
    for (int d = 0; d < 8; ++d)
        for (int p = 0; p < 8; ++p)
            b.meter.setSchedulePoint(month, d, p, SchedulePoint::inactive());
    b.showMonth(month);

    b.page.Button11Click();

    std::vector<QByteArray> expected;
    for (int d = 0; d < 8; ++d)
        expected.push_back(
            frame(0x11, bytes("07006200") + QByteArray(12, char(0xFF)) + selector(month, d)));
    QCOMPARE(b.meter.requests(), expected);
    QCOMPARE(b.meter.schedulePoint(month, 7, 1), SchedulePoint::at(22, 0, 2));
}

void TstSchedulePage::failedWriteStops() {
    Bench b;
    // Two requests are answered and the third is not, so no frame for a fourth day type is sent.
    b.port.setOptions(
        {.fault = VirtualMeterPort::Fault::Silent, .faultOnce = true, .spareRequests = 2});
    b.page.Button11Click();
    QCOMPARE(b.status, NoReply);
    QCOMPARE(int(b.meter.requests().size()), 3);
}

void TstSchedulePage::modelLineLayout_data() {
    // The abbreviation is kept and every point after it is replaced. A line with no abbreviation
    // gets two blanks for it, so 09:00/3 becomes three spaces before "09:00 3".
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("after");
    QTest::newRow("all eight points")
        << "Ср"
        << QStringList({"00:00", "1", "01:00", "2", "02:00", "3", "03:00", "4", "04:00", "1",
                        "05:00", "2", "06:00", "3", "07:00", "4"})
        << "Ср 00:00 1 01:00 2 02:00 3 03:00 4 04:00 1 05:00 2 06:00 3 07:00 4";
    QTest::newRow("no point") << "Ср 07:00 1 22:00 2" << QStringList() << "Ср";
    QTest::newRow("longer line is cut")
        << "Ср 07:00 1 22:00 2" << QStringList({"09:00", "3"}) << "Ср 09:00 3";
    QTest::newRow("empty line gets a blank abbreviation")
        << "" << QStringList({"09:00", "3"}) << "   09:00 3";
    QTest::newRow("broken tail is replaced")
        << "Ср 07:00 1 22" << QStringList({"07:00", "1", "22:00", "2"}) << "Ср 07:00 1 22:00 2";
}

void TstSchedulePage::modelLineLayout() {
    QFETCH(QString, before);
    QFETCH(QStringList, cells);
    QFETCH(QString, after);
    Bench b;
    b.page.TarRas.setLine(9 * 0 + 1 + 3, before);
    b.setRow(4, cells);
    b.page.SaveTarRas();
    QCOMPARE(b.modelLine(0, 3), after);
    QCOMPARE(b.modelLine(0, 2), QStringLiteral("Вт 07:00 1 22:00 2"));
}

void TstSchedulePage::shortModel() {
    Bench b;
    // Five lines cover only January's Sunday to Wednesday. Rows 5 to 8 load empty, and March has
    // no lines at all.
    b.page.TarRas.setLines(ScheduleModel::defaultLines().mid(0, 5)); // title and Sunday..Thursday
    b.showMonth(0);
    for (int r = 1; r <= 8; ++r)
        QCOMPARE(b.row(r), r <= 4 ? loadedRow(DefaultPoints) : emptyRow());
    b.showMonth(2);
    for (int r = 1; r <= 8; ++r)
        QCOMPARE(b.row(r), emptyRow());

    // Storing March grows the model to the lines it writes.
    b.setRow(3, {"09:30", "2"});
    b.page.SaveTarRas();
    QCOMPARE(b.page.TarRas.size(), 9 * 2 + 9);
    QCOMPARE(b.modelLine(2, 2), QStringLiteral("   09:30 2"));
    QCOMPARE(b.modelLine(2, 7), QStringLiteral("  "));
    QCOMPARE(b.page.TarRas.line(1), QStringLiteral("Вс 07:00 1 22:00 2"));
}

void TstSchedulePage::editModeToggles() {
    Bench b;
    auto* edit = b.child<QAction>("Edit10");
    // The handler and the menu item each flip the mode. Whichever path is taken, the grid's
    // editing state and the item's check mark stay equal.
    b.page.Edit10Click();
    QVERIFY(b.grid()->editing());
    QVERIFY(edit->isChecked());
    // From the menu, where the item flips its own mark before it reports.
    edit->trigger();
    QVERIFY(!b.grid()->editing());
    QVERIFY(!edit->isChecked());
    edit->trigger();
    QVERIFY(b.grid()->editing());
    QVERIFY(edit->isChecked());
    b.page.Edit10Click();
    QVERIFY(!b.grid()->editing());
    QVERIFY(!edit->isChecked());
}

void TstSchedulePage::typingStoresEveryKeystroke() {
    Bench b;
    b.page.show();
    b.page.Edit10Click();
    StringGrid* grid = b.grid();
    grid->setFocus();
    // Monday, time of point 2.
    grid->setSelection({3, 2, 3, 2});

    // The first key opens the editor in place of the text; the rest go to the editor.
    QTest::keyClick(grid, Qt::Key_1);
    auto* editor = grid->findChild<QLineEdit*>();
    QVERIFY(editor != nullptr);
    QCOMPARE(editor->text(), QStringLiteral("1"));
    // Until the cell holds a time, the model keeps the one the cell had.
    QCOMPARE(b.modelLine(0, 1), QStringLiteral("Пн 07:00 1 22:00 2"));

    struct Step {
        Qt::Key key;
        const char* line;
    };
    // The model takes the text only when it is a valid time. Otherwise it keeps the cell's text
    // from before editing: 18:30 is stored, and the Backspace that leaves "18:3" puts 22:00 back,
    // not 18:30.
    const Step steps[] = {
        {Qt::Key_8, "Пн 07:00 1 22:00 2"},         {Qt::Key_Colon, "Пн 07:00 1 22:00 2"},
        {Qt::Key_3, "Пн 07:00 1 22:00 2"},         {Qt::Key_0, "Пн 07:00 1 18:30 2"},
        {Qt::Key_Backspace, "Пн 07:00 1 22:00 2"}, {Qt::Key_5, "Пн 07:00 1 18:35 2"},
    };
    for (const Step& step : steps) {
        QTest::keyClick(editor, step.key);
        QCOMPARE(b.modelLine(0, 1), QString::fromUtf8(step.line));
    }
    QCOMPARE(grid->cell(3, 2), QStringLiteral("18:35"));
}

void TstSchedulePage::pasteBlock() {
    Bench b;
    b.setRow(1, {"01:00", "1", "02:00", "2"});
    b.setRow(2, {"03:00", "3", "04:00", "4"});
    // A 4x2 block, Sunday and Monday points 1 and 2, is pasted over Thursday and Friday. Their
    // model lines change at once, with no message box.
    b.grid()->setSelection({1, 1, 4, 2});
    b.page.Copy1Click();
    b.grid()->setSelection({1, 5, 4, 6});
    b.page.Paste1Click();

    QVERIFY(b.dialogs.boxes.empty());
    QCOMPARE(b.row(5), loadedRow({"01:00", "1", "02:00", "2"}));
    QCOMPARE(b.row(6), loadedRow({"03:00", "3", "04:00", "4"}));
    QCOMPARE(b.modelLine(0, 4), QStringLiteral("Чт 01:00 1 02:00 2"));
    QCOMPARE(b.modelLine(0, 5), QStringLiteral("Пт 03:00 3 04:00 4"));
    // Copy takes the texts, not a link to the cells.
    b.setRow(1, {});
    QCOMPARE(b.row(5), loadedRow({"01:00", "1", "02:00", "2"}));
}

void TstSchedulePage::pasteSizeMismatch() {
    Bench b;
    // A 1x3 block does not fit a 2x2 selection, so one message box is shown and no cell changes.
    b.grid()->setSelection({1, 1, 1, 3}); // 1 wide, 3 high
    b.page.Copy1Click();
    b.grid()->setSelection({5, 2, 6, 3}); // 2 x 2
    b.grid()->setCell(5, 2, QStringLiteral("10:00"));
    const QStringList model = b.page.TarRas.lines();

    b.page.Paste1Click();

    QCOMPARE(int(b.dialogs.boxes.size()), 1);
    QCOMPARE(b.dialogs.boxes[0].kind, ScriptedDialogs::BoxKind::Message);
    QCOMPARE(b.dialogs.boxes[0].text, SizeMismatch);
    QCOMPARE(b.row(2), loadedRow({"07:00", "1", "22:00", "2", "10:00"}));
    // The typed 10:00 stays in the grid, yet the model equals its earlier lines.
    QCOMPARE(b.page.TarRas.lines(), model); // not even the unstored cell went in
}

namespace {

const QStringList Monday = {"06:00", "1", "09:00", "2", "18:00", "3", "22:00", "4"};
const QStringList Tuesday = {"05:00", "4", "08:00", "3", "12:00", "2", "23:00", "1"};
const QString Untouched = QStringLiteral("Обмен состоялся");

// January with four points on Monday and Tuesday, the status panel showing an earlier exchange.
void fourPoints(Bench& b) {
    // Lines for day types 1 and 2 of January, which is what LoadTarRas shows.
    b.page.TarRas.setDayLine(0, 1, QStringLiteral("Пн 06:00 1 09:00 2 18:00 3 22:00 4"));
    b.page.TarRas.setDayLine(0, 2, QStringLiteral("Вт 05:00 4 08:00 3 12:00 2 23:00 1"));
    b.page.LoadTarRas();
    // Set after loading, so a test can tell whether a later step wrote a status.
    b.status = Untouched;
}

// To February and back through the month list, as the operator does it.
void monthAndBack(Bench& b) {
    // Opening the list before each change takes the path that stores the shown month. The grid
    // then shows what the model kept, not what was typed.
    b.page.ComboBox6DropDown();
    b.months()->setCurrentIndex(1);
    b.page.ComboBox6Change();
    b.page.ComboBox6DropDown();
    b.months()->setCurrentIndex(0);
    b.page.ComboBox6Change();
}

QStringList with(QStringList row, int col, const QString& text) {
    // col is 1-based, like the grid, so it maps to list index col - 1.
    row[col - 1] = text;
    return row;
}

} // namespace

void TstSchedulePage::pasteKeepsEveryPoint_data() {
    // block(9,1,10,1) is Sunday's point 5, empty by default, and block(1,3,2,3) is Tuesday's
    // 05:00/4. Pasted one column off, the time lands in a tariff cell, so the whole paste is
    // refused. The status then names the day, the point and the text, and Monday stays as it was.
    QTest::addColumn<bool>("copy");
    QTest::addColumn<QRect>("from");
    QTest::addColumn<QRect>("to");
    QTest::addColumn<QStringList>("monday"); // after a month switch
    QTest::addColumn<QString>("status");

    // Ctrl+V before any copy: the buffer holds nothing of the operator's.
    QTest::newRow("nothing copied yet")
        << false << QRect() << block(3, 2, 3, 2) << loadedRow(Monday) << Untouched;
    // Empty cells pasted over the middle of a day, as a range is cleared.
    QTest::newRow("empty cells over point 2")
        << true << block(9, 1, 10, 1) << block(3, 2, 4, 2)
        << loadedRow({"06:00", "1", "", "", "18:00", "3", "22:00", "4"}) << Untouched;
    QTest::newRow("a point over point 2")
        << true << block(1, 3, 2, 3) << block(3, 2, 4, 2)
        << loadedRow({"06:00", "1", "05:00", "4", "18:00", "3", "22:00", "4"}) << Untouched;
    // One column off: a time lands in a tariff cell.
    QTest::newRow("a point one column off")
        << true << block(1, 3, 2, 3) << block(4, 2, 5, 2) << loadedRow(Monday)
        << QStringLiteral("Вставка отменена: Пн / Тчк.2, тариф «05:00» не принят: нужна "
                          "цифра от 1 до 4, пусто или *");
}

void TstSchedulePage::pasteKeepsEveryPoint() {
    QFETCH(bool, copy);
    QFETCH(QRect, from);
    QFETCH(QRect, to);
    QFETCH(QStringList, monday);
    QFETCH(QString, status);
    Bench b;
    fourPoints(b);
    if (copy) {
        b.grid()->setSelection(cellsOf(from));
        b.page.Copy1Click();
    }
    b.grid()->setSelection(cellsOf(to));

    b.page.Paste1Click();

    // No row opens a message box: a paste the model refuses reports only through the status text.
    QVERIFY(b.dialogs.boxes.empty());
    QCOMPARE(b.status, status);
    monthAndBack(b);
    QCOMPARE(b.row(2), monday);
    QCOMPARE(b.row(3), loadedRow(Tuesday));
}

void TstSchedulePage::editorClosesOnTextTheModelKeeps_data() {
    QTest::addColumn<int>("col"); // in Monday's row
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("kept");  // the cell once the editor has closed
    QTest::addColumn<QString>("shown"); // the cell after a month switch
    QTest::addColumn<QString>("status");

    // Each rejected text puts the cell's earlier text back, 09:00 or tariff 2, and the status
    // names the day, the point and the text. An accepted "7:15" stays as typed in the cell but
    // shows as 07:15 after a reload, and "*" shows empty.
    const QString noTime = QStringLiteral(
        "Пн / Тчк.2, время «%1» не принято: нужно чч:мм от 00:00 до 23:59, пусто или *");
    const QString noTariff =
        QStringLiteral("Пн / Тчк.2, тариф «%1» не принят: нужна цифра от 1 до 4, пусто или *");
    QTest::newRow("a time") << 3 << "type"
                            << "18:30"
                            << "18:30"
                            << "18:30" << Untouched;
    QTest::newRow("a time of one-digit hours") << 3 << "type"
                                               << "7:15"
                                               << "7:15"
                                               << "07:15" << Untouched;
    QTest::newRow("abc") << 3 << "type"
                         << "abc"
                         << "09:00"
                         << "09:00" << noTime.arg("abc");
    QTest::newRow("24:00") << 3 << "type"
                           << "24:00"
                           << "09:00"
                           << "09:00" << noTime.arg("24:00");
    QTest::newRow("time emptied") << 3 << "type"
                                  << ""
                                  << ""
                                  << "" << Untouched;
    QTest::newRow("time *") << 3 << "type"
                            << "*"
                            << "*"
                            << "" << Untouched;
    QTest::newRow("tariff 3") << 4 << "type"
                              << "3"
                              << "3"
                              << "3" << Untouched;
    QTest::newRow("tariff 5") << 4 << "type"
                              << "5"
                              << "2"
                              << "2" << noTariff.arg("5");
    QTest::newRow("tariff of two digits") << 4 << "type"
                                          << "12"
                                          << "2"
                                          << "2" << noTariff.arg("12");
    // Ctrl+V in the editor takes the system clipboard, as in any text field.
    QTest::newRow("clipboard, its first line") << 3 << "Ctrl+V"
                                               << "07:45\r\nmore"
                                               << "07:45"
                                               << "07:45" << Untouched;
    QTest::newRow("clipboard, no time") << 3 << "Ctrl+V"
                                        << "abc"
                                        << "09:00"
                                        << "09:00" << noTime.arg("abc");
    QTest::newRow("closed with Escape") << 3 << "Escape"
                                        << "abc"
                                        << "09:00"
                                        << "09:00" << noTime.arg("abc");
    QTest::newRow("closed by a month switch") << 3 << "month"
                                              << "abc"
                                              << "09:00"
                                              << "09:00" << noTime.arg("abc");
}

// What the operator leaves in a cell is kept only when the model can keep it; anything else
// gives the cell its earlier text back, says why, and no point of the day leaves the model.
void TstSchedulePage::editorClosesOnTextTheModelKeeps() {
    QFETCH(int, col);
    QFETCH(QString, gesture);
    QFETCH(QString, input);
    QFETCH(QString, kept);
    QFETCH(QString, shown);
    QFETCH(QString, status);
    Bench b;
    fourPoints(b);
    b.page.show();
    QApplication::setActiveWindow(&b.page);
    b.page.Edit10Click();
    StringGrid* grid = b.grid();
    grid->setSelection({col, 2, col, 2});
    grid->setFocus();
    // F2 opens the editor on the cell's text. Select-all and Backspace then clear it before the
    // input is typed.
    QTest::keyClick(grid, Qt::Key_F2);
    // A QPointer becomes null if closing deletes the editor, so the later check works either way.
    const QPointer<QLineEdit> editor = grid->findChild<QLineEdit*>();
    QVERIFY(editor != nullptr && editor->isVisible());
    editor->selectAll();
    if (gesture == "Ctrl+V") {
        QGuiApplication::clipboard()->setText(input);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    } else {
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, input);
    }
    QCOMPARE(b.status, Untouched); // nothing is said while the operator types

    // Escape, and opening and hiding the month list, give the same outcome for rejected text as
    // Return.
    if (gesture == "Escape") {
        QTest::keyClick(editor, Qt::Key_Escape);
    } else if (gesture == "month") {
        b.months()->showPopup();
        b.months()->hidePopup();
    } else {
        QTest::keyClick(editor, Qt::Key_Return);
    }
    // Lets events queued by the closing gesture run before the cell is checked.
    QCoreApplication::processEvents();

    QVERIFY(!editor || !editor->isVisible());
    QCOMPARE(grid->cell(col, 2), kept);
    QCOMPARE(b.status, status);
    monthAndBack(b);
    QCOMPARE(b.row(2), with(loadedRow(Monday), col, shown));
    QCOMPARE(b.row(3), loadedRow(Tuesday));
}

void TstSchedulePage::listOpeningStoresShownMonth() {
    Bench b;
    b.page.TarRas.setLine(9 * 3 + 1, QStringLiteral("Вс 10:00 3"));
    b.page.show();
    DropDownComboBox* months = b.months();
    // An edit in the grid that no keystroke stored, as a read that broke off leaves it.
    b.grid()->setCell(1, 1, QStringLiteral("09:15"));

    months->showPopup();
    // Opening the list stores the shown month, so the unstored 09:15 reaches January's Sunday line
    // before any month changes.
    QCOMPARE(b.modelLine(0, 0), QStringLiteral("Вс 09:15 1 22:00 2"));

    QAbstractItemView* list = months->view();
    list->setCurrentIndex(list->model()->index(3, 0));
    // Choosing April from the list loads its Sunday line, and Monday, which April's lines give as
    // the defaults, loads as well.
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(months->currentIndex(), 3);
    QCOMPARE(b.row(1), loadedRow({"10:00", "3"}));
    QCOMPARE(b.row(2), loadedRow(DefaultPoints));
}

void TstSchedulePage::keyboardChangeLoadsWithoutStoring() {
    Bench b;
    b.page.TarRas.setLine(9 * 1 + 1, QStringLiteral("Вс 10:00 3"));
    b.page.show();
    DropDownComboBox* months = b.months();
    b.grid()->setCell(1, 1, QStringLiteral("09:15"));

    // An arrow key changes the month without storing. February's line is loaded, and January keeps
    // its default line.
    QTest::keyClick(months, Qt::Key_Down);
    QCOMPARE(months->currentIndex(), 1);
    QCOMPARE(b.row(1), loadedRow({"10:00", "3"}));
    QCOMPARE(b.modelLine(0, 0), QStringLiteral("Вс 07:00 1 22:00 2"));

    QTest::keyClick(months, Qt::Key_Up);
    QCOMPARE(months->currentIndex(), 0);
    // Back in January the grid shows the model's defaults, so the unstored 09:15 is gone.
    QCOMPARE(b.row(1), loadedRow(DefaultPoints));
}

void TstSchedulePage::layoutGridShowsJanuary() {
    Bench b;
    b.page.TarRas.setLine(1, QStringLiteral("Вс 11:00 4"));
    b.showMonth(5);
    QCOMPARE(b.row(1), loadedRow(DefaultPoints));
    // layoutGrid sets the month list back to January and loads January from the model, whatever
    // month was shown before.
    b.page.layoutGrid();
    QCOMPARE(b.months()->currentIndex(), 0);
    QCOMPARE(b.page.month(), 0);
    QCOMPARE(b.row(1), loadedRow({"11:00", "4"}));
}

// The page uses widgets, so QTEST_MAIN creates a QApplication.
QTEST_MAIN(TstSchedulePage)
#include "tst_schedule_page.moc"
