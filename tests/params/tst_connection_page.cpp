// The port selector of page "Связь": the standard items and their indices, the ports the system
// has, typed names, and what "Brenvik.ini" keeps of a choice.
#include "params/connection_page.h"

#include "base/error.h"
#include "link/meter_link.h"
#include "link/port_settings.h"
#include "link/serial_port.h"
#include "link/system_ports.h"
#include "link/test_clock.h"
#include "widgets/scripted_dialogs.h"
#include "widgets/spin_edit.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <set>

using namespace orvital;

namespace {

// The ports the system has, as the test says.
struct FakeSystemPorts final : SystemPorts {
    std::vector<SystemPortEntry> ports;
    mutable int asked = 0;
    std::vector<SystemPortEntry> list() const override {
        ++asked;
        return ports;
    }
};

// A serial layer that opens the devices the test says exist and records every open.
struct RecordingPort final : SerialPort {
    std::set<QString> existing;
    QStringList opened; // every name open() was asked for, in order
    bool open_ = false;

    void open(const QString& name) override {
        opened << name;
        open_ = false;
        if (!existing.count(name))
            throw SerialError(QStringLiteral("Error accessing specified device"), 2);
        open_ = true;
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void setBaudRate(int) override {}
    int write(const std::uint8_t*, int n) override { return n; }
    int read(std::uint8_t*, int) override { return 0; }
    int inputCount() override { return 0; }
    int outputCount() override { return 0; }
    int drainOutput(int) override { return 0; }
    void purgeInput() override {}
    void purgeOutput() override {}
    void setDtr(bool) override {}
    void setEventCharHandler(std::function<void()>) override {}
};

// The page as the window wires it: the operator's port choice runs ComboBox3Change under a
// guard that records the error boxes.
struct Bench {
    TestClock clock{QDateTime(QDate(2026, 12, 11), QTime(10, 0, 0))};
    RecordingPort port;
    MeterLink link{port, clock};
    ScriptedDialogs dialogs;
    QStringList errors;
    PageContext ctx{link, clock, dialogs, [this](const std::function<void()>& handler) {
                        try {
                            handler();
                        } catch (const AppError& e) {
                            errors << e.message();
                        }
                    }};
    FakeSystemPorts system;
    std::unique_ptr<ConnectionPage> page;

    Bench() {
        page = std::make_unique<ConnectionPage>(ctx);
        page->setSystemPorts(&system);
        QObject::connect(page.get(), &ConnectionPage::portTextEdited, page.get(),
                         [this] { ctx.run([this] { page->ComboBox3Change(); }); });
    }
    QStringList items() const {
        QStringList texts;
        for (int i = 0; i < page->ComboBox3->count(); ++i)
            texts << page->ComboBox3->itemText(i);
        return texts;
    }
    QString description(int row) const {
        return page->ComboBox3->itemData(row, PortSelector::DescriptionRole).toString();
    }
    void showAndFocus() {
        page->show();
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        page->ComboBox3->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(page->ComboBox3->hasFocus());
    }
};

using Ports = std::vector<SystemPortEntry>;

} // namespace

Q_DECLARE_METATYPE(Ports)

class TestConnectionPage : public QObject {
    Q_OBJECT

private slots:
    void listShowsThePortsPresent_data() {
        QTest::addColumn<Ports>("present");
        QTest::addColumn<QStringList>("extra"); // items after the standard ones
        QTest::addColumn<QStringList>("descriptions");
        const QString s1 = portNames().at(1);
        QTest::newRow("no ports") << Ports{} << QStringList({"virtual"})
                                  << QStringList({"виртуальный счётчик"});
        QTest::newRow("an adapter with its description")
            << Ports{{"/dev/ttyUSB0", "FT232R USB UART"}}
            << QStringList({"/dev/ttyUSB0", "virtual"})
            << QStringList({"FT232R USB UART", "виртуальный счётчик"});
        QTest::newRow("one without a description, a standard one described")
            << Ports{{"/dev/ttyACM0", ""}, {s1, "16550A"}, {"/dev/ttyUSB1", "CP2102"}}
            << QStringList({"/dev/ttyACM0", "/dev/ttyUSB1", "virtual"})
            << QStringList({"", "CP2102", "виртуальный счётчик"});
    }
    void listShowsThePortsPresent() {
        QFETCH(Ports, present);
        QFETCH(QStringList, extra);
        QFETCH(QStringList, descriptions);
        Bench b;
        // Before the list opens only the standard items are there, as the saved index expects.
        QCOMPARE(b.items(), portNames());
        b.page->restorePortChoice(5, QString());
        b.system.ports = present;
        b.page->ComboBox3->showPopup();
        QCOMPARE(b.system.asked, 1);
        QCOMPARE(b.items(), portNames() + extra);
        for (int i = 0; i < extra.size(); ++i)
            QCOMPARE(b.description(8 + i), descriptions[i]);
        for (const auto& port : present)
            if (const int row = portNames().indexOf(port.name); row >= 0)
                QCOMPARE(b.description(row), port.description);
        // Opening the list changes neither the choice nor the port.
        QCOMPARE(b.page->ComboBox3->currentIndex(), 5);
        QCOMPARE(b.page->ComboBox3->currentText(), portNames().at(5));
        QVERIFY(b.port.opened.isEmpty());
        b.page->ComboBox3->hidePopup();

        // An adapter plugged in while the program runs shows up the next time; one pulled goes.
        b.system.ports = {{"/dev/ttyUSB7", "late"}};
        b.page->ComboBox3->showPopup();
        QCOMPARE(b.system.asked, 2);
        QCOMPARE(b.items(), portNames() + QStringList({"/dev/ttyUSB7", "virtual"}));
        b.page->ComboBox3->hidePopup();
    }

