/*
 * Builds the maxima requests and decodes their replies. readMaxima sends the quantity's selector
 * as its only data byte. MaximaRecords decodes the 16-byte reply into a non-resettable and a
 * resettable record, each two digit bytes followed by a service stamp. resetMaximum sends eight
 * zero bytes and then the selector.
 */
#include "protocol/maxima.h"

#include "base/error.h"

namespace orvital {

namespace {

constexpr std::uint8_t ReadMaxima = 0x33;
constexpr std::uint8_t ResetMaximum = 0x12;

constexpr std::size_t RecordBytes = 8;

MaximumRecord decodeRecord(std::span<const std::uint8_t> bytes) {
    // Bytes 0 and 1 are the digit bytes, and the stamp is read from byte 2 on.
    return {bytes[0], bytes[1], ServiceStamp::decode(bytes.subspan(2))};
}

void checkQuantity(MaximumQuantity quantity) {
    if (std::uint8_t(quantity) >= MaximumQuantities)
        throw rangeCheckError();
}

} // namespace

MaximaRecords MaximaRecords::decode(std::span<const std::uint8_t> data) {
    if (data.size() < 2 * RecordBytes)
        throw rangeCheckError();
    return {decodeRecord(data.first(RecordBytes)), decodeRecord(data.subspan(RecordBytes))};
}

std::array<std::uint8_t, 16> MaximaRecords::encode() const {
    std::array<std::uint8_t, 16> data{};
    std::size_t at = 0;
    // Writes in the order decode reads: the non-resettable record at bytes 0..7, the resettable
    // one at 8..15.
    for (const MaximumRecord* record : {&nonResettable, &resettable}) {
        data[at++] = record->high;
        data[at++] = record->low;
        for (const std::uint8_t byte : record->at.bytes)
            data[at++] = byte;
    }
    return data;
}

int maximumDivisor(MaximumQuantity quantity) {
    checkQuantity(quantity);
    // Example: bytes 0x23 0x05 give 2305 digits; 2305 / 10 reads as 230.5 V.
    return quantity == MaximumQuantity::Voltage ? 10 : 100;
}

std::array<std::uint8_t, 9> encodeMaximumReset(MaximumQuantity quantity) {
    std::array<std::uint8_t, 9> data{};
    data.back() = std::uint8_t(quantity);
    return data;
}

Reply readMaxima(MeterLink& link, MaximumQuantity quantity) {
    return request(link, ReadMaxima, {std::uint8_t(quantity)});
}

Reply resetMaximum(MeterLink& link, MaximumQuantity quantity) {
    return request(link, ResetMaximum, encodeMaximumReset(quantity));
}

} // namespace orvital
