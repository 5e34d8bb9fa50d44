/*
 * Simulates a serial port with meters attached, without byte timing. Each write records the frame
 * and, if the echo source says so, puts the frame into input. It then hands the frame to every
 * meter and combines the replies of those that are not silent into one answer on the line. Input
 * is a bounded byte queue that read drains from the front. A zero byte in the incoming data
 * schedules one queued call of the event-character handler. members_ owns the meters, and meters_
 * holds the same meters as raw pointers in the same order.
 */
#include "sim/virtual_bus.h"

#include "base/error.h"
#include "sim/virtual_meter.h"

#include <QMetaObject>

#include <algorithm>
#include <optional>

namespace orvital {

namespace {

// Thrown with code -1 by every call that needs an open line.
const QString NotOpenText = QStringLiteral("Port not open, unable to complete operation");

} // namespace

VirtualBus::VirtualBus(const Clock& clock) : clock_(clock) {}

VirtualBus::~VirtualBus() = default;

// The raw pointer is taken before ownership moves into members_; moving the unique_ptr leaves the
// meter where it is, so the pointer stays valid. Duplicate addresses are accepted, and meter()
// then finds the first one added.
VirtualMeter& VirtualBus::addMeter(std::int32_t networkAddress) {
    auto meter = std::make_unique<VirtualMeter>(clock_);
    meter->setNetworkAddress(networkAddress);
    meters_.push_back(meter.get());
    members_.push_back({std::move(meter), false});
    return *meters_.back();
}

// Applies to every meter that has this address, not just the first.
void VirtualBus::setSilent(std::int32_t networkAddress, bool silent) {
    for (Member& member : members_)
        if (member.meter->networkAddress() == networkAddress)
            member.silent = silent;
}

VirtualMeter* VirtualBus::meter(std::int32_t networkAddress) const {
    for (VirtualMeter* candidate : meters_)
        if (candidate->networkAddress() == networkAddress)
            return candidate;
    return nullptr;
}

void VirtualBus::open(const QString& deviceName) {
    // Any other name throws code 2 and leaves the line as it was. A successful open drops bytes
    // left from an earlier session.
    if (deviceName != DeviceName)
        throw SerialError(QStringLiteral("Error accessing specified device"), 2);
    open_ = true;
    input_.clear();
}

void VirtualBus::close() {
    open_ = false;
    input_.clear();
}

void VirtualBus::requireOpen() const {
    if (!open_)
        throw SerialError(NotOpenText, -1);
}

void VirtualBus::setBaudRate(int baud) {
    if (baud <= 0)
        throw SerialError(QStringLiteral("Error updating DataControlBlock"), -1);
}

void VirtualBus::setDtr(bool) {
    requireOpen();
}

void VirtualBus::setEventCharHandler(std::function<void()> handler) {
    eventCharHandler_ = std::move(handler);
}

// Returns n whether or not any meter answers. The echo goes in before the replies, so the program
// reads its own frame first, as from an echoing adapter.
int VirtualBus::write(const std::uint8_t* data, int n) {
    requireOpen();
    if (data == nullptr || n <= 0)
        return 0;
    const QByteArray frame(reinterpret_cast<const char*>(data), n);
    frames_.push_back(frame);
    if (echoSource_ && echoSource_())
        receive(frame);

    // Every meter hears the frame and acts on it. Several answering at once (address 0, a shared
    // group address) talk over each other: a line driven low by any sender reads as the AND of
    // what they send, so the program sees a garbled reply, never one meter's.
    std::optional<QByteArray> line;
    for (const Member& member : members_) {
        std::optional<QByteArray> reply = member.meter->handle(frame);
        // A silent meter's handle() has already run, so its state changes even though nothing it
        // says reaches the line.
        if (!reply || member.silent)
            continue;
        if (!line) {
            line = *reply;
            continue;
        }
        // Keeps the longer reply in line so the AND covers the shorter one's length and the longer
        // one's tail passes unchanged: replies of 9 and 13 bytes give 13 bytes, the first 9 ANDed,
        // e.g. 0x5A and 0x3C give 0x18.
        if (reply->size() > line->size())
            std::swap(*reply, *line);
        for (qsizetype i = 0; i < reply->size(); ++i)
            (*line)[i] = char(std::uint8_t(line->at(i)) & std::uint8_t(reply->at(i)));
    }
    if (line)
        receive(*line);
    return n;
}

void VirtualBus::receive(const QByteArray& bytes) {
    bool eventChar = false;
    for (const char byte : bytes) {
        // Bytes past 4096 are dropped and also take no part in the event-character check.
        if (input_.size() >= std::size_t(InputBufferSize))
            break;
        input_.push_back(std::uint8_t(byte));
        // A zero byte counts as the event character.
        eventChar = eventChar || byte == 0;
    }
    // As a driver's notification thread would, the news reaches the event loop after the
    // current call has returned.
    if (eventChar && eventCharHandler_ && !notificationQueued_) {
        notificationQueued_ = true;
        QMetaObject::invokeMethod(
            &context_,
            [this] {
                notificationQueued_ = false;
                if (eventCharHandler_)
                    eventCharHandler_();
            },
            Qt::QueuedConnection);
    }
}

int VirtualBus::read(std::uint8_t* buffer, int n) {
    // A closed line reads as -1 instead of throwing, unlike write.
    if (!open_)
        return -1;
    if (buffer == nullptr || n <= 0)
        return 0;
    const int count = std::min(n, int(input_.size()));
    for (int i = 0; i < count; ++i) {
        buffer[i] = input_.front();
        input_.pop_front();
    }
    return count;
}

int VirtualBus::inputCount() {
    return open_ ? int(input_.size()) : -1;
}

int VirtualBus::outputCount() {
    return open_ ? 0 : -1;
}

// Writing is instant, so nothing is ever pending: 0 when open, -1 when closed.
int VirtualBus::drainOutput(int) {
    return outputCount();
}

void VirtualBus::purgeInput() {
    input_.clear();
}

void VirtualBus::purgeOutput() {}

} // namespace orvital
