/*
 * Tests how PortSettings keeps a serial link's choices in an INI file inside a settings folder.
 * read() turns the Options section into a port index, speed index, echo flag, session-log flag and
 * an optional port name, falling back to defaults and never creating the file. write() stores only
 * the port, the speed and sometimes a port name, replacing those lines in place and leaving every
 * other line alone. Paths come from a user folder and an optional older system folder: reads
 * prefer the user's copy, and writes always go there. Each test works in its own QTemporaryDir, so
 * no test sees another's file.
 */
#include "base/cp1251.h"
#include "base/error.h"
#include "link/port_settings.h"

#include <QtTest>

using namespace orvital;

namespace {
// A file that cannot be opened reads as empty bytes, so comparing with an empty array also covers
// a file that was never created.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// If the open fails, QVERIFY records the failure and returns from this helper only; the calling
// test keeps running with no file written.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class TestPortSettings : public QObject {
    Q_OBJECT

private slots:
    // With no file, both indexes default to 1. Traced through the lists: portNames()[1] is COM2 or
    // /dev/ttyS1, and baudOfSpeedIndex(1) is 600, the second entry of speedTexts().
    void firstStartDefaults() {
        QTemporaryDir dir;
        const PortSettings settings(dir.path());
        const auto values = settings.read();
        QCOMPARE(values.portIndex, 1);
        QCOMPARE(values.speedIndex, 1);
        QCOMPARE(values.echo, false);
#ifdef Q_OS_WIN
        QCOMPARE(portNames().at(values.portIndex), QStringLiteral("COM2"));
#else
        QCOMPARE(portNames().at(values.portIndex), QStringLiteral("/dev/ttyS1"));
#endif
        QCOMPARE(values.portName, QString());
        QCOMPARE(baudOfSpeedIndex(values.speedIndex), 600);
        QVERIFY(!QFile::exists(settings.path())); // reading never creates the file
    }

