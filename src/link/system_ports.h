#pragma once

#include <QString>

#include <vector>

namespace orvital {

// A serial port the system has, as the port selector lists it.
struct SystemPortEntry {
    QString name;        // what opens it: "/dev/ttyUSB0", "COM3"
    QString description; // what the system says it is; may be empty
};

// The serial ports present right now. Asked each time the port list opens, so an adapter
// plugged in while the program runs shows up.
class SystemPorts {
public:
    virtual ~SystemPorts() = default;
    virtual std::vector<SystemPortEntry> list() const = 0;
};

// The ports Qt Serial Port finds on this system.
class QtSystemPorts final : public SystemPorts {
public:
    std::vector<SystemPortEntry> list() const override;
};

} // namespace orvital
