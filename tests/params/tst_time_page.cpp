/*
 * Qt Test suite for the time page, which reads and writes a meter's clock and its two one-byte
 * settings. Each test builds a Bench, a page bench over a virtual meter and port, then drives the
 * page through its button handlers or its spin fields, calendar and combo boxes. It then checks
 * the status text the bench collects, the request bytes the meter logged, the values the meter
 * stored and the controls the page shows. The last group covers the drift label, which compares
 * the meter's clock at the reply with the PC's under the season rule in ComboBox1.
 */
#include "params/time_page.h"
#include "support/line_bytes.h"
#include "support/page_bench.h"

#include "link/crc.h"
#include "link/meter_link.h"
#include "link/test_clock.h"
#include "sim/virtual_meter.h"
#include "sim/virtual_meter_port.h"
#include "widgets/scripted_dialogs.h"
#include "widgets/spin_edit.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QScopeGuard>
#include <QTableView>
#include <QTimeZone>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace orvital;

namespace {

// Bench hands this to PageBench. readClock expects its date when a record carries no usable date,
// and driftKeptOrCleared sets the meter 5 s after it.
const QDateTime PcStart(QDate(2024, 2, 10), QTime(10, 20, 30)); // a Saturday

// Status text after a completed exchange, compared against bench.status.
const QString Success = QStringLiteral("Обмен состоялся");
// Status text the tests expect when the port is set to Fault::Silent and no reply arrives.
const QString NoReply = QStringLiteral("Ошибка обмена 1!");

// A page on a virtual meter at address 0, with the PC clock at PcStart copied into the fields,
// as the main window leaves it after start-up.
struct Bench : test::PageBench {
    // Made in the constructor body, after the PageBench base, because TimePage takes the base's
    // ctx.
    std::unique_ptr<TimePage> page;

    // Pass false to see the values the page has on creation. controlRanges expects year 2000 and
    // listsAndHiddenGroup expects the calendar on 1 January 2000, which SetTime would overwrite
    // with PcStart's values.
    explicit Bench(bool copyPcClock = true) : PageBench(PcStart) {
        page = std::make_unique<TimePage>(ctx);
        if (copyPcClock)
            page->SetTime();
    }

    // Finds a control by object name and throws when it is absent, so a misspelt or renamed
    // control stops the test instead of dereferencing null.
    template <class T> T* child(const char* name) const {
        auto* found = page->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr)
            throw std::runtime_error(std::string("no control ") + name);
        return found;
    }
    SpinEdit* spin(const char* name) const { return child<SpinEdit>(name); }
    QCalendarWidget* calendar() const { return child<QCalendarWidget>("Calendar1"); }
    QComboBox* combo(const char* name) const { return child<QComboBox>(name); }

    // Hours, minutes, seconds, month, year, the calendar's date and page: what the clock group
    // shows.
    struct Shown {
        // Read from SpinEdit5, SpinEdit4, SpinEdit3, SpinEdit1 and SpinEdit2 in that order; see
        // shown().
        int hours, minutes, seconds, month, year;
        QDate calendarDate;
        int pageYear, pageMonth;
        // The defaulted comparison lets QCOMPARE take a whole snapshot, and toString below prints
        // it on failure.
        bool operator==(const Shown&) const = default;
    };
    Shown shown() const {
        return {spin("SpinEdit5")->value(), spin("SpinEdit4")->value(), spin("SpinEdit3")->value(),
                spin("SpinEdit1")->value(), spin("SpinEdit2")->value(), calendar()->selectedDate(),
                calendar()->yearShown(),    calendar()->monthShown()};
    }

    // Month, year and calendar as the operator sets them: the spin fields, then a click on a day.
    void chooseDate(const QDate& date) {
        // The spin fields come first and the calendar day last. calendarClamp shows that a spin
        // change can move the selected day, so setting the day last makes it the final selection.
        spin("SpinEdit2")->setValue(date.year());
        spin("SpinEdit1")->setValue(date.month());
        calendar()->setSelectedDate(date);
    }
    void chooseTime(const QTime& time) {
        spin("SpinEdit5")->setValue(time.hour());
        spin("SpinEdit4")->setValue(time.minute());
        spin("SpinEdit3")->setValue(time.second());
    }

    // Gives an empty array when nothing was sent, so a hex comparison fails with a readable
    // difference instead of calling back() on an empty list.
    QByteArray lastRequest() const {
        return meter.requests().empty() ? QByteArray() : meter.requests().back();
    }
};

// Found by QCOMPARE through argument-dependent lookup, since Shown lives in this namespace. QtTest
// deletes the returned string with delete[], hence qstrdup.
char* toString(const Bench::Shown& s) {
    const QString text = QStringLiteral("%1:%2:%3 month %4 year %5, calendar %6 on page %7-%8")
                             .arg(s.hours)
                             .arg(s.minutes)
                             .arg(s.seconds)
                             .arg(s.month)
                             .arg(s.year)
                             .arg(s.calendarDate.toString(Qt::ISODate))
                             .arg(s.pageYear)
                             .arg(s.pageMonth);
    return qstrdup(text.toUtf8().constData());
}

QByteArray frame(std::uint8_t command, const QByteArray& data) {
    return test::requestFrame(command, data);
}

