// Qt's own dialogs in Russian, loaded as the program loads them at start-up; the program's own
// texts stay as they are.
#include "app/translations.h"
#include "params/schedule_page.h"
#include "window_fixture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

using namespace orvital;

class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Before: Qt's texts are English, so the check below can tell the difference.
        QCOMPARE(QCoreApplication::translate("QDialogButtonBox", "Cancel"),
                 QStringLiteral("Cancel"));
        translations_ = installQtTranslations(*qApp, QCoreApplication::applicationDirPath());
        if (translations_.isEmpty())
            QSKIP("Qt's Russian translations (qt6-translations-l10n) are not installed");
    }

    // A program folder laid out as the zip and the installer lay it out carries its own file,
    // which wins over any other: Qt's own folder is no place on the operator's PC.
    void programFolderCarriesItsOwn() {
        QTemporaryDir program;
        QVERIFY(QDir(program.path()).mkdir(QStringLiteral("translations")));
        const QString shipped = program.filePath(QStringLiteral("translations/qtbase_ru.qm"));
        QVERIFY(QFile::copy(translations_, shipped));
        QCOMPARE(QFileInfo(installQtTranslations(*qApp, program.path())).canonicalFilePath(),
                 QFileInfo(shipped).canonicalFilePath());
        // Only the one found is kept.
        QCOMPARE(qApp->findChildren<QTranslator*>().size(), 2);
    }

    void saveDialogIsRussian_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("save") << int(QFileDialog::AcceptSave);
        QTest::newRow("open") << int(QFileDialog::AcceptOpen);
    }
    void saveDialogIsRussian() {
        QFETCH(int, mode);
        test::Window w; // a temporary folder to look into
        QFileDialog dialog(nullptr, QStringLiteral("Сохранение"), w.folder.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptMode(mode));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
        QStringList labels;
        for (auto* label : dialog.findChildren<QLabel*>())
            labels << label->text();
        QVERIFY2(!labels.contains(QStringLiteral("Look in:")), qPrintable(labels.join('|')));
        QVERIFY2(!labels.contains(QStringLiteral("File &name:")), qPrintable(labels.join('|')));
        if (const QString folder = qEnvironmentVariable("ORVITAL_SHOTS");
            !folder.isEmpty() && mode == int(QFileDialog::AcceptSave)) {
            QDir().mkpath(folder);
            QVERIFY(dialog.grab().save(QDir(folder).filePath(QStringLiteral("save_dialog.png"))));
        }
    }

    // The grid menu keeps its own captions with Qt's translations in place.
    void gridMenuKeepsItsCaptions() {
        test::Window w;
        auto& form = w.start();
        QMenu* menu = form.TabSheet1->PopupMenu1;
        QVERIFY(menu);
        QStringList captions;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                captions << action->text();
        QCOMPARE(captions, QStringList({"Edit", "Copy", "Paste"}));
    }

private:
    QString translations_; // the file the program's start-up took
};

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
