#include "app/main_form.h"

#include "app/page_table.h"
#include "app/session_log.h"
#include "app/trace_window.h"
#include "base/error.h"
#include "files/profile_export.h"
#include "files/settings_file.h"
#include "link/clock.h"
#include "link/port_settings.h"
#include "link/serial_port.h"
#include "params/access_page.h"
#include "params/connection_page.h"
#include "params/holiday_page.h"
#include "params/profile_export_page.h"
#include "params/report_page.h"
#include "params/schedule_page.h"
#include "params/time_page.h"
#include "widgets/dialogs.h"
#include "widgets/page_control.h"
#include "widgets/spin_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <exception>
#include <utility>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <windows.h>
#endif

namespace orvital {

namespace {

// The header pictures, drawn here so the program carries no foreign images.
QIcon drawIcon(const std::function<void(QPainter&)>& paint) {
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return QIcon(pixmap);
}

void drawArrow(QPainter& p, QPointF from, QPointF to, const QColor& color) {
    p.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    const QPointF n(-d.y(), d.x());
    QPainterPath head;
    head.moveTo(to + d * 2);
    head.lineTo(to - d * 4 + n * 4);
    head.lineTo(to - d * 4 - n * 4);
    head.closeSubpath();
    p.fillPath(head, color);
}

void drawMeter(QPainter& p) {
    p.setPen(QPen(QColor(60, 60, 60), 1.2));
    p.setBrush(QColor(235, 235, 225));
    p.drawRoundedRect(QRectF(11.5, 2.5, 11, 19), 2, 2);
    p.setBrush(QColor(40, 80, 40));
    p.drawRect(QRectF(13.5, 5.5, 7, 4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(14.5, 12.5, 5, 5));
}

QIcon loadIcon() {
    return drawIcon([](QPainter& p) {
        p.setPen(QPen(QColor(120, 90, 20), 1.2));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(QRectF(2.5, 8.5, 17, 12));
        p.drawRect(QRectF(2.5, 6.5, 7, 3));
        drawArrow(p, {16, 4}, {16, 14}, QColor(30, 110, 30));
    });
}

QIcon saveIcon() {
    return drawIcon([](QPainter& p) {
        p.setPen(QPen(QColor(20, 30, 80), 1.2));
        p.setBrush(QColor(60, 80, 170));
        p.drawRect(QRectF(3.5, 3.5, 17, 17));
        p.setBrush(QColor(230, 230, 230));
        p.drawRect(QRectF(6.5, 3.5, 11, 7));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(7.5, 13.5, 9, 7));
    });
}

QIcon readIcon() {
    return drawIcon([](QPainter& p) {
        drawMeter(p);
        drawArrow(p, {10, 12}, {2, 12}, QColor(30, 110, 30));
    });
}

QIcon traceIcon() {
    return drawIcon([](QPainter& p) {
        p.setPen(QPen(QColor(70, 70, 70), 1.2));
        p.setBrush(QColor(250, 250, 245));
        p.drawRect(QRectF(3.5, 2.5, 17, 19));
        p.setPen(QPen(QColor(30, 80, 160), 1.6));
        for (int line = 0; line < 4; ++line) {
            const double y = 6.5 + 4 * line;
            p.drawLine(QPointF(6, y), QPointF(line % 2 ? 13 : 18, y));
        }
    });
}

bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

// A status panel that shows as much of a long text as fits and ends it with "…"; the whole
// text is its tooltip.
class ElidedLabel final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        QPainter painter(this);
        const QRect area =
            contentsRect().adjusted(margin() + 2, margin(), -margin() - 2, -margin());
        painter.drawText(area, int(alignment() | Qt::AlignVCenter),
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

QIcon writeIcon() {
    return drawIcon([](QPainter& p) {
        drawMeter(p);
        drawArrow(p, {1, 12}, {8, 12}, QColor(180, 40, 30));
    });
}

// Shows a header button's key after its hint ("Чтение из счётчика (Ctrl+R)") when the tool tip
// comes up; the hint itself stays the button's plain tool tip.
class KeyHint final : public QObject {
public:
    KeyHint(QKeySequence key, QAbstractButton* button) : QObject(button), key_(std::move(key)) {}

    static QString text(const QString& hint, const QKeySequence& key) {
        return hint + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + u')';
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto* button = static_cast<QWidget*>(watched);
        if (button->toolTip().isEmpty())
            return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), text(button->toolTip(), key_), button);
        return true;
    }

private:
    QKeySequence key_;
};

} // namespace

