#include "params/time_page.h"

#include "link/clock.h"
#include "link/meter_link.h"
#include "protocol/clock.h"
#include "widgets/labels.h"
#include "widgets/spin_edit.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace orvital {

namespace {

constexpr int FirstYear = 1998;
constexpr int LastYear = 2097;

constexpr int CorrectionErrorItem = CorrectionLimit::Largest + 1;

const QString TimeDateErrorText = QStringLiteral("TimeDateError!");
const QString WrongWeekdayText = QStringLiteral("Неверный день недели!");

struct SpinField {
    SpinEdit* TimePage::*field;
    const char* name;
    int minimum;
    int maximum;
    int designValue;
};

// A sunken panel holding one PC clock value, centred.
QFrame* makeClockPanel(const char* panelName, QLabel*& label, const QString& caption,
                       const char* labelName, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(panelName));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    label = makeLabel(labelName, caption, panel);
    label->setAlignment(Qt::AlignCenter);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->addWidget(label);
    return panel;
}

} // namespace

TimePage::TimePage(PageContext& ctx, QWidget* parent) : MeterPage(ctx, parent) {
    setObjectName(QStringLiteral("TabSheet8"));
    buildControls();
    layOutControls();
    showCalendarDate();
}

void TimePage::buildControls() {
    GroupBox4 = new QGroupBox(QStringLiteral("Часы - календарь"), this);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));

    Label2 = makeLabel("Label2", QStringLiteral("Время компьютера"), GroupBox4);
    Panel8 = makeClockPanel("Panel8", Label7, QStringLiteral("Часы"), "Label7", GroupBox4);
    Panel9 = makeClockPanel("Panel9", Label6, QStringLiteral("Мин."), "Label6", GroupBox4);
    Panel10 = makeClockPanel("Panel10", Label5, QStringLiteral("Сек."), "Label5", GroupBox4);
    Label39 = makeLabel("Label39", QStringLiteral("Время в счётчике"), GroupBox4);

    static constexpr SpinField SpinFields[] = {
        {&TimePage::SpinEdit5, "SpinEdit5", 0, 23, 0},
        {&TimePage::SpinEdit4, "SpinEdit4", 0, 59, 0},
        {&TimePage::SpinEdit3, "SpinEdit3", 0, 59, 0},
        {&TimePage::SpinEdit1, "SpinEdit1", 1, 12, 1},
        {&TimePage::SpinEdit2, "SpinEdit2", FirstYear, LastYear, 2000},
    };
    for (const SpinField& spin : SpinFields) {
        auto* edit = new SpinEdit(spin.minimum, spin.maximum, 1, GroupBox4);
        edit->setObjectName(QString::fromLatin1(spin.name));
        edit->setValue(spin.designValue);
        this->*spin.field = edit;
    }
    // Filled by a clock read; a line high from the start, so nothing moves when it is. It has no
    // form name: it holds no value of the meter but a comparison with the PC's clock at the
    // moment of the read, which the page's named controls (what the meter holds) leave out.
    driftLabel_ = new QLabel(this);
    driftLabel_->setMinimumHeight(driftLabel_->fontMetrics().height());
    driftLabel_->setToolTip(QStringLiteral(
        "Время счётчика минус время компьютера в момент ответа: «+» — счётчик спешит, "
        "«−» — отстаёт. Без сезонного перевода («Нет») счётчик сравнивается с зимним "
        "временем компьютера."));
    monthLabel_ = makeLabel("monthLabel", QStringLiteral("Месяц"), GroupBox4);
    monthLabel_->setBuddy(SpinEdit1);
    yearLabel_ = makeLabel("yearLabel", QStringLiteral("Год"), GroupBox4);
    yearLabel_->setBuddy(SpinEdit2);

    Calendar1 = new QCalendarWidget(GroupBox4);
    Calendar1->setObjectName(QStringLiteral("Calendar1"));
    Calendar1->setLocale(windowLocale());
    Calendar1->setFirstDayOfWeek(Qt::Sunday);
    // Month and year are chosen with the spin fields, so the calendar is only the day grid.
    Calendar1->setNavigationBarVisible(false);
    Calendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    Calendar1->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    Calendar1->setDateRange(QDate(FirstYear, 1, 1), QDate(LastYear, 12, 31));

    CheckBox19 = new QCheckBox(QStringLiteral("Из компьютера"), GroupBox4);
    CheckBox19->setObjectName(QStringLiteral("CheckBox19"));
    CheckBox19->setToolTip(QStringLiteral("Использовать при записи время компьютера"));

    GroupBox3 = new QGroupBox(QStringLiteral("Сезонное время"), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    ComboBox1 = new QComboBox(GroupBox3);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("Нет"), QStringLiteral("Автоматически"), QString()});

    GroupBox11 = new QGroupBox(QStringLiteral("Коррекция времени"), this);
    GroupBox11->setObjectName(QStringLiteral("GroupBox11"));
    ComboBox8 = new QComboBox(GroupBox11);
    ComboBox8->setObjectName(QStringLiteral("ComboBox8"));
    ComboBox8->setToolTip(QStringLiteral("Разрешение и предел коррекции времени с кнопок"));
    ComboBox8->addItem(QStringLiteral("Запрещена"));
    for (int limit = 1; limit <= CorrectionLimit::Largest; ++limit)
        ComboBox8->addItem(QString::number(limit));
    ComboBox8->addItem(QStringLiteral("Ошибка"));
    // The group is never shown; its read and write still run with the page-wide operations.
    GroupBox11->setVisible(false);

    // Every handler of the page's own widgets runs under the window's error guard.
    connect(SpinEdit1, &SpinEdit::valueChanged, this,
            [this] { ctx_.run([this] { SpinEdit1Change(); }); });
    connect(SpinEdit2, &SpinEdit::valueChanged, this,
            [this] { ctx_.run([this] { SpinEdit2Change(); }); });
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { showDrift(); });
    connect(Calendar1, &QCalendarWidget::selectionChanged, this, [this] {
        ctx_.run([this] {
            const QDate date = Calendar1->selectedDate();
            followCalendar(date.year(), date.month(), date.day());
        });
    });
    // The calendar turns its page before it reports the new selection; a page that holds the
    // selected date follows that date, any other page (the mouse wheel) the kept day.
    connect(Calendar1, &QCalendarWidget::currentPageChanged, this, [this](int year, int month) {
        ctx_.run([&] {
            const QDate selected = Calendar1->selectedDate();
            const bool onPage = selected.year() == year && selected.month() == month;
            followCalendar(year, month, onPage ? selected.day() : keptDay_);
        });
    });
}

