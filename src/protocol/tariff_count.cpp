/*
 * Encodes the tariff count as one byte and sends the requests that read and write it.
 */
#include "protocol/tariff_count.h"

#include "base/error.h"

namespace orvital {

namespace {

constexpr std::uint8_t ReadCount = 0x2E;
constexpr std::uint8_t WriteCount = 0x0A;

} // namespace

std::array<std::uint8_t, 1> TariffCount::encode() const {
    // A count of 256 would wrap to 0 in the byte, and a negative count would become a large one,
    // so both throw.
    if (count < 0 || count > 0xFF)
        throw rangeCheckError();
    return {std::uint8_t(count)};
}

Reply readTariffCount(MeterLink& link) {
    return request(link, ReadCount);
}

Reply writeTariffCount(MeterLink& link, const TariffCount& count) {
    return request(link, WriteCount, count.encode());
}

} // namespace orvital
