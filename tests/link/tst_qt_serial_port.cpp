// The production serial adapter over a real line, with the virtual meter answering on the other
// end, so the adapter itself is exercised and not only fakes. On Linux the line is a
// pseudo-terminal; on Windows it is two COM ports joined back to back that the test runner names
// in ORVITAL_TEST_COM_PAIR ("COM5,COM6": the program's port, then the meter's). This test runs
// on real time: the line is a real device.
#include "base/error.h"
#include "link/clock.h"
#include "link/crc.h"
#include "link/meter_link.h"
#include "link/port_access.h"
#include "link/qt_serial_port.h"
#include "sim/virtual_meter.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>
#else
#include <windows.h>
#endif

using namespace orvital;

namespace {

// Collects the bytes the meter hears until they form a frame with a valid CRC.
class FrameCollector {
public:
    // A whole frame when the bytes complete one.
    std::optional<QByteArray> take(const char* bytes, int n) {
        pending_.append(bytes, n);
        if (pending_.size() < 7)
            return std::nullopt;
        const auto crc = crc16(reinterpret_cast<const std::uint8_t*>(pending_.constData()),
                               std::size_t(pending_.size() - 2));
        if (std::uint8_t(pending_[pending_.size() - 2]) != (crc & 0xFF) ||
            std::uint8_t(pending_[pending_.size() - 1]) != (crc >> 8))
            return std::nullopt;
        return std::exchange(pending_, QByteArray());
    }

private:
    QByteArray pending_;
};

#ifdef Q_OS_UNIX
// The meter's end of the pseudo-terminal: collects bytes until they form a frame with a valid
// CRC and answers it, as a meter on a cable would. It can also go away like a pulled adapter:
// both ends of the terminal closed, so the device the program holds is hung up and its name
// is gone.
class LineMeter {
public:
    // hangUpOnFrame > 0: that frame is heard but never answered; the line goes instead.
    explicit LineMeter(int hangUpOnFrame = 0) : hangUpOnFrame_(hangUpOnFrame) {
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
            return;
        slavePath_ = QString::fromLocal8Bit(::ttyname(slave_));
        thread_ = std::thread([this] { run(); });
    }
    ~LineMeter() { hangUp(); }
    // The device the program opens.
    QString slavePath() const { return slavePath_; }
    int frames() const { return frames_; }
    // Bytes the meter's side sends unasked (noise, a burst holding the event character).
    void send(const QByteArray& bytes) {
        [[maybe_unused]] auto n = ::write(master_, bytes.constData(), size_t(bytes.size()));
    }
    // The line goes between two exchanges.
    void hangUp() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        closeEnds();
    }

private:
    void closeEnds() {
        for (int* fd : {&master_, &slave_})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
    }

    void run() {
        SystemClock clock;
        VirtualMeter meter(clock);
        FrameCollector collector;
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char chunk[256];
            const auto n = ::read(master_, chunk, sizeof chunk);
            if (n <= 0)
                continue;
            const auto frame = collector.take(chunk, int(n));
            if (!frame)
                continue;
            if (++frames_ == hangUpOnFrame_) {
                closeEnds();
                return;
            }
            if (const auto reply = meter.handle(*frame))
                send(*reply);
        }
    }

    int master_ = -1;
    int slave_ = -1;
    const int hangUpOnFrame_;
    QString slavePath_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> frames_{0};
};
#else
// The two COM ports of the pair, the program's first; empty without a pair.
QStringList comPair() {
    const QStringList pair =
        qEnvironmentVariable("ORVITAL_TEST_COM_PAIR").split(u',', Qt::SkipEmptyParts);
    return pair.size() == 2 ? pair : QStringList();
}

