/*
 * Encodes requests for a day's power profile and decodes the replies, one block of eight half-hour
 * records per exchange. readProfileBlocks asks for blocks 0..5 in order through readProfileBlock,
 * which builds its four request bytes with encodeProfileRequest. Each good reply, decoded by
 * decodeProfileBlock, goes to the callback; the loop stops at the first failed exchange. The unit
 * helpers turn stored 0.2 Wh units into the figures of the table and the export.
 */
#include "protocol/profile_block.h"

#include "base/error.h"

namespace orvital {

namespace {

constexpr std::uint8_t ReadProfileBlock = 0x37;

constexpr int WhPerValue = 5; // a stored unit is 0.2 Wh
constexpr int DeciWhPerValue = 2;
// Over half an hour the average power is twice the energy: 12 units are 2.4 Wh, which is 4.8 W, or
// 48 tenths, equal to 12 * 4.
constexpr int DeciWPerValue = 4; // the half hour's average power is twice its energy

void checkBlock(int block) {
    if (block < 0 || block >= ProfileBlocks)
        throw rangeCheckError();
}

} // namespace

int profileEnergyWh(std::uint16_t value) {
    // Integer division drops the remainder: 12 gives 2 Wh, where the exact figure is 2.4.
    return value / WhPerValue;
}

int profileEnergyDeciWh(std::uint16_t value) {
    return int(value) * DeciWhPerValue;
}

int profilePowerDeciW(std::uint16_t value) {
    // The largest value, 65535, gives 262140, which stays well within int.
    return int(value) * DeciWPerValue;
}

std::array<std::uint8_t, 4> encodeProfileRequest(int block, const QDate& day) {
    checkBlock(block);
    if (!day.isValid())
        throw rangeCheckError();
    // Example: block 2 of 2024-03-07 gives {0x02, 0x07, 0x03, 0x24}; the block goes out as a plain
    // number and the date fields as BCD.
    return {std::uint8_t(block), IntToHex(day.day()), IntToHex(day.month()),
            IntToHex(day.year() % 100)};
}

ProfileBlock decodeProfileBlock(std::span<const std::uint8_t, ProfileBlockBytes> data) {
    ProfileBlock records;
    for (int r = 0; r < ProfileRecordsPerBlock; ++r) {
        const std::size_t at = std::size_t(r * ProfileRecordBytes);
        // Low byte first: bytes 0x34 0x12 0x00 give value 0x1234 and status 0. The status byte
        // widens into the 16-bit word.
        records[std::size_t(r)] = {std::uint16_t(data[at] | data[at + 1] << 8), data[at + 2]};
    }
    return records;
}

ProfileBlock decodeProfileBlock(const Reply& reply) {
    const std::span<const std::uint8_t> data = reply.data();
    // Only the first 24 data bytes are used; a longer reply is accepted.
    if (data.size() < std::size_t(ProfileBlockBytes))
        throw rangeCheckError();
    return decodeProfileBlock(data.first<ProfileBlockBytes>());
}

std::array<std::uint8_t, ProfileBlockBytes> encodeProfileBlock(const ProfileBlock& records) {
    std::array<std::uint8_t, ProfileBlockBytes> data{};
    for (int r = 0; r < ProfileRecordsPerBlock; ++r) {
        const ProfileRecord& record = records[std::size_t(r)];
        const std::size_t at = std::size_t(r * ProfileRecordBytes);
        data[at] = std::uint8_t(record.value & 0xFF);
        data[at + 1] = std::uint8_t(record.value >> 8);
        // The line carries one status byte; a wider word keeps its low byte.
        data[at + 2] = std::uint8_t(record.status & 0xFF);
    }
    return data;
}

Reply readProfileBlock(MeterLink& link, int block, const QDate& day) {
    const std::array<std::uint8_t, 4> data = encodeProfileRequest(block, day);
    return request(link, ReadProfileBlock, data);
}

Verdict readProfileBlocks(MeterLink& link, const QDate& day,
                          const std::function<void(int, const ProfileBlock&)>& take) {
    // Each block is asked for once. A decode range error from take's argument ends the loop like a
    // failed exchange, but as an exception.
    for (int block = 0; block < ProfileBlocks; ++block) {
        const Reply reply = readProfileBlock(link, block, day);
        if (!reply)
            return reply.verdict(); // no later block is asked for
        take(block, decodeProfileBlock(reply));
    }
    return Verdict::Ok;
}

} // namespace orvital
