#include "base/atomic_file.h"
#include "base/error.h"
#include "base/test_file_system.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_WIN
#include <thread>
#include <windows.h>
#endif
#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace orvital;
using namespace orvital::test;

namespace {

const QString kMessage = QStringLiteral("could not save");

using Fault = orvital::TestFileSystem::Fault;
using Step = orvital::TestFileSystem::Step;
using Faults = QList<std::pair<int, Fault>>; // step number, fault

QString stepNames(const QList<Step>& steps) {
    static const char* const names[] = {"create", "write",  "flush", "sync",
                                        "close",  "rename", "remove"};
    QStringList out;
    for (Step step : steps)
        out << QString::fromLatin1(names[int(step)]);
    return out.join(u' ');
}

} // namespace

Q_DECLARE_METATYPE(Faults)

// How a test makes a write impossible. Tests run as root, whom permission bits do not stop, so
// besides read-only files and folders (refused for having no write bit at all) there are cases
// that fail for every user.
enum class Obstacle { ReadOnlyFile, ReadOnlyFolder, ParentIsFile, TargetIsFolder, NoFolder };
Q_DECLARE_METATYPE(Obstacle)

class TestAtomicFile : public QObject {
    Q_OBJECT

private slots:
    void createsAndReplaces() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("data.txt");

        writeFileAtomically(path, "first\r\n", kMessage);
        QCOMPARE(fileBytes(path), QByteArray("first\r\n"));
        // A new file may be read and written as any file the program creates.
        const QString plain = dir.filePath("plain.txt");
        putFile(plain, "x");
        QCOMPARE(QFile::permissions(path), QFile::permissions(plain));
        QVERIFY(QFile::remove(plain));

        writeFileAtomically(path, "second", kMessage);
        QCOMPARE(fileBytes(path), QByteArray("second"));

        writeFileAtomically(path, QByteArray(), kMessage);
        QCOMPARE(fileBytes(path), QByteArray());
        QCOMPARE(entries(dir.path()), QStringList{"data.txt"});
    }

    void keepsPermissionsOfReplacedFile() {
#ifdef Q_OS_WIN
        QSKIP("Windows keeps no owner and group bits, only the read-only attribute");
#endif
        QTemporaryDir dir;
        const QString path = dir.filePath("data.txt");
        putFile(path, "old");
        const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(path, mode));
        writeFileAtomically(path, "new", kMessage);
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 mode);
    }

    // A symbolic link keeps pointing at the file it names, which gets the new bytes.
    void replacesTheFileALinkNames() {
#ifdef Q_OS_UNIX
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("real"));
        const QString file = dir.filePath("real/data.txt");
        const QString link = dir.filePath("link.txt");
        putFile(file, "old");
        QVERIFY(QFile::link(file, link));
        writeFileAtomically(link, "new", kMessage);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(fileBytes(file), QByteArray("new"));
        QCOMPARE(entries(dir.filePath("real")), QStringList{"data.txt"});
#else
        QSKIP("symbolic links of Unix");
