// The meter-settings file "Nastr.txt": its creation byte for byte, the start-up read into the
// three pages, and the header file buttons' save and load of a page.
#include "app/file_actions.h"
#include "files/settings_file.h"
#include "support/files.h"
#include "support/page_bench.h"

#include "base/cp1251.h"
#include "params/display_page.h"
#include "params/pulse_limits_page.h"
#include "params/tariff_control_page.h"
#include "widgets/radio_group.h"
#include "widgets/spin_edit.h"

#include <QCheckBox>

#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace orvital;
using test::fileBytes;
using test::putFile;

namespace {

// The literals in this file are UTF-8 source text; cp turns them into the cp1251 bytes the
// settings file holds.
QByteArray cp(const char* utf8) {
    return cp1251::encode(QString::fromUtf8(utf8));
}

// What the first start writes: five sections, the keys in table order, CR LF.
const char* const NewFile = "[Настройки программы]\r\n"
                            "Тип счётчика=513\r\n"
                            "[Импульсный выход и лимиты]\r\n"
                            "Функция выхода=0\r\n"
                            "Лимит мощности=0000\r\n"
                            "Лимит энергии за месяц=0000\r\n"
                            "[Циклическая индикация параметры]\r\n"
                            "Тариф 1=1\r\n"
                            "Тариф 2=0\r\n"
                            "Тариф 3=0\r\n"
                            "Тариф 4=0\r\n"
                            "Сумма=1\r\n"
                            "Мощность=1\r\n"
                            "Время=1\r\n"
                            "Дата=1\r\n"
                            "[Циклическая индикация время индикации]\r\n"
                            "Нетекущий тариф=10\r\n"
                            "Текущий тариф=10\r\n"
                            "Мощность время и дата=10\r\n"
                            "После нажатия кнопки=10\r\n"
                            "[Управление тарифами]\r\n"
                            "Количество тарифов=1\r\n";

// The three pages in a program folder of their own.
struct Bench : test::PageBench {
    PulseLimitsPage pulse{ctx};
    DisplayPage display{ctx};
    TariffControlPage tariffs{ctx};
    QTemporaryDir dir;

    QString folder() const { return dir.path() + QLatin1Char('/'); }
    QString path(const QString& name = QStringLiteral("Nastr.txt")) const {
        return folder() + name;
    }
    // arg(int) fills %1, and the two-string arg then fills %2 and %3 in one call. Item 0 with two
    // "0000" limits gives "0 0000 0000".
    QString pulseShown() const {
        return QStringLiteral("%1 %2 %3")
            .arg(pulse.RadioGroup2->itemIndex())
            .arg(pulse.Edit14->text(), pulse.Edit15->text());
    }
    // The eight main-value boxes as 0/1, then the four display times.
    QString displayShown() const {
        // Eight 0/1 characters, then " n" for each time, e.g. "10001111 10 10 10 10" for the new
        // file.
        QString shown;
        for (const QCheckBox* box : display.mainMaskBoxes())
            shown += box->isChecked() ? u'1' : u'0';
        for (const SpinEdit* time :
             {display.SpinEdit9, display.SpinEdit11, display.SpinEdit12, display.SpinEdit13})
            shown += QStringLiteral(" %1").arg(time->value());
        return shown;
    }
};

} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT

