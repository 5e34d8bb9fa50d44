#pragma once

#include "cli/cli_dialogs.h"
#include "cli/line_settings.h"
#include "cli/page_dump.h"
#include "cli/tracing_port.h"
#include "link/meter_link.h"
#include "params/meter_page.h"
#include "params/page_context.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace orvital {
class AccessPage;
class ConnectionPage;
class DisplayPage;
class HolidayPage;
class JournalPage;
class MaximaPage;
class ProfileExportPage;
class ProfilePage;
class PulseLimitsPage;
class ReadingsPage;
class ReportPage;
class SchedulePage;
class ServicePage;
class TariffControlPage;
class TimePage;
} // namespace orvital

namespace orvital::cli {

// The pages of the window for one meter, without the window: the same controls, handlers and
// encodings, wired to the link as the main window wires them (address field, timeout, echo,
// speed index, status). Every meter of a run gets a fresh set, so nothing read from one meter
// shows up in the output of the next.
class MeterSession {
public:
    MeterSession(SerialPort& port, Clock& clock, const LineSettings& line, const QString& address,
                 TraceFile& trace);
    ~MeterSession();
    MeterSession(const MeterSession&) = delete;
    MeterSession& operator=(const MeterSession&) = delete;

    // Runs a page-wide read or write as the header buttons do: the steps for the meter type, in
    // order, each whatever the outcome of the exchange before it; an error stops the run. A
    // step whose exchange failed runs again up to `retries` times. Returns false when anything
    // failed; failures() says what.
    bool runSteps(const std::vector<PageStep>& steps, int retries = 0);
    // Runs a page's read (runSteps with its read steps) and returns what `shown` then gives,
    // less what no successful read step put there (see readValues): a failed handler's
    // controls still hold start-up values, which must not pass for the meter's.
    QList<ShownValue> readPage(MeterPage& page, const std::function<QList<ShownValue>()>& shown,
                               int retries = 0);
    // Runs one piece of work under the same guard, naming it in the trace and the failures.
    bool run(const QString& name, const std::function<void()>& work);

    // The same for work that judges its exchanges itself (the report repeats a failed one, the
    // export flags the day): only an error counts as a failure; the exchanges are still traced.
    bool runQuietly(const QString& name, const std::function<void()>& work);

    // What went wrong so far, "handler: text" each.
    const QStringList& failures() const { return failures_; }
    void addFailure(const QString& text) { failures_ << text; }

    MeterLink link;
    CliDialogs dialogs;

    ConnectionPage* connection = nullptr;
    AccessPage* access = nullptr;
    TimePage* time = nullptr;
    ReadingsPage* readings = nullptr;
    SchedulePage* schedule = nullptr;
    HolidayPage* holidays = nullptr;
    PulseLimitsPage* limits = nullptr;
    DisplayPage* display = nullptr;
    TariffControlPage* tariffs = nullptr;
    ServicePage* service = nullptr;
    MaximaPage* maxima = nullptr;
    JournalPage* journals = nullptr;
    ProfilePage* profile = nullptr;
    ReportPage* report = nullptr;
    ProfileExportPage* profileExport = nullptr;

    // The page of a form name ("TabSheet8"), or nullptr.
    MeterPage* page(const QString& formName) const;

private:
    void onStatus(const QString& text);
    bool guarded(const std::function<void()>& work);

    TracingPort port_;
    Clock& clock_;
    TraceFile& trace_;
    QString address_;
    PageContext context_;
    // The pages' parent: never shown, as a window hidden from view.
    std::unique_ptr<QWidget> root_;
    std::vector<MeterPage*> pages_;
    QString currentStep_;
    QStringList stepFailures_;
    QStringList failures_;
    // The handlers of the last runSteps that ran to the end without a failure, in order; a step
    // skipped (meter type, condition) or not reached after an error is not among them.
    QStringList succeeded_;
    bool quiet_ = false;
};

} // namespace orvital::cli
