#pragma once

#include "protocol/profile_block.h"

#include <QDate>

#include <array>
#include <cstdint>

namespace orvital {

class MeterLink;

// --- What the page and the export make of a day's profile, free of widgets ---

// What the table and the chart make of one interval.
enum class ChartMode { Power, Consumption };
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

// One exchange for one block of a day; true when the reply came complete with a right CRC. The
// caller decodes only then.
bool requestProfileBlock(MeterLink& link, int block, const QDate& day);
// The records of the reply that requestProfileBlock left in the reply buffer.
ProfileBlock profileBlockFromReply(const MeterLink& link);
// Reads the six blocks of a day into the buffer, each once, stopping at the first failed
// exchange: the blocks before it stay stored, the rest of the buffer stays as it was. True when
// all six arrived.
bool readProfileDay(MeterLink& link, const QDate& day, ProfileBuffer& buffer);

} // namespace orvital
