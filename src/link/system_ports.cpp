#include "link/system_ports.h"

#include <QSerialPortInfo>

namespace orvital {

std::vector<SystemPortEntry> QtSystemPorts::list() const {
    std::vector<SystemPortEntry> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
        // "COM3" is what the operator knows and what opens the port.
        const QString name = info.portName();
#else
        // The full path, so the names compare with the standard items ("/dev/ttyS0").
        const QString name = info.systemLocation();
#endif
        QString description = info.description();
        if (description.isEmpty())
            description = info.manufacturer();
        ports.push_back({name, description});
    }
    return ports;
}

} // namespace orvital
