#pragma once

#include <QStringList>

class QTextStream;

namespace orvital::cli {

// Exit codes: every meter done; some meter failed (or the line could not be opened); the
// command line was wrong and the line was not touched.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;

struct CliStreams {
    QTextStream& out;      // what was read: values, JSON, the port list, help
    QTextStream& err;      // messages, the summary of a fleet, progress
    bool progress = false; // progress lines on err (when it is a terminal)
};

// Runs orvital-cli with its arguments (the program name not included) and returns the exit
// code. Needs a QApplication: the pages are the window's own widgets.
int runCli(const QStringList& arguments, const CliStreams& streams);

} // namespace orvital::cli