TMainForm::TMainForm(AppContext ctx, QWidget* parent)
    : QWidget(parent), link(ctx.port, ctx.clock), ctx_(std::move(ctx)),
      dialogs_(ctx_.dialogs), pageContext_{link, ctx_.clock, dialogs_,
                                           [this](const std::function<void()>& handler) {
                                               guarded(handler);
                                           }} {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Конфигуратор счётчика Орвиталь 512"));
    buildHeader();
    buildPages();
    buildStatusBar();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(Panel1);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(StatusBar1);
    setFixedSize(OuterWidth, OuterHeight);

    // Every exchange of the session goes into the day's log file unless "Brenvik.ini" turns it
    // off; a log that cannot be written says so once in the panel and the exchanges go on.
    WindowSessionLog* sessionLog =
        WindowSessionLog::create(PortSettings(ctx_.portSettingsFolder, ctx_.oldPortSettingsFolder),
                                 ctx_.programFolder, ctx_.clock, this);
    if (sessionLog)
        connect(sessionLog, &WindowSessionLog::failed, this,
                [this](const QString& text) { setStatusText(text); });
    link.setWiring({[this] { return ControlPanel->Edit5->text(); },
                    [this] { return TabSheet7->SpinEdit14->value(); },
                    [this] { return echoTicked(); }, [this] { return TabSheet7->SpeedIndex; },
                    [this](const QString& text) { setStatusText(text); },
                    [this, sessionLog] {
                        if (sessionLog)
                            sessionLog->sending();
                        if (run_)
                            run_->sending();
                    },
                    [this, sessionLog](Verdict verdict) {
                        if (run_)
                            run_->exchanged(verdict);
                        if (sessionLog)
                            sessionLog->exchanged(link, verdict,
                                                  TabSheet7->ComboBox3->currentText(),
                                                  ControlPanel->Edit5->text());
                    },
                    [this](const QString& text) {
                        if (run_)
                            run_->message(text);
                    }});
    ctx_.port.setEventCharHandler([this] {
        // While an operation runs the event loop only turns to repaint and to take "Отмена";
        // the line's notification waits for the end of the operation, as it always has.
        if (busy_) {
            rxFlagPending_ = true;
            return;
        }
        guarded([this] { link.Comm1RxFlag(); });
    });
    qApp->installEventFilter(this);
    auto* traceKey = new QShortcut(QKeySequence(Qt::Key_F12), this);
    connect(traceKey, &QShortcut::activated, this,
            [this] { guarded([this] { TraceButtonClick(); }); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { guarded([this] { Timer1Timer(); }); });

    connectSessionEnd();
    FormCreate();
    Timer1->start();
}

TMainForm::~TMainForm() {
    FormDestroy();
    ctx_.port.setEventCharHandler({});
}

void TMainForm::buildHeader() {
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(41);
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setAutoFillBackground(true);
    QPalette palette = Panel1->palette();
    palette.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    Panel1->setPalette(palette);

    auto makeToolButton = [this](const char* name, const QString& hint, const QIcon& icon) {
        auto* button = new QToolButton(Panel1);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(hint);
        button->setIcon(icon);
        button->setIconSize(QSize(24, 24));
        button->setAutoRaise(true);
        button->setFixedSize(33, 33);
        return button;
    };
    auto makeBitButton = [this](const char* name, const QString& hint, const QIcon& icon) {
        auto* button = new QPushButton(icon, QString(), Panel1);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(hint);
        button->setIconSize(QSize(24, 24));
        button->setFixedSize(41, 33);
        return button;
    };
    SpeedButton1 = makeToolButton("SpeedButton1", QStringLiteral("Загрузка из файла"), loadIcon());
    SpeedButton2 = makeToolButton("SpeedButton2", QStringLiteral("Сохранение в файл"), saveIcon());
    Label44 = new QLabel(QStringLiteral("Beta версия, для тестирования"), Panel1);
    Label44->setObjectName(QStringLiteral("Label44"));
    BitBtn1 = makeBitButton("BitBtn1", QStringLiteral("Чтение из счётчика"), readIcon());
    BitBtn2 = makeBitButton("BitBtn2", QStringLiteral("Запись в счётчик"), writeIcon());
    TraceButton = makeToolButton("TraceButton", QStringLiteral("Журнал обмена (F12)"), traceIcon());
    TraceButton->setFixedSize(25, 25);
    TraceButton->setIconSize(QSize(18, 18));
    SpeedButton1->setEnabled(false);
    SpeedButton2->setEnabled(false);

    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(SpeedButton1);
    row->addWidget(SpeedButton2);
    row->addWidget(TraceButton);
    row->addStretch();
    row->addWidget(Label44);
    row->addStretch();
    row->addWidget(BitBtn1);
    row->addWidget(BitBtn2);

    auto guardedClick = [this](QAbstractButton* button, void (TMainForm::*handler)()) {
        connect(button, &QAbstractButton::clicked, this,
                [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    guardedClick(SpeedButton1, &TMainForm::SpeedButton1Click);
    guardedClick(SpeedButton2, &TMainForm::SpeedButton2Click);
    guardedClick(BitBtn1, &TMainForm::BitBtn1Click);
    guardedClick(BitBtn2, &TMainForm::BitBtn2Click);
    guardedClick(TraceButton, &TMainForm::TraceButtonClick);

    // The header buttons' keys, anywhere in the window. A key clicks its button, so a button
    // disabled on the page shown makes its key do nothing, and a key pressed while an operation
    // runs is dropped with the other input.
    const std::pair<QAbstractButton*, QKeySequence> keys[] = {
        {BitBtn1, QKeySequence(Qt::CTRL | Qt::Key_R)},
        {BitBtn2, QKeySequence(Qt::CTRL | Qt::Key_W)},
        {SpeedButton1, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {SpeedButton2, QKeySequence(Qt::CTRL | Qt::Key_S)},
    };
    for (const auto& [button, key] : keys) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setObjectName(button->objectName() + QStringLiteral("Key"));
        connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isEnabled())
                button->click();
        });
        button->installEventFilter(new KeyHint(key, button));
    }
}

void TMainForm::buildPages() {
    PageControl1 = new PageControl(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    for (const PageRow& row : pageTable()) {
        MeterPage* page = row.create ? row.create(pageContext_) : nullptr;
        pages_.push_back(page);
        QWidget* sheet = page;
        if (!sheet) {
            sheet = new QWidget;
            sheet->setObjectName(QString::fromLatin1(row.name));
        }
        Q_ASSERT(sheet->objectName() == QLatin1String(row.name));
        PageControl1->addPage(sheet, QString::fromUtf8(row.caption));
    }
    Q_ASSERT(pages_.size() == PageCount);
    TabSheet7 = page<ConnectionPage>();
    ControlPanel = page<AccessPage>();
    TabSheet8 = page<TimePage>();
    TabSheet1 = page<SchedulePage>();
    TabSheet10 = page<HolidayPage>();
    PageControl1->setActivePageIndex(0);
    connect(PageControl1, &PageControl::currentChanged, this,
            [this] { guarded([this] { PageControl1Change(); }); });

    connect(TabSheet7, &ConnectionPage::portTextEdited, this, [this] {
        portFromCommandLine_ = false;
        portSelectionKnown_ = true;
        guarded([this] { TabSheet7->ComboBox3Change(); });
    });
    connect(TabSheet7, &ConnectionPage::speedChosen, this, [this] {
        portSelectionKnown_ = true;
        guarded([this] { TabSheet7->ComboBox4Change(); });
    });
    connect(TabSheet7, &ConnectionPage::meterTypeChosen, this,
            [this](int meterType) { switchMeterType(meterType); });
}

void TMainForm::buildStatusBar() {
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // Both panels end a text too long for them with "…"; the whole text is the tooltip.
    statusPanel0 = new ElidedLabel(StatusBar1);
    statusPanel0->setObjectName(QStringLiteral("StatusBar1_Panel0"));
    statusPanel0->setFixedWidth(166);
    // Panel 1 tells what the last page-wide read or write did: it takes the rest of the bar,
    // whatever the length of its text.
    statusPanel1 = new ElidedLabel(StatusBar1);
    statusPanel1->setObjectName(QStringLiteral("StatusBar1_Panel1"));
    statusPanel1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    for (QLabel* panel : {statusPanel0, statusPanel1})
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusBar1->addWidget(statusPanel0);
    StatusBar1->addWidget(statusPanel1, 1);
}

void TMainForm::connectSessionEnd() {
    // The session ending closes the window as its close button does; the shut-down steps run
    // before the program ends, whichever way it is asked to end.
#if QT_CONFIG(sessionmanager)
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager&) { closeUnattended(); });
#endif
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [this] { FormDestroy(); });
}