QByteArray bytes(const char* hex) {
    return QByteArray::fromHex(hex);
}

} // namespace

// Each xxx_data slot fills the rows that QtTest feeds to the test slot of the same name without
// the suffix.
class TstTimePage : public QObject {
    Q_OBJECT

private slots:
    void controlTexts_data();
    void controlTexts();
    void controlRanges_data();
    void controlRanges();
    void listsAndHiddenGroup();
    void calendarSpeaksRussian_data();
    void calendarSpeaksRussian();
    void readClock_data();
    void readClock();
    void writeClock_data();
    void writeClock();
    void writeFromComputer();
    void calendarDayIsTheDayWritten();
    void clickOnNextMonthDay();
    void readSelector_data();
    void readSelector();
    void writeSelector_data();
    void writeSelector();
    void failedReadLeavesControls_data();
    void failedReadLeavesControls();
    void readRequestsOnTheLine_data();
    void readRequestsOnTheLine();
    void pcClock_data();
    void pcClock();
    void calendarClamp_data();
    void calendarClamp();
    void fitsThePageArea();
    void driftShown_data();
    void driftShown();
    void driftFollowsTheSeasonRead();
    void driftKeptOrCleared_data();
    void driftKeptOrCleared();
    void driftOfYearsFitsThePage();
};

void TstTimePage::controlTexts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");

    // The tip defaults to empty, so a row without one asserts that the control has no tooltip.
    const auto row = [](const char* name, const char* text, const char* tip = "") {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(text)
                            << QString::fromUtf8(tip);
    };
    row("GroupBox4", "Часы - календарь");
    row("Label2", "Время компьютера");
    row("Label7", "Часы");
    row("Label6", "Мин.");
    row("Label5", "Сек.");
    row("Label39", "Время в счётчике");
    row("CheckBox19", "Из компьютера", "Использовать при записи время компьютера");
    row("GroupBox3", "Сезонное время");
    row("GroupBox11", "Коррекция времени");
    row("ComboBox8", "Запрещена", "Разрешение и предел коррекции времени с кнопок");
}

void TstTimePage::controlTexts() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    // Created without SetTime because these are the texts the page is built with.
    const Bench bench(false);
    auto* control = bench.page->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QString shown;
    // Only labels, group boxes, check boxes and combo boxes are read. For any other widget type,
    // shown stays empty and the comparison fails.
    if (auto* label = qobject_cast<QLabel*>(control))
        shown = label->text();
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        shown = group->title();
    else if (auto* check = qobject_cast<QCheckBox*>(control))
        shown = check->text();
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        shown = combo->currentText();
    QCOMPARE(shown, text);
    QCOMPARE(control->toolTip(), toolTip);
}

void TstTimePage::controlRanges_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("designValue");
    // Each row names the spin by object name, with its minimum, maximum and the value it has
    // before SetTime.
    QTest::newRow("hours") << "SpinEdit5" << 0 << 23 << 0;
    QTest::newRow("minutes") << "SpinEdit4" << 0 << 59 << 0;
    QTest::newRow("seconds") << "SpinEdit3" << 0 << 59 << 0;
    QTest::newRow("month") << "SpinEdit1" << 1 << 12 << 1;
    // The year field spans 1998 to 2097. readClock relies on this cap when a record says 2099.
    QTest::newRow("year") << "SpinEdit2" << 1998 << 2097 << 2000;
}

void TstTimePage::controlRanges() {
    QFETCH(QString, name);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, designValue);
    const Bench bench(false);
    auto* spin = bench.page->findChild<SpinEdit*>(name);
    QVERIFY(spin != nullptr);
    QCOMPARE(spin->minimum(), minimum);
    QCOMPARE(spin->maximum(), maximum);
    QCOMPARE(spin->value(), designValue);
}

void TstTimePage::listsAndHiddenGroup() {
    const Bench bench(false);
    QCOMPARE(bench.page->objectName(), QStringLiteral("TabSheet8"));

    QComboBox* season = bench.combo("ComboBox1");
    // The third season item is empty. writeSelector shows that choosing it sends 2.
    QCOMPARE(season->count(), 3);
    QCOMPARE(season->itemText(0), QStringLiteral("Нет"));
    QCOMPARE(season->itemText(1), QStringLiteral("Автоматически"));
    QCOMPARE(season->itemText(2), QString());
    QCOMPARE(season->currentIndex(), 0);

    QComboBox* correction = bench.combo("ComboBox8");
    // Item index equals the correction limit: 0 is "Запрещена", 1 to 30 are the numbers, and 31 is
    // "Ошибка".
    QCOMPARE(correction->count(), 32);
    for (int limit = 1; limit <= 30; ++limit)
        QCOMPARE(correction->itemText(limit), QString::number(limit));
    QCOMPARE(correction->itemText(31), QStringLiteral("Ошибка"));
    QCOMPARE(correction->currentIndex(), 0);

    for (const char* panel : {"Panel8", "Panel9", "Panel10"})
        QVERIFY2(bench.page->findChild<QWidget*>(QString::fromLatin1(panel)) != nullptr, panel);

    // The correction group stays hidden even when the page is on screen.
    bench.page->show();
    QVERIFY(!bench.child<QGroupBox>("GroupBox11")->isVisible());
    QVERIFY(bench.child<QGroupBox>("GroupBox3")->isVisible());

    QCalendarWidget* calendar = bench.calendar();
    QCOMPARE(calendar->firstDayOfWeek(), Qt::Sunday);
    // The calendar must accept every date the year field can reach, 1998 to 2097.
    QVERIFY(calendar->minimumDate() <= QDate(1998, 1, 1));
    QVERIFY(calendar->maximumDate() >= QDate(2097, 12, 31));
    // Without SetTime the calendar sits on 1 January 2000, matching the design values of the year
    // and month fields.
    QCOMPARE(calendar->selectedDate(), QDate(2000, 1, 1));
}

