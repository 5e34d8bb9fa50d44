#pragma once

// What the targets that drive the real pages share: the application on the offscreen platform,
// a meter line whose replies come from the fuzzer's bytes, every page of the page table built
// once per process and started up as the window starts it, and a snapshot of a page's state so
// that each input begins from the same page whatever the input before it did.

#include "fuzz_input.h"

#include "app/page_table.h"
#include "base/error.h"
#include "files/settings_file.h"
#include "link/crc.h"
#include "link/meter_link.h"
#include "link/serial_port.h"
#include "link/test_clock.h"
#include "params/holiday_page.h"
#include "params/journal_page.h"
#include "params/meter_page.h"
#include "params/page_context.h"
#include "params/profile_page.h"
#include "params/schedule_page.h"
#include "params/time_page.h"
#include "widgets/radio_group.h"
#include "widgets/scripted_dialogs.h"
#include "widgets/string_grid.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace orvital::fuzz {

// One application for the whole process, never destroyed: the pages built on it live as long.
inline QApplication& application() {
    static int argc = 1;
    static char name[] = "orvital_fuzz";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A meter line that answers every request at once with a reply of the length the exchange
// waits for: the request's address and command, then data bytes from the fuzzer's input, then a
// right CRC, so the exchange takes it and the handler decodes it. Each reply is preceded in the
// input by one control byte; 0xF0 and above spoil that reply's CRC, and the exchange fails as on
// a noisy line. When the input is used up the line goes quiet and `spent` runs (the target
// cancels the link, so every exchange after that fails at once); with `wrap` the replies start
// over from the first one instead, up to a bound on the exchanges of one input. Without an
// input the line answers every request with zero data, as a meter that takes every write.
class ReplyLine final : public SerialPort {
public:
    static constexpr std::uint8_t SpoiledFrom = 0xF0;

    void start(Input* in, bool wrap, int maxExchanges, std::function<void()> spent) {
        in_ = in;
        wrap_ = wrap;
        maxExchanges_ = maxExchanges;
        spent_ = std::move(spent);
        firstReply_ = in ? in->position() : 0;
        quiet_ = false;
        exchanges = 0;
        requests.clear();
        arrived_.clear();
    }

    // Every frame written since start(), CRC included.
    std::vector<QByteArray> requests;
    int exchanges = 0;

    void open(const QString&) override {}
    void close() override {}
    bool isOpen() const override { return true; }
    void setBaudRate(int) override {}
    int write(const std::uint8_t* data, int n) override {
        requests.emplace_back(reinterpret_cast<const char*>(data), n);
        arrived_.clear();
        if (n < 5 || quiet_)
            return n;
        if (in_ != nullptr && (in_->left() == 0 || exchanges >= maxExchanges_)) {
            if (wrap_ && exchanges < maxExchanges_ && in_->position() > firstReply_) {
                in_->seek(firstReply_);
            } else {
                quiet_ = true;
                if (spent_)
                    spent_();
                return n;
            }
        }
        ++exchanges;
        const std::uint8_t control = in_ ? in_->byte() : 0;
        const int length = ReplyLength(data[4]);
        QByteArray reply(reinterpret_cast<const char*>(data), 5);
        const int dataBytes = length - 7;
        QByteArray body = in_ ? in_->bytes(std::size_t(dataBytes)) : QByteArray();
        body.resize(dataBytes, '\0');
        reply += body;
        const std::uint16_t crc = crc16(reinterpret_cast<const std::uint8_t*>(reply.constData()),
                                        std::size_t(reply.size()));
        reply.append(char(crc & 0xFF));
        reply.append(char((crc >> 8) ^ (control >= SpoiledFrom ? 0xFF : 0x00)));
        arrived_.assign(reply.begin(), reply.end());
        return n;
    }
    int read(std::uint8_t* buffer, int n) override {
        const int count = std::min<int>(n, int(arrived_.size()));
        for (int i = 0; i < count; ++i) {
            buffer[i] = std::uint8_t(arrived_.front());
            arrived_.pop_front();
        }
        return count;
    }
    int inputCount() override { return int(arrived_.size()); }
    int outputCount() override { return 0; }
    int drainOutput(int) override { return 0; }
    void purgeInput() override { arrived_.clear(); }
    void purgeOutput() override {}
    void setDtr(bool) override {}
    void setEventCharHandler(std::function<void()>) override {}

private:
    Input* in_ = nullptr;
    bool wrap_ = false;
    int maxExchanges_ = 0;
    std::function<void()> spent_;
    std::size_t firstReply_ = 0;
    bool quiet_ = false;
    std::deque<char> arrived_;
};

// The state a page's operator can see, taken once and put back before each input: texts, values,
// selections, check marks, grid cells and what is hidden. Signals stay blocked while it is put
// back, so no handler runs on the way; what handlers derive from the controls (the clock page's
// kept day, the pages' models) the target puts back itself.
class WidgetSnapshot {
public:
    WidgetSnapshot() = default;
    explicit WidgetSnapshot(QWidget* root) { take(root); }

    void restore() const {
        for (const auto& put : puts_)
            put();
    }

private:
    std::vector<std::function<void()>> puts_;

    template <class Widget, class Value, class Get, class Set>
    void keep(Widget* w, Get get, Set set) {
        const Value value = get(w);
        puts_.push_back([w, value, get, set] {
            if (!(get(w) == value)) {
                const QSignalBlocker quiet(w);
                set(w, value);
            }
        });
    }

    void take(QWidget* w) {
        keep<QWidget, bool>(
            w, [](QWidget* x) { return x->isHidden(); },
            [](QWidget* x, bool hidden) { x->setHidden(hidden); });
        // Composite widgets are kept as a whole; their inner widgets follow them.
        if (auto* grid = qobject_cast<StringGrid*>(w)) {
            keep<StringGrid, std::vector<QString>>(grid, cellsOf, [](StringGrid* g, const auto& c) {
                for (int row = 0; row < g->rowCount(); ++row)
                    for (int col = 0; col < g->colCount(); ++col)
                        g->setCell(col, row, c[std::size_t(row * g->colCount() + col)]);
            });
            keep<StringGrid, bool>(
                grid, [](StringGrid* g) { return g->editing(); },
                [](StringGrid* g, bool on) { g->setEditing(on); });
            keep<StringGrid, GridRect>(
                grid, [](StringGrid* g) { return g->selection(); },
                [](StringGrid* g, const GridRect& r) { g->setSelection(r); });
            return;
        }
        if (auto* group = qobject_cast<RadioGroup*>(w)) {
            keep<RadioGroup, int>(
                group, [](RadioGroup* g) { return g->itemIndex(); },
                [](RadioGroup* g, int index) { g->setItemIndex(index); });
            return;
        }
        if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            keep<QSpinBox, int>(
                spin, [](QSpinBox* s) { return s->value(); },
                [](QSpinBox* s, int value) { s->setValue(value); });
            return;
        }
        if (auto* edit = qobject_cast<QDateTimeEdit*>(w)) {
            keep<QDateTimeEdit, QDateTime>(
                edit, [](QDateTimeEdit* e) { return e->dateTime(); },
                [](QDateTimeEdit* e, const QDateTime& at) { e->setDateTime(at); });
            return;
        }
        if (qobject_cast<QAbstractSpinBox*>(w))
            return;
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            keep<QComboBox, int>(
                combo, [](QComboBox* c) { return c->currentIndex(); },
                [](QComboBox* c, int index) { c->setCurrentIndex(index); });
            if (combo->isEditable())
                keep<QComboBox, QString>(
                    combo, [](QComboBox* c) { return c->currentText(); },
                    [](QComboBox* c, const QString& text) { c->setEditText(text); });
            return;
        }
        if (auto* calendar = qobject_cast<QCalendarWidget*>(w)) {
            keep<QCalendarWidget, QDate>(
                calendar, [](QCalendarWidget* c) { return c->selectedDate(); },
                [](QCalendarWidget* c, const QDate& date) { c->setSelectedDate(date); });
            keep<QCalendarWidget, std::pair<int, int>>(
                calendar,
                [](QCalendarWidget* c) { return std::pair(c->yearShown(), c->monthShown()); },
                [](QCalendarWidget* c, const std::pair<int, int>& page) {
                    c->setCurrentPage(page.first, page.second);
                });
            return;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // A radio item of a group follows the group's index.
            if (!(qobject_cast<QRadioButton*>(w) && qobject_cast<RadioGroup*>(w->parentWidget())))
                keep<QAbstractButton, bool>(
                    button, [](QAbstractButton* b) { return b->isChecked(); },
                    [](QAbstractButton* b, bool on) { b->setChecked(on); });
            keep<QAbstractButton, QString>(
                button, [](QAbstractButton* b) { return b->text(); },
                [](QAbstractButton* b, const QString& text) { b->setText(text); });
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            keep<QLineEdit, QString>(
                edit, [](QLineEdit* e) { return e->text(); },
                [](QLineEdit* e, const QString& text) { e->setText(text); });
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            keep<QLabel, QString>(
                label, [](QLabel* l) { return l->text(); },
                [](QLabel* l, const QString& text) { l->setText(text); });
        }
        for (QObject* child : w->children())
            if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
                take(widget);
    }

    static std::vector<QString> cellsOf(StringGrid* grid) {
        std::vector<QString> cells;
        for (int row = 0; row < grid->rowCount(); ++row)
            for (int col = 0; col < grid->colCount(); ++col)
                cells.push_back(grid->cell(col, row));
        return cells;
    }
};