    void listIsWideEnoughForTheLongestLine() {
        Bench b;
        const QString longName =
            QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
        b.system.ports = {{longName, "FT232R USB UART"}};
        b.page->show();
        b.page->ComboBox3->showPopup();
        QAbstractItemView* view = b.page->ComboBox3->view();
        const int line = view->fontMetrics().horizontalAdvance(longName + "  —  FT232R USB UART");
        QVERIFY2(view->width() > line,
                 qPrintable(QString("%1 <= %2").arg(view->width()).arg(line)));
        QVERIFY(view->width() > b.page->ComboBox3->width());
        b.page->ComboBox3->hidePopup();
    }

    // Choosing an item opens it at once; the field's hint is the whole name.
    void choosingAnItemOpensAtOnce_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::newRow("standard") << 3 << portNames().at(3);
        QTest::newRow("an adapter") << 8 << "/dev/ttyUSB0";
        QTest::newRow("the virtual meter") << 9 << "virtual";
    }
    void choosingAnItemOpensAtOnce() {
        QFETCH(int, row);
        QFETCH(QString, name);
        Bench b;
        b.port.existing = {name};
        b.system.ports = {{"/dev/ttyUSB0", "CP2102"}};
        b.page->ComboBox3->showPopup();
        b.page->ComboBox3->hidePopup();
        b.page->ComboBox3->setCurrentIndex(row);
        QCOMPARE(b.port.opened, QStringList({name}));
        QVERIFY(b.port.isOpen());
        QVERIFY(b.errors.isEmpty());
        QCOMPARE(b.page->ComboBox3->toolTip(), name);
    }

