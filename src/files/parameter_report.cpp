#include "files/parameter_report.h"

#include "base/ini_file.h"
#include "link/frame.h"
#include "link/meter_link.h"
#include "params/access_page.h"
#include "params/connection_page.h"
#include "params/journal_page.h"
#include "params/readings_page.h"
#include "params/report_page.h"
#include "params/schedule_page.h"
#include "params/service_page.h"
#include "params/time_page.h"
#include "widgets/dialogs.h"
#include "widgets/drop_down_combo_box.h"
#include "widgets/spin_edit.h"
#include "widgets/string_grid.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace orvital {

namespace {

constexpr int OwnAttempts = 5;
constexpr int MonthAttempts = 3;
constexpr int PageReadRuns = 3;
constexpr int Months = 12;
constexpr int DayTypes = 8;
constexpr int Points = 8;
constexpr int JournalRecords = 64;
constexpr int KeyWidth = 9; // month names are padded to this before the tariff or day type
constexpr int R5 = 5;       // first data byte of a reply

const QString SpeedTexts[] = {
    QStringLiteral("300"),   QStringLiteral("600"),   QStringLiteral("1200"),
    QStringLiteral("2400"),  QStringLiteral("4800"),  QStringLiteral("9600"),
    QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"),
};

// --- Value texts ---

QString hex2(std::uint8_t b) {
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString padded(QString text, int width) {
    while (text.size() < width)
        text += u' ';
    return text;
}

// A reading in units of 10 Wh as the report writes it: Wh, eight digits and more.
QString readingText(long long tensOfWh) {
    return QStringLiteral(" %1").arg(tensOfWh, 8, 10, QLatin1Char('0')) + QStringLiteral("0 Вт*ч");
}

QString decodedTime(const std::uint8_t* b) {
    return twoDigits(HexToInt(b[0])) + u':' + twoDigits(HexToInt(b[1])) + u':' +
           twoDigits(HexToInt(b[2]));
}

QString decodedDate(const std::uint8_t* b) {
    return twoDigits(HexToInt(b[0])) + u'.' + twoDigits(HexToInt(b[1])) + u'.' +
           twoDigits(HexToInt(b[2]));
}

struct MaximumKind {
    const char* key;
    const char* resettableKey;
    int integerDigits; // digits before the comma, of the four the value bytes hold
    const char* unit;
};

constexpr MaximumKind MaximumKinds[] = {
    {"Максимум напряжения", "Максимум напряжения сбрасываемый", 3, " В "},
    {"Максимум тока", "Максимум тока сбрасываемый", 2, " А "},
    {"Максимум мощности", "Максимум мощности сбрасываемый", 2, " кВт "},
};

// A maximum record: value bytes m1 m2, then hh mm ss dd mo yy.
QString maximumText(const MaximumKind& kind, const std::uint8_t* record) {
    const QString digits = hex2(record[0]) + hex2(record[1]);
    return u' ' + digits.left(kind.integerDigits) + u',' + digits.mid(kind.integerDigits) +
           QString::fromUtf8(kind.unit) + decodedTime(record + 2) + u' ' + decodedDate(record + 5);
}

const char* const CoverEvents[] = {
    "Открытие крышки счётчика",
    "Закрытие крышки счётчика",
    "Открытие крышки клеммной колодки",
    "Закрытие крышки клеммной колодки",
};

QString powerEvent(std::uint8_t code) {
    return code == 0 ? QStringLiteral("Вкл. ") : QStringLiteral("Выкл.");
}

QString coverEvent(std::uint8_t code) {
    return code < std::size(CoverEvents) ? QString::fromUtf8(CoverEvents[code])
                                         : QStringLiteral("Ошибка");
}

const char* const PulseFunctions[] = {"5000 имп./кВт*ч", "10000 имп./кВт", "Калибровка часов",
                                      "Управление нагрузкой"};

QString tariffLimitText(const std::uint8_t* b) {
    const int kWh = HexToInt(b[0]) * 10000 + HexToInt(b[1]) * 100 + HexToInt(b[2]);
    const QString state = b[3] == 0x55   ? QStringLiteral("Выкл.")
                          : b[3] == 0xAA ? QStringLiteral("Превыш.")
                                         : QStringLiteral("Вкл.");
    return QStringLiteral(" %1 кВт*ч ").arg(kWh, 6, 10, QLatin1Char('0')) + state;
}

// Names of the display bits as the report writes them (the T of the tariffs is Latin).
const char* const MainDisplayNames[] = {"T1",     " T2",       " T3",    " T4",
                                        " Сумма", " Мощность", " Время", " Дата"};
const char* const AdditionalDisplayNames[] = {" T. расписание", " Напр., ток",   " Максимумы",
                                              " Лим. мощности", " Лим. энергии", " Нар. счётчика",
                                              " Нар. батареи"};

QString displayNames(std::uint8_t main, std::uint8_t additional) {
    QString text;
    for (int bit = 0; bit < 8; ++bit)
        if (main & (1 << bit))
            text += QString::fromUtf8(MainDisplayNames[bit]);
    // Bit 0 of the additional byte joins the names collected so far; bit 7 names nothing.
    for (int bit = 0; bit < 7; ++bit)
        if (additional & (1 << bit))
            text += QString::fromUtf8(AdditionalDisplayNames[bit]);
    return text;
}

// Places of a loop that failed, as ranges: "3, 12–63".
QString ranges(const QList<int>& places) {
    QStringList parts;
    for (qsizetype i = 0; i < places.size();) {
        qsizetype j = i;
        while (j + 1 < places.size() && places[j + 1] == places[j] + 1)
            ++j;
        parts << (i == j ? QString::number(places[i])
                         : QStringLiteral("%1–%2").arg(places[i]).arg(places[j]));
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

// Puts the finished groups into the file on a thread of its own, one replace per group in the
// order they were finished, while the next group's exchanges go on: reading, merging, syncing
// and renaming the file take milliseconds (far more on a slow disk or under a virus scanner)
// that would otherwise hold up the line. A failed write is raised at the next group or at the
// end, and nothing more is written after it. Leaving the run by an exception still writes the
// groups finished before it.
class GroupWriter {
public:
    GroupWriter() : worker_([this] { work(); }) {}
    ~GroupWriter() {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }
    GroupWriter(const GroupWriter&) = delete;
    GroupWriter& operator=(const GroupWriter&) = delete;

    void write(IniFile::Batch&& batch) {
        std::lock_guard lock(mutex_);
        raiseFailure();
        queue_.push_back(std::move(batch));
        wake_.notify_all();
    }

    // Waits until every group handed over is in the file.
    void finish() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return queue_.empty() && !writing_; });
        raiseFailure();
    }

private:
    void raiseFailure() {
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, nullptr));
    }

    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            IniFile::Batch batch = std::move(queue_.front());
            queue_.pop_front();
            writing_ = true;
            lock.unlock();
            std::exception_ptr failure;
            try {
                batch.commit();
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            writing_ = false;
            if (failure) {
                failure_ = failure;
                queue_.clear();
            }
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<IniFile::Batch> queue_;
    bool writing_ = false;
    bool closing_ = false;
    std::exception_ptr failure_;
    std::thread worker_;
};

