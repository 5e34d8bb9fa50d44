#pragma once

#include "protocol/request.h"

#include <QDate>

#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace orvital {

// --- The half-hourly power profile of a day, as the meter sends it ---
//
// The meter sends a day in six blocks of eight half-hour records. A record is three bytes: the
// energy of the interval in units of 0.2 Wh (low byte first, a plain number) and a status byte,
// 0 for a valid record and anything else for one the meter flags as erroneous.

inline constexpr int ProfileBlocks = 6;
inline constexpr int ProfileRecordsPerBlock = 8;
inline constexpr int ProfileIntervals = ProfileBlocks * ProfileRecordsPerBlock;
inline constexpr int ProfileRecordBytes = 3;
inline constexpr int ProfileBlockBytes = ProfileRecordsPerBlock * ProfileRecordBytes;
inline constexpr int MinutesPerProfileInterval = 30;

struct ProfileRecord {
    std::uint16_t value = 0;  // energy of the half hour, units of 0.2 Wh
    std::uint16_t status = 0; // 0 valid, anything else flagged by the meter

    bool flagged() const { return status != 0; }

    friend bool operator==(const ProfileRecord&, const ProfileRecord&) = default;
};
using ProfileBlock = std::array<ProfileRecord, ProfileRecordsPerBlock>;

// The energy of a record in Wh as the table shows it: value div 5, whatever the status.
int profileEnergyWh(std::uint16_t value);
// The half hour's energy in tenths of a Wh (twice the value): the export's unit, exact.
int profileEnergyDeciWh(std::uint16_t value);
// The half hour's average power in tenths of a W: twice its energy, so four times the value.
int profilePowerDeciW(std::uint16_t value);

// The request data of one block (request bytes 5..8): the block number as a plain number, then
// day, month and year within the century, each packed BCD. A block outside 0..5 or an invalid
// date is a range error.
std::array<std::uint8_t, 4> encodeProfileRequest(int block, const QDate& day);
// The 24 data bytes of a reply (reply bytes 5..28) -> its eight records, and back.
ProfileBlock decodeProfileBlock(std::span<const std::uint8_t, ProfileBlockBytes> data);
ProfileBlock decodeProfileBlock(const Reply& reply);
std::array<std::uint8_t, ProfileBlockBytes> encodeProfileBlock(const ProfileBlock& records);

// One exchange for one block of a day; the encoding's range error comes before the line.
Reply readProfileBlock(MeterLink& link, int block, const QDate& day);
// Reads the six blocks of a day in order, each once, handing every block that arrives to `take`
// with its number; stops at the first failed exchange without a retry. Returns the verdict of
// the last exchange: Ok when all six came.
Verdict readProfileBlocks(MeterLink& link, const QDate& day,
                          const std::function<void(int, const ProfileBlock&)>& take);

} // namespace orvital
