#pragma once

#include "base/error.h"

#include <QString>

namespace orvital {

// The device file a port name stands for: a path as it is, a bare name in /dev (as Qt Serial Port
// takes it); on Windows the name itself.
QString devicePathOf(const QString& portName);

// The group that owns a device file ("dialout"); empty when the file or its group is unknown.
QString deviceGroup(const QString& devicePath);

// What the operator can do when the system refused a port for lack of permission; empty where
// the system has no such remedy to offer.
QString permissionAdvice(const QString& devicePath);

// True for the serial layer's error code of a device the user may not open.
bool isPermissionRefusal(int code);

// The serial layer's own messages (the box shows them followed by " (Error: <code>) ").
namespace SerialText {
inline constexpr char Access[] = "Error accessing specified device";
inline constexpr char Handle[] = "Invalid device handle, access denied";
inline constexpr char Write[] = "Write error";
inline constexpr char Read[] = "Read error";
inline constexpr char NotOpen[] = "Port not open, unable to complete operation";
inline constexpr char Dcb[] = "Error updating DataControlBlock";
inline constexpr char Buffers[] = "Error initializing Read/Write Buffers";
} // namespace SerialText

// What a serial-layer error tells the operator to check.
enum class PortTrouble {
    Unknown,   // nothing the operator can check
    Missing,   // no such device on this computer
    Busy,      // another program holds it
    NoRights,  // the user may not open it
    Pulled,    // the adapter went away or stopped sending
    NotOpen,   // no port is open: the last one chosen did not open
    NotSerial, // the name is a file or folder, not a serial device
};

// The trouble behind an error of the serial layer, by its text and the system's code.
PortTrouble portTrouble(const SerialError& error);

// One Russian line on what to check for the trouble with this device; empty for Unknown, and
// for NoRights where the system has no remedy to offer.
QString portAdvice(PortTrouble trouble, const QString& devicePath);

// A serial-layer error followed by the advice for it: the layer's own text stays first.
class AdvisedSerialError : public SerialError {
public:
    AdvisedSerialError(const SerialError& cause, const QString& advice)
        : SerialError(cause.message() + QStringLiteral("\n\n") + advice, cause.code(), Composed{}) {
    }
};

} // namespace orvital