bool TMainForm::guarded(const std::function<void()>& handler) {
    // Guards nest: a page's own signal handler runs under an inner guard that shows its box;
    // the count tells the outer run (a page-wide read or write) that an error stopped a
    // handler, so it stops there as well.
    const int errorsBefore = errorsShown_;
    try {
        handler();
    } catch (const AppError& e) {
        ++errorsShown_;
        dialogs_.showError(e.message());
    } catch (const std::exception& e) {
        ++errorsShown_;
        dialogs_.showError(QString::fromLocal8Bit(e.what()));
    }
    return errorsShown_ == errorsBefore;
}

void TMainForm::FormCreate() {
    // The window's own steps and the pages' steps, in the order the program has always started
    // in; an error shows its box, skips the steps after it, and the window still opens (then
    // with the port closed).
    struct Step {
        StartUp step;
        std::function<void()> run;
    };
    std::vector<Step> steps = {
        {StartUp::SettingsFile,
         [this] {
             SettingsFile settings(
                 QDir(ctx_.programFolder).filePath(QString::fromLatin1(SettingsFile::DefaultName)));
             settings.createIfMissing();
             MeterType = settings.readMeterType();
             pageContext_.meterType = MeterType;
         }},
        {StartUp::MeterType, [this] { applyMeterType(); }},
        {StartUp::PortSettings, [this] { readPortSettings(); }},
    };
    const FileContext files = fileContext();
    const auto& table = pageTable();
    for (int index = 0; index < PageCount; ++index)
        for (const StartUpStep& step : table[index].startUp)
            steps.push_back(
                {step.step, [this, index, &step, files] { step.run(*pages_[index], files); }});
    std::stable_sort(steps.begin(), steps.end(),
                     [](const Step& a, const Step& b) { return a.step < b.step; });
    guarded([&steps] {
        for (const Step& step : steps)
            step.run();
    });
}

