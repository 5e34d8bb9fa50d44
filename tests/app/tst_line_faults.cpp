// Every command the pages send, under every fault a line can have: the verdict the exchange shows,
// the page as the failed exchange found it, and a sound next exchange on the same line. The
// handlers come from the page table, so a page or a handler added later is in the matrix at once.
#include "app/page_table.h"
#include "params/access_page.h"
#include "params/connection_page.h"
#include "params/maxima_page.h"
#include "params/pulse_limits_page.h"
#include "sim/service_data.h"
#include "widgets/radio_group.h"
#include "widgets/string_grid.h"
#include "window_fixture.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <map>
#include <tuple>

using namespace orvital;
using test::Window;
using Fault = VirtualMeterPort::Fault;
using LineOptions = VirtualMeterPort::Options;
Q_DECLARE_METATYPE(VirtualMeterPort::Options)

namespace {

const QString Success = QStringLiteral("Обмен состоялся");
const QString LengthError = QStringLiteral("Ошибка обмена 1!");
const QString CrcError = QStringLiteral("Ошибка обмена 2!");

// Longer than an exchange ever waits for its reply: the largest timeout setting and the longest
// reply at 300 baud wait about 95 s.
constexpr int LateMs = 100'000;
// Every run starts at this PC time, so what the meter derives from its clock (the profile of
// the day so far, running hours) is the same in every run.
const QDateTime RunStart(QDate(2026, 12, 11), QTime(10, 5, 0));
// The meter's clock record: Wednesday 7 March 2001, 14:05:09, far from the PC time the clock
// page starts with.
const QByteArray MeterClock = QByteArray::fromHex("03140509070301");

// A page's controls by their form names; a grid as its cells row by row.
using PageState = QMap<QString, QStringList>;

QString tickText(bool ticked) {
    return ticked ? QStringLiteral("ticked") : QStringLiteral("clear");
}

QStringList stateOf(const QWidget* w) {
    if (const auto* grid = qobject_cast<const StringGrid*>(w)) {
        QStringList cells;
        for (int row = 0; row < grid->rowCount(); ++row)
            for (int col = 0; col < grid->colCount(); ++col)
                cells << grid->cell(col, row);
        return cells;
    }
    if (const auto* group = qobject_cast<const RadioGroup*>(w))
        return {QString::number(group->itemIndex())};
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        return {edit->text()};
    if (const auto* date = qobject_cast<const QDateTimeEdit*>(w))
        return {date->dateTime().toString(Qt::ISODate)};
    if (const auto* spin = qobject_cast<const QSpinBox*>(w))
        return {QString::number(spin->value())};
    if (const auto* combo = qobject_cast<const QComboBox*>(w))
        return {QString::number(combo->currentIndex()), combo->currentText()};
    if (const auto* box = qobject_cast<const QCheckBox*>(w))
        return {tickText(box->isChecked()), box->text()};
    if (const auto* calendar = qobject_cast<const QCalendarWidget*>(w))
        return {calendar->selectedDate().toString(Qt::ISODate),
                QString::number(calendar->yearShown()), QString::number(calendar->monthShown())};
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return {label->text()};
    return {};
}

void setState(QWidget* w, const QStringList& v) {
    if (auto* grid = qobject_cast<StringGrid*>(w)) {
        for (int row = 0; row < grid->rowCount(); ++row)
            for (int col = 0; col < grid->colCount(); ++col)
                grid->setCell(col, row, v.at(row * grid->colCount() + col));
    } else if (auto* group = qobject_cast<RadioGroup*>(w)) {
        group->setItemIndex(v.at(0).toInt());
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(v.at(0));
    } else if (auto* date = qobject_cast<QDateTimeEdit*>(w)) {
        date->setDateTime(QDateTime::fromString(v.at(0), Qt::ISODate));
    } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        spin->setValue(v.at(0).toInt());
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        combo->setCurrentIndex(v.at(0).toInt());
        if (combo->isEditable())
            combo->setEditText(v.at(1));
    } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
        box->setChecked(v.at(0) == tickText(true));
        box->setText(v.at(1));
    } else if (auto* calendar = qobject_cast<QCalendarWidget*>(w)) {
        calendar->setSelectedDate(QDate::fromString(v.at(0), Qt::ISODate));
        calendar->setCurrentPage(v.at(1).toInt(), v.at(2).toInt());
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(v.at(0));
    }
}