// One run of the report.
class Run {
public:
    Run(const ReportPages& pages, MeterLink& link, const QString& path)
        : pages_(pages), link_(link), path_(path), batch_(path) {}

    ReportOutcome outcome;

    bool ticked(const char* box) const {
        const QCheckBox* check = pages_.report.box(box);
        return check != nullptr && check->isChecked();
    }

    void put(const char* section, const QString& key, const QString& value) {
        batch_.writeString(QString::fromUtf8(section), key, value);
    }
    void put(const char* section, const char* key, const QString& value) {
        put(section, QString::fromUtf8(key), value);
    }
    // The group's keys go into the file together once the group is done.
    void commit() {
        if (batch_.size() == 0)
            return;
        writer_.write(std::exchange(batch_, IniFile::Batch(path_)));
    }
    // Returns once every finished group is in the file; raises what a write raised.
    void finish() { writer_.finish(); }

    void missing(const char* box, const QString& detail = QString()) {
        QString name = pages_.report.box(box)->text().trimmed();
        if (!detail.isEmpty())
            name += QStringLiteral(" (") + detail + u')';
        outcome.missing << name;
    }

    // A page's own read handler, run until the exchange succeeds, three runs at most.
    bool pageRead(const std::function<void()>& handler) {
        link_.ExchangeOk = false;
        for (int run = 0; run < PageReadRuns && !link_.ExchangeOk; ++run)
            handler();
        return link_.ExchangeOk;
    }