// The meter's end: the second port of the pair, answering every frame it hears.
class LineMeter {
public:
    LineMeter() {
        const QStringList pair = comPair();
        if (pair.isEmpty())
            return;
        const QString device = QStringLiteral("\\\\.\\") + pair[1];
        handle_ = CreateFileW(reinterpret_cast<const wchar_t*>(device.utf16()),
                              GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE)
            return;
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        GetCommState(handle_, &dcb);
        dcb.BaudRate = 38400;
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        dcb.fBinary = TRUE;
        SetCommState(handle_, &dcb);
        // A read returns what has come, or after 20 ms without a byte.
        COMMTIMEOUTS timeouts{MAXDWORD, MAXDWORD, 20, 0, 0};
        SetCommTimeouts(handle_, &timeouts);
        PurgeComm(handle_, PURGE_RXCLEAR | PURGE_TXCLEAR);
        programPort_ = pair[0];
        thread_ = std::thread([this] { run(); });
    }
    ~LineMeter() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    QString slavePath() const { return programPort_; }
    int frames() const { return frames_; }
    void send(const QByteArray& bytes) {
        DWORD written = 0;
        WriteFile(handle_, bytes.constData(), DWORD(bytes.size()), &written, nullptr);
    }

private:
    void run() {
        SystemClock clock;
        VirtualMeter meter(clock);
        FrameCollector collector;
        while (!stop_) {
            char chunk[256];
            DWORD n = 0;
            if (!ReadFile(handle_, chunk, sizeof chunk, &n, nullptr) || n == 0)
                continue;
            const auto frame = collector.take(chunk, int(n));
            if (!frame)
                continue;
            ++frames_;
            if (const auto reply = meter.handle(*frame))
                send(*reply);
        }
    }

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    QString programPort_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> frames_{0};
};
#endif

#ifdef Q_OS_WIN
const QString MissingPort = QStringLiteral("COM99");
// Wine lets a COM port be opened twice; Windows refuses the second open with error 5.
bool secondOpenRefused() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr;
}
#define REQUIRE_EXCLUSIVE_OPEN()                                                                   \
    if (!secondOpenRefused())                                                                      \
        QSKIP("Wine opens a COM port twice; Windows refuses the second open");
#else
const QString MissingPort = QStringLiteral("/dev/no-such-port");
#define REQUIRE_EXCLUSIVE_OPEN()
#endif

// The line every test needs; without the runner's COM pair the test says what it misses.
#ifdef Q_OS_WIN
#define REQUIRE_LINE(meter)                                                                        \
    if ((meter).slavePath().isEmpty())                                                             \
        QSKIP("needs two COM ports joined back to back, named in ORVITAL_TEST_COM_PAIR");
#else
#define REQUIRE_LINE(meter) QVERIFY(!(meter).slavePath().isEmpty())
#endif

QString errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}

// What the operator is told to check for the serial layer's error of an action; -1: no error.
int troubleOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const SerialError& e) {
        return int(portTrouble(e));
    }
    return -1;
}

} // namespace

Q_DECLARE_METATYPE(PortTrouble)

class TestQtSerialPort : public QObject {
    Q_OBJECT

private slots:
    void exchangesWithTheMeterOverAPty() {
        LineMeter meter;
        REQUIRE_LINE(meter);
        QtSerialPort port;
        port.setBaudRate(38400);
        port.open(meter.slavePath());
        QVERIFY(port.isOpen());
        port.setDtr(false);
        port.setDtr(true);

        SystemClock clock;
        MeterLink link(port, clock);
        QString status;
        link.setWiring({[] { return QStringLiteral("0"); }, [] { return 0; }, [] { return false; },
                        [] { return 7; }, [&](const QString& s) { status = s; }});

        link.beginRequest(0x21);
        link.TxCount = 5;
        QVERIFY(link.IssueCommand());
        QCOMPARE(status, QStringLiteral("Обмен состоялся"));
        QCOMPARE(link.RxCount, 14);
        QCOMPARE(link.RxBuf[4], 0x21);

        link.beginRequest(0x75); // write the meter's timeout setting, then read it back
        link.TxBuf[5] = 25;
        link.TxCount = 6;
        QVERIFY(link.IssueCommand());
        link.beginRequest(0x82);
        link.TxCount = 5;
        QVERIFY(link.IssueCommand());
        QCOMPARE(link.RxBuf[5], 25);
        QCOMPARE(meter.frames(), 3);
        QCOMPARE(port.outputCount(), 0);
        QCOMPARE(port.inputCount(), 0);
    }

