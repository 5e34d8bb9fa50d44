#include "cli/cli_app.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

#ifdef Q_OS_UNIX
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
    const ConsoleCodePage codePage;
#endif
    // No widgets: the command line needs no display and no platform plugin, so it runs the same
    // from cron, over ssh and in a service.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvital-cli"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    const bool terminal = stderrIsTerminal();
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return orvital::cli::runCli(arguments, {out, err, terminal});
}