void TMainForm::applyMeterType() {
    setWindowTitle(MeterType == 513 ? QStringLiteral("Конфигуратор счётчика Орвиталь 513")
                                    : QStringLiteral("Конфигуратор счётчика Орвиталь 512"));
    for (MeterPage* page : pages_)
        if (page)
            page->applyMeterType();
}

void TMainForm::switchMeterType(int meterType) {
    const bool stored = guarded([this, meterType] {
        SettingsFile(
            QDir(ctx_.programFolder).filePath(QString::fromLatin1(SettingsFile::DefaultName)))
            .writeMeterType(meterType);
    });
    if (stored) {
        MeterType = meterType;
        pageContext_.meterType = meterType;
    }
    // Also after a failed write: the selector goes back to the type still in force.
    applyMeterType();
}

bool TMainForm::echoTicked() const {
    return TabSheet7->CheckBox16->isChecked();
}

void TMainForm::readPortSettings() {
    const auto values = PortSettings(ctx_.portSettingsFolder, ctx_.oldPortSettingsFolder).read();
    startupPortIndex_ = values.portIndex;
    portSelectionKnown_ = true;
    const QSignalBlocker blockPort(TabSheet7->ComboBox3);
    const QSignalBlocker blockSpeed(TabSheet7->ComboBox4);
    auto select = [](QComboBox* box, int index) {
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
    };
    // A standard item by its index; any other port by the name kept beside it.
    TabSheet7->restorePortChoice(values.portIndex, values.portName);
    select(TabSheet7->ComboBox4, values.speedIndex);
    TabSheet7->CheckBox16->setChecked(values.echo);
    if (!ctx_.portOverride.isEmpty()) {
        TabSheet7->ComboBox3->setEditText(ctx_.portOverride);
        portFromCommandLine_ = true;
    }
}

