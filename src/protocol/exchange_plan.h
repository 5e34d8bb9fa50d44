#pragma once

#include <cstdint>
#include <vector>

namespace orvital {

// What the time of an exchange depends on: the line speed and the timeout setting.
struct LineTiming {
    int speedIndex = 0; // position in the speed list, 300 baud first
    int timeout = 0;    // T
};

// A run of like exchanges an operation expects to make; the request and reply lengths are the
// command catalogue's.
struct ExchangePlan {
    int count;
    std::uint8_t command;

    // The request on the line, CRC included.
    int requestBytes() const;
};

// The time one exchange of this command takes at the line speed, as the exchange itself plans
// it: the request on the line at ten bits a byte, then the pre-wait, within which the reply is in.
double expectedExchangeMs(const LineTiming& timing, std::uint8_t command, int requestBytes);
double expectedExchangeMs(const LineTiming& timing, std::uint8_t command);
double plannedMs(const std::vector<ExchangePlan>& plan, const LineTiming& timing);
int plannedCount(const std::vector<ExchangePlan>& plan);

} // namespace orvital
