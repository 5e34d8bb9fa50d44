/*
 * Builds the requests that read and write the meter's network and group addresses and its timeout
 * setting, each through request() with its own command byte. It also converts an address or a
 * timeout between its number and the data bytes a request sends or a reply returns.
 */
#include "protocol/addresses.h"

#include "link/frame.h"

#include <QString>

namespace orvital {

namespace {

constexpr std::uint8_t WriteNetworkAddressCommand = 0x00;
constexpr std::uint8_t WriteGroupAddressCommand = 0x01;
constexpr std::uint8_t ReadAddressesCommand = 0x20;
constexpr std::uint8_t ReadTimeoutCommand = 0x82;
constexpr std::uint8_t WriteTimeoutCommand = 0x75;

} // namespace

MeterAddress MeterAddress::fromText(const QString& text) {
    return {addressFromText(text)};
}

// Folds the four data bytes in, most significant first. Bytes 00 00 01 02 give 258, and FF FF FF
// FE give the signed value -2.
MeterAddress MeterAddress::decode(const Reply& reply) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits = (bits << 8) | reply[i];
    return {static_cast<std::int32_t>(bits)};
}

// The inverse of decode, so 258 goes out as 00 00 01 02 and -2 as FF FF FF FE.
std::array<std::uint8_t, 4> MeterAddress::encode() const {
    const auto bits = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
            static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
}

TimeoutSetting TimeoutSetting::decode(const Reply& reply) {
    return {reply[0]};
}

Reply writeNetworkAddress(MeterLink& link, MeterAddress address) {
    return request(link, WriteNetworkAddressCommand, address.encode());
}

Reply readGroupAddress(MeterLink& link) {
    return request(link, ReadAddressesCommand);
}

Reply writeGroupAddress(MeterLink& link, MeterAddress address) {
    return request(link, WriteGroupAddressCommand, address.encode());
}

Reply readTimeout(MeterLink& link) {
    return request(link, ReadTimeoutCommand);
}

Reply writeTimeout(MeterLink& link, TimeoutSetting timeout) {
    return request(link, WriteTimeoutCommand, timeout.encode());
}

} // namespace orvital
