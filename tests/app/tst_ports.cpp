// The program's port above the serial layer: advice for a refused device, the device that went
// away and came back (also in the middle of a long operation in the window), and the port
// selector in the window.
#include "app/routing_port.h"
#include "base/error.h"
#include "link/port_access.h"
#include "link/port_settings.h"
#include "link/system_ports.h"
#include "params/connection_page.h"
#include "params/report_page.h"
#include "window_fixture.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <cerrno>
#include <optional>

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
    QString refusal = QStringLiteral("Error accessing specified device"); // their text
    bool failNextWrite = false;
    // The serial layer's error every write, or every look at the input, raises from now on.
    std::optional<SerialError> writeFails;
    std::optional<SerialError> inputFails;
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
            throw SerialError(name + QStringLiteral(": ") + refusal, refuseWith);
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
        if (writeFails)
            throw *writeFails;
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
    int inputCount() override {
        if (inputFails)
            throw *inputFails;
        return open_ ? 0 : -1;
    }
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

// The serial layer's own text: the first line of a box.
QString firstLine(const QString& text) {
    return text.section(u'\n', 0, 0);
}
QStringList firstLines(const QStringList& texts) {
    QStringList out;
    for (const QString& text : texts)
        out << firstLine(text);
    return out;
}

const std::uint8_t Frame[7] = {0, 0, 0, 0, 0x21, 0x12, 0x34};

struct FakeSystemPorts final : SystemPorts {
    std::vector<SystemPortEntry> ports;
    std::vector<SystemPortEntry> list() const override { return ports; }
};

// Where the serial layer finds a pulled adapter.
enum class Found {
    AtOnce,        // between exchanges: closed and marked lost before the next one starts
    AtWrite,       // the next write fails
    AwaitingReply, // the next request is written into nothing; the poll for its reply fails
};

// An adapter with the virtual meter behind it, so the replies are the meter's own, which the
// operator pulls out and plugs in again. Nothing written while it is out reaches the meter.
class MeterAdapter final : public SerialPort {
public:
    static inline const QString Name = QStringLiteral("/dev/ttyUSB0");

    explicit MeterAdapter(VirtualMeterPort& line) : line_(line) {}

    void pull(Found found) {
        present_ = false;
        found_ = found;
        if (found == Found::AtOnce)
            goAway();
    }
    void plugIn() { present_ = true; }
    int opens() const { return opens_; }

    void open(const QString& name) override {
        close();
        ++opens_;
        if (!present_)
            throw SerialError(name + QStringLiteral(": Error accessing specified device"), ENOENT);
        line_.open(VirtualMeterPort::DeviceName);
    }
    void close() override {
        line_.close();
        lost_ = false;
    }
    bool isOpen() const override { return line_.isOpen(); }
    void setBaudRate(int baud) override { line_.setBaudRate(baud); }
    int write(const std::uint8_t* data, int n) override {
        if (present_ || !isOpen())
            return line_.write(data, n);
        if (found_ != Found::AtWrite)
            return n;
        goAway();
        throw SerialError(Name + QStringLiteral(": Write error"), EIO);
    }
    int read(std::uint8_t* buffer, int n) override {
        awaitReply();
        return line_.read(buffer, n);
    }
    int inputCount() override {
        awaitReply();
        return line_.inputCount();
    }
    int outputCount() override { return line_.outputCount(); }
    int drainOutput(int timeoutMs) override { return line_.drainOutput(timeoutMs); }
    void purgeInput() override { line_.purgeInput(); }
    void purgeOutput() override { line_.purgeOutput(); }
    void setDtr(bool on) override { line_.setDtr(on); }
    void setEventCharHandler(std::function<void()> handler) override {
        line_.setEventCharHandler(std::move(handler));
    }
    bool deviceLost() const override { return lost_; }

private:
    void goAway() {
        line_.close();
        lost_ = true;
    }
    void awaitReply() {
        if (present_ || !isOpen())
            return;
        goAway();
        throw SerialError(Name + QStringLiteral(": Read error"), EIO);
    }

    VirtualMeterPort& line_;
    bool present_ = true;
    Found found_ = Found::AtOnce;
    bool lost_ = false;
    int opens_ = 0;
};