    // The report's own request, repeated while it fails.
    bool exchange(std::uint8_t command, std::optional<std::uint8_t> data = std::nullopt,
                  int attempts = OwnAttempts) {
        for (int attempt = 0; attempt < attempts; ++attempt) {
            link_.beginRequest(command);
            link_.TxCount = 5;
            if (data) {
                link_.TxBuf[R5] = *data;
                link_.TxCount = 6;
            }
            if (link_.IssueCommand())
                return true;
        }
        return false;
    }

    std::uint8_t r(int index) const { return link_.RxBuf[index]; }
    // Reply bytes from index on, copied so that the next exchange cannot change them.
    std::vector<std::uint8_t> bytes(int from, int count) const {
        std::vector<std::uint8_t> out;
        for (int i = 0; i < count; ++i)
            out.push_back(link_.RxBuf[from + i]);
        return out;
    }

    const ReportPages& pages_;
    MeterLink& link_;

private:
    QString path_;
    IniFile::Batch batch_;
    GroupWriter writer_;
};

// --- The groups, in the order the report is written ---

void portName(Run& run) {
    run.put("Связь", "Порт", run.pages_.connection.ComboBox3->currentText());
}

void lineSpeed(Run& run) {
    const int item = run.pages_.connection.ComboBox4->currentIndex();
    const bool known = item >= 0 && item < int(std::size(SpeedTexts));
    run.put("Связь", "Скорость", known ? SpeedTexts[item] : QString());
}

void networkAddress(Run& run) {
    run.put("Доступ", "Адрес", run.pages_.access.Edit5->text());
}

void groupAddress(Run& run) {
    if (!run.pageRead([&run] { run.pages_.access.Button26Click(); }))
        return run.missing("CheckBox39");
    run.put("Доступ", "Групповой адрес", run.pages_.access.Edit12->text());
}

void meterTime(Run& run) {
    if (!run.pageRead([&run] { run.pages_.time.Button7Click(); }))
        return run.missing("CheckBox40");
    QStringList parts;
    for (int i = 6; i <= 8; ++i)
        parts << QString::number(HexToInt(run.r(i))).rightJustified(2, u'0');
    run.put("Время", "Время", parts.join(u':'));
}

void meterDate(Run& run) {
    TimePage& time = run.pages_.time;
    if (!run.pageRead([&time] { time.Button7Click(); }))
        return run.missing("CheckBox41");
    run.put("Время", "Дата",
            QString::number(time.Calendar1->selectedDate().day()).rightJustified(2, u'0') + u'.' +
                QString::number(time.SpinEdit1->value()).rightJustified(2, u'0') + u'.' +
                QString::number(time.SpinEdit2->value()));
}

void season(Run& run) {
    if (!run.pageRead([&run] { run.pages_.time.Button9Click(); }))
        return run.missing("CheckBox43");
    run.put("Время", "Сезон", run.pages_.time.ComboBox1->currentText());
}

void currentReadings(Run& run) {
    ReadingsPage& readings = run.pages_.readings;
    if (!run.pageRead([&readings] { readings.Button21Click(); }))
        return run.missing("CheckBox42");
    for (int k = 1; k <= 4; ++k)
        run.put("Показания", QStringLiteral("Всего Т%1").arg(k),
                readingText(readings.StringGrid3->cell(k, 1).toLongLong()));
}

void monthStartReadings(Run& run) {
    StringGrid* grid = run.pages_.readings.StringGrid4;
    QStringList failed;
    for (int m = 0; m < Months; ++m) {
        if (!run.exchange(0x32, std::uint8_t(m), MonthAttempts)) {
            failed << grid->cell(0, m + 1).trimmed();
            continue;
        }
        for (int k = 1; k <= 4; ++k) {
            const int at = R5 + 4 * (k - 1);
            const long long v = HexToInt(run.r(at)) * 1000000LL + HexToInt(run.r(at + 1)) * 10000 +
                                HexToInt(run.r(at + 2)) * 100 + HexToInt(run.r(at + 3));
            grid->setCell(k, m + 1, QString::number(v));
            run.put("Показания",
                    padded(grid->cell(0, m + 1), KeyWidth) + QStringLiteral(" Т%1").arg(k),
                    readingText(v));
        }
    }
    if (!failed.isEmpty())
        run.missing("CheckBox44", failed.join(QStringLiteral(", ")));
}