#endif
    }

    // The steps of a save in their order, and where a failure leaves the files: the temporary
    // file is closed and removed after any failure, so only a crash or a refused removal leaves
    // it behind.
    void steps_data() {
        QTest::addColumn<Faults>("faults");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QByteArray>("leftOver"); // the temporary file's bytes, if it stays
        const QByteArray none = "<none>";
        QTest::newRow("no fault") << Faults{} << "create write flush sync close rename" << true
                                  << none;
        QTest::newRow("create fails") << Faults{{0, Fault::Error}} << "create" << false << none;
        QTest::newRow("write fails")
            << Faults{{1, Fault::Error}} << "create write close remove" << false << none;
        QTest::newRow("sync fails")
            << Faults{{3, Fault::Error}} << "create write flush sync close remove" << false << none;
        QTest::newRow("close fails")
            << Faults{{4, Fault::Error}} << "create write flush sync close remove" << false << none;
        QTest::newRow("rename refused")
            << Faults{{5, Fault::Error}} << "create write flush sync close rename remove" << false
            << none;
        QTest::newRow("write fails, removal refused")
            << Faults{{1, Fault::Error}, {3, Fault::Error}} << "create write close remove" << false
            << QByteArray();
        QTest::newRow("crash in the write")
            << Faults{{1, Fault::Crash}} << "create write close remove" << false
            << QByteArray("new co");
        QTest::newRow("crash before the rename")
            << Faults{{5, Fault::Crash}} << "create write flush sync close rename remove" << false
            << QByteArray("new contents");
    }

    void steps() {
        QFETCH(Faults, faults);
        QFETCH(bool, replaced);
        QFETCH(QByteArray, leftOver);
        QTemporaryDir dir;
        const QString path = dir.filePath("data.txt");
        putFile(path, "old");
        QString error;
        {
            TestFileSystem fs;
            for (const auto& [step, fault] : faults)
                fs.failAt(step, fault);
            error = fileErrorOf([&] { writeFileAtomically(path, "new contents", kMessage); });
            QTEST(stepNames(fs.steps()), "steps");
        }
        QCOMPARE(error, replaced ? QStringLiteral("<no FileError>") : kMessage);
        QCOMPARE(fileBytes(path), replaced ? QByteArray("new contents") : QByteArray("old"));
        QStringList left = entries(dir.path());
        left.removeOne("data.txt");
        QCOMPARE(left.size(), leftOver == "<none>" ? 0 : 1);
        if (!left.isEmpty()) {
            QVERIFY(left.first().startsWith("data.txt."));
            QCOMPARE(fileBytes(dir.filePath(left.first())), leftOver);
        }
    }

    void refused_data() {
        QTest::addColumn<Obstacle>("obstacle");
        QTest::newRow("read-only file") << Obstacle::ReadOnlyFile;
#ifndef Q_OS_WIN
        // Windows ignores the read-only attribute of a folder (see the real file system).
        QTest::newRow("read-only folder") << Obstacle::ReadOnlyFolder;
#endif
        QTest::newRow("parent is a regular file") << Obstacle::ParentIsFile;
        QTest::newRow("target is a folder") << Obstacle::TargetIsFolder;
        QTest::newRow("folder does not exist") << Obstacle::NoFolder;
    }

    // Each refusal throws the caller's message and leaves every file as it was, with no
    // temporary file behind.
    void refused() {
        QFETCH(Obstacle, obstacle);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath("folder");
        QVERIFY(QDir().mkpath(folder));
        QString path = folder + "/data.txt";
        putFile(path, "old");

        switch (obstacle) {
        case Obstacle::ReadOnlyFile:
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
            break;
        case Obstacle::ReadOnlyFolder:
            path = folder + "/new.txt";
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            break;
        case Obstacle::ParentIsFile:
            path = folder + "/data.txt/inner.txt";
            break;
        case Obstacle::TargetIsFolder:
            path = folder + "/sub";
            QVERIFY(QDir().mkpath(path));
            break;
        case Obstacle::NoFolder:
            path = folder + "/missing/data.txt";
            break;
        }

        bool thrown = false;
        try {
            writeFileAtomically(path, "new", kMessage);
        } catch (const FileError& e) {
            thrown = true;
            QCOMPARE(e.message(), kMessage);
        }
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(thrown);
        QCOMPARE(fileBytes(folder + "/data.txt"), QByteArray("old"));
        const QStringList expected = obstacle == Obstacle::TargetIsFolder
                                         ? QStringList{"data.txt", "sub"}
                                         : QStringList{"data.txt"};
        QCOMPARE(entries(folder), expected);
        if (obstacle == Obstacle::TargetIsFolder)
            QCOMPARE(entries(path), QStringList());
    }

    // A write that runs out of space half-way: the file size limit makes the kernel refuse the
    // bytes past it, as a full disk does, and that works as root too.
    void fullDiskKeepsOldFile() {
#ifdef Q_OS_LINUX
        QTemporaryDir dir;
        const QString path = dir.filePath("data.txt");
        putFile(path, "old contents");

        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = 4096;
        const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        bool thrown = false;
        try {
            writeFileAtomically(path, QByteArray(64 * 1024, 'x'), kMessage);
        } catch (const FileError& e) {
            thrown = e.message() == kMessage;
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedHandler);

        QVERIFY(thrown);
        QCOMPARE(fileBytes(path), QByteArray("old contents"));
        QCOMPARE(entries(dir.path()), QStringList{"data.txt"});
#else
        QSKIP("needs the file size limit of Linux");
#endif
    }

    // Another program holds the target open without letting it be replaced, as a virus scanner
    // does for a moment after every write: the save waits for it, up to about a second.
    void heldTargetIsReplacedOnceLetGo_data() {
        QTest::addColumn<int>("heldMs"); // -1: held the whole time
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("a moment") << 300 << QByteArray("new");
        QTest::newRow("the whole time") << -1 << QByteArray("old");
    }
    void heldTargetIsReplacedOnceLetGo() {
#ifdef Q_OS_WIN
        QFETCH(int, heldMs);
        QTemporaryDir dir;
        const QString path = dir.filePath("data.txt");
        putFile(path, "old");
        HANDLE held =
            CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                        GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        QVERIFY(held != INVALID_HANDLE_VALUE);
        std::thread release;
        if (heldMs >= 0)
            release = std::thread([&] {
                Sleep(DWORD(heldMs));
                CloseHandle(held);
            });
        QString error;
        try {
            writeFileAtomically(path, "new", kMessage);
        } catch (const FileError& e) {
            error = e.message();
        }
        if (release.joinable())
            release.join();
        else
            CloseHandle(held);
        QCOMPARE(error, heldMs >= 0 ? QString() : kMessage);
        QTEST(fileBytes(path), "contents");
        QCOMPARE(entries(dir.path()), QStringList{"data.txt"});
#else
        QSKIP("Windows' sharing modes");
#endif
    }
};

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomic_file.moc"