MeterPage* TMainForm::activePage() const {
    const int index = PageControl1->activePageIndex();
    return index >= 0 && index < PageCount ? pages_[index] : nullptr;
}

void TMainForm::runSteps(const std::vector<PageStep>& steps, RunOutcome::Kind kind) {
    std::vector<const PageStep*> planned;
    int unticked = 0;
    for (const PageStep& step : steps) {
        if (!step.runsFor(MeterType))
            continue;
        if (step.when && !step.when())
            ++unticked;
        else
            planned.push_back(&step);
    }
    // Nothing of an earlier run may stand for this one, least of all a success.
    setStatusText(QString());
    showRunOutcome(QString());
    RunOutcome outcome(kind, int(planned.size()), unticked);
    run_ = &outcome;
    // Each handler runs whatever the outcome of the exchange before it; an error stops the run.
    const int errorsBefore = errorsShown_;
    try {
        for (const PageStep* step : planned) {
            outcome.beginStep(stepCaption(step->handler));
            step->run();
            if (errorsShown_ != errorsBefore) {
                outcome.stopped();
                break;
            }
            outcome.endStep();
        }
    } catch (...) {
        outcome.stopped();
        run_ = nullptr;
        showRunOutcome(outcome.text());
        throw;
    }
    run_ = nullptr;
    showRunOutcome(outcome.text());
}

void TMainForm::showRunOutcome(const QString& text) {
    statusPanel1->setText(text);
    statusPanel1->setToolTip(text);
    statusPanel1->repaint();
}

void TMainForm::BitBtn1Click() {
    MeterPage* page = activePage();
    if (busy_ || !page)
        return;
    const std::vector<PageStep> steps = page->readSteps();
    operation(operationTitle(QStringLiteral("Чтение из счётчика")), stepsPlan(steps),
              [this, &steps] { runSteps(steps, RunOutcome::Kind::Read); });
}

void TMainForm::BitBtn2Click() {
    MeterPage* page = activePage();
    if (busy_ || !page)
        return;
    const std::vector<PageStep> steps = page->writeSteps();
    operation(operationTitle(QStringLiteral("Запись в счётчик")), stepsPlan(steps),
              [this, &steps] { runSteps(steps, RunOutcome::Kind::Write); });
}

void TMainForm::runFileAction(const PageAction PageRow::*action) {
    MeterPage* page = activePage();
    const PageAction& run = pageTable()[PageControl1->activePageIndex()].*action;
    if (page && run)
        run(*page, fileContext());
}

FileContext TMainForm::fileContext() {
    return {dialogs_, ctx_.programFolder, [this](const char* name) -> MeterPage* {
                for (MeterPage* page : pages_)
                    if (page && page->objectName() == QLatin1String(name))
                        return page;
                return nullptr;
            }};
}

