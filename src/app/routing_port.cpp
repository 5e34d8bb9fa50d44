/*
 * Chooses between the real device and the virtual meter by the name given to open. It runs the
 * device's calls through advised, so their serial-layer errors come out with a line of advice. A
 * device that says it was lost is marked for reopening, and the next write opens it again before
 * sending.
 */
#include "app/routing_port.h"

#include "base/error.h"
#include "link/port_access.h"

namespace orvital {

void RoutingPort::open(const QString& name) {
    close();
    name_ = name;
    // The name must match "virtual" exactly. Any other name, even an empty one, goes to the
    // device.
    active_ = name == QLatin1String(VirtualName) ? &virtual_ : &device_;
    openActive();
}

void RoutingPort::close() {
    // A deliberate close drops any reopen still pending.
    reopenPending_ = false;
    active_->close();
}

template <class Call> auto RoutingPort::advised(Call call) -> decltype(call()) {
    try {
        return call();
    } catch (const SerialError& e) {
        // The virtual meter's errors, and device errors that have no advice, are rethrown
        // unchanged.
        if (active_ != &device_)
            throw;
        const QString advice = portAdvice(portTrouble(e), devicePathOf(name_.trimmed()));
        if (advice.isEmpty())
            throw;
        throw AdvisedSerialError(e, advice);
    }
}

void RoutingPort::openActive() {
    advised([this] { active_->open(name_); });
}

void RoutingPort::reopenLostDevice() {
    if (active_->isOpen())
        return;
    if (active_->deviceLost())
        reopenPending_ = true;
    if (!reopenPending_)
        return;
    // If the open throws, reopenPending_ stays true, so the next write tries again.
    openActive();
    reopenPending_ = false;
    // Adapters that take their power from DTR need it raised again.
    active_->setDtr(true);
}

int RoutingPort::write(const std::uint8_t* data, int n) {
    reopenLostDevice();
    return advised([&] { return active_->write(data, n); });
}

int RoutingPort::read(std::uint8_t* buffer, int n) {
    return advised([&] { return active_->read(buffer, n); });
}

int RoutingPort::inputCount() {
    return advised([this] { return active_->inputCount(); });
}

void RoutingPort::setDtr(bool on) {
    advised([&] { active_->setDtr(on); });
}

} // namespace orvital