// Every page of the window, built by the page table on one link and one test clock, and started
// up in a temporary program folder the way the window starts them. The link's address is the
// text of Edit5, as in the window; the error guard records a box as the window shows one.
struct PageEnv {
    // The PC clock every input starts from, unless the input sets its own.
    static inline const QDateTime PcStart{QDate(2026, 12, 11), QTime(10, 0, 0)};
    static constexpr QSize PageSize{640, 400};

    TestClock clock{PcStart};
    ReplyLine line;
    MeterLink link{line, clock};
    ScriptedDialogs dialogs;
    QString status;
    PageContext ctx{link, clock, dialogs};
    QTemporaryDir folder{scratchFolderTemplate()};
    std::vector<MeterPage*> pages; // by page-table row; null where the table builds none

    PageEnv() {
        application();
        // The environment lives until the process ends, past any destructor's reach.
        static const QString path = folder.path();
        std::atexit([] { QDir(path).removeRecursively(); });
        ctx.guard = [this](const std::function<void()>& handler) {
            try {
                handler();
            } catch (const AppError& error) {
                dialogs.showError(error.message());
            }
        };
        link.setWiring({
            [this] { return addressText(); },
            [] { return 0; },
            [] { return false; },
            [] { return 5; },
            [this](const QString& text) { status = text; },
        });
        const auto& table = pageTable();
        for (const PageRow& row : table)
            pages.push_back(row.create ? row.create(ctx) : nullptr);
        for (MeterPage* page : pages)
            if (page)
                page->applyMeterType();
        startUp();
        // Laid out and painted once at the size of the window's page area, as the window shows
        // them: the chart and the grids then work on real geometry, the same for every input.
        for (MeterPage* page : pages)
            if (page) {
                page->resize(PageSize);
                page->grab();
            }
    }

