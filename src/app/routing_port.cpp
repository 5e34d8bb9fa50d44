#include "app/routing_port.h"

#include "base/error.h"
#include "link/port_access.h"

namespace orvital {

void RoutingPort::open(const QString& name) {
    close();
    name_ = name;
    active_ = name == QLatin1String(VirtualName) ? &virtual_ : &device_;
    openActive();
}

void RoutingPort::close() {
    reopenPending_ = false;
    active_->close();
}

void RoutingPort::openActive() {
    try {
        active_->open(name_);
    } catch (const SerialError& e) {
        if (active_ != &device_ || !isPermissionRefusal(e.code()))
            throw;
        const QString advice = permissionAdvice(devicePathOf(name_.trimmed()));
        if (advice.isEmpty())
            throw;
        throw AdvisedSerialError(e, advice);
    }
}

void RoutingPort::reopenLostDevice() {
    if (active_->isOpen())
        return;
    if (active_->deviceLost())
        reopenPending_ = true;
    if (!reopenPending_)
        return;
    openActive();
    reopenPending_ = false;
    // Adapters that take their power from DTR need it raised again.
    active_->setDtr(true);
}

int RoutingPort::write(const std::uint8_t* data, int n) {
    reopenLostDevice();
    return active_->write(data, n);
}

} // namespace orvital
