/*
 * Keeps the last day's profile as two parallel arrays of 48 values and status words, filled block
 * by block, and turns an interval into the chart's figure. readProfileDay reads a day through
 * readProfileBlocks and stores each arriving block. requestProfileBlock and profileBlockFromReply
 * split the same exchange into sending and decoding the link's reply buffer. Unread intervals
 * carry status 1, so they count as flagged alongside bad records.
 */
#include "protocol/profile_buffer.h"

#include "base/error.h"
#include "link/meter_link.h"

namespace orvital {

namespace {

// The chart's value of one unit, by mode, in tenths so the products stay exact (65535 * 4 / 10
// is 26214, not 26214.000000000004).
struct ModeFactor {
    ChartMode mode;
    int (*tenths)(std::uint16_t value);
};
constexpr ModeFactor ModeFactors[] = {
    {ChartMode::Power, profilePowerDeciW},
    {ChartMode::Consumption, profileEnergyDeciWh},
};

void checkBlock(int block) {
    if (block < 0 || block >= ProfileBlocks)
        throw rangeCheckError();
}

void checkInterval(int interval) {
    if (interval < 0 || interval >= ProfileIntervals)
        throw rangeCheckError();
}

} // namespace

double profileChartValue(std::uint16_t value, std::uint16_t status, ChartMode mode) {
    // A flagged or unread interval charts as 0, whatever its value.
    if (status != 0)
        return 0.0;
    for (const ModeFactor& factor : ModeFactors)
        if (factor.mode == mode)
            return double(factor.tenths(value)) / 10.0;
    // Only a mode that has no entry in ModeFactors reaches here.
    throw rangeCheckError();
}

void ProfileBuffer::clear() {
    ProfileValues.fill(0);
    ProfileStatus.fill(Unread);
}

void ProfileBuffer::storeBlock(int block, const ProfileBlock& records) {
    checkBlock(block);
    for (int r = 0; r < ProfileRecordsPerBlock; ++r) {
        // Example: block 2, record 3 lands in interval 19.
        const std::size_t k = std::size_t(block * ProfileRecordsPerBlock + r);
        ProfileValues[k] = records[std::size_t(r)].value;
        ProfileStatus[k] = records[std::size_t(r)].status;
    }
}

void ProfileBuffer::markBlockUnread(int block) {
    ProfileBlock unread;
    // Status Unread keeps the whole block flagged.
    unread.fill({0, Unread});
    storeBlock(block, unread);
}

bool ProfileBuffer::isFlagged(int interval) const {
    // Goes through record, so an interval outside 0..47 raises the range error.
    return record(interval).status != 0;
}

ProfileRecord ProfileBuffer::record(int interval) const {
    checkInterval(interval);
    return {ProfileValues[std::size_t(interval)], ProfileStatus[std::size_t(interval)]};
}

bool requestProfileBlock(MeterLink& link, int block, const QDate& day) {
    return readProfileBlock(link, block, day).ok();
}

ProfileBlock profileBlockFromReply(const MeterLink& link) {
    std::array<std::uint8_t, ProfileBlockBytes> data{};
    // Copies the 24 bytes that start at FirstDataByte of RxBuf. These are meaningful only after
    // requestProfileBlock returned true.
    for (int i = 0; i < ProfileBlockBytes; ++i)
        data[std::size_t(i)] = link.RxBuf[FirstDataByte + i];
    return decodeProfileBlock(data);
}

bool readProfileDay(MeterLink& link, const QDate& day, ProfileBuffer& buffer) {
    // Blocks after a failed exchange keep whatever the buffer held before. They are neither
    // cleared nor marked unread here.
    return readProfileBlocks(link, day, [&buffer](int block, const ProfileBlock& records) {
               buffer.storeBlock(block, records);
           }) == Verdict::Ok;
}

} // namespace orvital
