#pragma once

#include "link/frame.h"

#include <QByteArray>
#include <QDateTime>

#include <cstdint>
#include <functional>

namespace orvital {

class Clock;
class SerialPort;

// Number of reply bytes (CRC included) the exchange waits for after a request with this command
// (the command catalogue's).
int ReplyLength(std::uint8_t command);

// How an exchange ended. Every verdict has the status text the exchange writes into panel 0, so
// whoever needs to know how it ended asks for the value, never compares texts.
enum class Verdict {
    None,        // no exchange yet
    Ok,          // the whole reply is in and its CRC is right
    WrongLength, // "Ошибка обмена 1!": fewer or more bytes than the command's reply
    BadCrc,      // "Ошибка обмена 2!"
    Cancelled,   // "Обмен отменён": the operator cancelled the operation
    SerialError, // "Ошибка порта!": the serial layer failed; its error goes on to the box
};
const QString& verdictText(Verdict verdict);

// Position in the speed list -> factor that stretches every wait at the slow speeds.
inline constexpr int SpeedFactor[9] = {32, 16, 8, 4, 2, 1, 1, 1, 1};

// One exchange as it went over the line, for whoever watches the link (the exchange trace, the
// progress of a long operation).
struct ExchangeRecord {
    QDateTime at;            // PC time when the request went out
    std::int64_t durationUs; // from the request to the verdict
    QByteArray request;      // the frame sent, CRC included
    QByteArray reply;        // what was received (RxCount bytes, at most the buffer)
    QString verdict;         // the status text the exchange ended with
    bool ok;
    Verdict result = Verdict::None;
};

// The one request/reply pair of the program and the exchange that runs on it. The settings it
// needs from the window (address field, timeout, echo, speed index, status panel) are wired in as
// callbacks, so the link knows nothing of widgets.
class MeterLink {
public:
    struct Wiring {
        std::function<QString()> addressText;       // text of the current-address field
        std::function<int()> timeout;               // T, the timeout spin field
        std::function<bool()> echo;                 // the echo check box
        std::function<int()> speedIndex;            // position of the line speed in the speed list
        std::function<void(const QString&)> status; // panel 0 of the status bar, repainted at once
        // Whoever judges a run: a request goes out, an exchange ended with its verdict (also
        // one cancelled before it reached the line), a page said something (setStatus).
        std::function<void()> sending = {};
        std::function<void(Verdict)> exchanged = {};
        std::function<void(const QString&)> message = {};
    };

    MeterLink(SerialPort& port, Clock& clock);

    void setWiring(Wiring wiring) { wiring_ = std::move(wiring); }
    const Wiring& wiring() const { return wiring_; }

    // Called after every exchange that reached the line. Empty while nobody watches, so the
    // exchange then does no extra work at all.
    using Observer = std::function<void(const ExchangeRecord&)>;
    void setObserver(Observer observer) { observer_ = std::move(observer); }
    bool observed() const { return bool(observer_); }

    // The operator cancelled the running operation: from now on every exchange fails at once,
    // without touching the line, so each loop stops as it does at a failed exchange. The window
    // clears it when the operation ends.
    // Fast replies (the command line's --fast, for fleets on a good line): the exchange goes on
    // as soon as the whole reply of the expected length is in instead of sleeping the full
    // pre-wait, and keeps a quiet gap of FastQuietGapMs after each reply before the next request.
    // The bytes on the line are the same; off, the timing is the window's.
    static constexpr int FastQuietGapMs = 20;
    // How often --fast looks for the end of the reply during the pre-wait.
    static constexpr int FastPollUs = 250;
    void setFastReplies(bool on) { fast_ = on; }

    // While a progress box is up the exchange calls this hook every WaitHookIntervalMs or less
    // during its waits, so the box stays live and "Отмена" (which sets the cancelled flag) ends
    // even a wait for a silent meter at once. Empty: the waits are the plain sleeps.
    static constexpr int WaitHookIntervalMs = 50;
    void setWaitHook(std::function<void()> hook) { waitHook_ = std::move(hook); }

    void setCancelled(bool cancelled) { cancelled_ = cancelled; }
    bool cancelled() const { return cancelled_; }

    // The texts the exchange itself puts into the status panel, so a watcher of that panel can
    // tell an exchange's own verdicts from the pages' messages.
    static const QString& sendingText();
    static const QString& successText();
    static const QString& lengthErrorText();
    static const QString& crcErrorText();
    static const QString& cancelledText();
    // The serial layer failed during the exchange; its error goes on to the error box.
    static const QString& portErrorText();

    FrameBuffer TxBuf;
    int TxCount = 0;
    FrameBuffer RxBuf;
    int RxCount = 0;
    bool ExchangeOk = false;
    // How the last exchange ended (None before the first).
    Verdict lastVerdict() const { return verdict_; }

    // Address text -> TxBuf[0..3], most significant byte first.
    void StrToAdr(const QString& text);
    // Starts a request to the meter of the address field: address into bytes 0..3, command into
    // byte 4. The caller adds data and sets TxCount.
    void beginRequest(std::uint8_t command);
    void AddCRC();
    bool CheckCRC() const;
    // Sends TxBuf[0..TxCount-1] with its CRC and judges the reply; true when it is complete and
    // its CRC is right.
    bool IssueCommand();
    // Writes a page's message into the status panel ("DataError!").
    void setStatus(const QString& text);
    // Drains the input queue when more than 54 bytes wait (the event-character notification).
    void Comm1RxFlag();

    // Bound of the wait for the output queue to empty, after which the write counts as failed.
    static constexpr int OutputDrainBoundMs = 2000;

    SerialPort& port() { return port_; }
    Clock& clock() { return clock_; }

private:
    bool exchange();
    // Sleeps one of the exchange's waits. With a wait hook the wait is cut into pieces so the
    // hook runs at least every WaitHookIntervalMs; true when the operation was cancelled
    // meanwhile.
    bool waitMs(int ms);
    // Runs the hook when it is due; true once the operation is cancelled.
    bool hookCancelled();
    // Ends an exchange cut short by a cancel: nothing of a reply is kept.
    bool endCancelled(bool observed, const QDateTime& startedAt, std::int64_t startUs);
    void notify(const QDateTime& startedAt, std::int64_t startUs, Verdict verdict);
    // The exchange's own texts in panel 0: a request going out, a verdict.
    void showSending();
    void showVerdict(Verdict verdict);

    SerialPort& port_;
    Clock& clock_;
    Wiring wiring_;
    Observer observer_;
    std::function<void()> waitHook_;
    bool cancelled_ = false;
    Verdict verdict_ = Verdict::None;
    bool fast_ = false;
    std::int64_t lastReplyUs_ = -1;
    std::int64_t hookDueUs_ = 0;
};

} // namespace orvital
