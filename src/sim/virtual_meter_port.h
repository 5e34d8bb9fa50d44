#pragma once

#include "link/serial_port.h"

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace orvital {

class Clock;
class VirtualMeter;

// A serial port with a virtual meter on the other end of the line. Each write is taken as one
// request frame; the meter's reply comes back as input. The line can be made to behave like a
// real one (bytes take their time, an adapter echoes) or like a bad one (faults).
class VirtualMeterPort final : public SerialPort {
public:
    // The one device name that opens this port.
    static inline const QString DeviceName = QStringLiteral("virtual");

    enum class Fault {
        None,
        Silent,      // the meter hears the request and acts on it, but its reply is lost
        CorruptByte, // the last byte before the CRC arrives inverted
        Truncated,   // the last byte of the reply never arrives
        ExtraBytes,  // two bytes (55 AA) follow the reply
        Late,        // the reply starts lateMs later than it would
        Spoilt,      // the reply arrives changed as Options::spoiling says
        SpoiltEcho,  // the reply is sound, the adapter's echo of the request arrives spoilt
    };

    // One byte of a frame arriving with the bits of `mask` inverted. A negative position counts
    // from the end: -1 is the CRC's high byte, -3 the last byte before the CRC. A position the
    // frame does not have changes nothing.
    struct ByteFlip {
        int at;
        std::uint8_t mask;
    };

    // How a frame is spoilt on its way, in this order: bytes flipped; with fixCrc the CRC made
    // right again over the changed bytes, as from a meter that really sent them; `cut` bytes
    // lost at the end; `appended` arriving after what is left.
    struct Spoiling {
        std::vector<ByteFlip> flips = {};
        bool fixCrc = false;
        int cut = 0;
        QByteArray appended = {};
    };

    struct Options {
        bool echo = false;       // every byte sent comes back first, as through an echoing adapter
        bool lineTiming = false; // each byte takes 10 bit times at the baud rate; else all instant
        Fault fault = Fault::None;
        // The fault is cleared as soon as the next complete request frame reaches the meter, so it
        // spoils exactly one exchange; otherwise it stays until options are set again.
        bool faultOnce = false;
        // This many request frames pass unspoilt before the fault strikes, so a loop of exchanges
        // can be broken off at the request of one's choice.
        int spareRequests = 0;
        int lateMs = 0;
        Spoiling spoiling = {};
    };

    static constexpr int DefaultBaudRate = 9600;
    // Bytes the receive buffer holds; more are lost, as with a real driver.
    static constexpr int InputBufferSize = 4096;

    VirtualMeterPort(VirtualMeter& meter, Clock& clock);

    void setOptions(const Options& options) { options_ = options; }
    const Options& options() const { return options_; }

    // The adapter's echo follows the program's own echo setting, asked at every write: on the
    // demo line the operator has whichever adapter his setting describes, so the exchange works
    // with the setting on and off. The line also echoes while Options::echo says so; without a
    // source only that counts.
    void setEchoSource(std::function<bool()> echoTicked) { echoSource_ = std::move(echoTicked); }
    // Whether a request written now would come back as an echo.
    bool echoes() const { return options_.echo || (echoSource_ && echoSource_()); }

    int baudRate() const { return baud_; }
    // Every setDtr while open, in order.
    const std::vector<bool>& dtrChanges() const { return dtrChanges_; }

    void open(const QString& deviceName) override;
    void close() override;
    bool isOpen() const override { return open_; }
    void setBaudRate(int baud) override;
    int write(const std::uint8_t* data, int n) override;
    int read(std::uint8_t* buffer, int n) override;
    int inputCount() override;
    int outputCount() override;
    int drainOutput(int timeoutMs) override;
    void purgeInput() override;
    void purgeOutput() override;
    void setDtr(bool on) override;
    void setEventCharHandler(std::function<void()> handler) override;

private:
    struct Incoming {
        std::int64_t arrivalUs;
        std::uint8_t byte;
        bool echo;
        bool seen; // already checked for the event character
    };

    // Bytes on their way to the meter. Positions count from the start of one unbroken stream of
    // bytes at one baud rate, so byte k (from 1) has left the PC at at(k).
    struct Transmission {
        std::int64_t startUs = 0;
        int baud = DefaultBaudRate;
        bool timed = false;
        int queued = 0; // bytes written into the stream so far
        std::int64_t at(std::int64_t position) const;
        int sentBy(std::int64_t nowUs) const;
    };

    struct PendingFrame {
        QByteArray frame;
        int endPosition; // the frame is with the meter once this byte has been sent
    };

    void requireOpen() const;
    // Brings the line up to the present: frames fully sent reach the meter and its replies are
    // scheduled; bytes that have arrived are checked for the event character.
    void advance();
    void deliver(const PendingFrame& pending);
    // Bytes whose arrival time has come, after bringing the line up to the present.
    int arrivedCount();
    void schedule(std::int64_t arrivalUs, std::uint8_t byte, bool echo);
    // Whether the fault strikes the frame about to be queued behind those still on their way.
    bool strikesNextFrame() const;
    void resetLine();

    VirtualMeter& meter_;
    Clock& clock_;
    Options options_;
    bool open_ = false;
    int baud_ = DefaultBaudRate;
    std::vector<bool> dtrChanges_;
    Transmission tx_;
    std::deque<PendingFrame> pending_;
    std::deque<Incoming> input_; // ordered by arrival
    std::function<void()> eventCharHandler_;
    std::function<bool()> echoSource_;
    bool notificationQueued_ = false;
    // Queued notifications run in this object's context, so none runs after the port is gone.
    QObject context_;
};

} // namespace orvital
