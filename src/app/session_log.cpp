#include "app/session_log.h"

#include "link/clock.h"
#include "link/port_settings.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace orvital {

WindowSessionLog* WindowSessionLog::create(const PortSettings& settings, const QString& dataFolder,
                                           Clock& clock, QObject* parent) {
    bool enabled = true;
    try {
        enabled = settings.read().sessionLog;
    } catch (const std::exception&) {
        // A settings file that cannot be read leaves the log at its default, on; the start-up
        // step that reads the port selections says what is wrong with the file.
    }
    if (!enabled)
        return nullptr;
    auto* log = new WindowSessionLog(SessionLog::folderIn(dataFolder), clock, parent);
    log->log_.removeOld(clock.localNow().date());
    return log;
}

WindowSessionLog::WindowSessionLog(const QString& folder, Clock& clock, QObject* parent)
    : QObject(parent), log_(folder), clock_(clock) {
    setObjectName(QStringLiteral("SessionLog"));
    log_.setFailureHandler([this](const QString& text) { emit failed(text); });
}

void WindowSessionLog::sending() {
    startedAt_ = clock_.localNow();
    startUs_ = clock_.nowUs();
}

void WindowSessionLog::exchanged(const MeterLink& link, Verdict verdict, const QString& port,
                                 const QString& address) {
    // A request cancelled before it went out put nothing on the line.
    if (startUs_ < 0)
        return;
    const SessionLogEntry entry{startedAt_,
                                port,
                                address,
                                QByteArray(reinterpret_cast<const char*>(link.TxBuf.data()),
                                           std::clamp(link.TxCount, 0, FrameBuffer::Size)),
                                QByteArray(reinterpret_cast<const char*>(link.RxBuf.data()),
                                           std::clamp(link.RxCount, 0, FrameBuffer::Size)),
                                verdictText(verdict),
                                clock_.nowUs() - startUs_};
    startUs_ = -1;
    log_.append(entry);
}

QString WindowSessionLog::todayPath() const {
    const QString today = log_.filePath(clock_.localNow().date());
    return QFileInfo::exists(today) ? today : log_.folder();
}

} // namespace orvital
