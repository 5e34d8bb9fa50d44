/*
 * Converts energy registers between counts of 10 Wh and four packed bytes, and reads the current
 * or month-start register blocks over a MeterLink. decodeReading sums each byte's two-digit value
 * times its pair weight. encodeReading peels off two digits at a time, starting with the least
 * significant pair. TariffReadings applies both to four consecutive four-byte slices.
 */
#include "protocol/readings.h"

#include "base/error.h"
#include "link/frame.h"

namespace orvital {

namespace {

constexpr std::uint8_t ReadCurrent = 0x27;
constexpr std::uint8_t ReadMonthStart = 0x32;

constexpr int ReadingBytes = 4;
// Eight nines, the most that four two-digit pairs can hold.
constexpr std::uint32_t ReadingMax = 99999999;
// Weight of each BCD pair of a reading, most significant first.
constexpr std::uint32_t PairWeight[ReadingBytes] = {1000000, 10000, 100, 1};

} // namespace

std::uint32_t decodeReading(std::span<const std::uint8_t, 4> bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < ReadingBytes; ++i)
        value += std::uint32_t(HexToInt(bytes[std::size_t(i)])) * PairWeight[i];
    return value;
}

std::array<std::uint8_t, 4> encodeReading(std::uint32_t tensOfWh) {
    if (tensOfWh > ReadingMax)
        throw rangeCheckError();
    std::array<std::uint8_t, 4> bytes{};
    // Fills from the last byte: 12345678 gives 78, then 56, 34 and 12, producing 0x12 0x34 0x56
    // 0x78.
    for (int i = ReadingBytes - 1; i >= 0; --i) {
        bytes[std::size_t(i)] = IntToHex(int(tensOfWh % 100));
        tensOfWh /= 100;
    }
    return bytes;
}

TariffReadings TariffReadings::decode(std::span<const std::uint8_t> data) {
    // Checked before slicing, so a short block throws rather than reading past its data; bytes
    // beyond 16 are ignored.
    if (data.size() < std::size_t(ReadingBytes * ReadingTariffs))
        throw rangeCheckError();
    TariffReadings readings;
    for (std::size_t t = 0; t < std::size_t(ReadingTariffs); ++t)
        readings.tensOfWh[t] = decodeReading(data.subspan(t * ReadingBytes).first<ReadingBytes>());
    return readings;
}

std::array<std::uint8_t, 4 * ReadingTariffs> TariffReadings::encode() const {
    std::array<std::uint8_t, 4 * ReadingTariffs> data{};
    for (std::size_t t = 0; t < std::size_t(ReadingTariffs); ++t) {
        const auto bytes = encodeReading(tensOfWh[t]);
        std::copy(bytes.begin(), bytes.end(), data.begin() + std::ptrdiff_t(t * ReadingBytes));
    }
    return data;
}

Reply readCurrentReadings(MeterLink& link) {
    return request(link, ReadCurrent);
}

Reply readMonthStartReadings(MeterLink& link, int month) {
    if (month < 0 || month >= ReadingMonths)
        throw rangeCheckError();
    // The month goes as a plain number, not BCD.
    return request(link, ReadMonthStart, {std::uint8_t(month)});
}

} // namespace orvital
