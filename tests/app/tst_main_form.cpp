/*
 * Drives the main window through the test Window fixture. Most slots build a fresh Window and
 * start the form, sometimes with a port override. They then set widgets or press the header
 * buttons, and check the requests the virtual meter logged, the two status panels, the scripted
 * dialogs and the files left in the fixture folder. The Setup helpers in the anonymous namespace
 * return closures that a data row carries and that runOutcome applies to its own Window just
 * before a page-wide run. Order matters throughout: start() comes before showPage, clearRequests
 * or any click, and port options set on a running Window only affect the exchanges after them.
 */
#include "base/cp1251.h"
#include "base/error.h"
#include "link/port_settings.h"
#include "params/access_page.h"
#include "params/connection_page.h"
#include "params/holiday_page.h"
#include "params/schedule_page.h"
#include "params/time_page.h"
#include "widgets/page_control.h"
#include "widgets/qt_dialogs.h"
#include "widgets/radio_group.h"
#include "widgets/spin_edit.h"
#include "widgets/string_grid.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <memory>
#include <vector>

using namespace orvital;
using test::Window;

namespace {

// What is done to the window and the meter before a page-wide run.
using Setup = std::function<void(Window&)>;

// Finds a child of the form by object name, searching at any depth and with the given type. A
// missing one stops the whole test binary with qFatal naming the control, so a renamed widget
// shows up as that message rather than as a null dereference later.
template <class Control> Control* control(Window& w, const char* name) {
    auto* found = w.form->findChild<Control*>(QString::fromLatin1(name));
    if (found == nullptr)
        qFatal("no control %s", name);
    return found;
}

// Copies the port's current options and changes only the fault, faultOnce and spareRequests, so
// the rest stays as the Window set it. In the "Время read, second group silent" row, spare 1 lets
// the first exchange through and silences the second. faultOnce lets the third through again,
// which gives "Прочитано 2 из 3" with Коррекция времени named.
Setup fault(VirtualMeterPort::Fault fault, int spare) {
    return [=](Window& w) {
        auto options = w.port.options();
        options.fault = fault;
        options.faultOnce = true;
        options.spareRequests = spare;
        w.port.setOptions(options);
    };
}

// The edit is looked up when the closure runs, not when the row is built, so the same row works on
// whichever Window runs it. The text is decoded as UTF-8.
Setup typed(const char* edit, const char* text) {
    return [=](Window& w) { control<QLineEdit>(w, edit)->setText(QString::fromUtf8(text)); };
}

// Only ever ticks the box; a row that needs it unticked relies on the box starting that way.
Setup ticked(const char* box) {
    return [=](Window& w) { control<QCheckBox>(w, box)->setChecked(true); };
}

// Selects an item of a RadioGroup by index; in runOutcome, leaving the relay group unchosen drops
// its group from the run.
Setup chosen(const char* group, int item) {
    return [=](Window& w) { control<RadioGroup>(w, group)->setItemIndex(item); };
}

// Holiday place 9..16 in the second grid.
Setup holiday(int place, const char* text) {
    // The grid holds places 9..16 from row 1, so place 10 lands in row 10 - 8 = 2, column 1.
    return [=](Window& w) {
        control<StringGrid>(w, "StringGrid5")->setCell(place - 8, 1, QString::fromUtf8(text));
    };
}

// Applies the two setups in order on the same Window, for example a ticked box followed by a
// queued "Нет" for the question its write asks.
Setup both(Setup first, Setup second) {
    return [=](Window& w) {
        first(w);
        second(w);
    };
}

} // namespace

// Registers the std::function type with Qt's meta-type system so that addColumn<Setup> and
// QFETCH(Setup, ...) compile.
Q_DECLARE_METATYPE(Setup)

class TestMainForm : public QObject {
    Q_OBJECT

private slots:
    // A first start in an empty folder with the "virtual" port override: the defaults shown, the
    // port opened, and the one file created.
    void firstStart() {
        Window w;
        auto& form = w.start();
        QVERIFY(w.errors().isEmpty());
        QCOMPARE(form.windowTitle(), QStringLiteral("Конфигуратор счётчика Орвиталь 513"));
        QCOMPARE(form.MeterType, 513);
        QCOMPARE(form.PageControl1->activePageIndex(), 0);
        // The client size of a fresh window; keepsItsOuterSize checks that a resize does not
        // change its outer size.
        QCOMPARE(form.size(), QSize(525, 457));
        QVERIFY(form.BitBtn1->isEnabled() && form.BitBtn2->isEnabled());
        QVERIFY(!form.SpeedButton1->isEnabled() && !form.SpeedButton2->isEnabled());
        QCOMPARE(form.BitBtn1->toolTip(), QStringLiteral("Чтение из счётчика"));
        QCOMPARE(form.BitBtn2->toolTip(), QStringLiteral("Запись в счётчик"));
        QCOMPARE(form.SpeedButton1->toolTip(), QStringLiteral("Загрузка из файла"));
        QCOMPARE(form.SpeedButton2->toolTip(), QStringLiteral("Сохранение в файл"));
        QCOMPARE(form.Label44->text(), QStringLiteral("Beta версия, для тестирования"));
        // Panel 0 has a fixed width; pageChangeClearsTheStatusBar checks that panel 1 fills the
        // rest of the bar.
        QCOMPARE(form.statusPanel0->width(), 166);
        // Port from the command line, speed and echo from the (missing) settings file.
        QCOMPARE(form.TabSheet7->ComboBox3->currentText(), QStringLiteral("virtual"));
        QCOMPARE(form.TabSheet7->ComboBox4->currentText(), QStringLiteral("600"));
        QCOMPARE(form.TabSheet7->SpeedIndex, 1);
        QVERIFY(!form.TabSheet7->CheckBox16->isChecked());
        QVERIFY(w.port.isOpen());
        QCOMPARE(w.port.baudRate(), 600);
        // Opening the port records exactly two DTR changes, off and then on; reopening in
        // choosingPortAndSpeed adds a second pair.
        QCOMPARE(w.port.dtrChanges(), std::vector<bool>({false, true}));
        // The settings file is created with its defaults; the port settings only at shut-down.
        QVERIFY(w.readFile(QStringLiteral("Nastr.txt"))
                    .startsWith(cp1251::encode(QStringLiteral("[Настройки программы]\r\nТип "
                                                              "счётчика=513\r\n[Импульсный выход и "
                                                              "лимиты]\r\nФункция выхода=0\r\n"))));
        QVERIFY(!QFile::exists(QDir(w.configFolder()).filePath(QStringLiteral("Brenvik.ini"))));
        // Clock page filled from the PC clock; the PC clock labels wait for the first tick.
        QCOMPARE(form.TabSheet8->SpinEdit2->value(), 2026);
        QCOMPARE(form.TabSheet8->Label7->text(), QStringLiteral("Часы"));
        // Called directly instead of waiting for the timer, so the labels change without real time
        // passing; "10" and "0" are what the fixture clock yields.
        form.Timer1Timer();
        QCOMPARE(form.TabSheet8->Label7->text(), QStringLiteral("10"));
        QCOMPARE(form.TabSheet8->Label5->text(), QStringLiteral("0"));
    }