    // Section and key names match in any case. Values with a $ or 0x prefix are read as hex. Echo
    // is on for odd values: 1 and 3 turn it on, 2 leaves it off. Text that is not a number falls
    // back to the default 1. Numbers outside the lists, such as 12 and -1, are kept as stored
    // rather than clamped.
    void readsStoredValues_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("speed");
        QTest::addColumn<bool>("echo");
        // The file holds the echo key as cp1251 bytes, so each row builds it with the same
        // encoder.
        const QByteArray echoKey = cp1251::encode(QStringLiteral("Эхо"));
        QTest::newRow("decimal") << "[Options]\r\nPort=3\r\nSpeed=5\r\n" + echoKey + "=1\r\n"
                                 << 3 << 5 << true;
        QTest::newRow("hex forms") << "[options]\r\nport=$2\r\nSPEED=0x7\r\n" + echoKey + "=2\r\n"
                                   << 2 << 7 << false;
        QTest::newRow("odd echo") << "[Options]\r\n" + echoKey + "=3\r\n" << 1 << 1 << true;
        QTest::newRow("not numbers")
            << QByteArray("[Options]\r\nPort=two\r\nSpeed=\r\n") << 1 << 1 << false;
        QTest::newRow("outside the list")
            << QByteArray("[Options]\r\nPort=12\r\nSpeed=-1\r\n") << 12 << -1 << false;
    }
    void readsStoredValues() {
        QFETCH(QByteArray, file);
        QTemporaryDir dir;
        const PortSettings settings(dir.path());
        writeAll(settings.path(), file);
        const auto values = settings.read();
        QTEST(values.portIndex, "port");
        QTEST(values.speedIndex, "speed");
        QTEST(values.echo, "echo");
    }

    // The session log is on unless the operator wrote 0 for it; the program never writes it.
    void sessionLogKey_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("on");
        QTest::newRow("no file") << QByteArray() << true;
        QTest::newRow("no key") << QByteArray("[Options]\r\nPort=3\r\n") << true;
        QTest::newRow("off") << QByteArray("[Options]\r\nSessionLog=0\r\n") << false;
        QTest::newRow("off, any case") << QByteArray("[options]\r\nsessionlog=0\r\n") << false;
        QTest::newRow("on") << QByteArray("[Options]\r\nSessionLog=1\r\n") << true;
        QTest::newRow("not a number") << QByteArray("[Options]\r\nSessionLog=no\r\n") << true;
        QTest::newRow("another section")
            << QByteArray("[Other]\r\nSessionLog=0\r\n[Options]\r\nPort=2\r\n") << true;
    }
    void sessionLogKey() {
        QFETCH(QByteArray, file);
        QTemporaryDir dir;
        const PortSettings settings(dir.path());
        // An empty row means there is no file at all. The early return below keeps this row from
        // creating one through write().
        if (!file.isEmpty())
            writeAll(settings.path(), file);
        QTEST(settings.read().sessionLog, "on");
        if (file.isEmpty())
            return;
        // A write must leave the SessionLog line as it found it, neither adding one nor dropping
        // it, and the flag must read back unchanged.
        settings.write(4, 5);
        QCOMPARE(readAll(settings.path()).contains("SessionLog"), file.contains("SessionLog"));
        QTEST(settings.read().sessionLog, "on");
    }

    // The folder path names a subfolder that does not exist yet, and the exact bytes show that
    // write() creates it. A new file holds the section, then Port, then Speed, each line ending in
    // CRLF.
    void writesOnlyPortAndSpeed() {
        QTemporaryDir dir;
        const PortSettings settings(dir.path() + QStringLiteral("/config"));
        settings.write(4, 8);
        QCOMPARE(readAll(settings.path()), QByteArray("[Options]\r\nPort=4\r\nSpeed=8\r\n"));
        // The echo key the operator set by hand survives, and the values are replaced in place.
        const QByteArray echoLine = cp1251::encode(QStringLiteral("Эхо=1\r\n"));
        // The existing Port=0 line is rewritten where it stands. Speed, which is missing, is
        // appended after the last line of the section.
        writeAll(settings.path(), "[Options]\r\n" + echoLine + "Port=0\r\n");
        settings.write(2, 3);
        QCOMPARE(readAll(settings.path()), "[Options]\r\n" + echoLine + "Port=2\r\nSpeed=3\r\n");
    }

    // The lists have eight entries. Index i is COM(i+1) on Windows and ttyS(i) elsewhere, so index
    // 0 gives COM1 or /dev/ttyS0.
    void standardPorts() {
        const QStringList names = portNames();
        QCOMPARE(names.size(), 8);
        for (int i = 0; i < names.size(); ++i)
#ifdef Q_OS_WIN
            QCOMPARE(names[i], QStringLiteral("COM%1").arg(i + 1));
#else
            // The same serial port by the same index: COM1 is the first, /dev/ttyS0.
            QCOMPARE(names[i], QStringLiteral("/dev/ttyS%1").arg(i));
#endif
    }

    // A port outside the standard items is kept by name beside the index; the index still
    // says what the other program sees (a blank selector).
    void portNameBesideTheIndex_data() {
        // A PortName line is written only when the index is negative and the name is non-empty. A
        // negative index with a blank name writes an empty PortName over a kept one instead of
        // removing the line. A standard index leaves any kept name untouched. New keys go after
        // the existing lines, so Speed follows PortName.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("standard port, no name kept")
            << QByteArray() << 3 << "" << QByteArray("[Options]\r\nPort=3\r\nSpeed=5\r\n");
        QTest::newRow("standard port: the name does not matter")
            << QByteArray() << 3 << "/dev/ttyS3"
            << QByteArray("[Options]\r\nPort=3\r\nSpeed=5\r\n");
        QTest::newRow("an adapter") << QByteArray() << -1 << "/dev/ttyUSB0"
                                    << QByteArray("[Options]\r\nPort=-1\r\nSpeed=5\r\n"
                                                  "PortName=/dev/ttyUSB0\r\n");
        QTest::newRow("the virtual meter")
            << QByteArray() << -1 << "virtual"
            << QByteArray("[Options]\r\nPort=-1\r\nSpeed=5\r\nPortName=virtual\r\n");
        QTest::newRow("blank selector, nothing kept before")
            << QByteArray() << -1 << "" << QByteArray("[Options]\r\nPort=-1\r\nSpeed=5\r\n");
        QTest::newRow("blank selector clears a kept name")
            << QByteArray("[Options]\r\nPort=-1\r\nPortName=/dev/ttyUSB0\r\n") << -1 << ""
            << QByteArray("[Options]\r\nPort=-1\r\nPortName=\r\nSpeed=5\r\n");
        QTest::newRow("back to a standard port: the kept name stays, unused")
            << QByteArray("[Options]\r\nPort=-1\r\nPortName=/dev/ttyUSB0\r\n") << 2 << ""
            << QByteArray("[Options]\r\nPort=2\r\nPortName=/dev/ttyUSB0\r\nSpeed=5\r\n");
    }
    // Every row must read back the index and speed exactly as they were written, whatever happened
    // to the name.
    void portNameBesideTheIndex() {
        QFETCH(QByteArray, before);
        QFETCH(int, port);
        QFETCH(QString, name);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const PortSettings settings(dir.path());
        if (!before.isEmpty())
            writeAll(settings.path(), before);
        settings.write(port, 5, name);
        QCOMPARE(readAll(settings.path()), after);
        const auto values = settings.read();
        QCOMPARE(values.portIndex, port);
        QCOMPARE(values.speedIndex, 5);
        // What the next start restores: the name whenever the file holds one.
        const QString kept = after.contains("PortName=/dev/ttyUSB0")
                                 ? QStringLiteral("/dev/ttyUSB0")
                             : port < 0 ? name
                                        : QString();
        // A stored /dev/ttyUSB0 wins even for a standard index, as in the last row, where port 2
        // still reads that name back. Otherwise a negative index restores the written name, empty
        // in the blank rows, and a standard index restores none.
        QCOMPARE(values.portName, kept);
    }

    // The ninth speed has blank text but still maps to 57600. Index 9 and index -1 both give 0.
    void speedList() {
        QCOMPARE(speedTexts(),
                 QStringList({"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", ""}));
        QCOMPARE(baudOfSpeedIndex(8), 57600);
        QCOMPARE(baudOfSpeedIndex(9), 0);
        QCOMPARE(baudOfSpeedIndex(-1), 0);
    }

    // The system path exists only when the old place is given. The system file is read only when
    // it exists and the user's copy does not. Writes always target the user's copy.
    void readPathPrefersTheUsersCopy_data() {
        QTest::addColumn<bool>("oldPlace"); // the system folder is given (Windows)
        QTest::addColumn<bool>("oldFile");
        QTest::addColumn<bool>("userFile");
        QTest::addColumn<QString>("readFrom");
        QTest::newRow("first start") << true << false << false << "user";
        QTest::newRow("only the old file") << true << true << false << "system";
        QTest::newRow("only the user's copy") << true << false << true << "user";
        QTest::newRow("both: the user's copy first") << true << true << true << "user";
        QTest::newRow("no old place") << false << false << false << "user";
        QTest::newRow("no old place, the user's copy") << false << false << true << "user";
    }
    void readPathPrefersTheUsersCopy() {
        QFETCH(bool, oldPlace);
        QFETCH(bool, oldFile);
        QFETCH(bool, userFile);
        QFETCH(QString, readFrom);
        QTemporaryDir dir;
        const QString system = dir.filePath(QStringLiteral("windows"));
        const QString user = dir.filePath(QStringLiteral("appdata"));
        QDir().mkpath(system);
        QDir().mkpath(user);
        const QString systemFile = QDir(system).filePath(QStringLiteral("Brenvik.ini"));
        const QString userPath = QDir(user).filePath(QStringLiteral("Brenvik.ini"));
        if (oldFile)
            writeAll(systemFile, "[Options]\r\nPort=3\r\n");
        if (userFile)
            writeAll(userPath, "[Options]\r\nPort=5\r\n");

        const auto paths = PortSettingsPaths::in(oldPlace ? system : QString(), user);
        QCOMPARE(paths.systemPath, oldPlace ? systemFile : QString());
        QCOMPARE(paths.userPath, userPath);
        QCOMPARE(paths.writePath(), userPath);
        QCOMPARE(paths.readPath(), readFrom == "system" ? systemFile : userPath);
        const PortSettings settings(user, oldPlace ? system : QString());
        // The expected index traces the row: 3 from the system file, 5 from the user's copy,
        // otherwise the default 1.
        QCOMPARE(settings.read().portIndex, readFrom == "system" ? 3 : userFile ? 5 : 1);
    }

    // A standard user cannot write the Windows folder: the selections go to the user's copy,
    // which takes over the old file's lines and is the one read from then on.
    void firstWriteMovesTheFileToTheUser() {
        QTemporaryDir dir;
        const QString system = dir.filePath(QStringLiteral("windows"));
        const QString user = dir.filePath(QStringLiteral("appdata/Orvital"));
        QDir().mkpath(system);
        const QString systemFile = QDir(system).filePath(QStringLiteral("Brenvik.ini"));
        const QByteArray echoLine = cp1251::encode(QStringLiteral("Эхо=1\r\n"));
        const QByteArray old =
            "; set up by the installer\r\n[Options]\r\nPort=3\r\n" + echoLine + "Speed=5\r\n";
        writeAll(systemFile, old);
        // With both the old file and its folder made read-only, any attempt to write the system
        // copy would fail. This makes the move to the user's copy observable.
        QVERIFY(QFile::setPermissions(systemFile, QFile::ReadOwner | QFile::ReadGroup));
        QVERIFY(QFile::setPermissions(system, QFile::ReadOwner | QFile::ExeOwner));

        const PortSettings settings(user, system);
        const auto before = settings.read();
        QCOMPARE(before.portIndex, 3);
        QCOMPARE(before.speedIndex, 5);
        QVERIFY(before.echo);

        // This first write copies every line of the old file into the user's file, including the
        // comment and the echo line, and replaces only Port and Speed. The old file stays byte for
        // byte.
        settings.write(4, 7);
        // Restoring the folder's write bit lets the temporary folder be removed at the end of the
        // test.
        QFile::setPermissions(system, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(readAll(systemFile), old);
        QCOMPARE(settings.path(), QDir(user).filePath(QStringLiteral("Brenvik.ini")));
        QCOMPARE(readAll(settings.path()),
                 "; set up by the installer\r\n[Options]\r\nPort=4\r\n" + echoLine + "Speed=7\r\n");
        // From now on the user's copy counts, whatever happens to the old file.
        QFile::setPermissions(systemFile, QFile::ReadOwner | QFile::WriteOwner);
        // Zeroing the old file shows that reads now ignore it: the values still come from the
        // user's copy.
        writeAll(systemFile, "[Options]\r\nPort=0\r\nSpeed=0\r\n");
        const auto after = settings.read();
        QCOMPARE(after.portIndex, 4);
        QCOMPARE(after.speedIndex, 7);
        QVERIFY(after.echo);
        settings.write(2, 1);
        QCOMPARE(readAll(settings.path()),
                 "; set up by the installer\r\n[Options]\r\nPort=2\r\n" + echoLine + "Speed=1\r\n");
        QCOMPARE(readAll(systemFile), QByteArray("[Options]\r\nPort=0\r\nSpeed=0\r\n"));
    }

    // A plain file sits where the user folder should be created, so write() throws a FileError
    // that names the native path. The system file is untouched, and reads keep falling back to it,
    // giving 3.
    void userFolderThatCannotBeWritten() {
        QTemporaryDir dir;
        const QString system = dir.filePath(QStringLiteral("windows"));
        QDir().mkpath(system);
        const QString systemFile = QDir(system).filePath(QStringLiteral("Brenvik.ini"));
        writeAll(systemFile, "[Options]\r\nPort=3\r\n");
        const QString blocker = dir.filePath(QStringLiteral("appdata"));
        writeAll(blocker, "a file where the folder should be");
        const PortSettings settings(blocker + QStringLiteral("/Orvital"), system);
        QString error;
        try {
            settings.write(4, 7);
        } catch (const FileError& e) {
            error = e.message();
        }
        QCOMPARE(error, "Unable to write to " + QDir::toNativeSeparators(settings.path()));
        QCOMPARE(readAll(systemFile), QByteArray("[Options]\r\nPort=3\r\n"));
        QCOMPARE(settings.read().portIndex, 3);
    }

    void defaultFolderFollowsXdg() {
#ifdef Q_OS_UNIX
        QTemporaryDir dir;
        // qputenv changes the environment for the rest of the process. defaultFolder() must equal
        // XDG_CONFIG_HOME exactly.
        qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
        QCOMPARE(PortSettings::defaultFolder(), dir.path());
        QCOMPARE(PortSettings::systemFolder(), QString()); // no old place to read
#endif
    }

    // The window and the command line are two programs with two names; on Windows both must
    // land in the same folder of the user's roaming profile, whatever the application is called.
    void defaultFolderIsTheProgramsOnWindows() {
#ifdef Q_OS_WIN
        // The application name is changed and then restored before any comparison runs, so a
        // failing comparison cannot leave the changed name behind for later tests.
        QTemporaryDir dir;
        qputenv("APPDATA", QDir::toNativeSeparators(dir.path()).toLocal8Bit());
        const QString name = QCoreApplication::applicationName();
        const QString first = PortSettings::defaultFolder();
        QCoreApplication::setApplicationName(QStringLiteral("orvital-cli"));
        const QString second = PortSettings::defaultFolder();
        QCoreApplication::setApplicationName(name);
        QCOMPARE(first, dir.filePath(QStringLiteral("Орвиталь")));
        QCOMPARE(second, first);
        QVERIFY(!PortSettings::systemFolder().isEmpty());
#else
        QSKIP("Windows' application-data folder");
#endif
    }
};

// The test runs with a QCoreApplication only, so no display is needed.
QTEST_GUILESS_MAIN(TestPortSettings)
#include "tst_port_settings.moc"
