// The meter's cyclic display: what it shows, for how long, and whether it shows it on battery.

#include "sim/virtual_meter.h"

#include "base/error.h"

#include <algorithm>

namespace orvital {

namespace {

// Copies all N stored bytes into a new QByteArray; the cast only lets the bytes be viewed as char,
// so each bit pattern, including bytes above 0x7F, comes back unchanged.
template <std::size_t N> QByteArray toBytes(const std::array<std::uint8_t, N>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(N));
}

template <std::size_t N>
void fromBytes(std::array<std::uint8_t, N>& target, const QByteArray& bytes, const char* what) {
    if (bytes.size() != qsizetype(N))
        throw RangeError(QStringLiteral("The %1 has %2 bytes, not %3")
                             .arg(QString::fromLatin1(what))
                             .arg(N)
                             .arg(bytes.size()));
    // The copy runs only after the size check, so a rejected record leaves the stored bytes as
    // they were.
    std::copy(bytes.begin(), bytes.end(), target.begin());
}

} // namespace

QByteArray VirtualMeter::displayTimeBytes() const {
    return toBytes(displayTimes_);
}

void VirtualMeter::setDisplayTimeBytes(const QByteArray& bytes) {
    // For example, {5, 10, 8, 30} replaces all four times, while a 3-byte array throws RangeError
    // and keeps the old ones.
    fromBytes(displayTimes_, bytes, "display-time record");
}

QByteArray VirtualMeter::additionalDisplayBytes() const {
    return toBytes(additionalDisplay_);
}

void VirtualMeter::setAdditionalDisplayBytes(const QByteArray& bytes) {
    fromBytes(additionalDisplay_, bytes, "additional-display record");
}

// Every bit pattern of the masks and every time byte is a setting the display can follow, so
// these writes are always taken.
bool VirtualMeter::writeMainDisplayMask(In data, Out) {
    mainDisplayMask_ = data[0];
    return true;
}

bool VirtualMeter::writeDisplayTimes(In data, Out) {
    // This copies all of data, so it relies on handle() dropping any frame whose data length
    // differs from the command table's length for this command.
    std::copy(data.begin(), data.end(), displayTimes_.begin());
    return true;
}

bool VirtualMeter::writeAdditionalDisplay(In data, Out) {
    std::copy(data.begin(), data.end(), additionalDisplay_.begin());
    return true;
}

bool VirtualMeter::writeBatteryDisplayFlag(In data, Out) {
    batteryDisplayFlag_ = data[0];
    return true;
}

bool VirtualMeter::readMainDisplayMask(In, Out reply) {
    reply[0] = mainDisplayMask_;
    return true;
}

bool VirtualMeter::readDisplayTimes(In, Out reply) {
    std::copy(displayTimes_.begin(), displayTimes_.end(), reply.begin());
    return true;
}

bool VirtualMeter::readAdditionalDisplay(In, Out reply) {
    // The second byte comes back whole, so its high four bits, beside the delay, are echoed as
    // written.
    std::copy(additionalDisplay_.begin(), additionalDisplay_.end(), reply.begin());
    return true;
}

bool VirtualMeter::readBatteryDisplayFlag(In, Out reply) {
    // Any flag byte written is stored, so a value other than 0x55 is reported back as it came.
    reply[0] = batteryDisplayFlag_;
    return true;
}

} // namespace orvital