void TstTimePage::calendarSpeaksRussian_data() {
    QTest::addColumn<QLocale>("systemLocale");
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
    QTest::newRow("C") << QLocale::c();
    QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia);
}

// The window is Russian throughout: the calendar's day names are too, whatever the system's locale.
void TstTimePage::calendarSpeaksRussian() {
    QFETCH(QLocale, systemLocale);
    // The current default is captured before it is changed. The scope guard restores it on every
    // exit, including an early return from a failed QCOMPARE, so later tests do not run under the
    // row's locale.
    const QLocale before;
    QLocale::setDefault(systemLocale);
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    // Built after setDefault, so the page is created while the row's locale is the default one.
    const Bench bench(false);
    QCalendarWidget* calendar = bench.calendar();
    QCOMPARE(calendar->locale().language(), QLocale::Russian);

    // The heading row of the day grid, Sunday first, as the calendar shows it.
    auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(days != nullptr);
    QStringList shown;
    // The seven heading cells are read from row 0 of the grid's model, from left to right.
    for (int col = 0; col < 7; ++col)
        shown.append(days->model()->index(0, col).data().toString());
    QCOMPARE(shown, QStringList({"вс", "пн", "вт", "ср", "чт", "пт", "сб"}));
}

void TstTimePage::readClock_data() {
    // Raw reply the meter gives to command 0x21. From the rows, it holds weekday, hours, minutes,
    // seconds, day, month and year, each byte as two decimal digits. For example, 03 14 05 09 07
    // 03 01 is weekday 3, 14:05:09, 7 March 2001.
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QTime>("time");
    // An invalid date stands for "the date controls keep what SetTime put there".
    QTest::addColumn<QDate>("date");

    const QDate unchanged;
    QTest::newRow("matching weekday")
        << bytes("03140509070301") << Success << QTime(14, 5, 9) << QDate(2001, 3, 7);
    // 31 December 2099 is a Thursday; the year field stops at 2097 and the calendar with it.
    // The day is set while the calendar still shows February, so it must survive the month.
    QTest::newRow("wrong weekday, year beyond the field")
        << bytes("00235958311299") << QStringLiteral("Неверный день недели!") << QTime(23, 59, 58)
        << QDate(2097, 12, 31);
    // 29.02.01 is no date. The time is still shown, but the date controls keep PcStart's date.
    QTest::newRow("29 February of a common year")
        << bytes("04083000290201") << QStringLiteral("TimeDateError!") << QTime(8, 30, 0)
        << unchanged;
    // 29 February 2004 was a Sunday, and the weekday byte is 00, so the status is Success.
    QTest::newRow("leap day") << bytes("00000000290204") << Success << QTime(0, 0, 0)
                              << QDate(2004, 2, 29);
    QTest::newRow("day zero") << bytes("06120000000100") << QStringLiteral("TimeDateError!")
                              << QTime(12, 0, 0) << unchanged;
    QTest::newRow("month 13") << bytes("00010203011300") << QStringLiteral("TimeDateError!")
                              << QTime(1, 2, 3) << unchanged;
    // Out-of-range time bytes are clamped by the fields (0x25 = 25 hours, 0x61 = 61).
    QTest::newRow("time beyond the fields")
        << bytes("00256161020100") << Success << QTime(23, 59, 59) << QDate(2000, 1, 2);
    // FF unpacks to 165: every time field at its maximum, the date no date at all.
    QTest::newRow("all FF") << bytes("FFFFFFFFFFFFFF") << QStringLiteral("TimeDateError!")
                            << QTime(23, 59, 59) << unchanged;
    // The same 2 January 2000 with weekday byte 01. The status warns about the weekday, yet the
    // date and time are still shown.
    QTest::newRow("weekday byte off by one")
        << bytes("01000000020100") << QStringLiteral("Неверный день недели!") << QTime(0, 0, 0)
        << QDate(2000, 1, 2);
}

void TstTimePage::readClock() {
    QFETCH(QByteArray, record);
    QFETCH(QString, status);
    QFETCH(QTime, time);
    QFETCH(QDate, date);

    Bench bench;
    // The canned reply is set before the click, so Button7Click receives it as the meter's answer.
    bench.meter.setRawReply(0x21, record);
    bench.page->Button7Click();

    QCOMPARE(bench.status, status);
    // An invalid row date means "unchanged", which is PcStart's date because the Bench ran
    // SetTime.
    const QDate expected = date.isValid() ? date : PcStart.date();
    const Bench::Shown shown = bench.shown();
    QCOMPARE(QTime(shown.hours, shown.minutes, shown.seconds), time);
    QCOMPARE(shown.calendarDate, expected);
    QCOMPARE(shown.month, expected.month());
    QCOMPARE(shown.year, expected.year());
    // The calendar page must follow the date, not only the selection. In the 2099 row, the page
    // has to move from February to December 2097.
    QCOMPARE(shown.pageMonth, expected.month());
    QCOMPARE(shown.pageYear, expected.year());
}