void tariffSchedule(Run& run) {
    SchedulePage& schedule = run.pages_.schedule;
    StringGrid* grid = schedule.StringGrid1;
    QStringList failed;
    for (int m = 0; m < Months; ++m) {
        {
            const QSignalBlocker quiet(schedule.ComboBox6);
            schedule.ComboBox6->setCurrentIndex(m);
        }
        // Day types the meter does not answer keep what the model holds for this month.
        schedule.LoadTarRas();
        const QString month = schedule.ComboBox6->currentText();
        bool whole = true;
        for (int d = 1; d <= DayTypes; ++d) {
            if (!run.exchange(0x31, std::uint8_t(16 * m + d - 1))) {
                whole = false;
                continue;
            }
            QString line;
            for (int p = 1; p <= Points; ++p) {
                const std::uint8_t a = run.r(R5 + 2 * p - 2);
                const std::uint8_t b = run.r(R5 + 2 * p - 1);
                if (HexToInt(b) < 60 && HexToInt(a & 0x3F) < 24) {
                    const QString time =
                        twoDigits(HexToInt(a & 0x3F)) + u':' + twoDigits(HexToInt(b));
                    const QString tariff = QString::number((a >> 6) + 1);
                    grid->setCell(2 * p - 1, d, time);
                    grid->setCell(2 * p, d, tariff);
                    line += u' ' + time + u' ' + tariff;
                } else {
                    grid->setCell(2 * p - 1, d, QStringLiteral("*"));
                    grid->setCell(2 * p, d, QStringLiteral("*"));
                    line += QStringLiteral(" **:** *");
                }
            }
            // The operator watches the year go by in the grid.
            grid->repaint();
            run.put("Тарифное расписание", padded(month, KeyWidth) + grid->cell(0, d), line);
        }
        // Only a month read whole replaces the model's month.
        if (whole)
            schedule.SaveTarRas();
        else
            failed << month;
    }
    if (!failed.isEmpty())
        run.missing("CheckBox45", failed.join(QStringLiteral(", ")));
}

void holidays(Run& run) {
    QList<int> failed;
    for (int block = 0; block < 2; ++block) {
        if (!run.exchange(0x30, std::uint8_t(block))) {
            for (int p = 1; p <= 8; ++p)
                failed << 8 * block + p;
            continue;
        }
        for (int p = 1; p <= 8; ++p) {
            const int day = HexToInt(run.r(R5 + 2 * p - 2));
            const int month = HexToInt(run.r(R5 + 2 * p - 1));
            run.put("Праздники", QString::number(8 * block + p - 1),
                    month < 13 && day < 32 ? twoDigits(day) + u'.' + twoDigits(month)
                                           : QStringLiteral("**.**"));
        }
    }
    if (!failed.isEmpty())
        run.missing("CheckBox46", QStringLiteral("места ") + ranges(failed));
}

void maxima(Run& run) {
    const char* const quantities[] = {"напряжение", "ток", "мощность"};
    QStringList failed;
    for (int q = 0; q < 3; ++q) {
        if (!run.exchange(0x33, std::uint8_t(q))) {
            failed << QString::fromUtf8(quantities[q]);
            continue;
        }
        const auto records = run.bytes(R5, 16);
        run.put("Максимумы", MaximumKinds[q].key, maximumText(MaximumKinds[q], records.data()));
        run.put("Максимумы", MaximumKinds[q].resettableKey,
                maximumText(MaximumKinds[q], records.data() + 8));
    }
    if (!failed.isEmpty())
        run.missing("CheckBox47",
                    failed.size() == 3 ? QString() : failed.join(QStringLiteral(", ")));
}

