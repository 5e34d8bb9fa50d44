#pragma once

#include "app/app_context.h"
#include "app/page_table.h"
#include "app/progress.h"
#include "app/run_outcome.h"
#include "app/unattended_dialogs.h"
#include "link/meter_link.h"
#include "params/meter_page.h"
#include "params/page_context.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QFrame;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolButton;

namespace orvital {

class AccessPage;
class ConnectionPage;
class HolidayPage;
class PageControl;
class ProgressBox;
class SchedulePage;
class TimePage;
class TraceWindow;

// The one main window: header buttons, the fifteen pages, the status bar, the page-wide read and
// write, start-up and shut-down. Every UI entry point runs under one error guard.
class TMainForm : public QWidget {
    Q_OBJECT

public:
    static constexpr int OuterWidth = 525;
    static constexpr int OuterHeight = 457;
    static constexpr int PageCount = 15;
    // Task bar and message boxes; the window's own caption follows the meter type.
    static constexpr const char* ApplicationTitle = "Конфигуратор счётчика Орвиталь 512(3)";

    explicit TMainForm(AppContext ctx, QWidget* parent = nullptr);
    ~TMainForm() override;

    int MeterType = 513;
    MeterLink link;

    QFrame* Panel1;
    QToolButton* SpeedButton1; // load from file
    QToolButton* SpeedButton2; // save to file
    QLabel* Label44;
    QPushButton* BitBtn1;     // page-wide read
    QPushButton* BitBtn2;     // page-wide write
    QToolButton* TraceButton; // opens the exchange trace (also F12)
    PageControl* PageControl1;
    QStatusBar* StatusBar1;
    QLabel* statusPanel0;
    QLabel* statusPanel1;
    QTimer* Timer1;

    ConnectionPage* TabSheet7;
    AccessPage* ControlPanel;
    TimePage* TabSheet8;
    SchedulePage* TabSheet1;
    HolidayPage* TabSheet10;

    void BitBtn1Click();
    void BitBtn2Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void PageControl1Change();
    void Timer1Timer();
    void FormDestroy();
    // Closes the window for a termination signal or the session's end: as the close button
    // does, but no box waits for an answer any more (see UnattendedDialogs).
    void closeUnattended();
    // Shows the exchange trace window (F12), which records from then on while it is open.
    void TraceButtonClick();
    TraceWindow* traceWindow() const { return trace_; }
    // True while a header-button operation runs; input to the window is dropped meanwhile.
    bool operationRunning() const { return busy_; }

    // Runs a handler under the common error guard: an error stops it and shows the error box.
    // Returns false when an error was shown.
    bool guarded(const std::function<void()>& handler);

    const QString& programFolder() const { return ctx_.programFolder; }
    // "Эхо" on the page "Связь": the line gives back every request before the reply.
    bool echoTicked() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The page of a class, as the page table built it (nullptr when the table has none).
    template <class Page> Page* page() const {
        for (MeterPage* candidate : pages_)
            if (auto* found = qobject_cast<Page*>(candidate))
                return found;
        return nullptr;
    }
    // The page at a page index; nullptr for a tab sheet not built yet.
    MeterPage* pageAt(int index) const { return pages_.at(index); }

private:
    void buildHeader();
    void buildPages();
    void buildStatusBar();
    void connectSessionEnd();
    void FormCreate();
    void applyMeterType();
    // The type chosen on "Связь": stored in the settings file, then applied as a start-up
    // applies it; a file that cannot be written says so and keeps the type as it was.
    void switchMeterType(int meterType);
    void readPortSettings();
    // Runs a page-wide read or write and tells in panel 1 what it did.
    void runSteps(const std::vector<PageStep>& steps, RunOutcome::Kind kind);
    void showRunOutcome(const QString& text);
    MeterPage* activePage() const;
    void runFileAction(const PageAction PageRow::*action);
    FileContext fileContext();
    void FormResize();
    void setStatusText(const QString& text);

    // Runs one header-button operation: a second one started meanwhile is dropped; the operator's
    // clicks and keys made while it runs are dropped, not replayed after it; an operation
    // planned to take longer than the progress threshold shows the progress box, whose "Отмена"
    // makes the remaining exchanges fail at once.
    void operation(const QString& title, const std::vector<ExchangePlan>& plan,
                   const std::function<void()>& body);
    std::vector<ExchangePlan> stepsPlan(const std::vector<PageStep>& steps) const;
    std::vector<ExchangePlan> fileActionPlan() const;
    QString operationTitle(const QString& action) const;
    LineTiming lineTiming() const;
    void exchanged(const ExchangeRecord& record);
    // Brings up the progress box planned for the running operation, once: with its first
    // exchange, so a file dialog answered with "Отмена" before it leaves no box behind.
    void showProgress();
    // Runs during the exchange's waits while a progress box is planned: the box stays live and
    // its "Отмена" ends even a wait for a silent meter.
    void waitHook();
    void updateObserver();
    bool dropsInput(QObject* watched, QEvent* event) const;
    bool switchesPage(QObject* watched, QEvent* event);

    AppContext ctx_;
    UnattendedDialogs dialogs_;
    PageContext pageContext_;
    std::vector<MeterPage*> pages_;
    int errorsShown_ = 0;
    int startupPortIndex_ = -1;
    bool portFromCommandLine_ = false;
    // Shut-down writes the selections back only when they mean something: read at start-up or
    // chosen by the operator. A start-up stopped early must not overwrite the saved port.
    bool portSelectionKnown_ = false;
    bool shutDown_ = false;
    bool centred_ = false;

    TraceWindow* trace_ = nullptr;
    bool busy_ = false;
    bool rxFlagPending_ = false;
    // A close, a termination signal or the session's end came while an operation ran: the
    // operation is cancelled, and the window closes once it has ended.
    bool closeRequested_ = false;
    RunOutcome* run_ = nullptr;
    bool progressPlanned_ = false;
    std::vector<ExchangePlan> progressPlan_;
    std::unique_ptr<ProgressBox> progress_;
    TimeLeftEstimate estimate_;
    std::int64_t progressStartUs_ = 0;
    QString progressTitle_;
    int progressDone_ = 0;
    int progressTotal_ = 0;
};

// SIGINT, SIGTERM and SIGHUP close the window as its close button does (a running operation is
// cancelled first), so the shut-down steps still run; no box waits for an answer meanwhile. On
// Windows, which has no such signals, a WM_CLOSE posted to the program's thread does the same.
void closeOnTerminationSignals(TMainForm& window);

} // namespace orvital
