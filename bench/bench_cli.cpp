// The full report of the virtual meter (line timing on, 9600 baud, real clock) written by
// `orvital-cli report`, once as the window times its exchanges and once with --fast. Prints both
// wall times and their ratio, and checks that both runs wrote the same report (but for the meter
// clock's own time and date, which move on between the runs).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

double runReport(const QString& file, bool fast, const QString& trace = {}) {
    QStringList arguments = {QStringLiteral("report"),  file,
                             QStringLiteral("--port"),  QStringLiteral("virtual"),
                             QStringLiteral("--speed"), QStringLiteral("9600")};
    if (fast)
        arguments << QStringLiteral("--fast");
    if (!trace.isEmpty())
        arguments << QStringLiteral("--trace") << trace;
    QProcess cli;
    QElapsedTimer timer;
    timer.start();
    cli.start(QStringLiteral(ORVITAL_CLI), arguments);
    if (!cli.waitForFinished(600'000) || cli.exitCode() != 0) {
        std::fprintf(stderr, "orvital-cli failed: %s\n", cli.readAllStandardError().constData());
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

// The report with the digits of the sections that follow the meter's running clock (its time,
// the journals' stamps, the operating hours) masked: they move on between the two runs.
QByteArray comparable(const QString& path) {
    static const QList<QByteArray> clockSections = {
        "[\xC2\xF0\xE5\xEC\xFF]",                                          // Время
        "[\xC6\xF3\xF0\xED\xE0\xEB \xE2\xEA\xEB\xFE\xF7\xE5\xED\xE8\xFF/", // Журнал включения/
        "[\xC6\xF3\xF0\xED\xE0\xEB \xEE\xF2\xEA\xF0\xFB\xF2\xE8\xFF/", // Журнал открытия/
        "[\xC6\xF3\xF0\xED\xE0\xEB \xEA\xEE\xEC\xE0\xED\xE4]",         // Журнал команд
        "[\xD1\xE5\xF0\xE2\xE8\xF1]",                                  // Сервис
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray kept;
    bool masked = false;
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.startsWith('['))
            masked = std::any_of(clockSections.begin(), clockSections.end(),
                                 [&line](const QByteArray& s) { return line.startsWith(s); });
        else if (masked)
            for (char& c : line)
                if (c >= '0' && c <= '9')
                    c = '#';
        kept += line + '\n';
    }
    return kept;
}

// The least time --fast can take for the exchanges in the trace: every byte of every request and
// reply on the line at ten bits a byte, and the quiet gap of 20 ms between one reply and the
// next request. No exchange can end before its reply is in.
double fastFloorSeconds(const QString& tracePath, int baud) {
    QFile file(tracePath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    long long bytes = 0;
    int exchanges = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype sent = line.indexOf(" > ");
        const qsizetype received = line.indexOf(" < ");
        const qsizetype verdict = line.indexOf(" : ");
        if (sent < 0 || received < sent || verdict < received)
            continue;
        ++exchanges;
        for (const QByteArray& part : {line.mid(sent + 3, received - sent - 3),
                                       line.mid(received + 3, verdict - received - 3)})
            bytes += part.trimmed().isEmpty() ? 0 : part.trimmed().count(' ') + 1;
    }
    const double quietGapSeconds = 0.020;
    return double(bytes) * 10.0 / baud + std::max(0, exchanges - 1) * quietGapSeconds;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString normalFile = folder.filePath(QStringLiteral("normal.txt"));
    const QString fastFile = folder.filePath(QStringLiteral("fast.txt"));
    const double normal = runReport(normalFile, false);
    const QString trace = folder.filePath(QStringLiteral("fast-trace.txt"));
    const double fast = runReport(fastFile, true, trace);
    if (normal <= 0 || fast <= 0)
        return 1;
    const bool same = comparable(normalFile) == comparable(fastFile);
    std::printf("report files %s\n", same ? "the same" : "DIFFER");
    const double floor = fastFloorSeconds(trace, 9600);
    std::printf("fast floor %.3f s (bytes on the line and 20 ms quiet gaps), ratio at best %.3f\n",
                floor, floor / normal);
    std::printf("cli report normal %.3f s, fast %.3f s, ratio %.3f\n", normal, fast, fast / normal);
    return same ? 0 : 1;
}