private slots:
    void firstStartWritesTheDefaults() {
        Bench b;
        // With no file present, the default contents are written.
        SettingsFile(b.path()).createIfMissing();
        QCOMPARE(fileBytes(b.path()), cp(NewFile));

        // An existing file is never rewritten, however little it holds.
        putFile(b.path(), "x");
        SettingsFile(b.path()).createIfMissing();
        QCOMPARE(fileBytes(b.path()), QByteArray("x"));
    }

    // Start-up: every key of the two pages into its control, with the reading defaults.
    void startUpReadsThePages_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("pulse");   // item, Edit14, Edit15
        QTest::addColumn<int>("tariffItem");  // RadioGroup3's item index
        QTest::addColumn<QString>("display"); // main boxes, times
        // The new file ticks Тариф 1 and the last four keys, giving 10001111. Its count of 1 gives
        // item 0.
        QTest::newRow("new file") << cp(NewFile) << "0 0000 0000" << 0 << "10001111 10 10 10 10";
        // With no keys at all, every box clears, every time is 0, and the pulse page shows item 0
        // and the two "0000" limits.
        QTest::newRow("keys missing") << QByteArray() << "0 0000 0000" << 0 << "00000000 0 0 0 0";
        // Тариф 1=3 is odd, so it is ticked; Тариф 2=2 is even, so it is clear; Дата=-1 is odd, so
        // it is ticked. The times read 300 → 255, -4 → 0, abc → 0 and 0x1F → 31.
        QTest::newRow("odd ticks, even clears; times clamp")
            << cp("[Циклическая индикация параметры]\r\nТариф 1=3\r\nТариф 2=2\r\nДата=-1\r\n"
                  "[Циклическая индикация время индикации]\r\nНетекущий тариф=300\r\n"
                  "Текущий тариф=-4\r\nМощность время и дата=abc\r\nПосле нажатия кнопки=0x1F\r\n")
            << "0 0000 0000" << 0 << "10000001 255 0 0 31";
        // The limits are kept as raw text even when they are not numbers; a count of 3 selects
        // item 2.
        QTest::newRow("values as stored")
            << cp("[Импульсный выход и лимиты]\r\nФункция выхода=1\r\nЛимит мощности=12a\r\n"
                  "Лимит энергии за месяц=*\r\n[Управление тарифами]\r\nКоличество тарифов=3\r\n")
            << "1 12a *" << 2 << "00000000 0 0 0 0";
        // Out-of-range values fall to the last item: 5 gives pulse item 2, and 300 gives tariff
        // item 3.
        QTest::newRow("index beyond the items: the last")
            << cp("[Импульсный выход и лимиты]\r\nФункция выхода=5\r\n[Управление тарифами]\r\n"
                  "Количество тарифов=300\r\n")
            << "2 0000 0000" << 3 << "00000000 0 0 0 0";
        // -1 is kept as no selection, and a count of 0 also gives -1.
        QTest::newRow("negative index, count 0: no item")
            << cp("[Импульсный выход и лимиты]\r\nФункция выхода=-1\r\n[Управление тарифами]\r\n"
                  "Количество тарифов=0\r\n")
            << "-1 0000 0000" << -1 << "00000000 0 0 0 0";
        // "0x2" is read as hexadecimal 2; "два" is no number and gives item 0, as a missing key
        // does.
        QTest::newRow("hexadecimal and not a number")
            << cp("[Импульсный выход и лимиты]\r\nФункция выхода=0x2\r\n[Управление тарифами]\r\n"
                  "Количество тарифов=два\r\n")
            << "2 0000 0000" << 0 << "00000000 0 0 0 0";
    }
    void startUpReadsThePages() {
        QFETCH(QByteArray, file);
        QFETCH(QString, pulse);
        QFETCH(int, tariffItem);
        QFETCH(QString, display);
        Bench b;
        putFile(b.path(), file);
        // Start from values the file must replace.
        b.pulse.setFileValues({1, QStringLiteral("1"), QStringLiteral("2")});
        b.tariffs.RadioGroup3->setItemIndex(1);
        b.display.setFileValues({{0, 1, 0, 1, 0, 1, 0, 1}, {1, 2, 3, 4}});
        // All three pages read from the same program folder, each taking its own keys.
        for (MeterPage* page : std::initializer_list<MeterPage*>{&b.pulse, &b.display, &b.tariffs})
            startUpSettingsPage(*page, b.folder());
        QCOMPARE(b.pulseShown(), pulse);
        QCOMPARE(b.tariffs.RadioGroup3->itemIndex(), tariffItem);
        QCOMPARE(b.displayShown(), display);
        QCOMPARE(fileBytes(b.path()), file); // reading writes nothing
    }

    // Saving a page writes only its keys, in table order, and keeps the rest of the file.
    void saveWritesOnlyThePageKeys_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("page"); // 0 pulse, 1 tariffs, 2 display
        QTest::addColumn<QByteArray>("after");
        // The pulse page writes item 2, "12a" and the empty limit into their lines; the other
        // sections stay as they were.
        QTest::newRow("pulse page into the new file")
            << cp(NewFile) << 0
            << cp(QByteArray(NewFile)
                      .replace("Функция выхода=0", "Функция выхода=2")
                      .replace("Лимит мощности=0000", "Лимит мощности=12a")
                      .replace("Лимит энергии за месяц=0000", "Лимит энергии за месяц=")
                      .constData());
        // The comment line and the other section stay first, and the missing pulse section is
        // appended at the end.
        QTest::newRow("pulse page into a file of another program")
            << cp("; prepared\r\n[Управление тарифами]\r\nКоличество тарифов=4\r\n") << 0
            << cp("; prepared\r\n[Управление тарифами]\r\nКоличество тарифов=4\r\n"
                  "[Импульсный выход и лимиты]\r\nФункция выхода=2\r\nЛимит мощности=12a\r\n"
                  "Лимит энергии за месяц=\r\n");
        // The existing Тариф 1=7 is replaced in place and the section's other keys follow it. The
        // time section is appended, with the 300 set below written as 255.
        QTest::newRow("display page: both sections, boxes as 0 and 1")
            << cp("[Управление тарифами]\r\nКоличество тарифов=2\r\n[Циклическая индикация "
                  "параметры]\r\nТариф 1=7\r\n")
            << 2
            << cp("[Управление тарифами]\r\nКоличество тарифов=2\r\n[Циклическая индикация "
                  "параметры]\r\nТариф 1=0\r\nТариф 2=1\r\nТариф 3=0\r\nТариф 4=0\r\n"
                  "Сумма=0\r\nМощность=0\r\nВремя=0\r\nДата=1\r\n[Циклическая индикация "
                  "время индикации]\r\nНетекущий тариф=255\r\nТекущий тариф=0\r\nМощность "
                  "время и дата=7\r\nПосле нажатия кнопки=10\r\n");
        // No file exists beforehand; the tariff index of -1 is saved as a count of 0 in a newly
        // created file.
        QTest::newRow("tariff page, no item: 0")
            << QByteArray() << 1 << cp("[Управление тарифами]\r\nКоличество тарифов=0\r\n");
    }
    void saveWritesOnlyThePageKeys() {
        QFETCH(QByteArray, before);
        QFETCH(int, page);
        QFETCH(QByteArray, after);
        Bench b;
        const QString chosen = b.path(QStringLiteral("Мои настройки.txt"));
        // An empty `before` means no file, so the save must create it.
        if (!before.isEmpty())
            putFile(chosen, before);
        b.pulse.setFileValues({2, QStringLiteral("12a"), QString()});
        b.tariffs.RadioGroup3->setItemIndex(-1);
        b.display.setFileValues({{0, 1, 0, 0, 0, 0, 0, 1}, {300, 0, 7, 10}});
        b.dialogs.queueFileAnswer(chosen);
        MeterPage* const pages[] = {&b.pulse, &b.tariffs, &b.display};
        // The array order matches the data column: 0 pulse, 1 tariffs, 2 display.
        saveSettingsPage(*pages[page], b.dialogs, b.folder());
        QCOMPARE(fileBytes(chosen), after);

        // The dialog offers Nastr.txt as the file name even though another file is chosen.
        QCOMPARE(b.dialogs.fileCalls.size(), size_t(1));
        const auto& call = b.dialogs.fileCalls[0];
        QCOMPARE(call.kind, ScriptedDialogs::FileKind::Save);
        QCOMPARE(call.request.folder, b.folder());
        QCOMPARE(call.request.filter, QStringLiteral("Файл настроек(*.txt)|*.TXT"));
        QCOMPARE(call.request.fileName, QStringLiteral("Nastr.txt"));
    }

    void loadSetsThePageFromTheChosenFile() {
        Bench b;
        // A file that holds only another page's section: every key takes its reading default.
        putFile(b.path(QStringLiteral("other.txt")),
                cp("[Управление тарифами]\r\nКоличество тарифов=3\r\n"));
        b.pulse.setFileValues({1, QStringLiteral("5"), QStringLiteral("6")});
        b.dialogs.queueFileAnswer(b.path(QStringLiteral("other.txt")));
        loadSettingsPage(b.pulse, b.dialogs, b.folder());
        // Every pulse key takes its reading default, because the chosen file has no pulse section.
        QCOMPARE(b.pulseShown(), QStringLiteral("0 0000 0000"));
        QCOMPARE(b.dialogs.fileCalls.at(0).kind, ScriptedDialogs::FileKind::Open);
        QCOMPARE(b.dialogs.fileCalls.at(0).request.filter,
                 QStringLiteral("Файл настроек(*.txt)|*.TXT"));

        // The same file on the display page clears every box and sets every time to 0.
        b.display.setFileValues({{1, 1, 1, 1, 1, 1, 1, 1}, {5, 5, 5, 5}});
        b.dialogs.queueFileAnswer(b.path(QStringLiteral("other.txt")));
        loadSettingsPage(b.display, b.dialogs, b.folder());
        QCOMPARE(b.displayShown(), QStringLiteral("00000000 0 0 0 0"));

        // A missing file holds no values to load: it is refused, and the page keeps its own
        // instead of taking every default.
        b.pulse.setFileValues({1, QStringLiteral("5"), QStringLiteral("6")});
        const QString missing = b.path(QStringLiteral("missing.txt"));
        b.dialogs.queueFileAnswer(missing);
        QCOMPARE(test::fileErrorOf([&] { loadSettingsPage(b.pulse, b.dialogs, b.folder()); }),
                 QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(missing));
        QCOMPARE(b.pulseShown(), QStringLiteral("1 5 6"));
    }

    void cancelledDialogsChangeNothing() {
        Bench b;
        b.pulse.setFileValues({1, QStringLiteral("5"), QStringLiteral("6")});
        // No answer is queued, so both dialogs record a call and the page keeps its values.
        saveSettingsPage(b.pulse, b.dialogs, b.folder());
        loadSettingsPage(b.pulse, b.dialogs, b.folder());
        QCOMPARE(b.dialogs.fileCalls.size(), size_t(2));
        QCOMPARE(b.pulseShown(), QStringLiteral("1 5 6"));
        // Nothing is written to the folder.
        QCOMPARE(test::entries(b.folder()), QStringList());
    }

    // The window's type selector: the one key replaced in place, every other line as it was
    // (also lines the program does not know), the section made when missing.
    void meterTypeWrittenInPlace_data() {
        QTest::addColumn<QByteArray>("before"); // null: no file
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("after");
        QByteArray to512 = cp(NewFile);
        to512.replace(cp("Тип счётчика=513"), cp("Тип счётчика=512"));
        QTest::newRow("new file, 513 -> 512") << cp(NewFile) << 512 << to512;
        QTest::newRow("512 -> 513") << to512 << 513 << cp(NewFile);
        const QByteArray noted = cp("; записи наладчика\r\n[Настройки программы]\r\n"
                                    "Тип счётчика=7\r\nПрочее=x\r\n[Управление тарифами]\r\n"
                                    "Количество тарифов=3\r\n");
        QByteArray noted513 = noted;
        noted513.replace(cp("Тип счётчика=7"), cp("Тип счётчика=513"));
        QTest::newRow("other lines kept") << noted << 513 << noted513;
        QTest::newRow("section missing")
            << cp("[Управление тарифами]\r\nКоличество тарифов=2\r\n") << 512
            << cp("[Управление тарифами]\r\nКоличество тарифов=2\r\n"
                  "[Настройки программы]\r\nТип счётчика=512\r\n");
        // QByteArray() is null, which meterTypeWrittenInPlace takes to mean no file.
        QTest::newRow("no file") << QByteArray() << 512
                                 << cp("[Настройки программы]\r\nТип счётчика=512\r\n");
    }
    void meterTypeWrittenInPlace() {
        QFETCH(QByteArray, before);
        QFETCH(int, type);
        QFETCH(QByteArray, after);
        Bench b;
        // isNull is used rather than isEmpty, so only the "no file" row skips the write.
        if (!before.isNull())
            putFile(b.path(), before);
        const SettingsFile file(b.path());
        // Only the type key changes, and the file is created when it is absent.
        file.writeMeterType(type);
        QCOMPARE(fileBytes(b.path()), after);
        // Reading back gives the value just written.
        QCOMPARE(file.readMeterType(), type);
    }

    void readOnlyFileKeepsTheMeterType() {
        Bench b;
        putFile(b.path(), cp(NewFile));
        // Read-only for everyone, so the write must fail.
        QVERIFY(QFile::setPermissions(b.path(), QFile::ReadOwner | QFile::ReadUser |
                                                    QFile::ReadGroup | QFile::ReadOther));
        QCOMPARE(test::fileErrorOf([&] { SettingsFile(b.path()).writeMeterType(512); }),
                 QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(b.path()));
        // The refused write leaves every byte of the file in place.
        QCOMPARE(fileBytes(b.path()), cp(NewFile));
    }

    void readOnlyFileRefusesTheSave() {
        Bench b;
        const QString chosen = b.path();
        putFile(chosen, cp(NewFile));
        QVERIFY(QFile::setPermissions(chosen, QFile::ReadOwner | QFile::ReadUser |
                                                  QFile::ReadGroup | QFile::ReadOther));
        b.pulse.setFileValues({2, QStringLiteral("1"), QStringLiteral("2")});
        b.dialogs.queueFileAnswer(chosen);
        QCOMPARE(test::fileErrorOf([&] { saveSettingsPage(b.pulse, b.dialogs, b.folder()); }),
                 QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(chosen));
        // The refused save leaves the chosen file as it was.
        QCOMPARE(fileBytes(chosen), cp(NewFile));
    }
};

QTEST_MAIN(TestSettingsFile)
#include "tst_settings_file.moc"