// The named controls of a page with the key each is kept under (a repeated name gets "#2"...).
template <class Visit> void forEachControl(QWidget& page, Visit visit) {
    QSet<QString> keys;
    for (QWidget* w : page.findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith(u"qt_"))
            continue;
        QString key = name;
        for (int n = 2; keys.contains(key); ++n)
            key = name + u'#' + QString::number(n);
        keys.insert(key);
        visit(key, w);
    }
}

// Before a read a page holds what no reply decodes to, not even the zeros of a reply that never
// came: a read that showed a failed reply could not pass for one that left the page alone.
// Switches and dates stay as they are, and so do the controls of the line itself.
void fillWithForeignValues(QWidget& page, const QList<const QWidget*>& line) {
    forEachControl(page, [&line](const QString&, QWidget* w) {
        if (line.contains(w))
            return;
        const QSignalBlocker block(w);
        if (auto* grid = qobject_cast<StringGrid*>(w)) {
            for (int row = grid->fixedRows(); row < grid->rowCount(); ++row)
                for (int col = grid->fixedCols(); col < grid->colCount(); ++col)
                    grid->setCell(col, row, QStringLiteral("?"));
        } else if (auto* group = qobject_cast<RadioGroup*>(w)) {
            group->setItemIndex(group->count() - 1);
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            edit->setText(QStringLiteral("?"));
        } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            spin->setValue(spin->maximum());
        } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && !combo->isEditable()) {
            combo->setCurrentIndex(combo->count() - 1);
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            label->setText(QStringLiteral("?"));
        }
    });
}

PageState capture(QWidget& page) {
    PageState state;
    forEachControl(page, [&state](const QString& key, QWidget* w) {
        if (QStringList value = stateOf(w); !value.isEmpty())
            state.insert(key, value);
    });
    return state;
}

// Without the controls' signals: setting a page back is no operator's doing.
void restore(QWidget& page, const PageState& state) {
    forEachControl(page, [&state](const QString& key, QWidget* w) {
        if (const auto it = state.find(key); it != state.end()) {
            const QSignalBlocker block(w);
            setState(w, *it);
        }
    });
}

// "Edit12: "0" instead of """, one line per control that differs (a grid: its first cell).
QString differences(const PageState& expected, const PageState& actual) {
    QStringList out;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QStringList got = actual.value(it.key());
        if (got == *it)
            continue;
        qsizetype i = 0;
        while (i < got.size() && i < it->size() && got[i] == it->at(i))
            ++i;
        out << QStringLiteral("%1[%2]: \"%3\" instead of \"%4\"")
                   .arg(it.key())
                   .arg(i)
                   .arg(got.value(i), it->value(i));
    }
    return out.join(u'\n');
}

// A handler of a page-wide read or write by its place: page index, read or write, step index.
using HandlerKey = std::tuple<int, bool, int>;

struct Handler {
    HandlerKey key;
    QString name; // "TabSheet8 Button7Click"
    QByteArray commands = {};
    QList<int> replyLengths = {};
};

// One exchange as the test saw it from the link's observer.
struct Seen {
    QString status; // panel 0 when the reply had been judged
    int replyLength;
    PageState page; // in the clean runs only: the page as the handler had it at that moment
};

// A handler's clean run: the page at each of its exchanges and at its end.
struct Baseline {
    std::vector<PageState> at;
    PageState end;
    QStringList statuses;
};

struct LineFault {
    QString name;
    LineOptions options;
    bool echo;
    QString verdict;
};

LineOptions spoiling(Fault fault, VirtualMeterPort::Spoiling how) {
    return {.fault = fault, .spoiling = std::move(how)};
}