void TMainForm::SpeedButton1Click() {
    if (busy_)
        return;
    operation(operationTitle(QStringLiteral("Загрузка из файла")), {},
              [this] { runFileAction(&PageRow::load); });
}

void TMainForm::SpeedButton2Click() {
    if (busy_)
        return;
    operation(operationTitle(QStringLiteral("Сохранение в файл")), fileActionPlan(),
              [this] { runFileAction(&PageRow::save); });
}

QString TMainForm::operationTitle(const QString& action) const {
    const int index = PageControl1->activePageIndex();
    if (index < 0 || index >= PageCount)
        return action;
    return action + QStringLiteral(": ") + QString::fromUtf8(pageTable()[index].caption);
}

LineTiming TMainForm::lineTiming() const {
    return {TabSheet7->SpeedIndex, TabSheet7->SpinEdit14->value()};
}

std::vector<ExchangePlan> TMainForm::stepsPlan(const std::vector<PageStep>& steps) const {
    std::vector<ExchangePlan> plan;
    for (const PageStep& step : steps) {
        if (!step.runsFor(MeterType) || (step.when && !step.when()))
            continue;
        for (const ExchangePlan& run : step.plan)
            plan.push_back(run);
    }
    return plan;
}

std::vector<ExchangePlan> TMainForm::fileActionPlan() const {
    // Only the report and the export talk to the meter from the file buttons.
    if (auto* report = qobject_cast<ReportPage*>(activePage()))
        return reportPlan([report](const char* box) {
            const QCheckBox* check = report->box(box);
            return check != nullptr && check->isChecked();
        });
    if (auto* exportPage = qobject_cast<ProfileExportPage*>(activePage())) {
        if (exportPage->CheckBox51 == nullptr || !exportPage->CheckBox51->isChecked())
            return {};
        return exportPlan(int(profileExportDays(ctx_.clock.localNow().date()).size()));
    }
    return {};
}

void TMainForm::operation(const QString& title, const std::vector<ExchangePlan>& plan,
                          const std::function<void()>& body) {
    if (busy_)
        return;
    busy_ = true;
    link.setCancelled(false);
    progressPlanned_ = plannedMs(plan, lineTiming()) > ProgressThresholdMs;
    if (progressPlanned_) {
        progressTitle_ = title;
        progressPlan_ = plan;
        progressDone_ = 0;
        progressTotal_ = plannedCount(plan);
        link.setWaitHook([this] { waitHook(); });
    }
    updateObserver();

    std::exception_ptr error;
    try {
        body();
    } catch (...) {
        error = std::current_exception();
    }

    progress_.reset();
    progressPlanned_ = false;
    link.setWaitHook({});
    updateObserver();
    link.setCancelled(false);
    // What the operator clicked or typed meanwhile waits in the queue; it is taken out here,
    // while the filter still drops it, so none of it runs once the operation is over.
    QCoreApplication::processEvents();
    busy_ = false;
    if (rxFlagPending_) {
        rxFlagPending_ = false;
        guarded([this] { link.Comm1RxFlag(); });
    }
    if (closeRequested_) {
        closeRequested_ = false;
        // The operator sees what stopped the operation before the window goes.
        if (error)
            guarded([&error] { std::rethrow_exception(error); });
        close();
        return;
    }
    if (error)
        std::rethrow_exception(error);
}

void TMainForm::showProgress() {
    if (!progressPlanned_ || progress_)
        return;
    progress_ = dialogs_.showProgress(progressTitle_);
    if (!progress_) {
        // Nothing can show a box here; the operation runs without one.
        progressPlanned_ = false;
        return;
    }
    estimate_ = TimeLeftEstimate(progressPlan_, lineTiming());
    progressStartUs_ = -1;
    progress_->update(progressTitle_, 0, progressTotal_);
}

