#pragma once

#include "sim/virtual_meter.h"
#include "support/line_bytes.h"

#include <QByteArray>

#include <optional>

namespace orvital::test {

// A request to address 0 (command byte and data) through the meter: the whole reply frame, or
// nothing when the meter stays silent.
inline std::optional<QByteArray> askFrame(VirtualMeter& meter, const QByteArray& request) {
    return meter.handle(withCrc(QByteArray(4, '\0') + request));
}

// The data bytes of the reply only; "silence" when there is none.
inline QByteArray askData(VirtualMeter& meter, const QByteArray& request) {
    const std::optional<QByteArray> reply = askFrame(meter, request);
    if (!reply)
        return "silence";
    return reply->mid(5, reply->size() - 7);
}

} // namespace orvital::test
