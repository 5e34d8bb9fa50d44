#pragma once

#include "protocol/request.h"

#include <array>
#include <cstdint>
#include <span>

namespace orvital {

class MeterLink;

inline constexpr int ReadingTariffs = 4;
inline constexpr int ReadingMonths = 12;

// One energy register as the meter keeps it: eight decimal digits in units of 10 Wh, sent as
// four packed-BCD bytes, the most significant pair first. The bytes are unpacked digit-wise
// without validation, as everywhere in the program, so FF FF FF FF reads as 166666665.
std::uint32_t decodeReading(std::span<const std::uint8_t, 4> bytes);
// The register's four bytes; a value beyond eight digits is a range error.
std::array<std::uint8_t, 4> encodeReading(std::uint32_t tensOfWh);

// The four tariff registers of one block (the current accumulators, or the readings at the
// start of one month), tariff 1 first: sixteen bytes on the line.
struct TariffReadings {
    std::array<std::uint32_t, ReadingTariffs> tensOfWh{};

    // A register in Wh, the unit the report and the command line give.
    std::uint64_t wattHours(int tariff) const {
        return std::uint64_t(tensOfWh.at(std::size_t(tariff - 1))) * 10;
    }

    static TariffReadings decode(std::span<const std::uint8_t> data); // at least 16 bytes
    static TariffReadings decode(const Reply& reply) { return decode(reply.data()); }
    std::array<std::uint8_t, 4 * ReadingTariffs> encode() const;

    friend bool operator==(const TariffReadings&, const TariffReadings&) = default;
};

// The current accumulators (one exchange).
Reply readCurrentReadings(MeterLink& link);
// The readings at the start of one month, 0 = January (one exchange); a month outside 0..11 is a
// range error and nothing is sent.
Reply readMonthStartReadings(MeterLink& link, int month);

} // namespace orvital
