#pragma once

#include <QDate>

#include <array>
#include <cstdint>
#include <span>

namespace orvital {

class MeterLink;

// --- The half-hourly power profile of one day, free of widgets ---
//
// The meter sends a day in six blocks of eight half-hour records. A record is three bytes: the
// energy of the interval in units of 0.2 Wh (low byte first, a plain number) and a status byte,
// 0 for a valid record and anything else for one the meter flags as erroneous.

inline constexpr std::uint8_t ProfileCommand = 0x37;
// Address 4, command 1, block 1, day, month and year.
inline constexpr int ProfileRequestLength = 9;
inline constexpr int ProfileBlocks = 6;
inline constexpr int ProfileRecordsPerBlock = 8;
inline constexpr int ProfileIntervals = ProfileBlocks * ProfileRecordsPerBlock;
inline constexpr int ProfileRecordBytes = 3;
inline constexpr int ProfileBlockBytes = ProfileRecordsPerBlock * ProfileRecordBytes;

struct ProfileRecord {
    std::uint16_t value = 0;
    std::uint16_t status = 0;

    friend bool operator==(const ProfileRecord&, const ProfileRecord&) = default;
};
using ProfileBlock = std::array<ProfileRecord, ProfileRecordsPerBlock>;

// The request data of one block (request bytes 5..8): the block number as a plain number, then
// day, month and year within the century, each packed BCD. A block outside 0..5 or an invalid
// date is a range error.
std::array<std::uint8_t, 4> encodeProfileRequest(int block, const QDate& day);
// The 24 data bytes of a reply (reply bytes 5..28) -> its eight records.
ProfileBlock decodeProfileBlock(std::span<const std::uint8_t, ProfileBlockBytes> data);

// What the table and the chart make of one interval.
enum class ChartMode { Power, Consumption };
// The table's energy in Wh: value div 5, whatever the status.
int profileEnergyWh(std::uint16_t value);
// The chart's value: 0 for a flagged interval, else the average power in W (value * 0.4) or the
// energy in Wh (value * 0.2).
double profileChartValue(std::uint16_t value, std::uint16_t status, ChartMode mode);

// The profile buffer of the program: the last day read, by the profile page or by the profile
// export, which fills it day by day and writes from it without redrawing the page.
class ProfileBuffer {
public:
    // The status word of an interval nothing has been read for: flagged, like a bad record.
    static constexpr std::uint16_t Unread = 1;

    std::array<std::uint16_t, ProfileIntervals> ProfileValues{};
    std::array<std::uint16_t, ProfileIntervals> ProfileStatus{};

    ProfileBuffer() { clear(); }

    // Every value 0 and every interval flagged, so nothing counts as read.
    void clear();
    // Records of block 0..5 into intervals 8 * block .. 8 * block + 7; RangeError outside.
    void storeBlock(int block, const ProfileBlock& records);
    // A block the meter never sent: its intervals become 0 and flagged, never valid zeros.
    void markBlockUnread(int block);
    // interval 0..47; RangeError outside.
    bool isFlagged(int interval) const;
    ProfileRecord record(int interval) const;
};

// --- The profile request on the link ---

// One exchange for one block of a day (command 0x37, request length 9); true when the reply came
// complete with a right CRC. The caller decodes only then.
bool requestProfileBlock(MeterLink& link, int block, const QDate& day);
// The records of the reply that requestProfileBlock left in the reply buffer.
ProfileBlock profileBlockFromReply(const MeterLink& link);
// Reads the six blocks of a day into the buffer, each once, stopping at the first failed
// exchange: the blocks before it stay stored, the rest of the buffer stays as it was. True when
// all six arrived.
bool readProfileDay(MeterLink& link, const QDate& day, ProfileBuffer& buffer);

} // namespace orvital