void TMainForm::waitHook() {
    showProgress();
    // The box repaints and takes "Отмена"; input aimed at the window is dropped by the filter.
    QCoreApplication::processEvents();
    if (progress_ && progress_->cancelRequested())
        link.setCancelled(true);
}

void TMainForm::exchanged(const ExchangeRecord& record) {
    if (trace_ && trace_->isVisible())
        trace_->add(record);
    showProgress();
    if (!progress_)
        return;
    const std::int64_t nowUs = ctx_.clock.nowUs();
    // The operation's time counts from its first request, not from a file dialog before it.
    if (progressStartUs_ < 0)
        progressStartUs_ = nowUs - record.durationUs;
    ++progressDone_;
    // An exchange repeated by the report or the export counts too: the total grows with it.
    progressTotal_ = std::max(progressTotal_, progressDone_);
    const auto command = record.request.size() > 4 ? std::uint8_t(record.request[4]) : 0;
    estimate_.exchanged(command, double(nowUs - progressStartUs_) / 1000.0, record.ok);
    progress_->update(progressText(progressTitle_, record.request, estimate_.remainingMs()),
                      progressDone_, progressTotal_);
    if (progress_->cancelRequested())
        link.setCancelled(true);
}

void TMainForm::updateObserver() {
    // Nobody watching: the link runs without an observer, exactly as it did before there was one.
    if (progressPlanned_ || (trace_ && trace_->isVisible()))
        link.setObserver([this](const ExchangeRecord& record) { exchanged(record); });
    else
        link.setObserver({});
}

void TMainForm::TraceButtonClick() {
    if (!trace_) {
        trace_ = new TraceWindow(
            dialogs_, ctx_.programFolder,
            [this](const std::function<void()>& handler) { guarded(handler); }, this);
        connect(trace_, &TraceWindow::shownChanged, this, [this] { updateObserver(); });
        trace_->setSessionLog(findChild<WindowSessionLog*>(QString(), Qt::FindDirectChildrenOnly));
    }
    trace_->show();
    trace_->raise();
    trace_->activateWindow();
    updateObserver();
}

bool TMainForm::dropsInput(QObject* watched, QEvent* event) const {
    if (!busy_ || !isUserInput(event->type()))
        return false;
    // Only what is aimed at this window: the progress box, an error box or a file dialog shown
    // meanwhile, and the trace window, are windows of their own and keep their input.
    if (auto* widget = qobject_cast<QWidget*>(watched))
        return widget->window() == this;
    if (auto* window = qobject_cast<QWindow*>(watched))
        return window == windowHandle();
    return false;
}

bool TMainForm::switchesPage(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!(key->modifiers() & Qt::ControlModifier) ||
        (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab))
        return false;
    // The override is claimed so that no widget (a grid moving its cell) takes the key first;
    // the page turns on the key press itself.
    event->accept();
    if (event->type() == QEvent::KeyPress) {
        const bool back =
            key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier) != 0;
        const int count = PageControl1->count();
        if (count > 0)
            PageControl1->setActivePageIndex(
                (PageControl1->activePageIndex() + (back ? count - 1 : 1)) % count);
    }
    return true;
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (dropsInput(watched, event)) {
        // A claimed override keeps a dropped key from reaching a shortcut.
        if (event->type() == QEvent::ShortcutOverride)
            event->accept();
        return true;
    }
    if (switchesPage(watched, event))
        return true;
    return QWidget::eventFilter(watched, event);
}

void TMainForm::PageControl1Change() {
    const int page = PageControl1->activePageIndex();
    if (page < 0 || page >= PageCount)
        return;
    const HeaderEnabling& e = pageTable()[page].buttons;
    BitBtn1->setEnabled(e.read);
    BitBtn2->setEnabled(e.write);
    SpeedButton1->setEnabled(e.load);
    SpeedButton2->setEnabled(e.save);
    // A message or an outcome of the page left behind would be read as one of this page.
    setStatusText(QString());
    showRunOutcome(QString());
}

