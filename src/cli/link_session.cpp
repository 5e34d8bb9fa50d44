/*
 * Runs a meter's exchanges over one line for the CLI: each session wires a MeterLink to the run's
 * line settings and address, optionally feeding every exchange into the program-wide session log
 * and into the trace file. Read steps (readPage), write steps (runWrites) or any other work (run)
 * all go through the same link. A thrown error is caught and turned into a failure line named
 * after the current handler, and an AppError also puts the broken-off exchange into the trace. The
 * port's capture is restarted after each traced exchange, so each trace record holds only that
 * exchange's bytes.
 */
#include "cli/link_session.h"

#include "base/data_folder.h"
#include "base/error.h"
#include "base/session_log.h"
#include "link/clock.h"
#include "link/port_settings.h"
#include "protocol/page_set.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

namespace orvital::cli {

// Uses the log shared by the whole program, or none when the port settings turn it off.
LinkSession::LinkSession(SerialPort& port, Clock& clock, const LineSettings& line,
                         const QString& address, TraceFile& trace)
    : LinkSession(port, clock, line, address, trace, programSessionLog(clock)) {}

LinkSession::LinkSession(SerialPort& port, Clock& clock, const LineSettings& line,
                         const QString& address, TraceFile& trace, SessionLog* log)
    : port_(port), link(port_, clock), clock_(clock), trace_(trace), line_(line), address_(address),
      log_(log) {
    // The wiring reads the members at each exchange, so a change to address_ or line_ takes effect
    // on the next request.
    MeterLink::Wiring wiring{[this] { return address_; }, [this] { return line_.timeout; },
                             [this] { return line_.echo; }, [this] { return line_.speedIndex; },
                             [](const QString&) {}};
    // The log hears of an exchange from the link's own hooks, as the window's does, so an
    // exchange broken off by the serial layer is in it with its verdict too.
    if (log_) {
        wiring.sending = [this] {
            // Both start values are taken as the request goes out; logged() measures the duration
            // from logStartUs_.
            logStartedAt_ = clock_.localNow();
            logStartUs_ = clock_.nowUs();
        };
        wiring.exchanged = [this](Verdict verdict) { logged(verdict); };
    }
    link.setWiring(std::move(wiring));
    link.setFastReplies(line.fast);
    // Each exchange's bytes are those the port saw since the one before ended.
    if (trace_.isOpen())
        link.setObserver([this](const ExchangeRecord& record) { traced(record); });
    // Starts the first capture window, so the first traced exchange holds no bytes from before the
    // session.
    port_.beginExchange();
}

SessionLog* LinkSession::programSessionLog(Clock& clock) {
    // The static is built on the first call only, so later sessions get the same log and their
    // clock is not used.
    static const std::unique_ptr<SessionLog> log = [&clock]() -> std::unique_ptr<SessionLog> {
        bool enabled = true;
        try {
            enabled = PortSettings(PortSettings::defaultFolder(), PortSettings::systemFolder())
                          .read()
                          .sessionLog;
        } catch (const std::exception&) {
            // The run itself says what is wrong with the settings file; the log stays on.
        }
        if (!enabled)
            return nullptr;
        const QString dataFolder = chooseDataFolder(
            QDir(QCoreApplication::applicationDirPath()).absolutePath(), userDataFolder());
        auto made = std::make_unique<SessionLog>(SessionLog::folderIn(dataFolder));
        // Old logs are pruned once per program run, relative to today's date on the first
        // session's clock.
        made->removeOld(clock.localNow().date());
        made->setFailureHandler([](const QString& text) {
            // The console speaks UTF-8 as the run's own messages do.
            std::fprintf(stderr, "%s\n", text.toUtf8().constData());
            std::fflush(stderr);
        });
        return made;
    }();
    return log.get();
}

void LinkSession::logged(Verdict verdict) {
    // A request cancelled before it went out put nothing on the line.
    if (logStartUs_ < 0)
        return;
    // The counts are clamped to the buffer size, so a count that overruns or is negative still
    // gives a valid byte range.
    log_->append({logStartedAt_, line_.portName, address_,
                  QByteArray(reinterpret_cast<const char*>(link.TxBuf.data()),
                             std::clamp(link.TxCount, 0, FrameBuffer::Size)),
                  QByteArray(reinterpret_cast<const char*>(link.RxBuf.data()),
                             std::clamp(link.RxCount, 0, FrameBuffer::Size)),
                  verdictText(verdict), clock_.nowUs() - logStartUs_});
    // Marks the exchange as logged; until the next sending hook, another verdict is not logged
    // again.
    logStartUs_ = -1;
}

void LinkSession::traced(const ExchangeRecord& record) {
    trace_.write(address_, step_, port_.sent(), port_.received(), record.verdict);
    // Restarts the capture, so the next trace record holds only the next exchange's bytes.
    port_.beginExchange();
}

void LinkSession::tracedError(const QString& message) {
    // An exchange broken off by the serial layer still goes into the trace.
    if (trace_.isOpen() && !port_.sent().isEmpty())
        trace_.write(address_, step_, port_.sent(), port_.received(), message);
    port_.beginExchange();
}

PageReadResult LinkSession::readPage(const PageInfo& page, int retries, const QDate& profileDate) {
    PageReadResult result;
    if (page.reads == nullptr)
        return result;
    ReadContext context{link, clock_, line_.meterType, profileDate};
    for (const ReadStep& step : page.reads()) {
        if (!step.runsFor(line_.meterType))
            continue;
        step_ = QString::fromLatin1(step.handler);
        StepResult outcome;
        // A step adds to the page's values (a month of the schedule to the year); a repeat
        // starts again from what the steps before it left.
        QJsonObject values;
        try {
            // retries counts repeats: with retries = 2, a failing step is tried up to 3 times, and
            // each try starts from the values the earlier steps left.
            for (int attempt = 0; attempt <= retries; ++attempt) {
                values = result.values;
                outcome = step.run(context, values);
                if (outcome.ok)
                    break;
            }
        } catch (const AppError& e) {
            tracedError(e.message());
            result.failures << step_ + QStringLiteral(": ") + e.message();
            break;
        } catch (const std::exception& e) {
            result.failures << step_ + QStringLiteral(": ") + QString::fromLocal8Bit(e.what());
            break;
        }
        // Kept even when the last try failed, so whatever it managed to add stays in the result.
        result.values = values;
        if (!outcome.ok)
            result.failures << step_ + QStringLiteral(": ") + outcome.message;
    }
    return result;
}

QStringList LinkSession::runWrites(const std::vector<WriteStep>& steps,
                                   const std::function<QString(const WriteStep&)>& unitOf,
                                   const std::function<void(const QString&)>& onUnit) {
    QStringList failures;
    ReadContext context{link, clock_, line_.meterType, {}};
    std::optional<QString> unit;
    std::optional<QString> stoppedUnit;
    for (const WriteStep& step : steps) {
        const QString stepUnit = unitOf ? unitOf(step) : QString();
        // After a throw, the rest of that unit's steps are skipped, while later units still run;
        // with no unitOf every step shares the empty unit, so one throw stops all remaining steps.
        if (stoppedUnit && *stoppedUnit == stepUnit)
            continue;
        if (!unit || *unit != stepUnit) {
            unit = stepUnit;
            if (onUnit)
                onUnit(stepUnit);
        }
        step_ = QString::fromLatin1(step.handler);
        try {
            const StepResult outcome = step.run(context);
            // A failed outcome is only recorded; the unit's following steps still go out.
            if (!outcome.ok)
                failures << step_ + QStringLiteral(": ") + outcome.message;
        } catch (const AppError& e) {
            tracedError(e.message());
            failures << step_ + QStringLiteral(": ") + e.message();
            stoppedUnit = stepUnit;
        } catch (const std::exception& e) {
            failures << step_ + QStringLiteral(": ") + QString::fromLocal8Bit(e.what());
            stoppedUnit = stepUnit;
        }
    }
    return failures;
}

bool LinkSession::run(const QString& name, const std::function<void()>& work,
                      QStringList& failures) {
    // The name labels both the failure line and any trace record of an exchange the work breaks
    // off.
    step_ = name;
    try {
        work();
        return true;
    } catch (const AppError& e) {
        tracedError(e.message());
        failures << name + QStringLiteral(": ") + e.message();
    } catch (const std::exception& e) {
        failures << name + QStringLiteral(": ") + QString::fromLocal8Bit(e.what());
    }
    return false;
}

} // namespace orvital::cli