void TstTimePage::writeClock_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QByteArray>("record");
    // Same layout as the readClock rows. The page computes the weekday byte itself, for example 04
    // for Thursday 1 January 1998 and 02 for 31 December 2097.
    QTest::newRow("Wednesday 7 March 2001")
        << QDate(2001, 3, 7) << QTime(14, 5, 9) << bytes("03140509070301");
    QTest::newRow("year 1998 as 98")
        << QDate(1998, 1, 1) << QTime(0, 0, 0) << bytes("04000000010198");
    QTest::newRow("Sunday as 0") << QDate(2004, 2, 29) << QTime(23, 59, 59)
                                 << bytes("00235959290204");
    QTest::newRow("Saturday as 6")
        << QDate(2024, 2, 10) << QTime(7, 30, 45) << bytes("06073045100224");
    QTest::newRow("last day of the range")
        << QDate(2097, 12, 31) << QTime(12, 0, 0) << bytes("02120000311297");
}

void TstTimePage::writeClock() {
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(QByteArray, record);

    Bench bench;
    bench.chooseDate(date);
    bench.chooseTime(time);
    // Button8Click writes with command 0x02. Exactly one logged request shows that no read goes
    // before the write.
    bench.page->Button8Click();

    // Hex with spaces so a mismatch prints byte by byte.
    QCOMPARE(bench.lastRequest().toHex(' '), frame(0x02, record).toHex(' '));
    QCOMPARE(bench.status, Success);
    QCOMPARE(bench.meter.requests().size(), std::size_t(1));
}

void TstTimePage::writeFromComputer() {
    Bench bench;
    bench.chooseDate(QDate(2001, 3, 7));
    bench.chooseTime(QTime(14, 5, 9));
    // The time has 999 ms, yet the record carries second 08, so the write drops the milliseconds
    // instead of rounding up.
    bench.clock.setLocalStart(QDateTime(QDate(2031, 8, 17), QTime(6, 7, 8, 999))); // a Sunday
    // Checked, so the write takes the bench clock's 17 August 2031 instead of the 7 March 2001 in
    // the fields.
    bench.child<QCheckBox>("CheckBox19")->setChecked(true);

    bench.page->Button8Click();

    QCOMPARE(bench.lastRequest().toHex(' '), frame(0x02, bytes("00060708170831")).toHex(' '));
    // After the write, the fields and the calendar show the time that was sent: 06:07:08 on
    // 17.08.2031.
    const Bench::Shown expected{6, 7, 8, 8, 2031, QDate(2031, 8, 17), 2031, 8};
    QCOMPARE(bench.shown(), expected);
}

void TstTimePage::calendarDayIsTheDayWritten() {
    // A click on a greyed day of the next month moves month and year with it.
    Bench bench;
    bench.chooseDate(QDate(2001, 1, 20));
    bench.chooseTime(QTime(1, 2, 3));
    // The day lies outside the January page. The expected snapshot shows month field 2, so the
    // spin fields follow the calendar.
    bench.calendar()->setSelectedDate(QDate(2001, 2, 3));
    const Bench::Shown expected{1, 2, 3, 2, 2001, QDate(2001, 2, 3), 2001, 2};
    QCOMPARE(bench.shown(), expected);

    bench.page->Button8Click();
    // 3 February 2001 was a Saturday, hence weekday byte 06, followed by 01:02:03 and 03.02.01.
    QCOMPARE(bench.lastRequest().toHex(' '), frame(0x02, bytes("06010203030201")).toHex(' '));
}

void TstTimePage::clickOnNextMonthDay() {
    // The operator's own click, through the calendar's grid: in January 2001 (weeks from
    // Sunday) the greyed 3 February stands in the lower half, the 3 January in the upper.
    Bench bench;
    bench.chooseDate(QDate(2001, 1, 20));
    // Real size and a processed show give the grid its geometry, without which visualRect would
    // not place the click on the cell.
    bench.page->resize(505, 285);
    bench.page->show();
    QCoreApplication::processEvents();
    auto* grid =
        bench.calendar()->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(grid != nullptr);
    const QAbstractItemModel* model = grid->model();
    QModelIndex third;
    // Scanning only the lower half of the rows skips the 3 January near the top. Of the matches
    // there, the last one is kept.
    for (int row = model->rowCount() / 2; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->data(model->index(row, column)).toString() == QStringLiteral("3"))
                third = model->index(row, column);
    QVERIFY(third.isValid());
    // The click goes to the grid's viewport at the cell centre, the way a mouse press reaches a
    // table view.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(third).center());

    QCOMPARE(bench.calendar()->selectedDate(), QDate(2001, 2, 3));
    QCOMPARE(bench.spin("SpinEdit1")->value(), 2);
    QCOMPARE(bench.spin("SpinEdit2")->value(), 2001);
    QCOMPARE(bench.calendar()->monthShown(), 2);
}

