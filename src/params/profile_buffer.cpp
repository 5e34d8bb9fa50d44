/*
 * Converts between the meter's profile exchange and ProfileBuffer. encodeProfileRequest builds a
 * block's request data, and requestProfileBlock puts it into the link's transmit buffer and runs
 * the exchange. profileBlockFromReply and decodeProfileBlock then turn the reply's data bytes into
 * records, and storeBlock places them at their intervals. readProfileDay chains these steps for
 * the six blocks of a day. Chart values come from the stored units through ModeFactors.
 */
#include "params/profile_buffer.h"

#include "base/error.h"
#include "link/frame.h"
#include "link/meter_link.h"

namespace orvital {

namespace {

// Byte offsets in the request. FirstDataByte, by contrast, is an offset in the reply.
constexpr int BlockByte = 5;
constexpr int DayByte = 6;
constexpr int MonthByte = 7;
constexpr int YearByte = 8;
constexpr int FirstDataByte = 5;

constexpr int WhPerValue = 5; // a stored unit is 0.2 Wh

// The chart's value of one unit in tenths, by mode: the half-hour's average power is twice its
// energy. Tenths keep the products exact (65535 * 4 / 10 is 26214, not 26214.000000000004).
struct ModeFactor {
    ChartMode mode;
    int tenthsPerUnit;
};
// Worked example for a value of 100 units: Power gives 100 * 4 / 10 = 40.0, and Consumption gives
// 100 * 2 / 10 = 20.0.
constexpr ModeFactor ModeFactors[] = {
    {ChartMode::Power, 4},
    {ChartMode::Consumption, 2},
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

std::array<std::uint8_t, 4> encodeProfileRequest(int block, const QDate& day) {
    checkBlock(block);
    if (!day.isValid())
        throw rangeCheckError();
    // Only the last two digits of the year are sent, so years a century apart produce the same
    // request.
    return {std::uint8_t(block), IntToHex(day.day()), IntToHex(day.month()),
            IntToHex(day.year() % 100)};
}

ProfileBlock decodeProfileBlock(std::span<const std::uint8_t, ProfileBlockBytes> data) {
    ProfileBlock records;
    for (int r = 0; r < ProfileRecordsPerBlock; ++r) {
        const std::size_t at = std::size_t(r * ProfileRecordBytes);
        // The low byte comes first: bytes 0x10 0x27 give 0x2710, which is 10000 units. The third
        // byte becomes the status.
        records[std::size_t(r)] = {std::uint16_t(data[at] | data[at + 1] << 8), data[at + 2]};
    }
    return records;
}

int profileEnergyWh(std::uint16_t value) {
    // Integer division drops the remainder: 10000 gives 2000 Wh, and 4 gives 0.
    return value / WhPerValue;
}

double profileChartValue(std::uint16_t value, std::uint16_t status, ChartMode mode) {
    // Any non-zero status plots as 0, and that includes Unread.
    if (status != 0)
        return 0.0;
    for (const ModeFactor& factor : ModeFactors)
        if (factor.mode == mode)
            return double(int(value) * factor.tenthsPerUnit) / 10.0;
    // Reached only for a mode that has no entry in ModeFactors.
    throw rangeCheckError();
}

void ProfileBuffer::clear() {
    ProfileValues.fill(0);
    ProfileStatus.fill(Unread);
}

void ProfileBuffer::storeBlock(int block, const ProfileBlock& records) {
    checkBlock(block);
    for (int r = 0; r < ProfileRecordsPerBlock; ++r) {
        // Example: block 2, record 3 lands at interval 2 * 8 + 3 = 19.
        const std::size_t k = std::size_t(block * ProfileRecordsPerBlock + r);
        ProfileValues[k] = records[std::size_t(r)].value;
        ProfileStatus[k] = records[std::size_t(r)].status;
    }
}

void ProfileBuffer::markBlockUnread(int block) {
    ProfileBlock unread;
    // Unread is a non-zero status, so isFlagged reports these intervals and the chart plots them
    // as 0.
    unread.fill({0, Unread});
    storeBlock(block, unread);
}

bool ProfileBuffer::isFlagged(int interval) const {
    return record(interval).status != 0;
}

ProfileRecord ProfileBuffer::record(int interval) const {
    checkInterval(interval);
    return {ProfileValues[std::size_t(interval)], ProfileStatus[std::size_t(interval)]};
}

bool requestProfileBlock(MeterLink& link, int block, const QDate& day) {
    const std::array<std::uint8_t, 4> data = encodeProfileRequest(block, day);
    link.beginRequest(ProfileCommand);
    link.TxBuf[BlockByte] = data[0];
    link.TxBuf[DayByte] = data[1];
    link.TxBuf[MonthByte] = data[2];
    link.TxBuf[YearByte] = data[3];
    link.TxCount = ProfileRequestLength;
    return link.IssueCommand();
}

ProfileBlock profileBlockFromReply(const MeterLink& link) {
    std::array<std::uint8_t, ProfileBlockBytes> data{};
    // Copies reply bytes 5 to 28. These hold a block only after requestProfileBlock has returned
    // true.
    for (int i = 0; i < ProfileBlockBytes; ++i)
        data[std::size_t(i)] = link.RxBuf[FirstDataByte + i];
    return decodeProfileBlock(data);
}

bool readProfileDay(MeterLink& link, const QDate& day, ProfileBuffer& buffer) {
    for (int block = 0; block < ProfileBlocks; ++block) {
        // The blocks stored before the failure stay in the buffer, so it can hold a mix of this
        // day and the previous contents.
        if (!requestProfileBlock(link, block, day))
            return false;
        buffer.storeBlock(block, profileBlockFromReply(link));
    }
    return true;
}

} // namespace orvital
