#pragma once

#include "link/serial_port.h"

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace orvital {

class Clock;
class VirtualMeter;

// One line with several virtual meters on it, as on a bus where every meter hears every request
// and only the one addressed answers. Used for fleets: a technician's run over many network
// addresses on one line. The line is instant (no byte times); the adapter's echo is modelled.
class VirtualBus final : public SerialPort {
public:
    // The device name that opens the line.
    static inline const QString DeviceName = QStringLiteral("virtual");
    // Bytes the receive buffer holds; more are lost, as with a real driver.
    static constexpr int InputBufferSize = 4096;

    explicit VirtualBus(const Clock& clock);
    ~VirtualBus() override;

    // A meter with this network address joins the line; it keeps the demo meter's other state.
    VirtualMeter& addMeter(std::int32_t networkAddress);
    // A silent meter hears and acts on every request, but its replies never reach the line (a
    // broken transmitter, a meter behind a bad cable).
    void setSilent(std::int32_t networkAddress, bool silent);
    // The meter of this network address, or nullptr.
    VirtualMeter* meter(std::int32_t networkAddress) const;
    int meterCount() const { return int(meters_.size()); }

    // Every request comes back first while this says so (an echoing adapter).
    void setEchoSource(std::function<bool()> echoTicked) { echoSource_ = std::move(echoTicked); }
    // Every frame written, in order.
    const std::vector<QByteArray>& frames() const { return frames_; }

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
    struct Member {
        std::unique_ptr<VirtualMeter> meter;
        bool silent = false;
    };

    void requireOpen() const;
    void receive(const QByteArray& bytes);

    const Clock& clock_;
    std::vector<Member> members_;
    std::vector<VirtualMeter*> meters_;
    bool open_ = false;
    std::deque<std::uint8_t> input_;
    std::vector<QByteArray> frames_;
    std::function<bool()> echoSource_;
    std::function<void()> eventCharHandler_;
    bool notificationQueued_ = false;
    // Queued notifications run in this object's context, so none runs after the line is gone.
    QObject context_;
};

} // namespace orvital