namespace {

// The two one-byte selectors of the page: season switching (ComboBox1, 0x25 / 0x05) and the
// time-correction limit (ComboBox8, 0x24 / 0x06), read and written the same way.
struct Selector {
    // Object name of the combo whose item index is read and written.
    const char* combo;
    void (TimePage::*read)();
    void (TimePage::*write)();
    // Command byte expected at the head of the write request frame.
    std::uint8_t writeCommand;
    // Setter and getter on the virtual meter, so a test can preset the stored byte and check it
    // after a write.
    void (VirtualMeter::*store)(std::uint8_t);
    std::uint8_t (VirtualMeter::*stored)() const;
};
const Selector Season{
    "ComboBox1", &TimePage::Button9Click,           &TimePage::Button10Click,
    0x05,        &VirtualMeter::setSeasonSwitching, &VirtualMeter::seasonSwitching};
const Selector Correction{
    "ComboBox8", &TimePage::Button32Click,          &TimePage::Button33Click,
    0x06,        &VirtualMeter::setCorrectionLimit, &VirtualMeter::correctionLimit};
// Indexed by the "selector" column: 0 is the season selector and 1 is the correction selector.
const Selector* const Selectors[] = {&Season, &Correction};

} // namespace

void TstTimePage::readSelector_data() {
    QTest::addColumn<int>("selector");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("shown");
    // Stored byte to item. For the season, 0 gives item 0 and every nonzero byte tried gives item
    // 1. For the correction, 0 to 30 map to the same item, and 0x1F and above land on 31.
    QTest::newRow("season 0 = none") << 0 << 0x00 << 0 << QStringLiteral("Нет");
    QTest::newRow("season 1 = automatic") << 0 << 0x01 << 1 << QStringLiteral("Автоматически");
    QTest::newRow("season 2 = automatic") << 0 << 0x02 << 1 << QStringLiteral("Автоматически");
    QTest::newRow("season FF = automatic") << 0 << 0xFF << 1 << QStringLiteral("Автоматически");
    QTest::newRow("correction 0 forbidden") << 1 << 0x00 << 0 << QStringLiteral("Запрещена");
    QTest::newRow("correction 1") << 1 << 0x01 << 1 << QStringLiteral("1");
    QTest::newRow("correction 0x1E = 30") << 1 << 0x1E << 30 << QStringLiteral("30");
    QTest::newRow("correction 0x1F = 31 error") << 1 << 0x1F << 31 << QStringLiteral("Ошибка");
    QTest::newRow("correction 0x80 error") << 1 << 0x80 << 31 << QStringLiteral("Ошибка");
    QTest::newRow("correction 0xFF error") << 1 << 0xFF << 31 << QStringLiteral("Ошибка");
}

void TstTimePage::readSelector() {
    QFETCH(int, selector);
    QFETCH(int, stored);
    QFETCH(int, item);
    QFETCH(QString, shown);
    const Selector& s = *Selectors[selector];
    Bench bench;
    // Preset to item 2, which no row expects, so a read that leaves the combo alone cannot pass by
    // chance.
    bench.combo(s.combo)->setCurrentIndex(2);
    (bench.meter.*s.store)(std::uint8_t(stored));
    (bench.page.get()->*s.read)();
    QCOMPARE(bench.status, Success);
    QCOMPARE(bench.combo(s.combo)->currentIndex(), item);
    QCOMPARE(bench.combo(s.combo)->currentText(), shown);

    // What was read goes back as the item number.
    (bench.page.get()->*s.write)();
    QCOMPARE((bench.meter.*s.stored)(), std::uint8_t(item));
}

void TstTimePage::writeSelector_data() {
    QTest::addColumn<int>("selector");
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("sent");
    // The item index is sent as the data byte, so the empty third season item sends 02 and
    // "Ошибка" sends 0x1F.
    QTest::newRow("season Нет") << 0 << 0 << 0x00;
    QTest::newRow("season Автоматически") << 0 << 1 << 0x01;
    QTest::newRow("season empty third item") << 0 << 2 << 0x02;
    QTest::newRow("correction Запрещена") << 1 << 0 << 0x00;
    QTest::newRow("correction 1") << 1 << 1 << 0x01;
    QTest::newRow("correction 30") << 1 << 30 << 0x1E;
    QTest::newRow("correction Ошибка") << 1 << 31 << 0x1F;
}

void TstTimePage::writeSelector() {
    QFETCH(int, selector);
    QFETCH(int, item);
    QFETCH(int, sent);
    const Selector& s = *Selectors[selector];
    Bench bench;
    (bench.meter.*s.store)(0x7F);
    bench.combo(s.combo)->setCurrentIndex(item);
    (bench.page.get()->*s.write)();
    QCOMPARE(bench.lastRequest().toHex(' '),
             frame(s.writeCommand, QByteArray(1, char(sent))).toHex(' '));
    QCOMPARE((bench.meter.*s.stored)(), std::uint8_t(sent));
}

void TstTimePage::failedReadLeavesControls_data() {
    QTest::addColumn<int>("handler");
    // The number selects ButtonNClick in the switch of the test.
    QTest::newRow("clock") << 7;
    QTest::newRow("correction") << 32;
    QTest::newRow("season") << 9;
}