// A window wired as the program wires it: its port is the RoutingPort over the adapter.
struct AdapterWindow {
    test::Window w;
    MeterAdapter adapter{w.port};
    FakeDevice virtualMeter;
    RoutingPort port{adapter, virtualMeter};

    explicit AdapterWindow(bool plugged = true) {
        if (!plugged)
            adapter.pull(Found::AtOnce);
        w.form = std::make_unique<TMainForm>(AppContext{w.folder.path(), w.configFolder(), port,
                                                        w.clock, w.dialogs, MeterAdapter::Name,
                                                        w.oldConfigFolder});
    }
    ~AdapterWindow() { w.form.reset(); } // the window holds the port
};

enum class LongOperation { JournalsRead, Report, Export };

const QString OutputName = QStringLiteral("output.txt"); // of the report or the export

void runOperation(AdapterWindow& a, LongOperation operation) {
    test::Window& w = a.w;
    switch (operation) {
    case LongOperation::JournalsRead:
        w.showPage(11);
        w.form->BitBtn1->click();
        return;
    case LongOperation::Report: {
        w.showPage(13);
        const QStringList ticked = {"CheckBox36", "CheckBox47", "CheckBox49", "CheckBox71"};
        for (QCheckBox* box : w.form->findChild<ReportPage*>()->boxes())
            box->setChecked(ticked.contains(box->objectName()));
        break;
    }
    case LongOperation::Export:
        w.showPage(14);
        break;
    }
    w.dialogs.queueFileAnswer(w.path(OutputName));
    w.form->SpeedButton2->click();
}

// The first `count` sections of an INI file.
QByteArray firstSections(const QByteArray& ini, int count) {
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        end = ini.indexOf("\r\n[", end);
        if (end < 0)
            return ini;
        end += 2;
    }
    return ini.left(end);
}

QByteArray afterFirstLine(const QByteArray& text) {
    return text.mid(text.indexOf('\n') + 1);
}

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
        QVERIFY(!port.isOpen());