void TMainForm::Timer1Timer() {
    TabSheet8->showPcClock(ctx_.clock.localNow().time());
}

void TMainForm::setStatusText(const QString& text) {
    statusPanel0->setText(text);
    // The panel keeps its width; a longer text (a refused cell, a port that did not open) is
    // read whole in the tooltip.
    statusPanel0->setToolTip(text);
    // The exchange blocks the event loop; a queued update would only show after it.
    statusPanel0->repaint();
}

void TMainForm::FormDestroy() {
    if (shutDown_)
        return;
    shutDown_ = true;
    if (!portSelectionKnown_)
        return;
    guarded([this] {
        const PortSettings settings(ctx_.portSettingsFolder, ctx_.oldPortSettingsFolder);
        // A port named on the command line leaves the saved one as it was.
        const ConnectionPage::PortChoice port =
            portFromCommandLine_
                ? ConnectionPage::PortChoice{startupPortIndex_, settings.read().portName}
                : TabSheet7->portChoice();
        settings.write(port.index, TabSheet7->ComboBox4->currentIndex(), port.name);
    });
}

void TMainForm::FormResize() {
    // The window keeps its outer size: the client area is what is left inside the frame.
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize client = QSize(OuterWidth, OuterHeight) - frame;
    if (client != size() || minimumSize() != client || maximumSize() != client)
        setFixedSize(client);
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormResize();
    if (!centred_) {
        centred_ = true;
        if (const QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isVisible())
        FormResize();
}

void TMainForm::closeUnattended() {
    dialogs_.setUnattended();
    // A box or a file dialog already open when the end came would still wait for an answer and
    // hold the shut-down: it is answered as cancelled. Its own run then ends, and the window
    // closes behind it (at once, or when the operation it belongs to has ended).
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
    close();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // The operation holds references into the window; it is cancelled and ends as a cancelled
    // run (what it finished is kept), and the window closes after it.
    if (busy_) {
        closeRequested_ = true;
        link.setCancelled(true);
        event->ignore();
        return;
    }
    FormDestroy();
    event->accept();
}

#ifdef Q_OS_UNIX
namespace {

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(signalPipe[0], &byte, 1);
}

} // namespace

void closeOnTerminationSignals(TMainForm& window) {
    // The handler only writes a byte; the window closes on the event loop, which also runs
    // during an operation's waits, so one signal is enough.
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char byte;
        [[maybe_unused]] auto n = ::read(signalPipe[1], &byte, 1);
        window.closeUnattended();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // The terminal the program was started from closing is the same kind of end.
    ::sigaction(SIGHUP, &action, nullptr);
}
#elif defined(Q_OS_WIN)
namespace {

// Another program ends one that has no window of its own to close by posting WM_CLOSE to its
// main thread (a supervisor's terminate does; Task Manager's and taskkill's go to the window,
// which Qt closes by itself). It is taken as a termination signal is elsewhere.
class ThreadCloseFilter final : public QAbstractNativeEventFilter {
public:
    explicit ThreadCloseFilter(TMainForm& window) : window_(&window) {}
    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->hwnd != nullptr || msg->message != WM_CLOSE || !window_)
            return false;
        QMetaObject::invokeMethod(
            window_,
            [w = window_] {
                if (w)
                    w->closeUnattended();
            },
            Qt::QueuedConnection);
        return true;
    }

private:
    QPointer<TMainForm> window_;
};

} // namespace

void closeOnTerminationSignals(TMainForm& window) {
    auto* filter = new ThreadCloseFilter(window);
    QCoreApplication::instance()->installNativeEventFilter(filter);
    QObject::connect(&window, &QObject::destroyed, [filter] {
        if (auto* app = QCoreApplication::instance())
            app->removeNativeEventFilter(filter);
        delete filter;
    });
}
#else
void closeOnTerminationSignals(TMainForm&) {}
#endif

} // namespace orvital
