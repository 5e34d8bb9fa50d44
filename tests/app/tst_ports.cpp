// The program's port above the serial layer: advice for a refused device, the device that went
// away and came back, and the port selector in the window.
#include "app/routing_port.h"
#include "base/error.h"
#include "link/port_access.h"
#include "link/port_settings.h"
#include "link/system_ports.h"
#include "params/connection_page.h"
#include "window_fixture.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <unistd.h>
#endif

using namespace orvital;

namespace {

// A serial device the test plugs in and pulls out. Like the real layer, it notices a pull
// either between exchanges (closed and marked lost at once) or at the next write.
struct FakeDevice final : SerialPort {
    bool present = true;
    int refuseWith = 0; // errno the next opens fail with; 0: open normally
    bool failNextWrite = false;
    QStringList opened;
    int writes = 0;
    bool open_ = false;
    bool lost_ = false;

    void pull(bool noticedAtOnce) {
        present = false;
        if (noticedAtOnce) {
            open_ = false;
            lost_ = true;
        } else {
            failNextWrite = true;
        }
    }
    void open(const QString& name) override {
        close();
        opened << name;
        if (refuseWith != 0)
            throw SerialError(name + QStringLiteral(": Error accessing specified device"),
                              refuseWith);
        if (!present)
            throw SerialError(name + QStringLiteral(": Error accessing specified device"), 2);
        open_ = true;
    }
    void close() override {
        open_ = false;
        lost_ = false;
    }
    bool isOpen() const override { return open_; }
    void setBaudRate(int) override {}
    int write(const std::uint8_t*, int n) override {
        if (!open_)
            throw SerialError(QStringLiteral("Port not open, unable to complete operation"), -1);
        if (failNextWrite) {
            failNextWrite = false;
            open_ = false;
            lost_ = true;
            throw SerialError(QStringLiteral("Write error"), 8);
        }
        ++writes;
        return n;
    }
    int read(std::uint8_t*, int) override { return 0; }
    int inputCount() override { return open_ ? 0 : -1; }
    int outputCount() override { return open_ ? 0 : -1; }
    int drainOutput(int) override { return 0; }
    void purgeInput() override {}
    void purgeOutput() override {}
    void setDtr(bool) override {
        if (!open_)
            throw SerialError(QStringLiteral("Port not open, unable to complete operation"), -1);
    }
    void setEventCharHandler(std::function<void()>) override {}
    bool deviceLost() const override { return lost_; }
};

QString errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}

const std::uint8_t Frame[7] = {0, 0, 0, 0, 0x21, 0x12, 0x34};

struct FakeSystemPorts final : SystemPorts {
    std::vector<SystemPortEntry> ports;
    std::vector<SystemPortEntry> list() const override { return ports; }
};

} // namespace

class TestPorts : public QObject {
    Q_OBJECT

private slots:
    // A device refused for lack of permission: the serial layer's message first, then how to
    // get access, naming the group that owns the device.
    void permissionRefusalTellsHowToGetAccess_data() {
        QTest::addColumn<QString>("device"); // "file": a device file of the test's
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("advised");
        QTest::newRow("refused, owner known") << "file" << int(EACCES) << true;
        QTest::newRow("refused, device not found") << "/nonexistent/ttyUSB9" << int(EACCES) << true;
        QTest::newRow("not there: no advice") << "/dev/ttyUSB9" << 2 << false;
        QTest::newRow("busy: no advice") << "file" << int(EBUSY) << false;
    }
    void permissionRefusalTellsHowToGetAccess() {
#ifndef Q_OS_UNIX
        QSKIP("the advice is for systems with device groups");
#else
        QFETCH(QString, device);
        QFETCH(int, code);
        QFETCH(bool, advised);
        QTemporaryDir folder;
        QString expectedGroup = QStringLiteral("dialout");
        if (device == "file") {
            device = folder.filePath(QStringLiteral("ttyUSB0"));
            QFile file(device);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            // A group of its own, so the advice is seen to name the device's group.
            if (const group* tty = ::getgrnam("tty"); tty && ::getuid() == 0)
                QCOMPARE(::chown(QFile::encodeName(device).constData(), uid_t(-1), tty->gr_gid), 0);
            expectedGroup = QFileInfo(device).group();
            QVERIFY(!expectedGroup.isEmpty());
        }
        FakeDevice fake;
        FakeDevice meter;
        fake.refuseWith = code;
        RoutingPort port(fake, meter);
        const QString message = errorOf([&] { port.open(device); });
        const QString layer =
            device + QStringLiteral(": Error accessing specified device (Error: %1) ").arg(code);
        QVERIFY2(message.startsWith(layer), qPrintable(message));
        QCOMPARE(message.contains(QStringLiteral("«%1»").arg(expectedGroup)), advised);
        QCOMPARE(message.contains(QStringLiteral("войдите в систему заново")), advised);
        if (!advised)
            QCOMPARE(message, layer);
        QVERIFY(!port.isOpen());
#endif
    }