void eventJournal(Run& run, std::uint8_t command, const char* box, const char* section,
                  QString (*event)(std::uint8_t)) {
    QList<int> failed;
    for (int n = 0; n < JournalRecords; ++n) {
        if (!run.exchange(command, std::uint8_t(n))) {
            failed << n;
            continue;
        }
        const auto record = run.bytes(R5, 7);
        run.put(section, twoDigits(n),
                u' ' + event(record[0]) + u' ' +
                    journalStampText(
                        {record[1], record[2], record[3], record[4], record[5], record[6]}));
    }
    if (!failed.isEmpty())
        run.missing(box, QStringLiteral("записи ") + ranges(failed));
}

void powerJournal(Run& run) {
    eventJournal(run, 0x34, "CheckBox49", "Журнал включения/выключения", powerEvent);
}

void coverJournal(Run& run) {
    eventJournal(run, 0x35, "CheckBox48", "Журнал открытия/закрытия", coverEvent);
}

// The command journal: the record masks go into the journal page's tables (its detail list then
// shows this reading), the names of the accepted commands into the file.
void commandJournal(Run& run) {
    JournalMasks& masks = run.pages_.journal.masks;
    QList<int> failed;
    for (int n = 0; n < JournalRecords; ++n) {
        if (!run.exchange(0x36, std::uint8_t(n))) {
            failed << n;
            continue;
        }
        RecordMasks record{};
        for (std::size_t i = 0; i < record.size(); ++i)
            record[i] = run.r(R5 + int(i));
        masks.setRecord(n, record);
        const int year = HexToInt(run.r(12));
        QString value = u' ' + twoDigits(HexToInt(run.r(10))) + u'.' +
                        twoDigits(HexToInt(run.r(11))) + u'.' + twoDigits(year) + u' ';
        // A record of year 0 was never written: its mask bits mean nothing.
        if (year != 0)
            for (const QString& name : acceptedCommandNames(record))
                value += u' ' + name;
        run.put("Журнал команд", twoDigits(n), value);
    }
    if (!failed.isEmpty())
        run.missing("CheckBox50", QStringLiteral("записи ") + ranges(failed));
}

void pulseOutput(Run& run) {
    if (!run.exchange(0x2D))
        return run.missing("CheckBox52");
    const std::uint8_t code = run.r(R5);
    run.put("Импульсный выход", "Функция",
            u' ' + (code < std::size(PulseFunctions) ? QString::fromUtf8(PulseFunctions[code])
                                                     : QString()));
}

void limits(Run& run) {
    QStringList failed;
    if (run.exchange(0x22))
        run.put("Лимиты", "Лимит мощности",
                u' ' + twoDigits(HexToInt(run.r(R5))) + u',' + twoDigits(HexToInt(run.r(R5 + 1))) +
                    QStringLiteral(" кВт"));
    else
        failed << QStringLiteral("лимит мощности");
    // As the limits page asks: request byte 5 is always 0.
    if (run.exchange(0x6E, 0x00)) {
        const auto records = run.bytes(R5, 16);
        for (int k = 1; k <= 4; ++k)
            run.put("Лимиты", QStringLiteral("Лимит энергии Т%1").arg(k),
                    tariffLimitText(records.data() + 4 * (k - 1)));
    } else {
        failed << QStringLiteral("лимиты энергии");
    }
    if (!failed.isEmpty())
        run.missing("CheckBox53",
                    failed.size() == 2 ? QString() : failed.join(QStringLiteral(", ")));
}

void powerLimitMode(Run& run) {
    if (!run.exchange(0x68))
        return run.missing("CheckBox54");
    const std::uint8_t flags = run.r(R5 + 1);
    run.put("Режим лимита мощности", "Порог", twoDigits(HexToInt(run.r(R5))));
    run.put("Режим лимита мощности", "Циклы", twoDigits(flags & 0x0F));
    run.put("Режим лимита мощности", "Режим",
            QString((flags & 0x80) ? QStringLiteral("Вычитание") : QStringLiteral("Сброс")) +
                ((flags & 0x40) ? QStringLiteral(" Ожидание") : QStringLiteral(" Нет ожидания")));
}

