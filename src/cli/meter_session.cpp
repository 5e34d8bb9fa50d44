/*
 * Builds one meter's pages under a hidden root, wires the link to their controls, and runs their
 * handlers under a guard that turns errors and failed status texts into "handler: text" failures.
 * Each status text of the link passes through onStatus, which traces the finished exchange with
 * that text as its verdict; guarded does the same for an exchange an AppError broke off.
 * currentStep_ names the trace line and stepFailures_ gathers one step's texts, so run and
 * runSteps set and clear both around every call.
 */
#include "cli/meter_session.h"

#include "base/error.h"
#include "cli/read_fills.h"
#include "link/clock.h"
#include "params/access_page.h"
#include "params/connection_page.h"
#include "params/display_page.h"
#include "params/holiday_page.h"
#include "params/journal_page.h"
#include "params/maxima_page.h"
#include "params/profile_export_page.h"
#include "params/profile_page.h"
#include "params/pulse_limits_page.h"
#include "params/readings_page.h"
#include "params/report_page.h"
#include "params/schedule_page.h"
#include "params/service_page.h"
#include "params/tariff_control_page.h"
#include "params/time_page.h"
#include "widgets/spin_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace orvital::cli {

namespace {

// The exchange's status texts: the one that opens an exchange and the one of success. Every
// other text that reaches the status panel says something went wrong.
const QString SendingText = QStringLiteral("Посылка запроса...");
const QString SuccessText = QStringLiteral("Обмен состоялся");

} // namespace

MeterSession::MeterSession(SerialPort& port, Clock& clock, const LineSettings& line,
                           const QString& address, TraceFile& trace)
    : link(port_, clock), port_(port), clock_(clock), trace_(trace),
      address_(address), context_{link, clock, dialogs,
                                  [this](const std::function<void()>& handler) {
                                      // Page handlers run their work through this guard, so their
                                      // errors land in the current step's failures instead of
                                      // leaving the session.
                                      guarded(handler);
                                  },
                                  line.meterType},
      root_(std::make_unique<QWidget>()) {
    // Page-index order, as the window builds them.
    auto add = [this](auto* page) {
        // Parenting to root_ makes the hidden root own and delete every page; pages_ keeps the
        // index order that page() searches.
        page->setParent(root_.get());
        pages_.push_back(page);
        return page;
    };
    connection = add(new ConnectionPage(context_));
    access = add(new AccessPage(context_));
    time = add(new TimePage(context_));
    readings = add(new ReadingsPage(context_));
    schedule = add(new SchedulePage(context_));
    holidays = add(new HolidayPage(context_));
    limits = add(new PulseLimitsPage(context_));
    display = add(new DisplayPage(context_));
    tariffs = add(new TariffControlPage(context_));
    service = add(new ServicePage(context_));
    maxima = add(new MaximaPage(context_));
    journals = add(new JournalPage(context_));
    profile = add(new ProfilePage(context_));
    report = add(new ReportPage(context_));
    profileExport = add(new ProfileExportPage(context_));

    // What the window's start-up leaves in the controls the exchanges and the files use.
    for (MeterPage* page : pages_)
        page->applyMeterType();
    {
        // With the signals blocked, putting in the port text and speed index runs none of the
        // slots connected to these selectors.
        const QSignalBlocker blockPort(connection->ComboBox3);
        const QSignalBlocker blockSpeed(connection->ComboBox4);
        connection->ComboBox3->setEditText(line.portName);
        connection->ComboBox4->setCurrentIndex(line.speedIndex);
    }
    // SpeedIndex is what the link's wiring reads, so it is set here as well as in the selector.
    connection->SpeedIndex = line.speedIndex;
    connection->SpinEdit14->setValue(line.timeout);
    connection->CheckBox16->setChecked(line.echo);
    access->Edit5->setText(address);
    holidays->Prazdn.setEntries(HolidayList::defaultEntries());
    holidays->listToGrids();
    schedule->TarRas.setLines(ScheduleModel::defaultLines());
    schedule->layoutGrid();
    time->SetTime();
    time->ComboBox8->setCurrentIndex(0);
    time->ComboBox1->setCurrentIndex(0);

    // Each getter reads its control at the time of the exchange, so a handler that changes the
    // address, timeout, echo or speed index is heard on the next exchange.
    link.setWiring({[this] { return access->Edit5->text(); },
                    [this] { return connection->SpinEdit14->value(); },
                    [this] { return connection->CheckBox16->isChecked(); },
                    [this] { return connection->SpeedIndex; },
                    [this](const QString& text) { onStatus(text); }});
    link.setFastReplies(line.fast);
}

