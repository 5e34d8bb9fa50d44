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

double runReport(const QString& file, bool fast) {
    QStringList arguments = {QStringLiteral("report"),  file,
                             QStringLiteral("--port"),  QStringLiteral("virtual"),
                             QStringLiteral("--speed"), QStringLiteral("9600")};
    if (fast)
        arguments << QStringLiteral("--fast");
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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString normalFile = folder.filePath(QStringLiteral("normal.txt"));
    const QString fastFile = folder.filePath(QStringLiteral("fast.txt"));
    const double normal = runReport(normalFile, false);
    const double fast = runReport(fastFile, true);
    if (normal <= 0 || fast <= 0)
        return 1;
    const bool same = comparable(normalFile) == comparable(fastFile);
    std::printf("report files %s\n", same ? "the same" : "DIFFER");
    std::printf("cli report normal %.3f s, fast %.3f s, ratio %.3f\n", normal, fast, fast / normal);
    return same ? 0 : 1;
}
