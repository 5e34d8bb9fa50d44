#pragma once

#include "protocol/request.h"
#include "protocol/service_values.h"

#include <array>
#include <cstdint>
#include <span>

namespace orvital {

class MeterLink;

// The quantities the meter keeps maxima of, by the selector the requests carry.
enum class MaximumQuantity : std::uint8_t { Voltage = 0, Current = 1, Power = 2 };
inline constexpr int MaximumQuantities = 3;
inline constexpr MaximumQuantity MaximumQuantityOrder[MaximumQuantities] = {
    MaximumQuantity::Voltage, MaximumQuantity::Current, MaximumQuantity::Power};

// One maximum: four BCD digits in the quantity's unit (0.1 V, 0.01 A, 0.01 kW), then the time
// stamp of when it occurred. The bytes are kept as sent: the page shows the digits as they came,
// letters of a byte that is not BCD included.
struct MaximumRecord {
    std::uint8_t high = 0;
    std::uint8_t low = 0;
    ServiceStamp at;

    // The four digits as one number, digit-wise and unvalidated.
    int digits() const { return HexToInt(high) * 100 + HexToInt(low); }

    friend bool operator==(const MaximumRecord&, const MaximumRecord&) = default;
};

// The reply of a maxima read: the non-resettable maximum, then the resettable one, eight bytes
// each.
struct MaximaRecords {
    MaximumRecord nonResettable;
    MaximumRecord resettable;

    static MaximaRecords decode(std::span<const std::uint8_t> data); // at least 16 bytes
    static MaximaRecords decode(const Reply& reply) { return decode(reply.data()); }
    std::array<std::uint8_t, 16> encode() const;

    friend bool operator==(const MaximaRecords&, const MaximaRecords&) = default;
};

// What a digit of a quantity's maximum is worth: 10 (0.1 V), 100 (0.01 A), 100 (0.01 kW).
int maximumDivisor(MaximumQuantity quantity);

// The data of the reset request: eight zero bytes, then the quantity's selector.
std::array<std::uint8_t, 9> encodeMaximumReset(MaximumQuantity quantity);

Reply readMaxima(MeterLink& link, MaximumQuantity quantity);
Reply resetMaximum(MeterLink& link, MaximumQuantity quantity);

} // namespace orvital
