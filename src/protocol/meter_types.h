#pragma once

namespace orvital {

// Which meter types a step runs for.
enum class MeterTypes { Both, Only512, Only513 };

constexpr bool runsForType(MeterTypes types, int meterType) {
    return types == MeterTypes::Both || (types == MeterTypes::Only513) == (meterType == 513);
}

} // namespace orvital