    // Object names do not follow the tab order (index 1 is ControlPanel and index 4 is TabSheet1),
    // so the whole order is pinned by name.
    void fifteenPagesInOrder() {
        Window w;
        auto& form = w.start();
        const char* names[] = {"TabSheet7",  "ControlPanel", "TabSheet8",  "TabSheet5",
                               "TabSheet1",  "TabSheet10",   "TabSheet9",  "TabSheet11",
                               "TabSheet6",  "TabSheet3",    "TabSheet13", "TabSheet12",
                               "TabSheet14", "TabSheet2",    "TabSheet15"};
        // Exactly 15 pages; the loop below indexes names[0..14].
        QCOMPARE(form.PageControl1->count(), 15);
        for (int i = 0; i < 15; ++i)
            QCOMPARE(form.PageControl1->page(i)->objectName(), QString::fromLatin1(names[i]));
        // The pages the window works with are the ones the operator sees.
        const std::pair<int, QWidget*> built[] = {{0, form.TabSheet7},
                                                  {1, form.ControlPanel},
                                                  {2, form.TabSheet8},
                                                  {4, form.TabSheet1},
                                                  {5, form.TabSheet10}};
        // Compares pointers, so the form's members are the very widgets PageControl1 shows, not
        // copies built beside them.
        for (auto [index, page] : built)
            QCOMPARE(form.PageControl1->page(index), page);
    }

    // Tab captions by index, then the texts of two pages as the operator reads them.
    void captions() {
        Window w;
        auto& form = w.start();
        const QStringList tabs = {"Связь",
                                  "Доступ",
                                  "Время",
                                  "Показания",
                                  "Тарифное расписание",
                                  "Праздники",
                                  "Импульсный выход и лимиты",
                                  "Циклическая индикация",
                                  "Управление тарифами",
                                  "Сервис",
                                  "Максимумы",
                                  "Журнал событий",
                                  "Профиль мощности",
                                  "Отчёт",
                                  "Отчёт по профилю мощности"};
        for (int i = 0; i < tabs.size(); ++i)
            QCOMPARE(form.PageControl1->tabButton(i)->text(), tabs[i]);

        // findChildren searches recursively, so labels, buttons and group titles inside nested
        // group boxes are gathered as well.
        auto texts = [](QWidget* page) {
            QStringList all;
            for (auto* label : page->findChildren<QLabel*>())
                all << label->text();
            for (auto* box : page->findChildren<QAbstractButton*>())
                all << box->text();
            for (auto* group : page->findChildren<QGroupBox*>())
                all << group->title();
            return all;
        };
        const QStringList connection = texts(form.TabSheet7);
        for (const char* text :
             {"Настройка связи", "Номер порта", "Скорость обмена", "Тайм-аут", "Эхо"})
            QVERIFY2(connection.contains(QString::fromUtf8(text)), text);
        QCOMPARE(form.TabSheet7->CheckBox16->toolTip(),
                 QStringLiteral("Галочка должна отсутствовать при обмене по IrDA"));
        // The port list holds eight entries; storedIndexOutsideTheListLeavesSelectorsBlank uses an
        // index past it.
        QCOMPARE(form.TabSheet7->ComboBox3->count(), 8);
        // The first entry is whatever portNames() gives first on this platform, so the test works
        // on both naming schemes.
        QCOMPARE(form.TabSheet7->ComboBox3->itemText(0), portNames().at(0)); // COM1, /dev/ttyS0
        const QStringList access = texts(form.ControlPanel);
        for (const char* text :
             {"Сетевой адрес", "Текущий адрес", "Новый адрес", "Изменить сетевой адрес",
              "Груповой адрес", "Текущий груповой адрес", "Изменить групповой адрес"})
            QVERIFY2(access.contains(QString::fromUtf8(text)), text);
    }

    // A serial layer that opens nothing and says nothing: the port-change handler must then warn.
    void portThatStaysClosedIsWarnedAbout() {
        // Every call does nothing: isOpen is always false, write and the counts return -1, and
        // read returns 0. An open request therefore throws nothing and still leaves the port
        // closed.
        struct QuietPort final : SerialPort {
            void open(const QString&) override {}
            void close() override {}
            bool isOpen() const override { return false; }
            void setBaudRate(int) override {}
            int write(const std::uint8_t*, int) override { return -1; }
            int read(std::uint8_t*, int) override { return 0; }
            int inputCount() override { return -1; }
            int outputCount() override { return -1; }
            int drainOutput(int) override { return -1; }
            void purgeInput() override {}
            void purgeOutput() override {}
            void setDtr(bool) override {}
            void setEventCharHandler(std::function<void()>) override {}
        } port;
        Window w;
        // The form is built directly rather than through w.start() so that it uses the quiet port.
        // The Window only lends its folders, clock and dialogs.
        TMainForm form(AppContext{w.folder.path(), w.configFolder(), port, w.clock, w.dialogs, {}});
        QVERIFY(w.dialogs.boxes.empty());
        // Changing the selection runs the port-change handler, which opens, finds the port still
        // closed and raises the one warning box.
        form.TabSheet7->ComboBox3->setCurrentIndex(2);
        QCOMPARE(w.dialogs.boxes.size(), size_t(1));
        QCOMPARE(w.dialogs.boxes[0].kind, ScriptedDialogs::BoxKind::Warning);
        QCOMPARE(w.dialogs.boxes[0].text, QStringLiteral("Порт не существует или занят!"));
    }