    // The virtual meter is never refused for permission; its errors pass as they are.
    void virtualMeterErrorsPassUnchanged() {
        FakeDevice device;
        FakeDevice meter;
        meter.refuseWith = EACCES;
        RoutingPort port(device, meter);
        QCOMPARE(
            errorOf([&] { port.open(QStringLiteral("virtual")); }),
            QStringLiteral("virtual: Error accessing specified device (Error: %1) ").arg(EACCES));
        QCOMPARE(meter.opened, QStringList({"virtual"}));
        QVERIFY(device.opened.isEmpty());
    }

    // A pulled adapter: the next exchange gives the serial layer's error; the first exchange
    // after it is back opens it again by itself, once.
    void deviceBackIsOpenedAgain_data() {
        QTest::addColumn<bool>("noticedAtOnce");
        QTest::addColumn<int>("exchangesWhileAway");
        QTest::addColumn<QStringList>("errors");
        const QString away =
            QStringLiteral("/dev/ttyUSB0: Error accessing specified device (Error: 2) ");
        const QString writeError = QStringLiteral("Write error (Error: 8) ");
        QTest::newRow("noticed between exchanges, back at once") << true << 0 << QStringList();
        QTest::newRow("noticed between exchanges, one exchange away")
            << true << 1 << QStringList({away});
        QTest::newRow("noticed at the write, one exchange away")
            << false << 1 << QStringList({writeError});
        QTest::newRow("noticed at the write, three exchanges away")
            << false << 3 << QStringList({writeError, away, away});
    }
    void deviceBackIsOpenedAgain() {
        QFETCH(bool, noticedAtOnce);
        QFETCH(int, exchangesWhileAway);
        QFETCH(QStringList, errors);
        FakeDevice device;
        FakeDevice meter;
        RoutingPort port(device, meter);
        const QString name = QStringLiteral("/dev/ttyUSB0");
        port.open(name);
        QCOMPARE(port.write(Frame, 7), 7);

        device.pull(noticedAtOnce);
        QStringList seen;
        for (int i = 0; i < exchangesWhileAway; ++i)
            seen << errorOf([&] { port.write(Frame, 7); });
        QCOMPARE(seen, errors);
        QVERIFY(!port.isOpen());

        device.present = true;
        const int opensBefore = int(device.opened.size());
        QCOMPARE(errorOf([&] { QCOMPARE(port.write(Frame, 7), 7); }), QString());
        QVERIFY(port.isOpen());
        QCOMPARE(device.opened.size(), opensBefore + 1);
        QCOMPARE(device.opened.back(), name);
        // Once: the exchanges after it use the port as it is.
        QCOMPARE(port.write(Frame, 7), 7);
        QCOMPARE(device.opened.size(), opensBefore + 1);
        QCOMPARE(device.writes, 3);
    }