void relayMode(Run& run) {
    if (!run.exchange(0x6D))
        return run.missing("CheckBox71");
    const std::uint8_t code = run.r(R5);
    run.put("Режим реле", "Режим",
            code == 0x55   ? QStringLiteral("Управление по лимитам")
            : code == 0xAA ? QStringLiteral("Выключено")
                           : QStringLiteral("Включено"));
}

void displaySettings(Run& run) {
    QStringList failed;
    const bool mainRead = run.exchange(0x2A);
    const std::uint8_t main = run.r(R5);
    if (!mainRead)
        failed << QStringLiteral("параметры");
    if (run.exchange(0x6A)) {
        // The names need both masks; the update delay only this one.
        if (mainRead)
            run.put("Индикация", "Параметры", displayNames(main, run.r(R5)));
        run.put("Индикация", "Заморозка", QString::number(run.r(R5 + 1) & 0x0F));
    } else {
        failed << QStringLiteral("дополнительные параметры");
    }
    if (run.exchange(0x67)) {
        run.put("Индикация", "Нетекущий тариф", twoDigits(HexToInt(run.r(R5))));
        run.put("Индикация", "Tекущий тариф", twoDigits(HexToInt(run.r(R5 + 1))));
        run.put("Индикация", "Мощн. время и дата", twoDigits(HexToInt(run.r(R5 + 2))));
        run.put("Индикация", "Доп. параметры", twoDigits(HexToInt(run.r(R5 + 3))));
    } else {
        failed << QStringLiteral("время индикации");
    }
    if (!failed.isEmpty())
        run.missing("CheckBox70",
                    failed.size() == 3 ? QString() : failed.join(QStringLiteral(", ")));
}

void tariffCount(Run& run) {
    if (!run.exchange(0x2E))
        return run.missing("CheckBox69");
    run.put("Тарифы", "Кол-во", QString::number(run.r(R5)));
}

void versionAndSerial(Run& run) {
    QStringList failed;
    if (run.exchange(0x28))
        run.put("Сервис", "Версия",
                hex2(run.r(5)) + u'.' + hex2(run.r(6)) + u' ' + hex2(run.r(7)) + u'.' +
                    hex2(run.r(8)) + u'.' + hex2(run.r(9)) + u'.' + hex2(run.r(10)));
    else
        failed << QStringLiteral("версия");
    if (run.exchange(0x2F)) {
        run.put("Сервис", "Серийный номер",
                QString::number(decodeSerialNumber({run.r(5), run.r(6), run.r(7), run.r(8)})));
    } else {
        failed << QStringLiteral("серийный номер");
    }
    if (!failed.isEmpty())
        run.missing("CheckBox68",
                    failed.size() == 2 ? QString() : failed.join(QStringLiteral(", ")));
}

void manufactureDate(Run& run) {
    if (!run.exchange(0x66))
        return run.missing("CheckBox67");
    run.put("Сервис", "Дата выпуска",
            hex2(run.r(5)) + u'.' + hex2(run.r(6)) + u'.' + hex2(run.r(7)));
}

void meterHours(Run& run) {
    if (!run.exchange(0x69))
        return run.missing("CheckBox66");
    run.put("Сервис", "Наработка счётчика",
            hex2(run.r(5)) + hex2(run.r(6)) + hex2(run.r(7)) + QStringLiteral(" ч"));
}

void batteryHours(Run& run) {
    if (!run.exchange(0x69))
        return run.missing("CheckBox65");
    run.put("Сервис", "Наработка батареи",
            hex2(run.r(8)) + hex2(run.r(9)) + hex2(run.r(10)) + QStringLiteral(" ч"));
}

void batteryVoltage(Run& run) {
    if (!run.exchange(0x29))
        return run.missing("CheckBox64");
    // The first of the four digits is dropped; the B of the unit is Latin.
    const QString digits = hex2(run.r(5)) + hex2(run.r(6));
    run.put("Сервис", "Напряжение батареи",
            digits.mid(1, 1) + u',' + digits.mid(2) + QStringLiteral(" B"));
}