void TstTimePage::failedReadLeavesControls() {
    QFETCH(int, handler);
    Bench bench;
    // What the meter would answer if its reply came through: all different from the controls.
    bench.meter.setRawReply(0x21, bytes("03140509070301"));
    bench.meter.setSeasonSwitching(1);
    bench.meter.setCorrectionLimit(30);
    // The port swallows the reply. The request still goes out, as the single logged request shows.
    bench.port.setOptions({.fault = VirtualMeterPort::Fault::Silent});

    // Snapshot taken after SetTime. The clock reply would move it to 7 March 2001, so any change
    // would show.
    const Bench::Shown before = bench.shown();
    switch (handler) {
    case 7:
        bench.page->Button7Click();
        break;
    case 32:
        bench.page->Button32Click();
        break;
    case 9:
        bench.page->Button9Click();
        break;
    }

    QCOMPARE(bench.meter.requests().size(), std::size_t(1));
    QCOMPARE(bench.status, NoReply);
    QCOMPARE(bench.shown(), before);
    // Both combos are still on item 0, although the meter holds 1 for the season and 30 for the
    // correction.
    QCOMPARE(bench.combo("ComboBox1")->currentIndex(), 0);
    QCOMPARE(bench.combo("ComboBox8")->currentIndex(), 0);
}

void TstTimePage::readRequestsOnTheLine_data() {
    QTest::addColumn<int>("handler");
    QTest::addColumn<QByteArray>("request");
    // The clock read is given as literal bytes. The other two use frame() with a single zero data
    // byte.
    QTest::newRow("clock") << 7 << bytes("0000000021E418");
    QTest::newRow("season") << 9 << frame(0x24, bytes("00"));
    QTest::newRow("correction") << 32 << frame(0x25, bytes("00"));
}

void TstTimePage::readRequestsOnTheLine() {
    QFETCH(int, handler);
    QFETCH(QByteArray, request);
    Bench bench;
    // Leftovers of an earlier, longer request must not reach the one data byte of the reads.
    bench.combo("ComboBox8")->setCurrentIndex(17);
    bench.page->Button33Click();
    // Clears the log so that lastRequest is the read alone.
    bench.meter.clearRequests();

    switch (handler) {
    case 7:
        bench.page->Button7Click();
        break;
    case 9:
        bench.page->Button9Click();
        break;
    case 32:
        bench.page->Button32Click();
        break;
    }
    QCOMPARE(bench.lastRequest().toHex(' '), request.toHex(' '));
    QCOMPARE(bench.status, Success);
}

void TstTimePage::pcClock_data() {
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<QString>("seconds");
    // Numbers appear without padding, so 9:05:07 shows as "9", "5", "7".
    QTest::newRow("no leading zeros") << QTime(9, 5, 7) << "9"
                                      << "5"
                                      << "7";
    QTest::newRow("midnight") << QTime(0, 0, 0) << "0"
                              << "0"
                              << "0";
    QTest::newRow("two digits") << QTime(23, 59, 10) << "23"
                                << "59"
                                << "10";
}

void TstTimePage::pcClock() {
    QFETCH(QTime, time);
    QFETCH(QString, hours);
    QFETCH(QString, minutes);
    QFETCH(QString, seconds);
    Bench bench;
    // showPcClock writes into Label7, Label6 and Label5, the labels that controlTexts finds
    // holding "Часы", "Мин." and "Сек." before any time is shown.
    bench.page->showPcClock(time);
    QCOMPARE(bench.child<QLabel>("Label7")->text(), hours);
    QCOMPARE(bench.child<QLabel>("Label6")->text(), minutes);
    QCOMPARE(bench.child<QLabel>("Label5")->text(), seconds);
}

void TstTimePage::calendarClamp_data() {
    QTest::addColumn<QDate>("start");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<QDate>("shown");
    // The selected day is clamped to the last day of the new month. For example, 31 January 2024
    // moved to February shows 29 February.
    QTest::newRow("31st into February of a leap year")
        << QDate(2024, 1, 31) << 2 << 2024 << QDate(2024, 2, 29);
    QTest::newRow("31st into February of a common year")
        << QDate(2023, 1, 31) << 2 << 2023 << QDate(2023, 2, 28);
    QTest::newRow("31st into April") << QDate(2023, 1, 31) << 4 << 2023 << QDate(2023, 4, 30);
    QTest::newRow("leap day into a common year")
        << QDate(2024, 2, 29) << 2 << 2023 << QDate(2023, 2, 28);
    QTest::newRow("a day every month has") << QDate(2023, 1, 28) << 2 << 2023 << QDate(2023, 2, 28);
}

void TstTimePage::calendarClamp() {
    QFETCH(QDate, start);
    QFETCH(int, month);
    QFETCH(int, year);
    QFETCH(QDate, shown);
    Bench bench;
    bench.chooseDate(start);
    QCOMPARE(bench.calendar()->selectedDate(), start);

    // Month first and year second. In the leap-day row, month 2 keeps 29 February 2024, then year
    // 2023 clamps it to the 28th.
    bench.spin("SpinEdit1")->setValue(month);
    bench.spin("SpinEdit2")->setValue(year);
    QCOMPARE(bench.calendar()->selectedDate(), shown);
    QCOMPARE(bench.calendar()->monthShown(), month);
    QCOMPARE(bench.calendar()->yearShown(), year);

    // Back in the start month the kept day comes back.
    bench.spin("SpinEdit2")->setValue(start.year());
    bench.spin("SpinEdit1")->setValue(start.month());
    QCOMPARE(bench.calendar()->selectedDate(), start);
}