    // A typed name opens when it is entered, not on each keystroke on the way.
    void typedNameOpensOnceWhenEntered_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("finish"); // "enter", "leave", "list" (opens the list), "none"
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("Enter") << "/dev/ttyUSB0"
                               << "enter" << QStringList({"/dev/ttyUSB0"});
        QTest::newRow("leaving the field") << "/dev/ttyUSB0"
                                           << "leave" << QStringList({"/dev/ttyUSB0"});
        QTest::newRow("still typing") << "/dev/ttyUSB0"
                                      << "none" << QStringList();
        QTest::newRow("opening the list is no end of typing") << "/dev/ttyU"
                                                              << "list" << QStringList();
        QTest::newRow("a standard name typed and entered")
            << portNames().at(6) << "enter" << QStringList({portNames().at(6)});
    }
    void typedNameOpensOnceWhenEntered() {
        QFETCH(QString, typed);
        QFETCH(QString, finish);
        QFETCH(QStringList, opened);
        Bench b;
        b.port.existing = {typed};
        b.showAndFocus();
        QLineEdit* field = b.page->ComboBox3->lineEdit();
        field->selectAll();
        QTest::keyClicks(field, typed);
        QVERIFY(b.port.opened.isEmpty()); // nothing per keystroke
        if (finish == "enter") {
            QTest::keyClick(field, Qt::Key_Return);
        } else if (finish == "leave") {
            b.page->SpinEdit14->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(b.page->SpinEdit14->hasFocus());
        } else if (finish == "list") {
            b.page->ComboBox3->showPopup();
            QVERIFY(b.page->ComboBox3->view()->isVisible());
            b.page->ComboBox3->hidePopup();
        }
        QCOMPARE(b.port.opened, opened);
        QVERIFY(b.errors.isEmpty());
        // Entering the same text again, or leaving the field after it, opens nothing more.
        QTest::keyClick(field, Qt::Key_Return);
        b.page->SpinEdit14->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(b.page->SpinEdit14->hasFocus());
        const QStringList once{typed};
        QCOMPARE(b.port.opened, once);
    }

    // What shut-down keeps of the choice and what the next start makes of it: a standard item by
    // its index as always, any other port by name beside index -1, opened again.
    void choiceKeptForTheNextStart_data() {
        QTest::addColumn<int>("row"); // item chosen; -1: typed
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("storedIndex");
        QTest::addColumn<QString>("storedName");
        QTest::newRow("standard item") << 2 << "" << 2 << "";
        QTest::newRow("an adapter from the list") << 8 << "" << -1 << "/dev/ttyUSB0";
        QTest::newRow("the virtual meter") << 9 << "" << -1 << "virtual";
        QTest::newRow("a typed name") << -1 << "/dev/ttyACM3" << -1 << "/dev/ttyACM3";
        QTest::newRow("a standard name typed") << -1 << portNames().at(4) << 4 << "";
    }
    void choiceKeptForTheNextStart() {
        QFETCH(int, row);
        QFETCH(QString, typed);
        QFETCH(int, storedIndex);
        QFETCH(QString, storedName);
        QTemporaryDir folder;
        const PortSettings settings(folder.path());
        QString chosen;
        {
            Bench b;
            b.system.ports = {{"/dev/ttyUSB0", "CP2102"}};
            b.page->ComboBox3->showPopup();
            b.page->ComboBox3->hidePopup();
            if (row >= 0) {
                b.page->ComboBox3->setCurrentIndex(row);
            } else {
                b.page->ComboBox3->setEditText(typed);
                b.page->ComboBox3->lineEdit()->setModified(true);
                emit b.page->ComboBox3->lineEdit()->editingFinished();
            }
            chosen = b.page->ComboBox3->currentText();
            QCOMPARE(b.port.opened, QStringList({chosen}));
            const auto choice = b.page->portChoice();
            QCOMPARE(choice.index, storedIndex);
            QCOMPARE(choice.name, storedName);
            settings.write(choice.index, 1, choice.name);
        }
        const auto values = settings.read();
        QCOMPARE(values.portIndex, storedIndex);
        Bench next; // the next start: the list has not been opened, the adapter is back
        next.port.existing = {chosen};
        next.page->restorePortChoice(values.portIndex, values.portName);
        QCOMPARE(next.page->ComboBox3->currentText(), chosen);
        QCOMPARE(next.page->ComboBox3->currentIndex(), storedIndex);
        next.page->openSelectedPort();
        QCOMPARE(next.port.opened, QStringList({chosen}));
        QVERIFY(next.port.isOpen());
        QCOMPARE(next.page->ComboBox3->toolTip(), chosen);
    }

    // "Тип счётчика" shows the window's type; only the operator choosing the other one asks for
    // a switch, and the window showing its type asks nothing.
    void meterTypeSelector_data() {
        QTest::addColumn<int>("windowType");
        QTest::addColumn<int>("item");
        QTest::addColumn<QList<int>>("asked");
        QTest::newRow("513, 512 chosen") << 513 << 0 << QList<int>{512};
        QTest::newRow("512, 513 chosen") << 512 << 1 << QList<int>{513};
        QTest::newRow("513, 513 again") << 513 << 1 << QList<int>{};
        QTest::newRow("512, 512 again") << 512 << 0 << QList<int>{};
    }
    void meterTypeSelector() {
        QFETCH(int, windowType);
        QFETCH(int, item);
        QFETCH(QList<int>, asked);
        Bench b;
        QComboBox* selector = b.page->MeterTypeBox;
        QCOMPARE(selector->count(), 2);
        QCOMPARE(selector->itemText(0), QStringLiteral("512"));
        QCOMPARE(selector->itemText(1), QStringLiteral("513"));
        QSignalSpy spy(b.page.get(), &ConnectionPage::meterTypeChosen);
        b.ctx.meterType = windowType;
        b.page->applyMeterType();
        QCOMPARE(selector->currentText(), QString::number(windowType));
        QCOMPARE(spy.count(), 0);
        selector->setCurrentIndex(item);
        emit selector->activated(item);
        QList<int> got;
        for (const QList<QVariant>& signal : spy)
            got << signal.at(0).toInt();
        QCOMPARE(got, asked);
        QVERIFY(b.port.opened.isEmpty());
    }

    // A stored index outside the standard items, with no name kept, leaves the selector blank,
    // as it always did; the extra items are no place an index can point at.
    void storedIndexOutsideTheStandardItems_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("8") << 8;
        QTest::newRow("9") << 9;
        QTest::newRow("-1") << -1;
    }
    void storedIndexOutsideTheStandardItems() {
        QFETCH(int, index);
        Bench b;
        b.system.ports = {{"/dev/ttyUSB0", "CP2102"}};
        b.page->ComboBox3->showPopup();
        b.page->ComboBox3->hidePopup();
        b.page->restorePortChoice(index, QString());
        QCOMPARE(b.page->ComboBox3->currentText(), QString());
        QCOMPARE(b.page->portChoice().index, -1);
        QVERIFY(b.port.opened.isEmpty());
    }
};

QTEST_MAIN(TestConnectionPage)
#include "tst_connection_page.moc"