void TimePage::layOutControls() {
    // The page area is about 505 x 285 under the tab rows: the row titles stand above their
    // three fields, so the clock column stays narrow and the calendar gets the rest.
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(4);
    fields->setVerticalSpacing(3);
    fields->addWidget(Label2, 0, 0, 1, 3);
    fields->addWidget(Panel8, 1, 0);
    fields->addWidget(Panel9, 1, 1);
    fields->addWidget(Panel10, 1, 2);
    fields->setRowMinimumHeight(2, 4);
    fields->addWidget(Label39, 3, 0, 1, 3);
    fields->addWidget(SpinEdit5, 4, 0);
    fields->addWidget(SpinEdit4, 4, 1);
    fields->addWidget(SpinEdit3, 4, 2);
    fields->setRowMinimumHeight(5, 6);

    auto* date = new QGridLayout;
    date->setHorizontalSpacing(6);
    date->setVerticalSpacing(3);
    date->addWidget(monthLabel_, 0, 0);
    date->addWidget(SpinEdit1, 0, 1);
    date->addWidget(yearLabel_, 1, 0);
    date->addWidget(SpinEdit2, 1, 1);
    date->setColumnStretch(2, 1);
    fields->addLayout(date, 6, 0, 1, 3);
    fields->setRowMinimumHeight(7, 6);
    fields->addWidget(CheckBox19, 8, 0, 1, 3);
    fields->setRowStretch(9, 1);

    auto* clockLayout = new QHBoxLayout(GroupBox4);
    clockLayout->setContentsMargins(6, 2, 6, 6);
    clockLayout->setSpacing(10);
    clockLayout->addLayout(fields);
    clockLayout->addWidget(Calendar1, 1);

    auto* seasonLayout = new QHBoxLayout(GroupBox3);
    seasonLayout->setContentsMargins(6, 2, 6, 6);
    seasonLayout->addWidget(ComboBox1);
    auto* correctionLayout = new QHBoxLayout(GroupBox11);
    correctionLayout->setContentsMargins(6, 2, 6, 6);
    correctionLayout->addWidget(ComboBox8);

    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(GroupBox3);
    bottomRow->addWidget(GroupBox11);
    // The drift stands in the free room beside "Сезонное время", which it depends on: a long
    // text never widens the clock column.
    bottomRow->addSpacing(12);
    bottomRow->addWidget(driftLabel_, 0, Qt::AlignVCenter);
    bottomRow->addStretch();

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(4, 4, 4, 4);
    page->setSpacing(4);
    page->addWidget(GroupBox4, 1);
    page->addLayout(bottomRow);
}