// The faults of one command, by the length of its reply.
std::vector<LineFault> faultsOf(int replyLength) {
    using Flip = VirtualMeterPort::ByteFlip;
    const std::vector<Flip> otherAddress = {{0, 0xA5}, {1, 0xA5}, {2, 0xA5}, {3, 0xA5}};
    const std::vector<Flip> otherCommand = {{4, 0xFF}};
    const QByteArray oneByte = QByteArray(1, char(0x55));
    std::vector<LineFault> faults = {
        {"silent meter", {.fault = Fault::Silent}, false, LengthError},
        {"one byte short", spoiling(Fault::Spoilt, {.cut = 1}), false, LengthError},
        {"half missing", spoiling(Fault::Spoilt, {.cut = replyLength / 2}), false, LengthError},
        {"one byte more", spoiling(Fault::Spoilt, {.appended = oneByte}), false, LengthError},
        {"late", {.fault = Fault::Late, .lateMs = LateMs}, false, LengthError},
        // The exchange takes the echo off by its length and never looks into it.
        {"echo differs", spoiling(Fault::SpoiltEcho, {.flips = otherCommand}), true, Success},
        {"echo one byte short", spoiling(Fault::SpoiltEcho, {.cut = 1}), true, LengthError},
        {"echo one byte more", spoiling(Fault::SpoiltEcho, {.appended = oneByte}), true,
         LengthError},
        {"other address, CRC left", spoiling(Fault::Spoilt, {.flips = otherAddress}), false,
         CrcError},
        {"other command, CRC left", spoiling(Fault::Spoilt, {.flips = otherCommand}), false,
         CrcError},
        // Address and command byte of a reply are never compared with the request: the program
        // also asks by address 0 and by group address, and the meter answers with its own
        // address and its own command byte. A sound CRC over them is a sound reply.
        {"other address, CRC right",
         spoiling(Fault::Spoilt, {.flips = otherAddress, .fixCrc = true}), false, Success},
        {"other command, CRC right",
         spoiling(Fault::Spoilt, {.flips = otherCommand, .fixCrc = true}), false, Success},
    };
    for (int byte = 0; byte < replyLength; ++byte)
        for (int bit = 0; bit < 8; ++bit)
            faults.push_back({QStringLiteral("byte %1 bit %2").arg(byte).arg(bit),
                              spoiling(Fault::Spoilt, {.flips = {{byte, std::uint8_t(1 << bit)}}}),
                              false, CrcError});
    return faults;
}

} // namespace

class TestLineFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void lineFault_data();
    void lineFault();

private:
    MeterPage* pageAt(int index) const;
    PageStep stepOf(const HandlerKey& key) const;
    // The page as every run of the handler starts from, the line without echo unless asked.
    void prepare(const HandlerKey& key, bool echo);
    bool run(const HandlerKey& key);
    Baseline cleanRun(const HandlerKey& key);
    PageState withEcho(PageState state, bool echo) const;

    Window w;
    // Per page: before its reads (values no reply gives) and before its writes (what the reads
    // brought, with the writes switched on).
    std::map<int, PageState> beforeReads_;
    std::map<int, PageState> beforeWrites_;
    std::vector<Handler> handlers_;
    std::map<HandlerKey, Baseline> baselines_;
    std::vector<Seen> seen_;
    QWidget* watched_ = nullptr;
};

MeterPage* TestLineFaults::pageAt(int index) const {
    return w.form->findChild<MeterPage*>(QString::fromLatin1(pageTable().at(index).name));
}

PageStep TestLineFaults::stepOf(const HandlerKey& key) const {
    const auto [page, write, step] = key;
    MeterPage* p = pageAt(page);
    return (write ? p->writeSteps() : p->readSteps()).at(std::size_t(step));
}

void TestLineFaults::prepare(const HandlerKey& key, bool echo) {
    const auto [page, write, step] = key;
    w.port.setOptions({});
    restore(*pageAt(page), write ? beforeWrites_.at(page) : beforeReads_.at(page));
    w.form->TabSheet7->CheckBox16->setChecked(echo);
    w.clock.setLocalStart(RunStart.addMSecs(-w.clock.nowUs() / 1000));
    w.clock.clearSleeps();
    seen_.clear();
}