    // Per these rows, "512" and another number such as "7" give 512, while "513" and a value that
    // is not a number give 513.
    void meterTypeFromSettingsFile_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("type");
        QTest::newRow("512") << QByteArray("512") << 512;
        QTest::newRow("any other number") << QByteArray("7") << 512;
        QTest::newRow("513") << QByteArray("513") << 513;
        QTest::newRow("not a number") << QByteArray("abc") << 513;
    }
    void meterTypeFromSettingsFile() {
        QFETCH(QByteArray, value);
        QFETCH(int, type);
        Window w;
        // The file is written before start() so that start-up reads it; the Cyrillic key must be
        // CP1251 to match what the program reads.
        w.writeFile(QStringLiteral("Nastr.txt"),
                    cp1251::encode(QStringLiteral("[Настройки программы]\r\nТип счётчика=")) +
                        value + "\r\n");
        auto& form = w.start();
        QCOMPARE(form.MeterType, type);
        QCOMPARE(form.windowTitle(), QStringLiteral("Конфигуратор счётчика Орвиталь %1").arg(type));
    }

    // The type chosen on "Связь" takes effect at once, as at the next start: the caption, the
    // groups of the pulse-output and display pages, the page-wide read of page 6, and the key
    // of "Nastr.txt" that the next start reads.
    void meterTypeSwitchedWithoutRestart_data() {
        QTest::addColumn<int>("startType");
        QTest::addColumn<QList<int>>("choices");
        QTest::addColumn<int>("type");
        // Each entry is the fifth space-separated field of a request, the byte after the four
        // address bytes.
        QTest::addColumn<QStringList>("commands"); // of the page-wide read of page 6
        // The page-6 read sends different commands for 512 and 513, so this list shows which type
        // the window is really using, not just its caption.
        const QStringList read512{"2d", "22", "23", "68"};
        const QStringList read513{"2d", "22", "68", "6e", "6d"};
        QTest::newRow("513 to 512") << 513 << QList<int>{512} << 512 << read512;
        QTest::newRow("512 to 513") << 512 << QList<int>{513} << 513 << read513;
        // Switching away and back must end in the same state as never switching, including the
        // file.
        QTest::newRow("513 to 512 and back") << 513 << QList<int>{512, 513} << 513 << read513;
    }
    void meterTypeSwitchedWithoutRestart() {
        QFETCH(int, startType);
        QFETCH(QList<int>, choices);
        QFETCH(int, type);
        QFETCH(QStringList, commands);
        Window w;
        // The file is built from parts so that the later comparison can show the switch rewrote
        // only the number after the key and kept the other section.
        const QByteArray keyLine = cp1251::encode(QStringLiteral("Тип счётчика="));
        const QByteArray otherLines =
            cp1251::encode(QStringLiteral("[Управление тарифами]\r\nКоличество тарифов=3\r\n"));
        const QByteArray section = cp1251::encode(QStringLiteral("[Настройки программы]\r\n"));
        w.writeFile(QStringLiteral("Nastr.txt"),
                    section + keyLine + QByteArray::number(startType) + "\r\n" + otherLines);
        auto& form = w.start();
        QComboBox* selector = form.TabSheet7->MeterTypeBox;
        QCOMPARE(selector->currentText(), QString::number(startType));
        for (int choice : choices) {
            // findText returns -1 for an absent entry, which would clear the selector instead of
            // choosing a type.
            const int item = selector->findText(QString::number(choice));
            selector->setCurrentIndex(item);
            // setCurrentIndex alone does not emit activated, which Qt emits only for user choices,
            // so the signal is emitted by hand to reach the form's handler.
            emit selector->activated(item);
        }
        QCOMPARE(w.errors(), QStringList());
        QCOMPARE(form.MeterType, type);
        QCOMPARE(selector->currentText(), QString::number(type));
        QCOMPARE(form.windowTitle(), QStringLiteral("Конфигуратор счётчика Орвиталь %1").arg(type));
        // The file must match byte for byte: the section, the key with the new type and the
        // untouched tariff section, all with CRLF.
        QCOMPARE(w.readFile(QStringLiteral("Nastr.txt")),
                 section + keyLine + QByteArray::number(type) + "\r\n" + otherLines);
        const bool is513 = type == 513;
        // isHidden is used because the window is never shown, and isVisible would then be false
        // for every widget.
        QCOMPARE(!control<QWidget>(w, "GroupBox36")->isHidden(), is513);
        QCOMPARE(!control<QWidget>(w, "RadioGroup1")->isHidden(), is513);
        QCOMPARE(!control<QWidget>(w, "GroupBox13")->isHidden(), !is513);
        QCOMPARE(!control<QWidget>(w, "CheckBox35")->isHidden(), is513);

        w.meter.clearRequests();
        w.showPage(6);
        form.BitBtn1Click();
        QStringList sent;
        // section(' ', 4, 4) picks the fifth field, so "00 00 00 00 82" gives "82".
        for (const QString& request : w.requests())
            sent << request.section(QLatin1Char(' '), 4, 4);
        QCOMPARE(sent, commands);
    }

    // A settings file that cannot be written keeps the type in force, and says so.
    void meterTypeKeptWhenTheFileCannotBeWritten() {
        // A settings file that is read-only makes the type switch fail; the test expects the old
        // type everywhere and one error line.
        Window w;
        auto& form = w.start();
        const QString path = w.path(QStringLiteral("Nastr.txt"));
        const QByteArray before = w.readFile(QStringLiteral("Nastr.txt"));
        QVERIFY(before.contains(cp1251::encode(QStringLiteral("Тип счётчика=513"))));
        // The file is left with only read permissions, so writing it fails when the type is
        // switched.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup |
                                                QFile::ReadOther));
        QComboBox* selector = form.TabSheet7->MeterTypeBox;
        selector->setCurrentIndex(0);
        emit selector->activated(0);
        // The message carries the path in native separators, as the platform would show it.
        QCOMPARE(w.errors(), QStringList{QStringLiteral("Unable to write to ") +
                                         QDir::toNativeSeparators(path)});
        QCOMPARE(form.MeterType, 513);
        QCOMPARE(selector->currentText(), QStringLiteral("513"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Конфигуратор счётчика Орвиталь 513"));
        // GroupBox13 is the group shown only for 512 (see meterTypeSwitchedWithoutRestart), so it
        // stays hidden when the switch to another type is refused.
        QVERIFY(control<QWidget>(w, "GroupBox13")->isHidden());
        QCOMPARE(w.readFile(QStringLiteral("Nastr.txt")), before);
    }

    void headerButtonsFollowThePage_data() {
        QTest::addColumn<int>("page");
        // Four characters give the read, write, load and save states: page 13's "0001" allows only
        // save, and page 4's "1111" allows all four.
        QTest::addColumn<QString>("enabled"); // read, write, load, save
        const char* rows[] = {"1100", "1100", "1100", "1000", "1111", "1111", "1111", "1111",
                              "1101", "1011", "1100", "1000", "1000", "0001", "0001"};
        for (int i = 0; i < 15; ++i)
            QTest::addRow("page %d", i) << i << QString::fromLatin1(rows[i]);
    }
    void headerButtonsFollowThePage() {
        QFETCH(int, page);
        QFETCH(QString, enabled);
        Window w;
        auto& form = w.start();
        // Come from a page with the opposite pattern where there is one, so each state changes.
        w.showPage(page == 13 ? 4 : 13);
        w.showPage(page);
        // QString::number promotes the bool to int, giving "1" or "0".
        const QString got = QString::number(form.BitBtn1->isEnabled()) +
                            QString::number(form.BitBtn2->isEnabled()) +
                            QString::number(form.SpeedButton1->isEnabled()) +
                            QString::number(form.SpeedButton2->isEnabled());
        QCOMPARE(got, enabled);
    }

    void connectionPageReadAndWrite() {
        Window w;
        auto& form = w.start();
        // The meter holds 0x0F, which is not a multiple of 5; the field must show 15 exactly as
        // read rather than round it to its step.
        w.meter.setTimeoutSetting(0x0F);
        form.BitBtn1Click();
        QCOMPARE(form.TabSheet7->SpinEdit14->value(), 15); // off the step of 5, as read
        form.TabSheet7->SpinEdit14->setValue(25);
        form.BitBtn2Click();
        QCOMPARE(w.meter.timeoutSetting(), 25);
        // No clearRequests between the two clicks, so both exchanges are listed in order. The 0x19
        // in the write is the 25 typed.
        QCOMPARE(w.requests(), QStringList({"00 00 00 00 82", "00 00 00 00 75 19"}));
        QCOMPARE(w.status(), QStringLiteral("Обмен состоялся"));
    }

    void accessPageWrite_data() {
        QTest::addColumn<bool>("network");
        QTest::addColumn<bool>("group");
        QTest::addColumn<QStringList>("sent");
        // After the four address bytes, a selector byte 00 is followed by 12345 as 00 00 30 39,
        // high byte first.
        const QString net = QStringLiteral("00 00 00 00 00 00 00 30 39");
        // Selector 01 and then -2 as a 32-bit two's complement, ff ff ff fe.
        const QString grp = QStringLiteral("00 00 00 00 01 ff ff ff fe");
        QTest::newRow("neither") << false << false << QStringList();
        QTest::newRow("network") << true << false << QStringList{net};
        QTest::newRow("group") << false << true << QStringList{grp};
        // With both boxes ticked, the network address goes out first, whatever the tick order.
        QTest::newRow("both, network first") << true << true << QStringList{net, grp};
    }
    void accessPageWrite() {
        QFETCH(bool, network);
        QFETCH(bool, group);
        Window w;
        auto& form = w.start();
        // Page 1 is Доступ; the header write acts on the page shown.
        w.showPage(1);
        form.ControlPanel->Edit7->setText(QStringLiteral("12345"));
        form.ControlPanel->Edit12->setText(QStringLiteral("-2"));
        form.ControlPanel->CheckBox18->setChecked(network);
        form.ControlPanel->CheckBox20->setChecked(group);
        form.BitBtn2Click();
        QTEST(w.requests(), "sent");
        // The current address is not changed by writing a new one.
        QCOMPARE(form.ControlPanel->Edit5->text(), QStringLiteral("0"));
    }

    void networkAddressAsksFirst_data() {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("group");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("outcome");
        // The first four bytes are 00 00 00 07 because every request goes to the address in Edit5,
        // which the test sets to 7.
        const QString net = QStringLiteral("00 00 00 07 00 00 00 30 39");
        const QString grp = QStringLiteral("00 00 00 07 01 ff ff ff fe");
        const QString refused = QStringLiteral("не записано: Сетевой адрес (Отменено оператором)");
        QTest::newRow("yes") << true << false << QStringList{net}
                             << QStringLiteral("Записано 1 из 1");
        QTest::newRow("no") << false << false << QStringList()
                            << QStringLiteral("Записано 0 из 1; ") + refused;
        QTest::newRow("no, the group address still written")
            << false << true << QStringList{grp} << QStringLiteral("Записано 1 из 2; ") + refused;
    }
    // The meter answers only its new address once it is written: the operator is asked with the
    // old and the new address, and a "Нет" leaves the meter alone and is named in panel 1.
    void networkAddressAsksFirst() {
        QFETCH(bool, yes);
        QFETCH(bool, group);
        Window w;
        // The virtual meter answers only at 7; Edit5 below must match, or every exchange would be
        // met with silence.
        w.meter.setNetworkAddress(7);
        auto& form = w.start();
        w.showPage(1);
        form.ControlPanel->Edit5->setText(QStringLiteral("7"));
        form.ControlPanel->Edit7->setText(QStringLiteral("12345"));
        form.ControlPanel->Edit12->setText(QStringLiteral("-2"));
        form.ControlPanel->CheckBox18->setChecked(true);
        form.ControlPanel->CheckBox20->setChecked(group);
        // Only the network address asks a question, so one queued answer covers both rows with the
        // group box ticked.
        w.dialogs.queueConfirmAnswer(yes);
        form.BitBtn2->click();
        QCOMPARE(w.dialogs.questions,
                 std::vector<QString>{QStringLiteral(
                     "Сменить сетевой адрес счётчика 7 на 12345?\nПосле записи счётчик отвечает "
                     "только по новому адресу 12345, а не по 7.")});
        QTEST(w.requests(), "sent");
        QTEST(form.statusPanel1->text(), "outcome");
        // Even after a "Да", the current-address field is left as the operator typed it.
        QCOMPARE(form.ControlPanel->Edit5->text(), QStringLiteral("7"));
        QVERIFY(w.errors().isEmpty());
    }

    void headerKeys_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("key");
        // How many clicked signals each of the four header buttons should see for the one key
        // press.
        QTest::addColumn<QList<int>>("clicks"); // BitBtn1, BitBtn2, SpeedButton1, SpeedButton2
        QTest::newRow("Ctrl+R, Связь") << 0 << int(Qt::Key_R) << QList<int>{1, 0, 0, 0};
        QTest::newRow("Ctrl+W, Доступ") << 1 << int(Qt::Key_W) << QList<int>{0, 1, 0, 0};
        QTest::newRow("Ctrl+O, Расписание") << 4 << int(Qt::Key_O) << QList<int>{0, 0, 1, 0};
        QTest::newRow("Ctrl+S, Праздники") << 5 << int(Qt::Key_S) << QList<int>{0, 0, 0, 1};
        // The disabled rows match headerButtonsFollowThePage: page 3 "1000" has no write, page 0
        // "1100" has no load or save, and page 13 "0001" has no read.
        QTest::newRow("Ctrl+W, Показания: write disabled")
            << 3 << int(Qt::Key_W) << QList<int>{0, 0, 0, 0};
        QTest::newRow("Ctrl+O, Связь: load disabled")
            << 0 << int(Qt::Key_O) << QList<int>{0, 0, 0, 0};
        QTest::newRow("Ctrl+S, Связь: save disabled")
            << 0 << int(Qt::Key_S) << QList<int>{0, 0, 0, 0};
        QTest::newRow("Ctrl+R, Отчёт: read disabled")
            << 13 << int(Qt::Key_R) << QList<int>{0, 0, 0, 0};
    }
    // Each header button has its key anywhere in the window; a disabled button's key does
    // nothing.
    void headerKeys() {
        QFETCH(int, page);
        QFETCH(int, key);
        QFETCH(QList<int>, clicks);
        Window w;
        auto& form = w.start();
        w.showPage(page);
        // Shown and made active because Qt delivers window shortcuts only to the active window.
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QAbstractButton* buttons[] = {form.BitBtn1, form.BitBtn2, form.SpeedButton1,
                                      form.SpeedButton2};
        // QSignalSpy is a QObject and cannot be copied, so each spy is held by pointer in the
        // vector.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (QAbstractButton* button : buttons)
            spies.push_back(std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked));
        // The key goes to the focused widget, as a real press would, and to the form itself if
        // nothing has focus.
        QWidget* focus = form.focusWidget() ? form.focusWidget() : &form;
        QTest::keyClick(focus, Qt::Key(key), Qt::ControlModifier);
        QList<int> counted;
        for (const auto& spy : spies)
            counted << int(spy->count());
        QCOMPARE(counted, clicks);
        QVERIFY(w.errors().isEmpty());
    }

    // The tool tips name the keys; the hints themselves are as they always were.
    void headerToolTipsNameTheKeys_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("shown");
        QTest::newRow("read") << "BitBtn1"
                              << "Чтение из счётчика (Ctrl+R)";
        QTest::newRow("write") << "BitBtn2"
                               << "Запись в счётчик (Ctrl+W)";
        QTest::newRow("load") << "SpeedButton1"
                              << "Загрузка из файла (Ctrl+O)";
        QTest::newRow("save") << "SpeedButton2"
                              << "Сохранение в файл (Ctrl+S)";
    }
    // Shows the tip through a ToolTip help event sent to the centre of the button. The shown text
    // carries the key in brackets, while the button's own toolTip property keeps the bare hint.
    void headerToolTipsNameTheKeys() {
        QFETCH(QString, button);
        QFETCH(QString, shown);
        Window w;
        auto& form = w.start();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* target = form.findChild<QAbstractButton*>(button);
        QVERIFY(target);
        const QPoint at = target->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &help);
        QCOMPARE(QToolTip::text(), shown);
        // Cuts the shown text at " (": "Чтение из счётчика (Ctrl+R)" gives "Чтение из счётчика",
        // which must be the property as stored.
        QCOMPARE(target->toolTip(), shown.left(shown.indexOf(QStringLiteral(" ("))));
        // Hides the tip so that the next row does not read the text left from this one.
        QToolTip::hideText();
    }

    // The operator's box: "Да" and "Нет" with "Нет" the default, so Enter writes nothing.
    void confirmBoxDefaultsToNo_data() {
        QTest::addColumn<QString>("press"); // a button's text, or empty for Enter
        QTest::addColumn<bool>("yes");
        QTest::newRow("Enter") << QString() << false;
        QTest::newRow("Да") << "Да" << true;
        QTest::newRow("Нет") << "Нет" << false;
    }
    // Uses the real Qt dialogs, not the scripted ones, to check the box as the operator meets it.
    void confirmBoxDefaultsToNo() {
        QFETCH(QString, press);
        QFETCH(bool, yes);
        QtDialogs dialogs(QString::fromUtf8(TMainForm::ApplicationTitle));
        QStringList buttons;
        QString defaultButton;
        QString text;
        // The zero-delay timer fires once the modal box's own event loop runs, which is when the
        // box is the active modal widget. If none is, nothing is recorded and the comparisons
        // below fail.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            text = box->text();
            for (QAbstractButton* button : box->buttons())
                buttons << button->text();
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            if (press.isEmpty()) {
                // Return activates the default button, so the "Enter" row checks what the default
                // is by its effect.
                QTest::keyClick(box, Qt::Key_Return);
                return;
            }
            for (QAbstractButton* button : box->buttons())
                if (button->text() == press)
                    button->click();
        });
        // The same question text that networkAddressAsksFirst expects for 7 to 12345.
        const QString question = AccessPage::addressQuestion({7}, {12345});
        QCOMPARE(dialogs.confirm(question), yes);
        QCOMPARE(text, question);
        // Sorted so that the check does not depend on the order in which the style lays out the
        // buttons.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"Да", "Нет"}));
        QCOMPARE(defaultButton, QStringLiteral("Нет"));
    }

    // Once nobody is there to answer, a question is answered no without a box.
    void unattendedQuestionIsNo() {
        // With no answer queued the scripted dialogs say yes, as the "first" question shows; a
        // queued false gives no to the next one.
        ScriptedDialogs shown;
        UnattendedDialogs dialogs(shown);
        QVERIFY(dialogs.confirm(QStringLiteral("first")));
        shown.queueConfirmAnswer(false);
        QVERIFY(!dialogs.confirm(QStringLiteral("second")));
        // After setUnattended, the question is answered no without reaching the scripted dialogs,
        // so "third" is missing from the list they keep.
        dialogs.setUnattended();
        QVERIFY(!dialogs.confirm(QStringLiteral("third")));
        QCOMPARE(shown.questions, (std::vector<QString>{"first", "second"}));
    }

    void groupAddressRead() {
        Window w;
        auto& form = w.start();
        w.showPage(1);
        // Set on the meter, so the read must turn four raw bytes back into a signed value.
        w.meter.setGroupAddress(-2); // FF FF FF FE on the line
        form.BitBtn1Click();
        QCOMPARE(form.ControlPanel->Edit12->text(), QStringLiteral("-2"));
        // A failed read leaves the field empty: it is emptied before the exchange.
        auto options = w.port.options();
        // Without faultOnce the silence lasts for every later exchange.
        options.fault = VirtualMeterPort::Fault::Silent;
        w.port.setOptions(options);
        form.BitBtn1Click();
        QCOMPARE(form.ControlPanel->Edit12->text(), QString());
        QCOMPARE(w.status(), QStringLiteral("Ошибка обмена 1!"));
    }

    void addressFieldsLoseOuterBlanks_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("trailing blank") << "12 "
                                        << "12";
        QTest::newRow("leading tab") << "\t7"
                                     << "7";
        QTest::newRow("inner blank stays") << "1 2"
                                           << "1 2";
        // The control characters \x01 and \x1f are trimmed along with the blank between them,
        // leaving "5".
        QTest::newRow("control characters") << QStringLiteral("\x01 5\x1f") << "5";
        // A field of blanks alone becomes empty rather than keeping a blank.
        QTest::newRow("only blanks") << "   "
                                     << "";
    }
    void addressFieldsLoseOuterBlanks() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        Window w;
        auto& form = w.start();
        for (QLineEdit* edit :
             {form.ControlPanel->Edit5, form.ControlPanel->Edit7, form.ControlPanel->Edit12}) {
            // Set in code, not typed, so the trimming must also run on changes made by the
            // program.
            edit->setText(typed);
            QCOMPARE(edit->text(), kept);
        }
        // Typing a blank at the end of the current address removes it at once.
        QLineEdit* edit5 = form.ControlPanel->Edit5;
        edit5->setText(QStringLiteral("42"));
        edit5->setCursorPosition(2);
        // Typed at the very end, the new blank is trailing and is removed as soon as it is added.
        QTest::keyClick(edit5, Qt::Key_Space);
        QCOMPARE(edit5->text(), QStringLiteral("42"));
    }

    void addressFieldAddressesEveryExchange() {
        Window w;
        auto& form = w.start();
        form.ControlPanel->Edit5->setText(QStringLiteral("12345"));
        form.BitBtn1Click();
        // 12345 goes out as 00 00 30 39 in front of the command, so the address field takes part
        // in the next exchange with no other step.
        QCOMPARE(w.requests(), QStringList{"00 00 30 39 82"});
        QCOMPARE(w.status(), QStringLiteral("Обмен состоялся"));
        // The meter answers at its default address 0, so a request to 777 gets no reply and the
        // status shows exchange error 1.
        form.ControlPanel->Edit5->setText(QStringLiteral("777")); // another meter: silence
        form.BitBtn1Click();
        QCOMPARE(w.status(), QStringLiteral("Ошибка обмена 1!"));
    }

    // Page 2 is Время; each direction sends its three groups in a fixed order, and the write's
    // first request carries a variable time after its command.
    void timePageRunsItsHandlersInOrder() {
        Window w;
        auto& form = w.start();
        w.showPage(2);
        form.BitBtn1Click();
        QCOMPARE(w.requests(),
                 QStringList({"00 00 00 00 21", "00 00 00 00 25 00", "00 00 00 00 24 00"}));
        // Cleared so that the write's requests are counted without the read's.
        w.meter.clearRequests();
        form.BitBtn2Click();
        const QStringList sent = w.requests();
        QCOMPARE(sent.size(), 3);
        QVERIFY(sent[0].startsWith(QStringLiteral("00 00 00 00 02 ")));
        QCOMPARE(sent[1], QStringLiteral("00 00 00 00 06 00"));
        QCOMPARE(sent[2], QStringLiteral("00 00 00 00 05 00"));
    }

    void scheduleAndHolidayPagesAreWired() {
        Window w;
        auto& form = w.start();
        // First start in an empty folder: both default files, and the grids show them.
        QCOMPARE(w.readFile(QStringLiteral("Prazdn.txt")).count("\r\n"), 16);
        QCOMPARE(w.readFile(QStringLiteral("TarRas.txt")).count("\r\n"), 108);
        QCOMPARE(form.TabSheet10->StringGrid2->cell(1, 1), QStringLiteral("01.01"));
        QCOMPARE(form.TabSheet1->StringGrid1->cell(1, 1), QStringLiteral("07:00"));

        // The write sends back what the read brought: the meter's second January holiday point.
        w.meter.setSchedulePoint(0, 7, 1, SchedulePoint::at(22, 0, 2));
        w.showPage(4);
        form.BitBtn1Click();
        // The schedule read takes eight exchanges; the raw log and the formatted requests() count
        // the same.
        QCOMPARE(w.meter.requests().size(), size_t(8));
        QCOMPARE(w.requests().front(), QStringLiteral("00 00 00 00 31 00"));
        w.meter.clearRequests();
        form.BitBtn2Click();
        QCOMPARE(w.requests().size(), 8);
        // The last write request carries the point set on the meter above, so what was read is
        // what is written back.
        QVERIFY(w.requests().back().startsWith(QStringLiteral("00 00 00 00 11 07 00 62 00")));

        w.showPage(5);
        w.meter.clearRequests();
        // The holiday write sends the defaults of Prazdn.txt, two requests in all.
        form.BitBtn2Click();
        QCOMPARE(w.requests().front(), QStringLiteral("00 00 00 00 10 01 01 02 01 23 02 08 03 01 "
                                                      "05 02 05 09 05 12 06 00"));
        QCOMPARE(w.requests().size(), 2);

        // The header file buttons run the page's own file operations.
        const QString saved = w.path(QStringLiteral("holidays.txt"));
        // The scripted save dialog returns this path; its request still proposes Prazdn.txt as the
        // name.
        w.dialogs.queueFileAnswer(saved);
        form.SpeedButton2->click();
        QCOMPARE(w.dialogs.fileCalls.back().request.fileName, QStringLiteral("Prazdn.txt"));
        // The saved copy is byte-identical to the default holiday file.
        QCOMPARE(w.readFile(QStringLiteral("holidays.txt")),
                 w.readFile(QStringLiteral("Prazdn.txt")));
        w.showPage(4);
        // No file answer is queued, so the load dialog is cancelled; only the filter of its
        // request is checked.
        form.SpeedButton1->click(); // cancelled: nothing but the grid redrawn from the model
        QCOMPARE(w.dialogs.fileCalls.back().request.filter,
                 QStringLiteral("Файл тарифного расписания(*.txt)|*.TXT"));
        QVERIFY(w.errors().isEmpty());
    }

    void closedPortStopsThePageWideOperation() {
        Window w;
        auto& form = w.start();
        w.showPage(2);
        // Closed after start, so the click finds a closed port. The run stops at the first group,
        // Часы - календарь, and no request reaches the meter.
        w.port.close();
        form.BitBtn1->click();
        QCOMPARE(w.errors(),
                 QStringList{"Port not open, unable to complete operation (Error: -1) "});
        QCOMPARE(w.status(), QStringLiteral("Ошибка порта!"));
        QCOMPARE(form.statusPanel1->text(),
                 QStringLiteral("Прочитано 0 из 3; остановлено ошибкой: Часы - календарь"));
        QVERIFY(w.meter.requests().empty());
    }

    // Panel 1 says what a page-wide run did, group by group; panel 0 keeps the last text of
    // the run and never an earlier one.
    void runOutcome_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("write");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("status");
        const QString ok = QStringLiteral("Обмен состоялся");
        const QString nothing = QStringLiteral("Нечего записывать: не отмечено ни одного пункта");
        // A setup that does nothing, for rows that test the page as it starts.
        const Setup none = [](Window&) {};
        QTest::newRow("Время read") << 2 << false << none << "Прочитано 3 из 3" << ok;
        QTest::newRow("Время read, second group silent")
            << 2 << false << fault(VirtualMeterPort::Fault::Silent, 1)
            << "Прочитано 2 из 3; не прочитано: Коррекция времени (Ошибка обмена 1!)" << ok;
        QTest::newRow("Связь read, spoilt reply")
            << 0 << false << fault(VirtualMeterPort::Fault::CorruptByte, 0)
            << "Прочитано 0 из 1; не прочитано: Тайм-аут (Ошибка обмена 2!)"
            << "Ошибка обмена 2!";
        // With the relay chosen there are four groups: three are written, the limit fails on its
        // value, and the energy limits are skipped after it.
        QTest::newRow("Лимит мощности 99999")
            << 6 << true << both(typed("Edit14", "99999"), chosen("RadioGroup1", 0))
            << "Записано 3 из 4; не записано: Лимит мощности (DataError!); пропущено: Лимиты "
               "энергии"
            << ok;
        // With no relay item chosen there are three groups. The relay mode joins the energy limits
        // as skipped, so only two are written.
        QTest::newRow("Лимит мощности 12a, nothing chosen for the relay")
            << 6 << true << typed("Edit14", "12a")
            << "Записано 2 из 3; не записано: Лимит мощности (DataError!); пропущено: Лимиты "
               "энергии, Режим функционирования реле"
            << ok;
        // Nothing ticked sends nothing. The status column is empty, so the run must also clear the
        // "Обмен состоялся" set before it.
        QTest::newRow("Доступ, nothing ticked") << 1 << true << none << nothing << "";
        QTest::newRow("Доступ, group address ticked")
            << 1 << true << ticked("CheckBox20") << "Записано 1 из 1" << ok;
        QTest::newRow("Максимумы, no Сброс ticked") << 10 << true << none << nothing << "";
        QTest::newRow("Максимумы, one Сброс ticked")
            << 10 << true << ticked("CheckBox25") << "Записано 1 из 1" << ok;
        // The reset question is answered no, so the group is named as refused and panel 0 says so.
        QTest::newRow("Максимумы, the reset refused")
            << 10 << true
            << both(ticked("CheckBox25"), [](Window& w) { w.dialogs.queueConfirmAnswer(false); })
            << "Записано 0 из 1; не записано: Сброс максимумов (Отменено оператором)"
            << "Отменено оператором";
        // 31.02 is no real date, so the holiday group fails on it before anything is sent.
        QTest::newRow("Праздники, a date that does not exist")
            << 5 << true << holiday(10, "31.02")
            << "Записано 0 из 1; не записано: Праздники (DateError!)"
            << "DateError!";
        // The scripted dialogs cancel at the 71st progress update; one of the three journals is
        // already read by then.
        QTest::newRow("Журнал событий, cancelled in the second journal")
            << 11 << false << Setup([](Window& w) { w.dialogs.cancelAtUpdate = 1 + 70; })
            << "Прочитано 1 из 3; отменено"
            << "Обмен отменён";
    }
    void runOutcome() {
        QFETCH(int, page);
        QFETCH(bool, write);
        QFETCH(Setup, setup);
        QFETCH(QString, outcome);
        QFETCH(QString, status);
        Window w;
        auto& form = w.start();
        w.showPage(page);
        setup(w);
        // An earlier run's success and outcome on this page.
        form.link.setStatus(QStringLiteral("Обмен состоялся"));
        form.statusPanel1->setText(QStringLiteral("Прочитано 1 из 1"));
        (write ? form.BitBtn2 : form.BitBtn1)->click();
        QCOMPARE(form.statusPanel1->text(), outcome);
        // The panel's tool tip repeats its text in full.
        QCOMPARE(form.statusPanel1->toolTip(), outcome);
        QCOMPARE(w.status(), status);
        QVERIFY(w.errors().isEmpty());
    }

    // Every group a page-wide run can name in panel 1 has its caption, for either meter type.
    void everyStepHasACaption() {
        // Walks every page that is a MeterPage and joins its read and write steps. A caption equal
        // to the handler's own name counts as missing, as does an empty one.
        Window w;
        auto& form = w.start();
        int steps = 0;
        for (int index = 0; index < form.PageControl1->count(); ++index) {
            auto* page = qobject_cast<MeterPage*>(form.PageControl1->page(index));
            if (page == nullptr)
                continue;
            auto all = page->readSteps();
            for (const PageStep& step : page->writeSteps())
                all.push_back(step);
            for (const PageStep& step : all) {
                ++steps;
                const QString caption = stepCaption(step.handler);
                QVERIFY2(caption != QLatin1String(step.handler), step.handler);
                QVERIFY(!caption.isEmpty());
            }
        }
        // The total across all pages is pinned at 52, so any step added or removed must come with
        // a change here.
        QCOMPARE(steps, 52);
    }

    // A page's message or outcome does not stand on the next page; panel 1 takes the rest of
    // the bar.
    void pageChangeClearsTheStatusBar() {
        Window w;
        auto& form = w.start();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.statusPanel0->width(), 166);
        // Panel 1 starts right of panel 0.
        QVERIFY(form.statusPanel1->x() > form.statusPanel0->geometry().right());
        // Panel 1 must reach within 12 px of the bar's right edge.
        QVERIFY(form.statusPanel1->geometry().right() > form.StatusBar1->width() - 12);
        w.showPage(5);
        // Day 32 cannot exist, so the write fails before any request; panel 0 and its tip show
        // DateError.
        form.TabSheet10->StringGrid2->setCell(1, 1, QStringLiteral("32.01"));
        form.BitBtn2->click();
        QCOMPARE(w.status(), QStringLiteral("DateError!"));
        QCOMPARE(form.statusPanel0->toolTip(), QStringLiteral("DateError!"));
        QVERIFY(!form.statusPanel1->text().isEmpty());
        QVERIFY(w.meter.requests().empty());
        // Showing page 6 clears panel 0, its tip and panel 1 together.
        w.showPage(6);
        QCOMPARE(w.status(), QString());
        QCOMPARE(form.statusPanel0->toolTip(), QString());
        QCOMPARE(form.statusPanel1->text(), QString());
    }

    void failedExchangeDoesNotStopThePage() {
        Window w;
        auto& form = w.start();
        w.showPage(2);
        auto options = w.port.options();
        options.fault = VirtualMeterPort::Fault::Silent;
        options.faultOnce = true;
        // One silent exchange among the three: a failed exchange is an outcome, not an error, so
        // the page still sends all three requests.
        w.port.setOptions(options);
        form.BitBtn1->click();
        QCOMPARE(w.meter.requests().size(), size_t(3));
        QVERIFY(w.errors().isEmpty());
    }

    void errorInAPageSignalHandlerStopsThePageWideRead() {
        Window w;
        auto& form = w.start();
        // A meter year of 2025 differs from the 2026 the PC clock put in the field, so the read
        // changes the value and fires valueChanged.
        w.meter.setClockTime(QDateTime(QDate(2025, 3, 14), QTime(9, 5, 3)));
        // A change handler of the page that fails while the clock read fills the year field.
        QObject::connect(form.TabSheet8->SpinEdit2, &SpinEdit::valueChanged, &form, [&form] {
            // The throw is routed through the page's context, which records the message and stops
            // the run: errors() shows it once, and the season and correction reads never go out.
            form.TabSheet8->ctx().run(
                [] { throw RangeError(QStringLiteral("Range check error")); });
        });
        w.showPage(2);
        form.BitBtn1->click();
        QCOMPARE(w.errors(), QStringList{"Range check error"});
        // The season and correction reads after the clock read do not run.
        QCOMPARE(w.requests(), QStringList{"00 00 00 00 21"});
    }

    void echoTickedOnTheVirtualLine_data() {
        QTest::addColumn<bool>("fromFile"); // ticked by the port-settings file, else by hand
        QTest::addColumn<bool>("echo");
        QTest::addColumn<int>("page");
        // The exchanges a page-wide read of that page makes: 1 on Связь, 3 on Время and 8 on the
        // schedule.
        QTest::addColumn<int>("exchanges");
        QTest::newRow("Связь, ticked by hand") << false << true << 0 << 1;
        QTest::newRow("Время, ticked by hand") << false << true << 2 << 3;
        QTest::newRow("Время, ticked in the file") << true << true << 2 << 3;
        QTest::newRow("Время, not ticked") << false << false << 2 << 3;
        QTest::newRow("Тарифное расписание, ticked by hand") << false << true << 4 << 8;
    }
    // An optical head gives back every request; the demo line does the same while "Эхо" is
    // ticked, so the page-wide read works with the box either way.
    void echoTickedOnTheVirtualLine() {
        QFETCH(bool, fromFile);
        QFETCH(bool, echo);
        QFETCH(int, page);
        QFETCH(int, exchanges);
        Window w;
        // Written before start() so that the tick comes from reading the port-settings file, not
        // from the operator.
        if (fromFile)
            w.writeFile(QStringLiteral("config/Brenvik.ini"),
                        cp1251::encode(QStringLiteral("[Options]\r\nЭхо=1\r\n")));
        auto& form = w.start();
        if (!fromFile)
            form.TabSheet7->CheckBox16->setChecked(echo);
        QCOMPARE(form.TabSheet7->CheckBox16->isChecked(), echo);
        // Both set so that the checks below can see that each reply was decoded, not just
        // received.
        w.meter.setClockTime(QDateTime(QDate(2025, 3, 14), QTime(9, 5, 3)));
        w.meter.setTimeoutSetting(0x0F);
        w.showPage(page);
        // Cleared so that only this run's pauses are counted.
        w.clock.clearSleeps();
        form.BitBtn1->click();
        QVERIFY(w.errors().isEmpty());
        QCOMPARE(w.status(), QStringLiteral("Обмен состоялся"));
        QCOMPARE(int(w.meter.requests().size()), exchanges);
        // The replies were read past the echoes and decoded.
        if (page == 0)
            QCOMPARE(form.TabSheet7->SpinEdit14->value(), 15);
        if (page == 2)
            QCOMPARE(form.TabSheet8->SpinEdit2->value(), 2025);
        // Every successful exchange with echo ticked ends with its 10 ms pause.
        QCOMPARE(int(std::count(w.clock.sleeps().begin(), w.clock.sleeps().end(), 10)) >= exchanges,
                 echo);
    }

    void startUpWithAPortThatCannotOpen() {
        Window w;
        // An empty override makes start-up use the saved port, which does not exist here, so the
        // open fails with error 2.
        auto& form = w.start(QString()); // saved selection: COM2 (/dev/ttyS1), no device here
        QCOMPARE(w.errors(), QStringList{"Error accessing specified device (Error: 2) "});
        QVERIFY(!w.port.isOpen());
        // The steps before the port still ran; the window works with the port closed.
        QCOMPARE(form.TabSheet7->ComboBox3->currentText(), portNames().at(1));
        QCOMPARE(form.TabSheet8->SpinEdit2->value(), 2026);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.BitBtn1->click();
        // Clicking read with the port closed adds exactly one more error to the one from start-up.
        QCOMPARE(w.errors().size(), 2);
    }

    void choosingPortAndSpeed() {
        Window w;
        auto& form = w.start();
        QComboBox* port = form.TabSheet7->ComboBox3;
        // The list choice is opened at once and fails, leaving the port closed.
        port->setCurrentIndex(4); // chosen from the list: not a device here
        QCOMPARE(w.errors(), QStringList{"Error accessing specified device (Error: 2) "});
        QVERIFY(!w.port.isOpen());
        // Editing the text alone does not open the port. The line edit must be marked as modified
        // and emit editingFinished, as when the operator presses Enter.
        port->setEditText(QStringLiteral("virtual")); // typed: opens once entered
        QVERIFY(!w.port.isOpen());
        port->lineEdit()->setModified(true);
        emit port->lineEdit()->editingFinished();
        QVERIFY(w.port.isOpen());
        // Two pairs: one from the start-up open, one from reopening "virtual". The failed open of
        // index 4 added none.
        QCOMPARE(w.port.dtrChanges(), std::vector<bool>({false, true, false, true}));

        // Choosing 300 baud makes the next exchange wait with SpeedFactor 32.
        QComboBox* speed = form.TabSheet7->ComboBox4;
        speed->setCurrentIndex(0);
        emit speed->activated(0);
        QCOMPARE(form.TabSheet7->SpeedIndex, 0);
        QCOMPARE(w.port.baudRate(), 300);
        w.clock.clearSleeps();
        form.BitBtn1Click(); // 0x82: L = 8
        // L = 8 gives (0 + 8 * 2) * 32 + 30 = 542 ms as the first pause at 300 baud.
        QCOMPARE(w.clock.sleeps().front(), (0 + 8 * 2) * 32 + 30);
        // The blank ninth entry is 57600 baud.
        speed->setCurrentIndex(8);
        emit speed->activated(8);
        QCOMPARE(w.port.baudRate(), 57600);
        QCOMPARE(form.TabSheet7->SpeedIndex, 8);
    }

    void shutDownWritesThePortSelections_data() {
        QTest::addColumn<QString>("override");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("file");
        const QByteArray echo = cp1251::encode(QStringLiteral("Эхо=1\r\n"));
        // A command-line port is not written back. Port stays 6, the index read at start-up, and
        // the speed stays 5.
        QTest::newRow("command-line port: the index start-up read")
            << "virtual"
            << ""
            << "[Options]\r\nPort=6\r\nSpeed=5\r\n" + echo;
        // A name from the list is stored as its index, 3.
        QTest::newRow("port entered in the window")
            << "virtual" << portNames().at(3) << "[Options]\r\nPort=3\r\nSpeed=5\r\n" + echo;
        // The name is kept beside the index the other program reads.
        QTest::newRow("typed name outside the list")
            << "virtual"
            << "/dev/none"
            << "[Options]\r\nPort=-1\r\nSpeed=5\r\n" + echo + "PortName=/dev/none\r\n";
    }
    void shutDownWritesThePortSelections() {
        QFETCH(QString, override);
        QFETCH(QString, typed);
        QFETCH(QByteArray, file);
        Window w;
        w.writeFile(QStringLiteral("config/Brenvik.ini"),
                    "[Options]\r\nPort=6\r\nSpeed=5\r\n" +
                        cp1251::encode(QStringLiteral("Эхо=1\r\n")));
        // The override is "virtual" in every row, so start-up always opens the demo line.
        auto& form = w.start(override);
        QVERIFY(form.TabSheet7->CheckBox16->isChecked());
        // Unticked here, yet the file still ends with "Эхо=1" in every row.
        form.TabSheet7->CheckBox16->setChecked(false); // echo is never written back
        if (!typed.isEmpty()) {
            QLineEdit* field = form.TabSheet7->ComboBox3->lineEdit();
            field->setText(typed);
            field->setModified(true);
            emit field->editingFinished(); // entered
        }
        // Closing runs the shut-down that writes the port-settings file.
        form.close();
        QCOMPARE(w.readFile(QStringLiteral("config/Brenvik.ini")), file);
    }

    // The file in the Windows folder is read until the user's own copy exists;
    // shut-down writes that copy, with the old file's lines, and leaves the old file alone.
    void portSettingsMoveToTheUsersFolder() {
        Window w;
        // Set before start() so that the fixture looks for the older file in this folder.
        w.oldConfigFolder = w.path(QStringLiteral("windows"));
        const QByteArray old =
            cp1251::encode(QStringLiteral("[Options]\r\nPort=6\r\nSpeed=5\r\nЭхо=1\r\n"));
        w.writeFile(QStringLiteral("windows/Brenvik.ini"), old);
        {
            auto& form = w.start();
            QVERIFY(form.TabSheet7->CheckBox16->isChecked());
            QCOMPARE(form.TabSheet7->ComboBox4->currentIndex(), 5);
            // Speed changed from 5 to 7, so the copy written at close differs from the old file in
            // that line only.
            form.TabSheet7->ComboBox4->setCurrentIndex(7);
            // The inner block ends with the form closed, so the reference cannot outlive the form
            // that reset() destroys below.
            form.close();
        }
        QVERIFY(w.errors().isEmpty());
        QCOMPARE(w.readFile(QStringLiteral("windows/Brenvik.ini")), old);
        const QByteArray moved =
            cp1251::encode(QStringLiteral("[Options]\r\nPort=6\r\nSpeed=7\r\nЭхо=1\r\n"));
        QCOMPARE(w.readFile(QStringLiteral("config/Brenvik.ini")), moved);
        // The next start reads the user's copy.
        w.form.reset();
        auto& again = w.start();
        QCOMPARE(again.TabSheet7->ComboBox4->currentIndex(), 7);
        QVERIFY(again.TabSheet7->CheckBox16->isChecked());
    }

    void startUpStoppedBeforeThePortKeepsTheSavedPort() {
        Window w;
        const QByteArray saved = "[Options]\r\nPort=5\r\nSpeed=5\r\n";
        w.writeFile(QStringLiteral("config/Brenvik.ini"), saved);
        // A folder with the name of the holiday file cannot be read as a file, so start-up stops
        // there, before the port is opened.
        QDir().mkpath(w.path(QStringLiteral("Prazdn.txt"))); // a folder: cannot be read
        auto& form = w.start();
        QCOMPARE(w.errors().size(), 1);
        QVERIFY(w.errors().front().startsWith(QStringLiteral("Cannot open file ")));
        QVERIFY(!w.port.isOpen());
        form.close();
        // The saved file is unchanged byte for byte. The shut-down does not write over it with the
        // selection of a start-up that stopped early.
        QCOMPARE(w.readFile(QStringLiteral("config/Brenvik.ini")), saved);
    }

    void storedIndexOutsideTheListLeavesSelectorsBlank() {
        Window w;
        // Port 9 is past the eight-entry port list and speed 12 is past the speed list, so both
        // selectors stay blank.
        w.writeFile(QStringLiteral("config/Brenvik.ini"), "[Options]\r\nPort=9\r\nSpeed=12\r\n");
        auto& form = w.start(QString());
        QCOMPARE(form.TabSheet7->ComboBox3->currentText(), QString());
        QCOMPARE(form.TabSheet7->ComboBox4->currentIndex(), -1);
        // The blank port selection still leads to an open that fails with error 2.
        QCOMPARE(w.errors(), QStringList{"Error accessing specified device (Error: 2) "});
    }

    void keepsItsOuterSize() {
        Window w;
        auto& form = w.start();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The resize is asked for but must not change the window's outer size.
        form.resize(800, 600);
        QCOMPARE(form.frameGeometry().size(), QSize(525, 457));
    }
};

// QTEST_MAIN creates the application object that the widgets need and runs each private slot. Each
// _data slot runs first and feeds its rows to the slot of the same name.
QTEST_MAIN(TestMainForm)
#include "tst_main_form.moc"