MeterSession::~MeterSession() = default;

MeterPage* MeterSession::page(const QString& formName) const {
    for (MeterPage* candidate : pages_)
        if (candidate->objectName() == formName)
            return candidate;
    return nullptr;
}

void MeterSession::onStatus(const QString& text) {
    // The opening text only calls beginExchange; it is neither traced nor counted as a failure.
    if (text == SendingText) {
        port_.beginExchange();
        return;
    }
    // Any later text closes an exchange that sent bytes: the trace line gets the sent and received
    // bytes with this text as its verdict, and beginExchange then starts the next one.
    const bool exchanged = !port_.sent().isEmpty();
    if (exchanged) {
        trace_.write(address_, currentStep_, port_.sent(), port_.received(), text);
        port_.beginExchange();
    }
    if (text != SuccessText && !quiet_)
        stepFailures_ << text;
}

// Returns false for any caught error; exceptions of other types pass through to the caller.
bool MeterSession::guarded(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const AppError& e) {
        stepFailures_ << e.message();
        // An exchange broken off by the serial layer still goes into the trace.
        if (!port_.sent().isEmpty()) {
            trace_.write(address_, currentStep_, port_.sent(), port_.received(), e.message());
            port_.beginExchange();
        }
    } catch (const std::exception& e) {
        stepFailures_ << QString::fromLocal8Bit(e.what());
    }
    return false;
}

// Failures get the step's name in front, e.g. "Button7Click: Ошибка обмена 1!"; the result stays
// true when only status texts failed.
bool MeterSession::run(const QString& name, const std::function<void()>& work) {
    currentStep_ = name;
    stepFailures_.clear();
    const bool completed = guarded(work);
    for (const QString& text : stepFailures_)
        failures_ << name + QStringLiteral(": ") + text;
    stepFailures_.clear();
    return completed;
}

bool MeterSession::runQuietly(const QString& name, const std::function<void()>& work) {
    quiet_ = true;
    const bool completed = run(name, work);
    quiet_ = false;
    return completed;
}

bool MeterSession::runSteps(const std::vector<PageStep>& steps, int retries) {
    // Counting from here makes the result speak only of this call, not of earlier runs.
    const qsizetype failedBefore = failures_.size();
    succeeded_.clear();
    for (const PageStep& step : steps) {
        if (!step.runsFor(context_.meterType) || (step.when && !step.when()))
            continue;
        const QString name = QString::fromLatin1(step.handler);
        bool completed = true;
        // With retries = 2 a step whose exchange keeps failing runs three times; only the last
        // attempt's failures are kept, since each attempt clears stepFailures_.
        for (int attempt = 0; attempt <= retries; ++attempt) {
            currentStep_ = name;
            stepFailures_.clear();
            completed = guarded(step.run);
            // An error stops the run as in the window; only a failed exchange is tried again.
            if (stepFailures_.isEmpty() || !completed)
                break;
        }
        if (completed && stepFailures_.isEmpty())
            succeeded_ << name;
        for (const QString& text : stepFailures_)
            failures_ << name + QStringLiteral(": ") + text;
        stepFailures_.clear();
        // A thrown error ends the whole run: later steps are not tried and stay out of succeeded_.
        if (!completed)
            break;
    }
    return failures_.size() == failedBefore;
}

QList<ShownValue> MeterSession::readPage(MeterPage& page,
                                         const std::function<QList<ShownValue>()>& shown,
                                         int retries) {
    const std::vector<PageStep> steps = page.readSteps();
    runSteps(steps, retries);
    QStringList unread;
    // A read step not in succeeded_ counts as unread whether it failed, was skipped for the meter
    // type or was never reached; readValues drops the controls such handlers fill.
    for (const PageStep& step : steps)
        if (!succeeded_.contains(QLatin1String(step.handler)))
            unread << QString::fromLatin1(step.handler);
    // readValues gives nothing when no step succeeded or when an unread handler has no entry in
    // its table.
    return readValues(shown(), unread, !succeeded_.isEmpty());
}

} // namespace orvital::cli
