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

// A serial-layer error followed by the advice for it: the layer's own text stays first.
class AdvisedSerialError : public AppError {
public:
    AdvisedSerialError(const SerialError& cause, const QString& advice)
        : AppError(cause.message() + QStringLiteral("\n\n") + advice), code_(cause.code()) {}
    int code() const noexcept { return code_; }

private:
    int code_;
};

} // namespace orvital