void TimePage::Button7Click() {
    const Reply reply = readClock(ctx_.link);
    if (!reply)
        return;
    const QDateTime pcAt = ctx_.clock.localNow();
    const ClockRecord record = ClockRecord::decode(reply);
    showClock(record);
    // A wrong day of the week leaves the date and the time sound for the drift.
    if (record.date().isValid() && record.time().isValid())
        clockSample_ = ClockSample{record, pcAt};
    showDrift();
    if (!record.date().isValid())
        ctx_.link.setStatus(TimeDateErrorText);
    else if (!record.weekdayMatches())
        ctx_.link.setStatus(WrongWeekdayText);
}

void TimePage::showClock(const ClockRecord& record) {
    // Fields filled from elsewhere (the report) come without the moment they were read at.
    clockSample_.reset();
    showDrift();
    // The time fields take the record even when the date turns out to be broken; a broken date
    // leaves the date fields as they are.
    SpinEdit3->setValue(record.seconds);
    SpinEdit4->setValue(record.minutes);
    SpinEdit5->setValue(record.hours);
    if (!record.date().isValid())
        return;
    setCalendarDay(record.day);
    SpinEdit1->setValue(record.month);
    SpinEdit2->setValue(record.year);
}

void TimePage::showDrift() {
    const auto drift = clockSample_
                           ? ClockDrift::of(clockSample_->record, ComboBox1->currentIndex() != 0,
                                            clockSample_->pcAt)
                           : std::nullopt;
    if (!drift) {
        driftLabel_->clear();
        return;
    }
    // The sign says it as well as the word: "+" the meter is ahead of the PC, a true minus sign
    // (a hyphen reads as a dash beside the digits) behind it.
    // A day or more is said in whole days: a clock that far off needs setting whatever the
    // seconds, and a number of years in seconds would widen the clock column beyond the page.
    constexpr long long SecondsPerDay = 86400;
    const long long off = std::abs(static_cast<long long>(*drift));
    const QString amount = off < SecondsPerDay ? QStringLiteral("%1 с").arg(off)
                                               : QStringLiteral("%1 сут").arg(off / SecondsPerDay);
    if (*drift > 0)
        driftLabel_->setText(QStringLiteral("Расхождение +%1, спешит").arg(amount));
    else if (*drift < 0)
        driftLabel_->setText(QStringLiteral("Расхождение \u2212%1, отстаёт").arg(amount));
    else
        driftLabel_->setText(QStringLiteral("Расхождение 0 с"));
}

void TimePage::Button8Click() {
    if (CheckBox19->isChecked())
        SetTime();
    const QDate date = Calendar1->selectedDate();

    // Day of the week and day from the calendar, month and year from their fields.
    ClockRecord record;
    record.weekday = meterDayOfWeek(date);
    record.hours = SpinEdit5->value();
    record.minutes = SpinEdit4->value();
    record.seconds = SpinEdit3->value();
    record.day = date.day();
    record.month = SpinEdit1->value();
    record.year = SpinEdit2->value();
    writeClock(ctx_.link, record);
}

