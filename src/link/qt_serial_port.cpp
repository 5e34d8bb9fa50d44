#include "link/qt_serial_port.h"

#include "base/error.h"
#include "link/port_access.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <thread>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace orvital {

namespace {

const QString AccessErrorText = QLatin1String(SerialText::Access);
const QString HandleErrorText = QLatin1String(SerialText::Handle);
const QString WriteErrorText = QLatin1String(SerialText::Write);
const QString ReadErrorText = QLatin1String(SerialText::Read);
const QString NotOpenText = QLatin1String(SerialText::NotOpen);
const QString DcbErrorText = QLatin1String(SerialText::Dcb);
const QString BuffersErrorText = QLatin1String(SerialText::Buffers);

constexpr char EventChar = 0x00;

} // namespace

QtSerialPort::QtSerialPort(QObject* parent) : QObject(parent) {
    connect(&port_, &QSerialPort::readyRead, this, &QtSerialPort::scanForEventChar);
    // Between exchanges a pulled adapter shows up here, from the event loop.
    connect(&port_, &QSerialPort::errorOccurred, this, [this] { dropIfGone(); });
}

void QtSerialPort::fail(const QString& text, int code) const {
    throw SerialError(name_.isEmpty() ? text : name_ + QStringLiteral(": ") + text, code);
}

bool QtSerialPort::dropIfGone() {
    if (!port_.isOpen())
        return false;
    bool gone = port_.error() == QSerialPort::ResourceError;
#ifdef Q_OS_WIN
    // The driver of many USB adapters fails the I/O of a port pulled out with "access denied",
    // which Qt reports as a permission error; a port already open cannot lose its rights.
    gone = gone || port_.error() == QSerialPort::PermissionError;
#endif
    if (!gone)
        return false;
    drop();
    return true;
}

void QtSerialPort::drop() {
    port_.close();
    scanned_ = 0;
    lost_ = true;
}

QtSerialPort::~QtSerialPort() {
    close();
}

void QtSerialPort::open(const QString& deviceName) {
    close();
    name_ = deviceName.trimmed();
    if (name_.isEmpty())
        fail(AccessErrorText, 2);
#ifdef Q_OS_UNIX
    struct stat info {};
    const QByteArray path = QFile::encodeName(devicePathOf(deviceName));
    if (::stat(path.constData(), &info) != 0)
        fail(AccessErrorText, errno);
    // A regular file or a folder would "open" but is no line to a meter.
    if (!S_ISCHR(info.st_mode))
        fail(HandleErrorText, -1);
    // Told apart from a busy port, so the operator can be told how to get access.
    if (::access(path.constData(), R_OK | W_OK) != 0)
        fail(AccessErrorText, errno);
#endif
#ifdef Q_OS_WIN
    // Qt says only "not found" or "permission" in its own numbers; the system's code is what the
    // operator and the advice go by: 2 for no such port, 5 for one another program holds. A
    // device that opens but keeps no line settings is no serial port.
    {
        QString system = QDir::toNativeSeparators(devicePathOf(deviceName));
        if (!system.startsWith(QLatin1String("\\\\.\\")))
            system.prepend(QLatin1String("\\\\.\\"));
        const HANDLE probe =
            CreateFileW(reinterpret_cast<const wchar_t*>(system.utf16()),
                        GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (probe == INVALID_HANDLE_VALUE)
            fail(AccessErrorText, int(GetLastError()));
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        const bool serial = GetCommState(probe, &dcb) != 0;
        CloseHandle(probe);
        if (!serial)
            fail(HandleErrorText, -1);
    }
#endif
    port_.setPortName(devicePathOf(deviceName));
    errno = 0;
    if (!port_.open(QIODevice::ReadWrite)) {
#ifdef Q_OS_WIN
        // Taken between the look above and now.
        const int code = port_.error() == QSerialPort::DeviceNotFoundError ? ERROR_FILE_NOT_FOUND
                         : port_.error() == QSerialPort::PermissionError   ? ERROR_ACCESS_DENIED
                                                                           : int(port_.error());
#else
        int code = errno != 0 ? errno : int(port_.error());
        // Qt refuses a device another program has locked with a permission error and whatever
        // errno its lock file left (ENOENT, which would read as "no such device"); the device is
        // there and ours to open, so it is busy.
        if (port_.error() == QSerialPort::PermissionError && code != EACCES && code != EPERM)
            code = EBUSY;
#endif
        fail(AccessErrorText, code);
    }
    const bool configured = port_.setBaudRate(baud_) && port_.setDataBits(QSerialPort::Data8) &&
                            port_.setParity(QSerialPort::NoParity) &&
                            port_.setStopBits(QSerialPort::OneStop) &&
                            port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        const int code = int(port_.error());
        port_.close();
        fail(DcbErrorText, code);
    }
    port_.setReadBufferSize(InputBufferSize);
    if (port_.readBufferSize() != InputBufferSize) {
        port_.close();
        fail(BuffersErrorText, -1);
    }
    port_.clear();
    scanned_ = 0;
}