    // The line goes in the middle of a run of exchanges, as when an adapter is pulled: the
    // exchange that meets it ends at once with the serial layer's error, the port is left closed
    // and marked lost, and once the line is back under its name, opening it again makes the
    // next exchange work. A pseudo-terminal comes back under a new number, so the test reaches it
    // through a link that keeps its name and goes with the line, as /dev/serial/by-id does for
    // an adapter.
    void lineGoesInARun_data() {
        QTest::addColumn<int>("answered");       // exchanges done before the line goes
        QTest::addColumn<bool>("awaitingReply"); // it goes while a request waits for its reply
        QTest::addColumn<QString>("error");
        const QString notOpen =
            QStringLiteral("Port not open, unable to complete operation (Error: -1) ");
        const QString readError = QStringLiteral("Read error (Error: %1) ").arg(EIO);
        QTest::newRow("between exchanges, after 1") << 1 << false << notOpen;
        QTest::newRow("between exchanges, after 4") << 4 << false << notOpen;
        QTest::newRow("awaiting the first reply") << 0 << true << readError;
        QTest::newRow("awaiting the fourth reply") << 3 << true << readError;
    }
    void lineGoesInARun() {
#ifdef Q_OS_WIN
        QSKIP("a COM port cannot be made to vanish here; needs a USB adapter pulled by hand");
#else
        QFETCH(int, answered);
        QFETCH(bool, awaitingReply);
        QFETCH(QString, error);
        QTemporaryDir folder;
        const QString name = folder.filePath(QStringLiteral("ttyMeter"));
        auto meter = std::make_unique<LineMeter>(awaitingReply ? answered + 1 : 0);
        QVERIFY(QFile::link(meter->slavePath(), name));
        QtSerialPort port;
        port.setBaudRate(38400);
        port.open(name);

        SystemClock clock;
        MeterLink link(port, clock);
        link.setWiring({[] { return QStringLiteral("0"); }, [] { return 0; }, [] { return false; },
                        [] { return 7; }, [](const QString&) {}});
        // Failed exchanges go on, as the report's repeats do; an error ends the run.
        int done = 0;
        QStringList errors;
        QElapsedTimer last;
        for (int i = 0; i < 8 && errors.isEmpty(); ++i) {
            if (i == answered && !awaitingReply)
                meter->hangUp();
            link.beginRequest(0x21);
            link.TxCount = 5;
            last.start();
            if (const QString e = errorOf([&] { done += link.IssueCommand(); }); !e.isEmpty())
                errors << e;
        }
        QCOMPARE(done, answered);
        QCOMPARE(errors, QStringList({name + QStringLiteral(": ") + error}));
        QVERIFY2(last.elapsed() < 1000, qPrintable(QString::number(last.elapsed())));
        QVERIFY(!port.isOpen());
        QVERIFY(port.deviceLost());

        // While it is away its name is gone; then it is back under the same name.
        QVERIFY(QFile::remove(name));
        QCOMPARE(errorOf([&] { port.open(name); }),
                 name +
                     QStringLiteral(": Error accessing specified device (Error: %1) ").arg(ENOENT));
        meter = std::make_unique<LineMeter>();
        QVERIFY(QFile::link(meter->slavePath(), name));
        port.open(name);
        port.setDtr(true);
        QVERIFY(!port.deviceLost());
        link.beginRequest(0x21);
        link.TxCount = 5;
        QVERIFY(link.IssueCommand());
#endif
    }

    void eventCharacterIsDeliveredLater() {
        LineMeter meter;
        REQUIRE_LINE(meter);
        QtSerialPort port;
        port.setBaudRate(38400);
        port.open(meter.slavePath());
        int notified = 0;
        port.setEventCharHandler([&] { ++notified; });
        meter.send(QByteArray(60, '\x00'));
        // Waited for without the event loop (the bytes may come in pieces), as an exchange waits.
        QElapsedTimer waited;
        waited.start();
        while (port.inputCount() < 60 && waited.elapsed() < 5000)
            QThread::msleep(5);
        QCOMPARE(port.inputCount(), 60);
        QCOMPARE(notified, 0); // never inside a port call
        QTRY_COMPARE(notified, 1);

        SystemClock clock;
        MeterLink link(port, clock);
        link.Comm1RxFlag();
        QCOMPARE(port.inputCount(), 0);
        QCOMPARE(link.RxCount, 60);
    }