void networkValues(Run& run) {
    QStringList failed;
    if (run.exchange(0x81))
        run.put("Сервис", "Частота",
                hex2(run.r(5)) + u',' + hex2(run.r(6)) + QStringLiteral(" Гц"));
    else
        failed << QStringLiteral("частота");
    if (run.exchange(0x63)) {
        const QString volts = hex2(run.r(5)) + hex2(run.r(6));
        const QString amps = hex2(run.r(7)) + hex2(run.r(8));
        run.put("Сервис", "Напряжение", volts.left(3) + u',' + volts.mid(3) + QStringLiteral(" В"));
        run.put("Сервис", "Ток", amps.left(2) + u',' + amps.mid(2) + QStringLiteral(" А"));
        run.put("Сервис", "Мощность",
                hex2(run.r(9)) + hex2(run.r(10)) + hex2(run.r(11)) + QStringLiteral(" Вт"));
    } else {
        failed << QStringLiteral("напряжение, ток, мощность");
    }
    if (!failed.isEmpty())
        run.missing("CheckBox63",
                    failed.size() == 2 ? QString() : failed.join(QStringLiteral(", ")));
}

void currentTariff(Run& run) {
    if (!run.exchange(0x81))
        return run.missing("CheckBox62");
    // Bytes 5 and 6 are the mains frequency; the meter puts the tariff in use (0 = tariff 1) after
    // them.
    run.put("Сервис", "Тариф", QString::number(run.r(7) + 1));
}

struct Group {
    const char* box; // null: the presence check, which always runs
    void (*write)(Run& run);
};

void presenceCheck(Run&) {}

const Group Groups[] = {
    {"CheckBox36", portName},         {"CheckBox37", lineSpeed},
    {"CheckBox38", networkAddress},   {"CheckBox39", groupAddress},
    {nullptr, presenceCheck},         {"CheckBox40", meterTime},
    {"CheckBox41", meterDate},        {"CheckBox43", season},
    {"CheckBox42", currentReadings},  {"CheckBox44", monthStartReadings},
    {"CheckBox45", tariffSchedule},   {"CheckBox46", holidays},
    {"CheckBox47", maxima},           {"CheckBox49", powerJournal},
    {"CheckBox48", coverJournal},     {"CheckBox50", commandJournal},
    {"CheckBox52", pulseOutput},      {"CheckBox53", limits},
    {"CheckBox54", powerLimitMode},   {"CheckBox71", relayMode},
    {"CheckBox70", displaySettings},  {"CheckBox69", tariffCount},
    {"CheckBox68", versionAndSerial}, {"CheckBox67", manufactureDate},
    {"CheckBox66", meterHours},       {"CheckBox65", batteryHours},
    {"CheckBox64", batteryVoltage},   {"CheckBox63", networkValues},
    {"CheckBox62", currentTariff},
};

} // namespace

QString ReportOutcome::message() const {
    if (!meterAnswered)
        return QStringLiteral("Счётчик не ответил: отчёт прерван.") +
               (missing.isEmpty()
                    ? QString()
                    : QStringLiteral(" Не прочитано: ") + missing.join(QStringLiteral(", ")));
    if (missing.isEmpty())
        return QString();
    return QStringLiteral("Не прочитано: ") + missing.join(QStringLiteral(", "));
}

ReportOutcome writeParameterReport(const ReportPages& pages, MeterLink& link, const QString& path) {
    Run run(pages, link, path);
    for (const Group& group : Groups) {
        if (group.box == nullptr) {
            // The meter must answer before anything of its own is asked; what was written of the
            // program's settings stays in the file. A file that cannot be written ends the
            // report here, before the meter is kept busy for nothing.
            run.commit();
            run.finish();
            if (!run.exchange(0x69)) {
                run.outcome.meterAnswered = false;
                run.finish();
                return run.outcome;
            }
            continue;
        }
        if (!run.ticked(group.box))
            continue;
        group.write(run);
        run.commit();
    }
    run.finish();
    return run.outcome;
}

void saveParameterReport(const ReportPages& pages, MeterLink& link, Dialogs& dialogs,
                         const QString& programFolder) {
    const auto path = dialogs.saveFile(
        {programFolder, QStringLiteral("Файл отчёта(*.txt)|*.TXT"), QStringLiteral("Отчёт.txt")});
    if (!path)
        return;
    const QString message = writeParameterReport(pages, link, *path).message();
    if (!message.isEmpty())
        dialogs.showWarning(message);
}

} // namespace orvital
