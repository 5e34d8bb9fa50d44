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
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

#ifdef Q_OS_WIN
bool isConsole(DWORD stream) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(stream), &mode) != 0;
}

// The output is UTF-8 everywhere; a Windows console shows it in its own code page (866 for
// Russian) unless told otherwise. The code page belongs to the console, which the shell keeps
// using after us, so it is put back at the end. A file or a pipe gets the UTF-8 bytes as they
// are.
class ConsoleCodePage {
public:
    ConsoleCodePage() {
        if (isConsole(STD_OUTPUT_HANDLE) || isConsole(STD_ERROR_HANDLE)) {
            previous_ = GetConsoleOutputCP();
            SetConsoleOutputCP(CP_UTF8);
        }
    }
    ~ConsoleCodePage() {
        if (previous_ != 0)
            SetConsoleOutputCP(previous_);
    }
    ConsoleCodePage(const ConsoleCodePage&) = delete;
    ConsoleCodePage& operator=(const ConsoleCodePage&) = delete;

private:
    UINT previous_ = 0;
};
#endif

bool stderrIsTerminal() {
#ifdef Q_OS_UNIX
    return ::isatty(STDERR_FILENO) != 0;
#elif defined(Q_OS_WIN)
    // Not _isatty, which also says yes for NUL.
    return isConsole(STD_ERROR_HANDLE);
#else
    return false;
#endif
}

} // namespace

int main(int argc, char** argv) {
#ifdef Q_OS_WIN
    // Windows' own platform plugin is the one shipped with the program, and it needs no desktop
    // for widgets that are never shown.
    const ConsoleCodePage codePage;
#else
    // The pages are the window's own widgets, but a run from cron or over ssh has no display:
    // without a platform chosen by the caller, the widgets live off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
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
    const bool terminal = stderrIsTerminal();
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    return orvital::cli::runCli(arguments, {out, err, terminal});
}