    // Every error box of the layer starts with the device's name, so the operator sees which
    // port failed; with no name yet there is none to show.
    void refusals() {
        QtSerialPort port;
        const std::uint8_t byte = 0;
        QCOMPARE(errorOf([&] { port.write(&byte, 1); }),
                 QStringLiteral("Port not open, unable to complete operation (Error: -1) "));
        QCOMPARE(errorOf([&] { port.open(MissingPort); }),
                 MissingPort + QStringLiteral(": Error accessing specified device (Error: 2) "));
#ifdef Q_OS_UNIX
        QCOMPARE(errorOf([&] { port.open(QStringLiteral("no-such-port")); }),
                 QStringLiteral("no-such-port: Error accessing specified device (Error: 2) "));
#endif
        QCOMPARE(errorOf([&] { port.open(QString()); }),
                 QStringLiteral("Error accessing specified device (Error: 2) "));
        // A file nobody holds open: Windows refuses one that is open as in use.
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("file.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(errorOf([&] { port.open(file.fileName()); }),
                 file.fileName() +
                     QStringLiteral(": Invalid device handle, access denied (Error: -1) "));
        QVERIFY(!port.isOpen());

        QCOMPARE(errorOf([&] { port.write(&byte, 1); }),
                 file.fileName() +
                     QStringLiteral(": Port not open, unable to complete operation (Error: -1) "));
        QCOMPARE(errorOf([&] { port.setDtr(true); }),
                 file.fileName() +
                     QStringLiteral(": Port not open, unable to complete operation (Error: -1) "));
        QVERIFY(!port.deviceLost());
        QCOMPARE(port.inputCount(), -1);
        QCOMPARE(port.outputCount(), -1);
        port.purgeInput(); // nothing when not open
        port.purgeOutput();
        port.close();
    }

    // The errors the real layer raises are the ones the advice table knows, by text and code.
    void layerErrorsTellTheTrouble_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<PortTrouble>("trouble");
        QTest::newRow("no such device") << "missing" << PortTrouble::Missing;
        QTest::newRow("held by another port") << "busy" << PortTrouble::Busy;
        QTest::newRow("a regular file") << "file" << PortTrouble::NotSerial;
        QTest::newRow("written while closed") << "closed" << PortTrouble::NotOpen;
        QTest::newRow("line hung up") << "hung up" << PortTrouble::Pulled;
    }
    void layerErrorsTellTheTrouble() {
        QFETCH(QString, how);
        QFETCH(PortTrouble, trouble);
        LineMeter meter;
        QtSerialPort port;
        QtSerialPort other;
        // A file nobody holds open: Windows refuses one that is open as in use.
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("file.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const std::uint8_t byte = 0;
        int found = -1;
        if (how == "missing") {
            found = troubleOf([&] { port.open(MissingPort); });
        } else if (how == "busy") {
            REQUIRE_LINE(meter);
            REQUIRE_EXCLUSIVE_OPEN();
            other.open(meter.slavePath());
            found = troubleOf([&] { port.open(meter.slavePath()); });
        } else if (how == "file") {
            found = troubleOf([&] { port.open(file.fileName()); });
        } else if (how == "closed") {
            found = troubleOf([&] { port.write(&byte, 1); });
        } else {
#ifdef Q_OS_WIN
            QSKIP("a COM port cannot be hung up here; needs a USB adapter pulled by hand");
#else
            port.open(meter.slavePath());
            meter.hangUp();
            found = troubleOf([&] {
                for (int i = 0; i < 100; ++i) {
                    port.inputCount();
                    QThread::msleep(10);
                }
            });
#endif
        }
        QCOMPARE(found, int(trouble));
    }

    void secondOpenOfABusyPortFails() {
        LineMeter meter;
        REQUIRE_LINE(meter);
        REQUIRE_EXCLUSIVE_OPEN();
        QtSerialPort first;
        first.open(meter.slavePath());
        QtSerialPort second;
        QVERIFY(!errorOf([&] { second.open(meter.slavePath()); }).isEmpty());
        QVERIFY(!second.isOpen());
    }
};

QTEST_GUILESS_MAIN(TestQtSerialPort)
#include "tst_qt_serial_port.moc"
