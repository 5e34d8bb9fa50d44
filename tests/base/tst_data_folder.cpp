// Where the operator's files go: beside the program while it can write there, else a folder of
// the user's. Tests run as root, whom permission bits do not stop, so a folder that cannot take
// files is one that cannot exist (its path runs through a regular file), or the check is given.
#include "base/data_folder.h"
#include "support/files.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace orvital;
using namespace orvital::test;

class TestDataFolder : public QObject {
    Q_OBJECT

private slots:
    void writableProgramFolderKeepsTheFiles() {
        QTemporaryDir program;
        QTemporaryDir user;
        const QString userFolder = user.filePath(QStringLiteral("Орвиталь"));
        QVERIFY(canCreateFilesIn(program.path()));
        QCOMPARE(chooseDataFolder(program.path(), userFolder), program.path());
        // Neither the trial file nor the user's folder is left behind.
        QCOMPARE(entries(program.path()), QStringList());
        QVERIFY(!QFileInfo::exists(userFolder));
    }

    void unwritableProgramFolderMovesToTheUsersFolder_data() {
        QTest::addColumn<bool>("realCheck");
        QTest::addColumn<bool>("userFolderExists");
        QTest::newRow("folder no file can be made in") << true << false;
        QTest::newRow("refused, user's folder made earlier") << false << true;
        QTest::newRow("refused, first start") << false << false;
    }
    void unwritableProgramFolderMovesToTheUsersFolder() {
        QFETCH(bool, realCheck);
        QFETCH(bool, userFolderExists);
        QTemporaryDir root;
        QString program = root.path();
        if (realCheck) {
            putFile(root.filePath(QStringLiteral("file")), "x");
            program = root.filePath(QStringLiteral("file/bin"));
            QVERIFY(!canCreateFilesIn(program));
        }
        const QString userFolder = root.filePath(QStringLiteral("home/Документы/Орвиталь"));
        if (userFolderExists)
            QVERIFY(QDir().mkpath(userFolder));
        QStringList asked;
        const auto check = [&](const QString& folder) {
            asked << folder;
            return realCheck && canCreateFilesIn(folder);
        };
        QCOMPARE(chooseDataFolder(program, userFolder, check), userFolder);
        QCOMPARE(asked, QStringList{program});
        QVERIFY(QFileInfo(userFolder).isDir());
        QVERIFY(canCreateFilesIn(userFolder));
    }

    void usersFolderIsNamedForTheProgram() {
        QCOMPARE(QFileInfo(userDataFolder()).fileName(), QStringLiteral("Орвиталь"));
        QCOMPARE(QFileInfo(userDataFolder()).absolutePath(),
                 QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                     .absolutePath());
    }
};

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_data_folder.moc"
