#pragma once

#include "base/session_log.h"
#include "link/meter_link.h"

#include <QObject>

#include <cstdint>
#include <memory>

namespace orvital {

class Clock;
class PortSettings;

// The window's session log: every exchange the link makes goes into the day's file, whoever
// watches the trace or not. It hears of the exchanges through the link's own sending and verdict
// hooks rather than the trace observer, so the link still runs without an observer while nobody
// looks at the trace. An exchange broken off by the serial layer is logged with its verdict too.
class WindowSessionLog final : public QObject {
    Q_OBJECT

public:
    // The log of the data folder, with the day files past their time removed; nothing when
    // "Brenvik.ini" turns the log off.
    static WindowSessionLog* create(const PortSettings& settings, const QString& dataFolder,
                                    Clock& clock, QObject* parent);

    WindowSessionLog(const QString& folder, Clock& clock, QObject* parent);

    // A request is going out: its time is the entry's.
    void sending();
    // The exchange ended: the frame sent and what came back, as the link holds them now.
    void exchanged(const MeterLink& link, Verdict verdict, const QString& port,
                   const QString& address);

    const SessionLog& log() const { return log_; }
    // Today's file, which the trace window opens; the folder while today has no file yet.
    QString todayPath() const;

signals:
    // The session's first failure to write, once.
    void failed(const QString& text);

private:
    SessionLog log_;
    Clock& clock_;
    QDateTime startedAt_;
    std::int64_t startUs_ = -1;
};

} // namespace orvital
