#include "link/meter_link.h"

#include "protocol/command_catalogue.h"

#include "base/error.h"
#include "link/clock.h"
#include "link/crc.h"
#include "link/serial_port.h"

#include <algorithm>
#include <array>

namespace orvital {

namespace {

const QString SendingText = QStringLiteral("Посылка запроса...");
const QString SuccessText = QStringLiteral("Обмен состоялся");
const QString LengthErrorText = QStringLiteral("Ошибка обмена 1!");
const QString CrcErrorText = QStringLiteral("Ошибка обмена 2!");
const QString CancelledText = QStringLiteral("Обмен отменён");
const QString PortErrorText = QStringLiteral("Ошибка порта!");

// Reads `count` waiting bytes: the first ones into the buffer, whatever does not fit is taken off
// the line and dropped.
void readInto(SerialPort& port, FrameBuffer& buffer, int count) {
    const int stored = std::clamp(count, 0, FrameBuffer::Size);
    if (stored > 0)
        port.read(buffer.data(), stored);
    std::array<std::uint8_t, 256> scratch{};
    for (int left = count - stored; left > 0;) {
        const int got = port.read(scratch.data(), std::min<int>(left, int(scratch.size())));
        if (got <= 0)
            break;
        left -= got;
    }
}

} // namespace

int ReplyLength(std::uint8_t command) {
    return replyLengthOf(command);
}

const QString& verdictText(Verdict verdict) {
    static const QString none;
    switch (verdict) {
    case Verdict::Ok:
        return SuccessText;
    case Verdict::WrongLength:
        return LengthErrorText;
    case Verdict::BadCrc:
        return CrcErrorText;
    case Verdict::Cancelled:
        return CancelledText;
    case Verdict::SerialError:
        return PortErrorText;
    case Verdict::None:
        break;
    }
    return none;
}

MeterLink::MeterLink(SerialPort& port, Clock& clock) : port_(port), clock_(clock) {}

void MeterLink::StrToAdr(const QString& text) {
    const auto address = static_cast<std::uint32_t>(addressFromText(text));
    for (int i = 0; i < 4; ++i)
        TxBuf[i] = static_cast<std::uint8_t>(address >> (24 - 8 * i));
}

void MeterLink::beginRequest(std::uint8_t command) {
    StrToAdr(wiring_.addressText ? wiring_.addressText() : QString());
    TxBuf[4] = command;
}

void MeterLink::AddCRC() {
    if (TxCount < 0 || TxCount > FrameBuffer::Size - 2)
        throw rangeCheckError();
    const std::uint16_t crc = crc16(TxBuf.data(), std::size_t(TxCount));
    TxBuf[TxCount] = static_cast<std::uint8_t>(crc & 0xFF);
    TxBuf[TxCount + 1] = static_cast<std::uint8_t>(crc >> 8);
    TxCount += 2;
}

bool MeterLink::CheckCRC() const {
    if (RxCount == 0)
        return true;
    // One byte cannot carry a checksum, and a count beyond the buffer was never stored whole.
    if (RxCount < 2 || RxCount > FrameBuffer::Size)
        return false;
    const std::uint16_t crc = crc16(RxBuf.data(), std::size_t(RxCount - 2));
    return RxBuf[RxCount - 2] == (crc & 0xFF) && RxBuf[RxCount - 1] == (crc >> 8);
}

void MeterLink::setStatus(const QString& text) {
    if (wiring_.status)
        wiring_.status(text);
    if (wiring_.message)
        wiring_.message(text);
}

void MeterLink::showSending() {
    if (wiring_.status)
        wiring_.status(SendingText);
    if (wiring_.sending)
        wiring_.sending();
}

void MeterLink::showVerdict(Verdict verdict) {
    verdict_ = verdict;
    if (wiring_.status)
        wiring_.status(verdictText(verdict));
    if (wiring_.exchanged)
        wiring_.exchanged(verdict);
}

const QString& MeterLink::sendingText() {
    return SendingText;
}

const QString& MeterLink::successText() {
    return SuccessText;
}

const QString& MeterLink::lengthErrorText() {
    return LengthErrorText;
}

const QString& MeterLink::crcErrorText() {
    return CrcErrorText;
}

const QString& MeterLink::cancelledText() {
    return CancelledText;
}

const QString& MeterLink::portErrorText() {
    return PortErrorText;
}

bool MeterLink::IssueCommand() {
    ExchangeOk = false;
    if (cancelled_) {
        showVerdict(Verdict::Cancelled);
        return false;
    }
    try {
        return exchange();
    } catch (const SerialError&) {
        // The error box shows what the serial layer said; the panel must not go on saying that
        // a request is being sent.
        showVerdict(Verdict::SerialError);
        throw;
    }
}

bool MeterLink::exchange() {
    if (fast_ && lastReplyUs_ >= 0) {
        const std::int64_t quietUs = FastQuietGapMs * 1000 - (clock_.nowUs() - lastReplyUs_);
        if (quietUs > 0)
            clock_.sleepUs(quietUs);
    }
    const bool observed = bool(observer_);
    const std::int64_t startUs = observed ? clock_.nowUs() : 0;
    const QDateTime startedAt = observed ? clock_.localNow() : QDateTime();
    showSending();
    AddCRC();
    const int replyLength = ReplyLength(TxBuf[4]);
    port_.purgeInput();
    port_.purgeOutput();

    const int speedIndex = wiring_.speedIndex ? wiring_.speedIndex() : 0;
    const int factor = SpeedFactor[std::clamp(speedIndex, 0, 8)];
    const int timeout = wiring_.timeout ? wiring_.timeout() : 0;
    const bool echo = wiring_.echo && wiring_.echo();
    const int preWait = (timeout * 9 + replyLength * 2) * factor + 30;

    if (port_.write(TxBuf.data(), TxCount) != TxCount)
        throw SerialError(QStringLiteral("Write error"), -1);
    // The request must be on the line before the pre-wait starts; a queue that never empties
    // (a stalled adapter) would otherwise hang the window.
    if (port_.outputCount() > 0 && port_.drainOutput(OutputDrainBoundMs) > 0)
        throw SerialError(QStringLiteral("Write error"), -1);
    // The hook runs as the wait begins: whoever watches learns at once that a request is out.
    hookDueUs_ = clock_.nowUs();
    if (fast_) {
        // The meter answers within the pre-wait; leave as soon as all of it is in.
        // Polled finely: a reply of a few bytes is in long before the pre-wait ends, and every
        // part of a millisecond after it is time the fleet waits for nothing.
        const int expected = replyLength + (echo ? TxCount : 0);
        const std::int64_t untilUs = clock_.nowUs() + std::int64_t(preWait) * 1000;
        while (port_.inputCount() < expected && clock_.nowUs() < untilUs) {
            if (hookCancelled())
                return endCancelled(observed, startedAt, startUs);
            clock_.sleepUs(std::min<std::int64_t>(FastPollUs, untilUs - clock_.nowUs()));
        }
    } else if (waitMs(preWait)) {
        return endCancelled(observed, startedAt, startUs);
    }

    for (int i = 0; i < 100 && port_.inputCount() < AcknowledgementLength; ++i)
        if (waitMs(1))
            return endCancelled(observed, startedAt, startUs);

    if (echo) {
        for (int i = 0; i < 50 && port_.inputCount() < TxCount; ++i)
            if (waitMs(1))
                return endCancelled(observed, startedAt, startUs);
        if (port_.inputCount() >= TxCount)
            port_.read(RxBuf.data(), TxCount);
    }

    RxBuf.fill(0);
    for (int i = 0; i < 100 && port_.inputCount() < replyLength; ++i)
        if (waitMs(4 * factor))
            return endCancelled(observed, startedAt, startUs);

    RxCount = port_.inputCount();
    readInto(port_, RxBuf, RxCount);

    Verdict verdict = Verdict::Ok;
    if (RxCount != replyLength) {
        verdict = Verdict::WrongLength;
    } else if (!CheckCRC()) {
        verdict = Verdict::BadCrc;
    } else {
        // The reply is in and sound: a cancel during the settle time applies to the next
        // exchange, not to this one.
        if (echo)
            waitMs(10);
        ExchangeOk = true;
    }
    if (fast_)
        lastReplyUs_ = clock_.nowUs();
    showVerdict(verdict);
    if (observed)
        notify(startedAt, startUs, verdict);
    return ExchangeOk;
}

bool MeterLink::waitMs(int ms) {
    if (!waitHook_) {
        clock_.sleepMs(ms);
        return false;
    }
    // Measured against the end time, so the time the hook takes counts toward the wait
    // instead of stretching it.
    const std::int64_t endUs = clock_.nowUs() + std::int64_t(ms) * 1000;
    for (;;) {
        if (hookCancelled())
            return true;
        const std::int64_t nowUs = clock_.nowUs();
        if (nowUs >= endUs)
            return false;
        const std::int64_t pieceUs = std::min(endUs, hookDueUs_) - nowUs;
        if (pieceUs % 1000 == 0)
            clock_.sleepMs(int(pieceUs / 1000));
        else
            clock_.sleepUs(pieceUs);
    }
}

bool MeterLink::hookCancelled() {
    if (waitHook_ && clock_.nowUs() >= hookDueUs_) {
        waitHook_();
        hookDueUs_ = clock_.nowUs() + std::int64_t(WaitHookIntervalMs) * 1000;
    }
    return cancelled_;
}

bool MeterLink::endCancelled(bool observed, const QDateTime& startedAt, std::int64_t startUs) {
    RxBuf.fill(0);
    RxCount = 0;
    if (fast_)
        lastReplyUs_ = clock_.nowUs();
    showVerdict(Verdict::Cancelled);
    if (observed)
        notify(startedAt, startUs, Verdict::Cancelled);
    return false;
}

void MeterLink::notify(const QDateTime& startedAt, std::int64_t startUs, Verdict verdict) {
    // The hook lets events run during the waits: whoever watched may have gone meanwhile.
    if (!observer_)
        return;
    observer_({startedAt, clock_.nowUs() - startUs,
               QByteArray(reinterpret_cast<const char*>(TxBuf.data()), TxCount),
               QByteArray(reinterpret_cast<const char*>(RxBuf.data()),
                          std::clamp(RxCount, 0, FrameBuffer::Size)),
               verdictText(verdict), ExchangeOk, verdict});
}

void MeterLink::Comm1RxFlag() {
    const int waiting = port_.inputCount();
    if (waiting <= 54)
        return;
    RxBuf.fill(0);
    RxCount = waiting;
    readInto(port_, RxBuf, waiting);
}

} // namespace orvital