#endif
    }

    // Every error of the device's serial layer: its own text first, then one line on what to
    // check. An error with nothing to check passes as it is.
    void serialErrorsSayWhatToCheck_data() {
        QTest::addColumn<QString>("where"); // "open", "write" or "input"
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("advice"); // empty: none
        const QString access = QStringLiteral("Error accessing specified device");
        const QString missing =
            QStringLiteral("Порт /dev/ttyS1 не найден: проверьте, что адаптер подключён, и "
                           "выберите на странице «Связь» порт из списка.");
        const QString busy = QStringLiteral("Порт /dev/ttyS1 занят другой программой: закройте её "
                                            "или выберите на странице «Связь» другой порт.");
        const QString pulled = QStringLiteral(
            "Связь через порт /dev/ttyS1 прервана: проверьте, что адаптер "
            "подключён; после повторного подключения порт откроется при следующем обмене.");
#ifdef Q_OS_WIN
        // The system's codes: ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED (a COM port in use).
        QTest::newRow("no such device") << "open" << access << 2 << missing;
        QTest::newRow("held by another program") << "open" << access << 5 << busy;
#else
        QTest::newRow("no such device") << "open" << access << int(ENOENT) << missing;
        QTest::newRow("no UART behind the name") << "open" << access << int(EIO) << missing;
        QTest::newRow("held by another program") << "open" << access << int(EBUSY) << busy;
        QTest::newRow("no rights")
            << "open" << access << int(EACCES) << permissionAdvice(QStringLiteral("/dev/ttyS1"));
#endif
        QTest::newRow("not a device")
            << "open" << QStringLiteral("Invalid device handle, access denied") << -1
            << QStringLiteral("/dev/ttyS1 — не последовательный порт: выберите на странице "
                              "«Связь» порт из списка.");
        QTest::newRow("line settings refused")
            << "open" << QStringLiteral("Error updating DataControlBlock") << 22 << QString();
        QTest::newRow("no port open")
            << "write" << QStringLiteral("Port not open, unable to complete operation") << -1
            << QStringLiteral("Порт не открыт: выберите на странице «Связь» порт, который "
                              "открывается.");
        QTest::newRow("adapter pulled at the write")
            << "write" << QStringLiteral("Write error") << 9 << pulled;
        QTest::newRow("adapter stalled")
            << "write" << QStringLiteral("Write error") << -1 << pulled;
        QTest::newRow("adapter pulled awaiting the reply")
            << "input" << QStringLiteral("Read error") << int(EIO) << pulled;
    }
    void serialErrorsSayWhatToCheck() {
        QFETCH(QString, where);
        QFETCH(QString, text);
        QFETCH(int, code);
        QFETCH(QString, advice);
        const QString name = QStringLiteral("/dev/ttyS1");
        const SerialError layer(name + QStringLiteral(": ") + text, code);
        FakeDevice device;
        FakeDevice meter;
        RoutingPort port(device, meter);
        QString message;
        if (where == "open") {
            device.refuseWith = code;
            device.refusal = text;
            message = errorOf([&] { port.open(name); });
        } else {
            port.open(name);
            (where == "write" ? device.writeFails : device.inputFails) = layer;
            message = errorOf([&] {
                if (where == "write")
                    port.write(Frame, 7);
                else
                    port.inputCount();
            });
        }
        QCOMPARE(message, advice.isEmpty() ? layer.message()
                                           : layer.message() + QStringLiteral("\n\n") + advice);

        // The virtual meter's errors are never advised.
        FakeDevice none;
        FakeDevice virtualMeter;
        virtualMeter.writeFails = SerialError(text, code);
        RoutingPort demo(none, virtualMeter);
        demo.open(QStringLiteral("virtual"));
        QCOMPARE(errorOf([&] { demo.write(Frame, 7); }), SerialError(text, code).message());
    }

    // A port that does not open, at start-up or when chosen on "Связь", says so in the status
    // bar too, with its name; one that opens when chosen says that instead.
    void failedOpenShowsInTheStatusBar() {
        test::Window w;
        auto& form = w.start(QString()); // the saved port, /dev/ttyS1: no device here
        QCOMPARE(w.errors().size(), 1);
        QCOMPARE(w.status(), QStringLiteral("Порт не открыт: ") + portNames().at(1));
        QComboBox* selector = form.TabSheet7->ComboBox3;
        selector->setEditText(QStringLiteral("virtual"));
        selector->lineEdit()->setModified(true);
        emit selector->lineEdit()->editingFinished();
        QVERIFY(w.port.isOpen());
        QCOMPARE(w.status(), QStringLiteral("Порт открыт: virtual"));
        selector->setCurrentIndex(4);
        QCOMPARE(w.errors().size(), 2);
        QVERIFY(!w.port.isOpen());
        QCOMPARE(w.status(), QStringLiteral("Порт не открыт: ") + portNames().at(4));
    }

    // In the window the box of a pulled adapter at start-up carries the advice.
    void startUpBoxCarriesTheAdvice() {
        AdapterWindow a(false);
        QCOMPARE(
            a.w.errors(),
            QStringList(
                {MeterAdapter::Name +
                 QStringLiteral(": Error accessing specified device (Error: %1) ").arg(ENOENT) +
                 QStringLiteral("\n\n") + portAdvice(PortTrouble::Missing, MeterAdapter::Name)}));
        QCOMPARE(a.w.status(), QStringLiteral("Порт не открыт: ") + MeterAdapter::Name);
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
        QCOMPARE(firstLines(seen), errors);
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

    // An adapter pulled in the middle of a long operation: one error box with the serial
    // layer's text, however many exchanges and repeats were still to come; nothing more goes on
    // the line, the progress box closes and the window takes the next click. The report keeps
    // the groups it finished, the export the file there was. Plugged in again, the next run
    // opens it once, raises DTR and goes through whole.
    void pulledDuringALongOperation_data() {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("pulledAfter"); // exchanges done; below 0: before the end
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("sectionsKept"); // of the report
        struct Row {
            const char* name;
            LongOperation operation;
            int pulledAfter;
            int sectionsKept;
        };
        const Row rows[] = {
            {"journals read, before the first exchange", LongOperation::JournalsRead, 0, 0},
            {"journals read, after the first journal", LongOperation::JournalsRead, 64, 0},
            {"journals read, before the last exchange", LongOperation::JournalsRead, -1, 0},
            {"report, at the presence check", LongOperation::Report, 0, 1},
            {"report, after the maxima", LongOperation::Report, 4, 2},
            {"report, inside the power journal", LongOperation::Report, 40, 2},
            {"report, before the last group", LongOperation::Report, -1, 3},
            {"export, at the serial number", LongOperation::Export, 0, 0},
            {"export, after the serial number", LongOperation::Export, 1, 0},
            {"export, inside the days", LongOperation::Export, 100, 0},
            {"export, before the last block", LongOperation::Export, -1, 0},
        };
        const std::pair<const char*, Found> founds[] = {
            {"found at once", Found::AtOnce},
            {"found at the write", Found::AtWrite},
            {"found awaiting the reply", Found::AwaitingReply},
        };
        for (const Row& row : rows)
            for (const auto& [how, found] : founds)
                QTest::addRow("%s, %s", row.name, how)
                    << int(row.operation) << row.pulledAfter << int(found) << row.sectionsKept;
    }
    void pulledDuringALongOperation() {
        QFETCH(int, operation);
        QFETCH(int, pulledAfter);
        QFETCH(int, found);
        QFETCH(int, sectionsKept);
        const auto op = LongOperation(operation);

        // The same run on an adapter that stays in.
        AdapterWindow whole;
        runOperation(whole, op);
        QVERIFY(whole.w.dialogs.boxes.empty());
        const QStringList wholeRequests = whole.w.requests();
        const QByteArray wholeFile = whole.w.readFile(OutputName);
        if (pulledAfter < 0)
            pulledAfter += int(wholeRequests.size());

        AdapterWindow a;
        test::Window& w = a.w;
        const QByteArray older = QByteArrayLiteral("older export\r\n");
        if (op == LongOperation::Export)
            w.writeFile(OutputName, older);
        w.meter.clearRequests();
        // The first update is the box's opening; one follows every exchange.
        // Pulled before the first exchange: before the operation starts, as the box may only
        // come up once the first request is out.
        if (pulledAfter == 0)
            a.adapter.pull(Found(found));
        w.dialogs.onProgressUpdate = [&](int updates) {
            if (pulledAfter > 0 && updates == pulledAfter + 1)
                a.adapter.pull(Found(found));
        };
        runOperation(a, op);
        w.dialogs.onProgressUpdate = nullptr;

        const QString errors[] = {
            // by where it is found: the re-open refused, the write, the poll for the reply
            QStringLiteral(": Error accessing specified device (Error: %1) ").arg(ENOENT),
            QStringLiteral(": Write error (Error: %1) ").arg(EIO),
            QStringLiteral(": Read error (Error: %1) ").arg(EIO),
        };
        QCOMPARE(firstLines(w.errors()), QStringList({MeterAdapter::Name + errors[found]}));
        QCOMPARE(int(w.dialogs.boxes.size()), 1);
        // The advised error is still the serial layer's: the panel says so, not "Посылка
        // запроса...".
        QCOMPARE(w.status(), QStringLiteral("Ошибка порта!"));
        QCOMPARE(int(w.meter.requests().size()), pulledAfter);
        QVERIFY(w.dialogs.progressLogs.size() <= 1);
        QVERIFY(w.dialogs.progressLogs.empty() || !w.dialogs.progressLogs[0].open);
        QVERIFY(!w.form->operationRunning());
        if (op == LongOperation::Report)
            QCOMPARE(w.readFile(OutputName), firstSections(wholeFile, sectionsKept));
        if (op == LongOperation::Export)
            QCOMPARE(w.readFile(OutputName), older);

        // Plugged in again.
        a.adapter.plugIn();
        const int opens = a.adapter.opens();
        const std::size_t dtr = w.port.dtrChanges().size();
        w.meter.clearRequests();
        runOperation(a, op);
        QCOMPARE(int(w.dialogs.boxes.size()), 1);
        QCOMPARE(a.adapter.opens(), opens + 1);
        QCOMPARE(w.port.dtrChanges().size(), dtr + 1);
        QVERIFY(w.port.dtrChanges().back());
        QCOMPARE(w.requests(), wholeRequests);
        // The export's first line is the time of the run.
        QCOMPARE(afterFirstLine(w.readFile(OutputName)), afterFirstLine(wholeFile));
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
        QCOMPARE(firstLine(errorOf([&] { port.write(Frame, 7); })),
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