void TstTimePage::fitsThePageArea() {
    // The page area of the fixed window: nothing may be cut off or squeezed below its minimum.
    Bench bench;
    // Size of the page area the page must fit, the same size clickOnNextMonthDay uses.
    const QSize area(505, 285);
    QVERIFY2(bench.page->minimumSizeHint().width() <= area.width() &&
                 bench.page->minimumSizeHint().height() <= area.height(),
             qPrintable(QStringLiteral("minimum %1 x %2")
                            .arg(bench.page->minimumSizeHint().width())
                            .arg(bench.page->minimumSizeHint().height())));
    bench.page->resize(area);
    bench.page->show();
    QCoreApplication::processEvents(); // lets the group boxes lay out their own children

    const QRect page(QPoint(0, 0), area);
    const QList<QWidget*> controls = bench.page->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        // Our controls only: Qt names the insides of its own widgets "qt_...".
        if (control->objectName().isEmpty() || control->objectName().startsWith(u"qt_") ||
            control->isHidden() || control->parentWidget()->isHidden())
            continue;
        // The control's origin mapped into page coordinates, so nested controls are checked
        // against the page area.
        const QRect placed(control->mapTo(bench.page.get(), QPoint(0, 0)), control->size());
        QVERIFY2(page.contains(placed), qPrintable(control->objectName()));
        QVERIFY2(control->width() >= control->minimumSizeHint().width(),
                 qPrintable(control->objectName()));
        QVERIFY2(control->height() >= control->minimumSizeHint().height(),
                 qPrintable(control->objectName()));
    }
}

namespace {

// Noon of a summer's day in Berlin: the PC's local time is an hour ahead of its standard time.
const QDateTime BerlinSummerNoon(QDate(2024, 7, 15), QTime(12, 0), QTimeZone("Europe/Berlin"));

QLabel* driftLabel(const Bench& bench) {
    // The label is reached through the page's member, not looked up by object name.
    return bench.page->driftLabel_;
}

// A bench whose PC is at BerlinSummerNoon and whose meter's clock shows `meterTime` that day.
void startAtBerlinNoon(Bench& bench, const QTime& meterTime) {
    bench.clock.setLocalStart(BerlinSummerNoon);
    // The meter's time is given as a plain date and time on the same day as the PC.
    bench.meter.setClockTime(QDateTime(BerlinSummerNoon.date(), meterTime));
}

} // namespace

// The meter's clock against the PC's at the reply, under the season rule the page shows: a
// meter without switching ("Нет") keeps winter time, so in summer it is held against the PC's
// time less an hour. The sign: "+" the meter is ahead.
void TstTimePage::driftShown_data() {
    // Set on ComboBox1 before the read, because the drift is judged under the rule the combo
    // shows.
    QTest::addColumn<int>("season"); // the item of ComboBox1 before the read
    QTest::addColumn<QTime>("meterTime");
    QTest::addColumn<QString>("text");
    QTest::newRow("no switching, winter time")
        << 0 << QTime(11, 0) << QStringLiteral("Расхождение 0 с");
    QTest::newRow("no switching, summer time")
        << 0 << QTime(12, 0) << QStringLiteral("Расхождение +3600 с, спешит");
    QTest::newRow("switching, summer time")
        << 1 << QTime(12, 0) << QStringLiteral("Расхождение 0 с");
    QTest::newRow("switching, 30 s behind")
        << 1 << QTime(11, 59, 30) << QStringLiteral("Расхождение \u221230 с, отстаёт");
    QTest::newRow("switching, 7 s ahead")
        << 1 << QTime(12, 0, 7) << QStringLiteral("Расхождение +7 с, спешит");
    // The empty third item writes 2, which the meter takes as switching.
    QTest::newRow("empty item, summer time")
        << 2 << QTime(12, 0) << QStringLiteral("Расхождение 0 с");
}

void TstTimePage::driftShown() {
    QFETCH(int, season);
    QFETCH(QTime, meterTime);
    QFETCH(QString, text);
    // Without zone data the "Europe/Berlin" zone is invalid and the one-hour summer offset cannot
    // be set up.
    if (!BerlinSummerNoon.timeZone().isValid())
        QSKIP("no time-zone data on this system");
    Bench bench;
    // Before any read the label is empty.
    QCOMPARE(driftLabel(bench)->text(), QString());
    startAtBerlinNoon(bench, meterTime);
    bench.combo("ComboBox1")->setCurrentIndex(season);
    bench.page->Button7Click();
    QCOMPARE(bench.status, Success);
    QCOMPARE(driftLabel(bench)->text(), text);
}

