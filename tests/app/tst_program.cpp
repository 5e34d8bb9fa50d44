// The program itself, started as the operator starts it and closed as the system closes it: a
// termination signal (Linux) or a close message to its window and the session's end (Windows)
// must close the window through the normal shut-down, so the port selections are saved.
//
// The program keeps its data files in its own folder and creates them there on the first start,
// so it runs from a copy in a temporary folder: the build folder stays as the build left it.
#include "support/config_folder.h"

#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#endif

namespace {
#ifdef Q_OS_WIN
// The program's visible top-level window, once it has one.
HWND windowOf(qint64 pid) {
    struct Search {
        DWORD pid;
        HWND found;
    } search{DWORD(pid), nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != s->pid || !IsWindowVisible(window))
                return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}
#else
// True once the process has installed a handler for the signal (Linux: SigCgt in its status).
bool catches(qint64 pid, int signal) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    return false;
}
#endif

const QStringList DataFiles = {"Nastr.txt", "Prazdn.txt", "TarRas.txt"};

QStringList dataFilesIn(const QString& folder) {
    return QDir(folder).entryList(DataFiles, QDir::Files, QDir::Name);
}

// A copy of the program in the folder, runnable.
QString copyProgram(const QString& folder) {
    const QFileInfo original(QStringLiteral(ORVITAL_PROGRAM));
    const QString copy = QDir(folder).filePath(original.fileName());
    if (!QFile::copy(original.filePath(), copy))
        return {};
    QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOwner);
    return copy;
}
} // namespace

// What the program leaves behind, started from a copy in programFolder with settings in
// config, once closed.
struct Run {
    QTemporaryDir config;
    QTemporaryDir programFolder;
    QString settingsFolder;
    QString executable;
    QProcess program;

    bool start(const char* platform) {
        executable = copyProgram(programFolder.path());
        if (executable.isEmpty())
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(platform));
        settingsFolder = orvital::test::useConfigFolder(env, config.path());
        program.setProcessEnvironment(env);
        program.start(executable, {QStringLiteral("--port"), QStringLiteral("virtual")});
        return program.waitForStarted();
    }
    QByteArray portSettings() const {
        QFile ini(QDir(settingsFolder).filePath(QStringLiteral("Brenvik.ini")));
        return ini.open(QIODevice::ReadOnly) ? ini.readAll() : QByteArray("<none>");
    }
};

class TestProgram : public QObject {
    Q_OBJECT

private slots:
    void closedBySystemRunsTheShutDown_data() {
        QTest::addColumn<int>("how");
#ifdef Q_OS_WIN
        QTest::newRow("close message") << 0;
        QTest::newRow("session end") << 1;
#else
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
#endif
    }
    void closedBySystemRunsTheShutDown() {
        QFETCH(int, how);
        const QString buildFolder = QFileInfo(QStringLiteral(ORVITAL_PROGRAM)).absolutePath();
        const QStringList leftInBuildFolder = dataFilesIn(buildFolder);
        Run run;
#ifdef Q_OS_WIN
        if (how == 0) {
            // Closed by another program: WM_CLOSE to its windows and its main thread.
            QVERIFY(run.start("offscreen"));
            // Started once its first files are there; the close then waits in the queue.
            QTRY_VERIFY_WITH_TIMEOUT(dataFilesIn(run.programFolder.path()).size() == 3, 20000);
            run.program.terminate();
        } else {
            // Log-off: the system asks the window, then tells it. That needs a native window.
            QVERIFY(run.start("windows"));
            HWND window = nullptr;
            for (int i = 0; i < 100 && !window; ++i) {
                QTest::qWait(100);
                window = windowOf(run.program.processId());
            }
            if (!window) {
                run.program.kill();
                run.program.waitForFinished();
                QSKIP("no native window here (Wine's null driver refuses Qt's window)");
            }
            DWORD_PTR answer = 0;
            SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                10000, &answer);
            SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000,
                                &answer);
        }
#else
        QVERIFY(run.start("offscreen"));
        QTRY_VERIFY_WITH_TIMEOUT(catches(run.program.processId(), how), 20000);
        ::kill(pid_t(run.program.processId()), how);
#endif
        QVERIFY(run.program.waitForFinished(10000));
        QCOMPARE(run.program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.portSettings(), QByteArray("[Options]\r\nPort=1\r\nSpeed=1\r\n"));

        // The first start wrote its data files beside the copy, and none beside the original.
        QCOMPARE(dataFilesIn(run.programFolder.path()), DataFiles);
        QCOMPARE(dataFilesIn(buildFolder), leftInBuildFolder);
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