void TimePage::Button9Click() {
    const Reply reply = readSeason(ctx_.link);
    if (!reply)
        return;
    showSeason(SeasonSwitching::decode(reply));
}

void TimePage::showSeason(const SeasonSwitching& season) {
    ComboBox1->setCurrentIndex(season.automatic() ? 1 : 0);
}

void TimePage::Button10Click() {
    // The item number goes out as it is: the empty third item writes 2.
    writeSeason(ctx_.link, SeasonSwitching::fromNumber(ComboBox1->currentIndex()));
}

void TimePage::Button32Click() {
    const Reply reply = readCorrectionLimit(ctx_.link);
    if (!reply)
        return;
    const int limit = CorrectionLimit::decode(reply).value;
    ComboBox8->setCurrentIndex(std::min(limit, CorrectionErrorItem));
}

void TimePage::Button33Click() {
    // "Ошибка" goes out as its item number, 31.
    writeCorrectionLimit(ctx_.link, CorrectionLimit::fromNumber(ComboBox8->currentIndex()));
}

void TimePage::SetTime() {
    const QDateTime now = ctx_.clock.localNow();
    const QDate date = now.date();
    const QTime time = now.time();
    SpinEdit2->setValue(date.year());
    SpinEdit1->setValue(date.month());
    setCalendarDay(date.day());
    SpinEdit5->setValue(time.hour());
    SpinEdit4->setValue(time.minute());
    SpinEdit3->setValue(time.second());
}

void TimePage::SpinEdit1Change() {
    showCalendarDate();
}

void TimePage::SpinEdit2Change() {
    showCalendarDate();
}

void TimePage::showPcClock(const QTime& time) {
    Label7->setText(QString::number(time.hour()));
    Label6->setText(QString::number(time.minute()));
    Label5->setText(QString::number(time.second()));
}

void TimePage::setCalendarDay(int day) {
    keptDay_ = day;
    showCalendarDate();
}

void TimePage::showCalendarDate() {
    const int year = SpinEdit2->value();
    const int month = SpinEdit1->value();
    // A day the chosen month does not have (31 with February, 29 February in a common year)
    // shows as the month's last day, so the calendar never holds an impossible date. The kept
    // day itself stays, so going on to a longer month brings it back; this also lets a clock
    // read set the day before the month that has it.
    const int day = std::clamp(keptDay_, 1, QDate(year, month, 1).daysInMonth());
    const QScopedValueRollback guard(showingDate_, true);
    Calendar1->setCurrentPage(year, month);
    Calendar1->setSelectedDate(QDate(year, month, day));
}

void TimePage::followCalendar(int year, int month, int day) {
    if (showingDate_)
        return;
    keptDay_ = day;
    {
        // Both fields first, then one redraw, so the calendar does not pass through a month
        // of the new year paired with the old month's number.
        const QSignalBlocker blockMonth(SpinEdit1);
        const QSignalBlocker blockYear(SpinEdit2);
        SpinEdit1->setValue(month);
        SpinEdit2->setValue(year);
    }
    showCalendarDate();
}

std::vector<PageStep> TimePage::readSteps() {
    return {
        {"Button7Click", MeterTypes::Both, [this] { Button7Click(); }, {}, {{1, 0x21}}},
        {"Button32Click", MeterTypes::Both, [this] { Button32Click(); }, {}, {{1, 0x25}}},
        {"Button9Click", MeterTypes::Both, [this] { Button9Click(); }, {}, {{1, 0x24}}},
    };
}

std::vector<PageStep> TimePage::writeSteps() {
    return {
        {"Button8Click", MeterTypes::Both, [this] { Button8Click(); }, {}, {{1, 0x02}}},
        {"Button33Click", MeterTypes::Both, [this] { Button33Click(); }, {}, {{1, 0x06}}},
        {"Button10Click", MeterTypes::Both, [this] { Button10Click(); }, {}, {{1, 0x05}}},
    };
}

} // namespace orvital