void QtSerialPort::close() {
    if (port_.isOpen())
        port_.close();
    scanned_ = 0;
    lost_ = false;
}

bool QtSerialPort::isOpen() const {
    return port_.isOpen();
}

void QtSerialPort::setBaudRate(int baud) {
    baud_ = baud;
    if (port_.isOpen() && !port_.setBaudRate(baud))
        fail(DcbErrorText, int(port_.error()));
}

void QtSerialPort::pump() {
    if (!port_.isOpen())
        return;
    port_.waitForReadyRead(0);
#ifdef Q_OS_UNIX
    // A line whose far end went away may only say so by a hang-up, without data, which Qt's
    // wait does not take for an event; the exchange would poll a dead line to its end.
    if (port_.isOpen()) {
        pollfd line{int(port_.handle()), POLLIN, 0};
        if (::poll(&line, 1, 0) > 0 && (line.revents & POLLHUP) != 0)
            drop();
    }
#endif
    // Gone in the middle of an exchange: its request is lost, so it ends here with the error
    // rather than as a meter that did not answer. The port is closed from now on. A hung-up
    // line reads as EIO.
    if (lost_)
        fail(ReadErrorText, EIO);
}

int QtSerialPort::write(const std::uint8_t* data, int n) {
    if (!port_.isOpen())
        fail(NotOpenText, -1);
    if (port_.write(reinterpret_cast<const char*>(data), n) != n) {
        const int code = int(port_.error());
        dropIfGone();
        fail(WriteErrorText, code);
    }
    QElapsedTimer timer;
    timer.start();
    while (port_.bytesToWrite() > 0) {
        const qint64 left = CompletionBoundMs - timer.elapsed();
        if (left <= 0 || !port_.waitForBytesWritten(int(left))) {
            const int code = int(port_.error());
            if (dropIfGone())
                fail(WriteErrorText, code);
            return port_.bytesToWrite() > 0 ? -1 : n;
        }
    }
    // The adapter went away while the bytes went out and Qt's error notice closed the port
    // within the wait: the request never reached the line.
    if (lost_)
        fail(WriteErrorText, int(QSerialPort::ResourceError));
    return n;
}

int QtSerialPort::read(std::uint8_t* buffer, int n) {
    if (!port_.isOpen())
        fail(NotOpenText, -1);
    pump();
    const qint64 got = port_.read(reinterpret_cast<char*>(buffer), n);
    if (got < 0) {
        dropIfGone();
        return -1;
    }
    scanned_ = std::max<qint64>(0, scanned_ - got);
    return int(got);
}

int QtSerialPort::inputCount() {
    if (!port_.isOpen())
        return -1;
    pump();
    return int(port_.bytesAvailable());
}

int QtSerialPort::outputCount() {
    if (!port_.isOpen())
        return -1;
    qint64 count = port_.bytesToWrite();
#ifdef Q_OS_UNIX
    // Bytes the driver holds but the UART has not sent yet count too: the pre-wait of an
    // exchange must start when the request is on the line.
    int driverQueue = 0;
    if (::ioctl(int(port_.handle()), TIOCOUTQ, &driverQueue) == 0)
        count += driverQueue;
#elif defined(Q_OS_WIN)
    // The driver's queue, as the system counts it.
    DWORD errors = 0;
    COMSTAT status{};
    if (ClearCommError(HANDLE(port_.handle()), &errors, &status))
        count += qint64(status.cbOutQue);
#endif
    return int(count);
}

int QtSerialPort::drainOutput(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (port_.isOpen() && port_.bytesToWrite() > 0) {
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0 || !port_.waitForBytesWritten(int(left)))
            break;
    }
    // The driver's own queue has no blocking wait with a bound; poll it finely.
    while (outputCount() > 0 && timer.elapsed() < timeoutMs)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return outputCount();
}

void QtSerialPort::purgeInput() {
    if (!port_.isOpen())
        return;
    port_.clear(QSerialPort::Input);
    scanned_ = 0;
}

void QtSerialPort::purgeOutput() {
    if (port_.isOpen())
        port_.clear(QSerialPort::Output);
}

void QtSerialPort::setDtr(bool on) {
    if (!port_.isOpen())
        fail(NotOpenText, -1);
    // A line without modem control (a pseudo-terminal, some USB adapters) refuses DTR; that is
    // no reason to stop the operator.
    port_.setDataTerminalReady(on);
}

void QtSerialPort::setEventCharHandler(std::function<void()> handler) {
    eventHandler_ = std::move(handler);
}

void QtSerialPort::scanForEventChar() {
    const qint64 available = port_.bytesAvailable();
    if (available <= scanned_)
        return;
    const QByteArray head = port_.peek(available);
    const bool found = head.indexOf(EventChar, scanned_) >= 0;
    scanned_ = head.size();
    if (!found || eventPending_ || !eventHandler_)
        return;
    // readyRead also fires inside the polls of an exchange; the handler must only run once the
    // exchange has returned to the event loop.
    eventPending_ = true;
    QTimer::singleShot(0, this, [this] {
        eventPending_ = false;
        if (eventHandler_)
            eventHandler_();
    });
}

} // namespace orvital
