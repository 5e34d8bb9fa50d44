#include "cli/cli_app.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

int main(int argc, char** argv) {
    // The pages are the window's own widgets, but a run from cron or over ssh has no display:
    // without a platform chosen by the caller, the widgets live off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef Q_OS_UNIX
    // Cron gives no runtime folder; Qt would make one itself but say so on stderr, which a script
    // reads as a failure. A private one of our own is made quietly.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray runtime =
            QByteArray("/tmp/orvital-cli-runtime-") + QByteArray::number(quint64(::getuid()));
        if (::mkdir(runtime.constData(), 0700) == 0 || errno == EEXIST)
            qputenv("XDG_RUNTIME_DIR", runtime);
    }
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvital-cli"));

    QTextStream out(stdout);
    QTextStream err(stderr);
#ifdef Q_OS_UNIX
    const bool terminal = ::isatty(STDERR_FILENO) != 0;
#else
    const bool terminal = false;
#endif
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    return orvital::cli::runCli(arguments, {out, err, terminal});
}