bool TestLineFaults::run(const HandlerKey& key) {
    const PageStep step = stepOf(key);
    return w.form->guarded([&step] { step.run(); });
}

Baseline TestLineFaults::cleanRun(const HandlerKey& key) {
    prepare(key, false);
    watched_ = pageAt(std::get<0>(key));
    run(key);
    watched_ = nullptr;
    Baseline clean{{}, capture(*pageAt(std::get<0>(key))), {}};
    for (Seen& s : seen_) {
        clean.at.push_back(std::move(s.page));
        clean.statuses << s.status;
    }
    return clean;
}

// The echo setting is the row's, not the page's.
PageState TestLineFaults::withEcho(PageState state, bool echo) const {
    if (state.contains(QStringLiteral("CheckBox16")))
        state[QStringLiteral("CheckBox16")] = {tickText(echo),
                                               w.form->TabSheet7->CheckBox16->text()};
    return state;
}

void TestLineFaults::initTestCase() {
    w.start();
    QVERIFY(w.errors().isEmpty());
    w.form->Timer1->stop(); // the PC clock on the clock page stays as it is
    w.meter.setClockRecordOverride(MeterClock);
    w.meter.setTimeoutSetting(15);
    w.meter.setCorrectionLimit(7);
    w.meter.setSeasonSwitching(1);
    w.meter.setRelayMode(0xAA);
    // Mains values that hold still read the same in every run.
    w.meter.group<ServiceData>().setMainsVariation(false);
    w.form->link.setObserver([this](const ExchangeRecord& record) {
        seen_.push_back(
            {w.status(), int(record.reply.size()), watched_ ? capture(*watched_) : PageState()});
    });

    const auto& table = pageTable();
    for (int index = 0; index < int(table.size()); ++index) {
        MeterPage* page = pageAt(index);
        if (page == nullptr)
            continue;
        const QString pageName = QString::fromLatin1(table[index].name);
        fillWithForeignValues(*page, {w.form->ControlPanel->Edit5, w.form->TabSheet7->ComboBox3,
                                      w.form->TabSheet7->ComboBox4});
        beforeReads_[index] = capture(*page);
        for (const bool write : {false, true}) {
            if (write) {
                // Writes send back what the reads brought, so the meter keeps its values; the
                // steps that go only with a tick get it.
                if (auto* access = qobject_cast<AccessPage*>(page)) {
                    access->Edit7->setText(QString::number(w.meter.networkAddress()));
                    access->CheckBox18->setChecked(true);
                    access->CheckBox20->setChecked(true);
                }
                if (auto* maxima = qobject_cast<MaximaPage*>(page))
                    for (QCheckBox* box :
                         {maxima->CheckBox24, maxima->CheckBox25, maxima->CheckBox26})
                        box->setChecked(true);
                if (auto* limits = qobject_cast<PulseLimitsPage*>(page)) {
                    limits->StringGrid8->setSelection({3, 1, 3, 1}); // "Запись"
                    limits->M31Click();                              // "Да"
                }
                beforeWrites_[index] = capture(*page);
            }
            // Every step, whatever meter type it is marked for: its handler sends the same.
            const std::vector<PageStep> steps = write ? page->writeSteps() : page->readSteps();
            for (int s = 0; s < int(steps.size()); ++s) {
                const PageStep& step = steps[std::size_t(s)];
                Handler handler{{index, write, s}, pageName + u' ' + QLatin1String(step.handler)};
                QVERIFY2(!step.when || step.when(), qPrintable(handler.name));
                const std::size_t requestsBefore = w.meter.requests().size();
                seen_.clear();
                QVERIFY2(w.form->guarded([&step] { step.run(); }), qPrintable(handler.name));
                const auto& requests = w.meter.requests();
                for (std::size_t r = requestsBefore; r < requests.size(); ++r)
                    handler.commands.append(requests[r].at(4));
                // A handler silent here would drop out of the matrix unseen.
                QVERIFY2(!handler.commands.isEmpty(), qPrintable(handler.name));
                QCOMPARE(seen_.size(), std::size_t(handler.commands.size()));
                for (const Seen& s : seen_) {
                    QCOMPARE(s.status, Success);
                    handler.replyLengths << s.replyLength;
                }
                handlers_.push_back(handler);
            }
        }
    }
    QVERIFY(w.errors().isEmpty());
}

