#pragma once

#include "link/fake_port.h"
#include "link/meter_link.h"
#include "link/test_clock.h"
#include "protocol/request.h"
#include "support/line_bytes.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <span>

namespace orvital::test {

// A link on a scripted port to the meter of one address: what the protocol's operations put on
// the line, and what they make of the reply the test queues.
struct FakeLine {
    TestClock clock;
    FakePort port{clock};
    MeterLink link{port, clock};

    explicit FakeLine(const QString& address = QStringLiteral("0")) {
        port.open({});
        link.setWiring({[address] { return address; }, {}, {}, {}, {}});
    }
    // The reply of the meter at address 0 to the next request: command and data, CRC added.
    void answer(std::uint8_t command, const QByteArray& data) {
        port.answerNextWrite(requestFrame(command, data));
    }
};

inline std::span<const std::uint8_t> spanOf(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())};
}

inline QByteArray bytesOf(std::span<const std::uint8_t> bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// A sound reply carrying these data bytes.
inline Reply okReply(const QByteArray& data) {
    return Reply(Verdict::Ok, spanOf(data));
}

} // namespace orvital::test
