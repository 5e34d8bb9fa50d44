// The exchange judging a reply: whatever arrives on the line, in whatever pieces, IssueCommand
// must end with a verdict and never read or write outside its buffers.
//
// Input: command byte, flags, request data count and bytes, then the reply bytes.
// Flags: bit 0 echo ticked, bit 1 fast replies, bit 2 the line echoes the request ahead of the
// reply, bit 3 a right CRC is appended to the reply, bits 4..7 how many bytes each poll of the
// queue lets through (0: the whole reply at once).
#include "fuzz_input.h"

#include "base/error.h"
#include "link/crc.h"
#include "link/meter_link.h"
#include "link/serial_port.h"
#include "link/test_clock.h"

#include <QString>

#include <algorithm>
#include <deque>

namespace {

using namespace orvital;

// A line that answers every request with the scripted bytes. Each look at the input queue lets
// the next piece of them arrive, so a reply comes in split across the exchange's polls.
class ScriptedPort final : public SerialPort {
public:
    QByteArray reply;
    bool echoRequest = false;
    int piece = 0; // bytes per poll, 0 = all at once

    void open(const QString&) override { open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void setBaudRate(int) override {}
    int write(const std::uint8_t* data, int n) override {
        pending_.clear();
        arrived_.clear();
        if (echoRequest)
            pending_.insert(pending_.end(), data, data + n);
        pending_.insert(pending_.end(), reply.begin(), reply.end());
        return n;
    }
    int read(std::uint8_t* buffer, int n) override {
        const int count = std::min<int>(n, int(arrived_.size()));
        for (int i = 0; i < count; ++i) {
            buffer[i] = std::uint8_t(arrived_.front());
            arrived_.pop_front();
        }
        return count;
    }
    int inputCount() override {
        const std::size_t step = piece == 0 ? pending_.size() : std::size_t(piece);
        for (std::size_t i = 0; i < step && !pending_.empty(); ++i) {
            arrived_.push_back(pending_.front());
            pending_.pop_front();
        }
        return int(arrived_.size());
    }
    int outputCount() override { return 0; }
    int drainOutput(int) override { return 0; }
    void purgeInput() override {
        pending_.clear();
        arrived_.clear();
    }
    void purgeOutput() override {}
    void setDtr(bool) override {}
    void setEventCharHandler(std::function<void()>) override {}

private:
    bool open_ = true;
    std::deque<char> pending_;
    std::deque<char> arrived_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t command = in.byte();
    const std::uint8_t flags = in.byte();
    const int dataCount = in.byte() % 16;
    const QByteArray requestData = in.bytes(std::size_t(dataCount));

    ScriptedPort port;
    port.echoRequest = flags & 0x04;
    port.piece = flags >> 4;
    port.reply = in.rest();
    if (flags & 0x08) {
        const std::uint16_t crc =
            crc16(reinterpret_cast<const std::uint8_t*>(port.reply.constData()),
                  std::size_t(port.reply.size()));
        port.reply.append(char(crc & 0xFF));
        port.reply.append(char(crc >> 8));
    }

    TestClock clock;
    MeterLink link(port, clock);
    QString status;
    int observed = 0;
    link.setWiring({[] { return QStringLiteral("1"); }, [] { return 10; },
                    [flags] { return bool(flags & 0x01); }, [] { return 5; },
                    [&status](const QString& text) { status = text; }});
    link.setFastReplies(flags & 0x02);
    link.setObserver([&observed](const ExchangeRecord&) { ++observed; });

    link.beginRequest(command);
    for (int i = 0; i < requestData.size(); ++i)
        link.TxBuf[5 + i] = std::uint8_t(requestData.at(i));
    link.TxCount = 5 + int(requestData.size());

    bool ok = false;
    try {
        ok = link.IssueCommand();
    } catch (const AppError&) {
        return 0;
    }
    fuzz::check(ok == link.ExchangeOk, "the result and ExchangeOk disagree");
    fuzz::check(observed == 1, "the observer saw the exchange not exactly once");
    fuzz::check(!status.isEmpty(), "the exchange ended without a verdict");
    if (ok) {
        fuzz::check(link.RxCount == ReplyLength(command), "a reply of the wrong length passed");
        fuzz::check(link.CheckCRC(), "a reply with a wrong CRC passed");
    }
    // The waits are bounded whatever the line does: a reply never holds the window for long.
    fuzz::check(clock.nowUs() < 60'000'000, "the exchange waited more than a minute");
    return 0;
}