    MeterPage* page(const char* name) const {
        for (MeterPage* p : pages)
            if (p && p->objectName() == QLatin1String(name))
                return p;
        return nullptr;
    }
    template <class Page> Page& page(const char* name) const {
        return *qobject_cast<Page*>(page(name));
    }

    FileContext files() {
        return {dialogs, folder.path(), [this](const char* name) { return page(name); }};
    }

    // A fresh exchange state, a line without input, no boxes, and the PC clock at `pcNow`.
    void beginInput(const QDateTime& pcNow = PcStart) {
        line.start(nullptr, false, 0, {});
        link.TxBuf.fill(0);
        link.RxBuf.fill(0);
        link.TxCount = 0;
        link.RxCount = 0;
        link.ExchangeOk = false;
        link.setCancelled(false);
        status.clear();
        dialogs.boxes.clear();
        dialogs.questions.clear();
        dialogs.confirmAnswers.clear();
        dialogs.fileCalls.clear();
        dialogs.fileAnswers.clear();
        dialogs.progressLogs.clear();
        clock.clearSleeps();
        setPcClock(pcNow);
    }

    // The PC clock shows `pcNow` from here on.
    void setPcClock(const QDateTime& pcNow) {
        clock.setLocalStart(pcNow.addMSecs(-(clock.nowUs() / 1000)));
    }

