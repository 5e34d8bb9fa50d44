#pragma once

#include "cli/file_writes.h"
#include "cli/line_settings.h"
#include "cli/tracing_port.h"
#include "link/meter_link.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace orvital {
class Clock;
class SessionLog;
struct PageInfo;
} // namespace orvital

namespace orvital::cli {

// What a page-wide read of one page gave: the values read, under their documented names, and
// what failed ("Button7Click: Ошибка обмена 1!"). The values of a failed step are not there.
struct PageReadResult {
    QJsonObject values;
    QStringList failures;
    bool ok() const { return failures.isEmpty(); }
};

// One meter's link without any window: wired as the window wires it (address, timeout, echo,
// speed index), every exchange written to the trace with its verdict and, as the window does, to
// the session log of the data folder.
class LinkSession {
public:
    // With the program's session log (`programSessionLog`).
    LinkSession(SerialPort& port, Clock& clock, const LineSettings& line, const QString& address,
                TraceFile& trace);
    // With the log given; none: no log.
    LinkSession(SerialPort& port, Clock& clock, const LineSettings& line, const QString& address,
                TraceFile& trace, SessionLog* log);

    // The log every session of the run shares, made on the first call: in the data folder the
    // window would use from this program's folder, its old day files removed (by `clock`'s
    // date); none when "Brenvik.ini" turns the log off. A log that cannot be written says so
    // once on stderr.
    static SessionLog* programSessionLog(Clock& clock);
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;

    // Runs a page's "Чтение из счётчика" for the meter type: every step, each whatever the
    // outcome of the one before; a step whose exchange failed runs again up to `retries` times;
    // an error of the line stops the page. `profileDate` is the day of the power profile.
    PageReadResult readPage(const PageInfo& page, int retries, const QDate& profileDate = {});

    // Runs write steps in order, each whatever the outcome of the one before; an error stops
    // the steps of its unit (a page, a month: `unitOf`, all steps one unit without it) and the
    // run goes on with the next unit. `onUnit` hears of every unit as it begins. Returns what
    // failed, "handler: text" each.
    QStringList runWrites(const std::vector<WriteStep>& steps,
                          const std::function<QString(const WriteStep&)>& unitOf = {},
                          const std::function<void(const QString&)>& onUnit = {});

    // Runs a piece of work that judges its exchanges itself (the report, the export), naming it
    // in the trace; an error goes into `failures` as "name: text". False after an error.
    bool run(const QString& name, const std::function<void()>& work, QStringList& failures);

    const QString& address() const { return address_; }

private:
    void traced(const ExchangeRecord& record);
    void tracedError(const QString& message);
    void logged(Verdict verdict);

    TracingPort port_;

public:
    MeterLink link;

private:
    Clock& clock_;
    TraceFile& trace_;
    LineSettings line_;
    QString address_;
    QString step_;
    SessionLog* log_;
    QDateTime logStartedAt_;
    std::int64_t logStartUs_ = -1;
};

} // namespace orvital::cli
