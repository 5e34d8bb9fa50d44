#pragma once

#include "link/serial_port.h"

#include <QString>

namespace orvital {

// The program's one serial port: the name "virtual" opens the built-in virtual meter, every
// other name a real device. An error of the device's serial layer is reported with one line on
// what to check (no such port, busy, no rights, adapter pulled, no port open); a device that
// went away is opened again by the first exchange after it is back.
class RoutingPort final : public SerialPort {
public:
    static constexpr const char* VirtualName = "virtual";

    RoutingPort(SerialPort& device, SerialPort& virtualMeter)
        : device_(device), virtual_(virtualMeter) {}

    void open(const QString& name) override;
    void close() override;
    bool isOpen() const override { return active_->isOpen(); }
    void setBaudRate(int baud) override {
        device_.setBaudRate(baud);
        virtual_.setBaudRate(baud);
    }
    int write(const std::uint8_t* data, int n) override;
    int read(std::uint8_t* buffer, int n) override;
    int inputCount() override;
    int outputCount() override { return active_->outputCount(); }
    int drainOutput(int timeoutMs) override { return active_->drainOutput(timeoutMs); }
    void purgeInput() override { active_->purgeInput(); }
    void purgeOutput() override { active_->purgeOutput(); }
    void setDtr(bool on) override;
    void setEventCharHandler(std::function<void()> handler) override {
        device_.setEventCharHandler(handler);
        virtual_.setEventCharHandler(std::move(handler));
    }
    bool deviceLost() const override { return reopenPending_ || active_->deviceLost(); }

private:
    void openActive();
    // Runs a call of the active port; a serial-layer error of the device comes out with the
    // advice for it. The virtual meter's errors pass as they are.
    template <class Call> auto advised(Call call) -> decltype(call());
    // One try to open again the device that went away, at the start of an exchange; while it is
    // still away the exchange fails with the serial layer's error and the next one tries again.
    void reopenLostDevice();

    SerialPort& device_;
    SerialPort& virtual_;
    SerialPort* active_ = &device_;
    QString name_;
    bool reopenPending_ = false;
};

} // namespace orvital
