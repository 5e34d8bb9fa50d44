/*
 * Writes the trace file. open truncates it, and each write adds one line: a millisecond timestamp,
 * the address, the handler, the request and reply bytes in space-separated hex, and the verdict.
 */
#include "cli/tracing_port.h"

#include "base/error.h"

#include <QDateTime>
#include <QDir>

namespace orvital::cli {

void TraceFile::open(const QString& path) {
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw FileError(QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(path));
}

void TraceFile::write(const QString& address, const QString& handler, const QByteArray& sent,
                      const QByteArray& received, const QString& verdict) {
    // A write before a successful open is dropped, so a run without a trace file still calls write
    // freely.
    if (!file_.isOpen())
        return;
    const QString line =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) +
        QStringLiteral(" %1 %2 > %3 < %4 : %5\n")
            .arg(address, handler, QString::fromLatin1(sent.toHex(' ')),
                 QString::fromLatin1(received.toHex(' ')), verdict);
    file_.write(line.toUtf8());
    // A run broken off (Ctrl+C, a lost ssh session) still leaves every exchange so far.
    file_.flush();
}

} // namespace orvital::cli