    // A port the operator closed, or one that never opened, is not opened behind his back.
    void closedPortIsNotOpenedAgain_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("closed") << "closed";
        QTest::newRow("failed to open") << "failed";
        QTest::newRow("lost, then closed by a port change") << "lost";
    }
    void closedPortIsNotOpenedAgain() {
        QFETCH(QString, how);
        FakeDevice device;
        FakeDevice meter;
        RoutingPort port(device, meter);
        if (how == "failed") {
            device.present = false;
            QVERIFY(!errorOf([&] { port.open(QStringLiteral("/dev/ttyUSB0")); }).isEmpty());
            device.present = true;
        } else {
            port.open(QStringLiteral("/dev/ttyUSB0"));
            if (how == "lost")
                device.pull(true);
            port.close();
        }
        const int opens = int(device.opened.size());
        QCOMPARE(errorOf([&] { port.write(Frame, 7); }),
                 QStringLiteral("Port not open, unable to complete operation (Error: -1) "));
        QCOMPARE(device.opened.size(), opens);
    }

    // In the window: a name typed into the selector opens on Enter, not per keystroke (the
    // partial names would each raise an error box).
    void typedNameInTheWindowOpensOnEnter() {
        test::Window w;
        auto& form = w.start(QString()); // the saved port is no device here
        QCOMPARE(w.errors().size(), 1);
        QVERIFY(!w.port.isOpen());
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QComboBox* selector = form.TabSheet7->ComboBox3;
        selector->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(selector->hasFocus());
        selector->lineEdit()->selectAll();
        QTest::keyClicks(selector->lineEdit(), QStringLiteral("virtual"));
        QCOMPARE(w.errors().size(), 1);
        QVERIFY(!w.port.isOpen());
        QTest::keyClick(selector->lineEdit(), Qt::Key_Return);
        QVERIFY(w.port.isOpen());
        QCOMPARE(w.errors().size(), 1);
        QVERIFY(w.dialogs.boxes.size() == 1); // no "Порт не существует или занят!" either
    }

    // In the window: the list shows the system's ports and the virtual meter; choosing the
    // virtual meter opens it at once.
    void portListInTheWindow() {
        test::Window w;
        auto& form = w.start(QString());
        FakeSystemPorts system;
        system.ports = {{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FT232R USB UART")}};
        form.TabSheet7->setSystemPorts(&system);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        PortSelector* selector = form.TabSheet7->ComboBox3;
        selector->showPopup();
        QCOMPARE(selector->count(), 10);
        QCOMPARE(selector->itemText(8), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(selector->itemText(9), QStringLiteral("virtual"));
        if (const QString folder = qEnvironmentVariable("ORVITAL_SHOTS"); !folder.isEmpty()) {
            // The list is a window of its own: drawn where it opens, over the window.
            QDir().mkpath(folder);
            QWidget* list = selector->view()->window();
            QPixmap shot = form.grab();
            const QPoint at = form.mapFromGlobal(list->mapToGlobal(QPoint(0, 0)));
            shot = shot.copy(0, 0, std::max(shot.width(), at.x() + list->width()),
                             std::max(shot.height(), at.y() + list->height()));
            QPainter painter(&shot);
            painter.drawPixmap(at, list->grab());
            painter.end();
            QVERIFY(shot.save(QDir(folder).filePath(QStringLiteral("port_list.png"))));
        }
        selector->hidePopup();
        selector->setCurrentIndex(9);
        QVERIFY(w.port.isOpen());
        QCOMPARE(w.errors().size(), 1); // only the start-up's
        QCOMPARE(selector->toolTip(), QStringLiteral("virtual"));
    }

    // An added port is kept under "PortName" beside Port=-1 and opened again at the next start.
    void addedPortOpenedAtTheNextStart() {
        test::Window w;
        w.writeFile(QStringLiteral("config/Brenvik.ini"), "[Options]\r\nPort=2\r\nSpeed=5\r\n");
        FakeSystemPorts system;
        system.ports = {{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("CP2102")}};
        {
            auto& form = w.start(QString());
            QCOMPARE(form.TabSheet7->ComboBox3->currentText(), portNames().at(2));
            form.TabSheet7->setSystemPorts(&system);
            form.TabSheet7->ComboBox3->showPopup();
            form.TabSheet7->ComboBox3->hidePopup();
            form.TabSheet7->ComboBox3->setCurrentIndex(9); // the virtual meter, after the adapter
            QVERIFY(w.port.isOpen());
            form.close();
        }
        QCOMPARE(w.readFile(QStringLiteral("config/Brenvik.ini")),
                 QByteArray("[Options]\r\nPort=-1\r\nSpeed=5\r\nPortName=virtual\r\n"));
        w.form.reset();
        w.port.close();
        auto& again = w.start(QString());
        QCOMPARE(again.TabSheet7->ComboBox3->currentText(), QStringLiteral("virtual"));
        QCOMPARE(again.TabSheet7->ComboBox3->currentIndex(), -1);
        QVERIFY(w.port.isOpen());
        QCOMPARE(w.errors().size(), 1); // only the first start's standard port, no device here
    }
};

QTEST_MAIN(TestPorts)
#include "tst_ports.moc"