// The page-wide read reads the season flag after the clock: the drift then follows the flag read.
void TstTimePage::driftFollowsTheSeasonRead() {
    if (!BerlinSummerNoon.timeZone().isValid())
        QSKIP("no time-zone data on this system");
    Bench bench;
    startAtBerlinNoon(bench, QTime(12, 0));
    bench.meter.setSeasonSwitching(1);
    // Steps of the page-wide read. Running them one by one lets the label be checked between the
    // clock read and the flag read.
    const std::vector<PageStep> steps = bench.page->readSteps();
    QCOMPARE(steps.front().handler, "Button7Click");
    steps.front().run();
    // After the clock step alone, ComboBox1 is still on "Нет" while the meter switches, so 12:00
    // is judged against 11:00.
    QCOMPARE(driftLabel(bench)->text(), QStringLiteral("Расхождение +3600 с, спешит"));
    for (std::size_t i = 1; i < steps.size(); ++i)
        steps[i].run();
    // Command bytes of the logged requests in order: the clock read 21 first, then 25 and 24.
    QCOMPARE(bench.commands(), QByteArray::fromHex("212524"));
    QCOMPARE(bench.combo("ComboBox1")->currentIndex(), 1);
    QCOMPARE(driftLabel(bench)->text(), QStringLiteral("Расхождение 0 с"));
    // Choosing "Нет" to write it shows what the drift would be under that rule.
    bench.combo("ComboBox1")->setCurrentIndex(0);
    // Changing the combo recomputes the drift from the reply already held, with no new exchange.
    QCOMPARE(driftLabel(bench)->text(), QStringLiteral("Расхождение +3600 с, спешит"));
}

// A failed exchange leaves the drift with the fields it belongs to; a record without a date, or
// fields filled by the report, have no drift to show.
void TstTimePage::driftKeptOrCleared_data() {
    QTest::addColumn<QString>("then");
    QTest::addColumn<QString>("text");
    QTest::newRow("silent meter") << "silent" << QStringLiteral("Расхождение +5 с, спешит");
    QTest::newRow("no date") << "no date" << QString();
    QTest::newRow("the report's record") << "report" << QString();
}

void TstTimePage::driftKeptOrCleared() {
    QFETCH(QString, then);
    QFETCH(QString, text);
    Bench bench;
    // PcStart is a local time of the machine in February; the meter switches, so the machine's
    // zone does not matter.
    bench.meter.setSeasonSwitching(1);
    bench.combo("ComboBox1")->setCurrentIndex(1);
    // The meter runs 5 s ahead of PcStart, so the first read shows +5 s.
    bench.meter.setClockTime(PcStart.addSecs(5));
    bench.page->Button7Click();
    QCOMPARE(driftLabel(bench)->text(), QStringLiteral("Расхождение +5 с, спешит"));
    if (then == QLatin1String("silent")) {
        bench.port.setOptions({.fault = VirtualMeterPort::Fault::Silent});
        bench.page->Button7Click();
        QCOMPARE(bench.status, NoReply);
    } else if (then == QLatin1String("no date")) {
        // 29.02.01 is no date, so the label is cleared along with the TimeDateError status.
        bench.meter.setRawReply(0x21, bytes("04083000290201"));
        bench.page->Button7Click();
        QCOMPARE(bench.status, QStringLiteral("TimeDateError!"));
    } else {
        // The same values as the 03140509070301 record, but with a four-digit year. Filling the
        // fields this way clears the label.
        bench.page->showClock(ClockRecord{3, 14, 5, 9, 7, 3, 2001});
    }
    QCOMPARE(driftLabel(bench)->text(), text);
}

// A meter years behind: the number is long, the page still fits its area and shows it whole.
void TstTimePage::driftOfYearsFitsThePage() {
    Bench bench;
    // 7 March 2001 against PcStart's 10 February 2024 puts the meter years behind, so the text
    // ends in days ("сут") with "отстаёт".
    bench.meter.setRawReply(0x21, bytes("03140509070301"));
    bench.combo("ComboBox1")->setCurrentIndex(1);
    bench.page->Button7Click();
    QLabel* label = driftLabel(bench);
    QVERIFY2(label->text().startsWith(QStringLiteral("Расхождение \u2212")),
             qPrintable(label->text()));
    QVERIFY2(label->text().endsWith(QStringLiteral(" сут, отстаёт")), qPrintable(label->text()));
    const QSize area(505, 285);
    QVERIFY2(bench.page->minimumSizeHint().width() <= area.width() &&
                 bench.page->minimumSizeHint().height() <= area.height(),
             qPrintable(QStringLiteral("minimum %1 x %2")
                            .arg(bench.page->minimumSizeHint().width())
                            .arg(bench.page->minimumSizeHint().height())));
    bench.page->resize(area);
    bench.page->show();
    QCoreApplication::processEvents();
    const QRect placed(label->mapTo(bench.page.get(), QPoint(0, 0)), label->size());
    QVERIFY(QRect(QPoint(0, 0), area).contains(placed));
    QVERIFY(label->width() >= label->minimumSizeHint().width());
    // Covers a label that wraps its long text: its height must hold the text at the width it was
    // given.
    QVERIFY(label->height() >= label->heightForWidth(label->width()));
}

// QTEST_MAIN creates the application object that widgets need and runs every private slot. The moc
// include is needed because TstTimePage is declared in this file.
QTEST_MAIN(TstTimePage)
#include "tst_time_page.moc"