void TestLineFaults::lineFault_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("exchange"); // the handler's first exchange with this command
    QTest::addColumn<LineOptions>("fault");
    QTest::addColumn<bool>("echo");
    QTest::addColumn<QString>("verdict");

    for (const Handler& handler : handlers_) {
        const auto [page, write, step] = handler.key;
        for (int exchange = 0; exchange < handler.commands.size(); ++exchange) {
            const char command = handler.commands[exchange];
            if (handler.commands.indexOf(command) != exchange)
                continue;
            const QString where =
                handler.name +
                QStringLiteral(" %1: ").arg(std::uint8_t(command), 2, 16, QLatin1Char('0'));
            for (const LineFault& f : faultsOf(handler.replyLengths.value(exchange)))
                QTest::newRow(qPrintable(where + f.name))
                    << page << write << step << exchange << f.options << f.echo << f.verdict;
        }
    }
}

void TestLineFaults::lineFault() {
    QFETCH(int, page);
    QFETCH(bool, write);
    QFETCH(int, step);
    QFETCH(int, exchange);
    QFETCH(LineOptions, fault);
    QFETCH(bool, echo);
    QFETCH(QString, verdict);

    const HandlerKey key{page, write, step};
    // Taken when the handler's rows begin: the writes of other handlers before may have changed
    // the meter (a maximum reset).
    if (!baselines_.contains(key))
        baselines_[key] = cleanRun(key);
    const Baseline& clean = baselines_.at(key);
    QCOMPARE(clean.statuses, QStringList(clean.at.size(), Success));
    QVERIFY(int(clean.at.size()) > exchange);
    QWidget& shown = *pageAt(page);

    prepare(key, echo);
    fault.faultOnce = true;
    fault.spareRequests = exchange;
    w.port.setOptions(fault);
    QVERIFY2(run(key), qPrintable(w.errors().join(u'\n')));
    QVERIFY(int(seen_.size()) > exchange);
    QCOMPARE(seen_[std::size_t(exchange)].status, verdict);

    // After a failure: the page as the failed exchange found it, and, where the handler goes on
    // with its other exchanges, what those show. What the failed one would have shown must not.
    PageState expected = clean.end;
    const int made = int(seen_.size());
    if (verdict != Success) {
        const PageState& before = clean.at[std::size_t(exchange)];
        if (made == exchange + 1) {
            expected = before;
        } else {
            QCOMPARE(made, int(clean.at.size()));
            const PageState& next =
                exchange + 1 < made ? clean.at[std::size_t(exchange + 1)] : clean.end;
            for (auto it = before.begin(); it != before.end(); ++it)
                if (next.value(it.key()) != *it &&
                    clean.end.value(it.key()) == next.value(it.key()))
                    expected[it.key()] = *it;
        }
        // Otherwise this row could not tell a failed read from a sound one.
        if (!write)
            QVERIFY2(expected != clean.end, "the clean read changes nothing on the page");
    } else {
        QCOMPARE(made, int(clean.at.size()));
    }
    expected = withEcho(expected, echo);
    const PageState after = capture(shown);
    QVERIFY2(after == expected, qPrintable(differences(expected, after)));

    // The next exchange on the same line, the fault gone (a late reply has come in meanwhile).
    w.clock.advanceUs(std::int64_t(fault.lateMs) * 1000);
    seen_.clear();
    QVERIFY2(run(key), qPrintable(w.errors().join(u'\n')));
    QStringList statuses;
    for (const Seen& s : seen_)
        statuses << s.status;
    QCOMPARE(statuses, clean.statuses);
    const PageState again = capture(shown);
    const PageState cleanEnd = withEcho(clean.end, echo);
    QVERIFY2(again == cleanEnd, qPrintable(differences(cleanEnd, again)));
}

QTEST_MAIN(TestLineFaults)
#include "tst_line_faults.moc"