    // The error boxes shown since beginInput().
    std::vector<QString> errorBoxes() const {
        std::vector<QString> errors;
        for (const auto& box : dialogs.boxes)
            if (box.kind == ScriptedDialogs::BoxKind::Error)
                errors.push_back(box.text);
        return errors;
    }

private:
    QString addressText() const {
        const MeterPage* access = page("ControlPanel");
        const auto* edit =
            access ? access->findChild<QLineEdit*>(QStringLiteral("Edit5")) : nullptr;
        return edit ? edit->text() : QStringLiteral("0");
    }

    // The pages' start-up steps in the window's order, after the window's own first one: the
    // settings file the pages take their keys from. Its other steps (meter type, port
    // settings) have nothing to give the pages here.
    void startUp() {
        const auto& table = pageTable();
        std::vector<std::pair<StartUp, std::function<void()>>> steps;
        const FileContext context = files();
        steps.emplace_back(StartUp::SettingsFile, [this] {
            SettingsFile(
                QDir(folder.path()).filePath(QString::fromLatin1(SettingsFile::DefaultName)))
                .createIfMissing();
        });
        for (std::size_t i = 0; i < table.size(); ++i)
            for (const StartUpStep& step : table[i].startUp)
                if (pages[i])
                    steps.emplace_back(
                        step.step, [&step, page = pages[i], context] { step.run(*page, context); });
        std::stable_sort(steps.begin(), steps.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        beginInput();
        for (const auto& step : steps)
            ctx.run(step.second);
        if (!errorBoxes().empty())
            fail("the pages did not start up");
    }
};

// Puts the pages an input changed back as they were after start-up: their controls, and what
// the pages keep beside them (the schedule model, the holiday list, the journal masks, the
// profile buffer and chart, the clock page's kept day).
class PageReset {
public:
    explicit PageReset(PageEnv& env) : env_(env) {
        for (MeterPage* page : env.pages)
            if (page)
                snapshots_.emplace(page, WidgetSnapshot(page));
        schedule_ = env.page<SchedulePage>("TabSheet1").TarRas;
        holidays_ = env.page<HolidayPage>("TabSheet10").Prazdn;
        masks_ = env.page<JournalPage>("TabSheet12").masks;
        profile_ = env.page<ProfilePage>("TabSheet14").profile;
        labels_ = env.page<ProfilePage>("TabSheet14").valueLabelsVisible();
        // Settle every page once, so the first input meets the state every later one does.
        for (MeterPage* page : env.pages)
            touch(page);
        restore();
    }

    void touch(MeterPage* page) {
        if (page)
            touched_.insert(page);
    }

    // With the PC clock back at its start.
    void restore() {
        env_.beginInput();
        for (MeterPage* page : touched_) {
            snapshots_.at(page).restore();
            if (auto* schedule = qobject_cast<SchedulePage*>(page)) {
                schedule->TarRas = schedule_;
            } else if (auto* holidays = qobject_cast<HolidayPage*>(page)) {
                holidays->Prazdn = holidays_;
            } else if (auto* journal = qobject_cast<JournalPage*>(page)) {
                journal->masks = masks_;
            } else if (auto* time = qobject_cast<TimePage*>(page)) {
                time->SetTime();
            } else if (auto* profile = qobject_cast<ProfilePage*>(page)) {
                profile->profile = profile_;
                if (profile->chartMode() != ChartMode::Power)
                    profile->N1Click();
                if (profile->valueLabelsVisible() != labels_)
                    profile->Chart1DblClick();
                profile->showBuffer();
            }
        }
        touched_.clear();
    }

private:
    PageEnv& env_;
    std::map<MeterPage*, WidgetSnapshot> snapshots_;
    std::set<MeterPage*> touched_;
    ScheduleModel schedule_;
    HolidayList holidays_;
    JournalMasks masks_;
    ProfileBuffer profile_;
    bool labels_ = false;
};

inline bool holdsLineBreak(const QString& text) {
    return text.contains(u'\r') || text.contains(u'\n');
}

} // namespace orvital::fuzz
