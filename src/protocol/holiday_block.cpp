/*
 * Turns one block of eight holiday places to and from its 16 line bytes, two bytes per place, and
 * sends a block's read or write as one request. A place decodes to a date unless its month reaches
 * 13 or its day reaches 32, and an absent date encodes as FF FF.
 */
#include "protocol/holiday_block.h"

#include "base/error.h"
#include "link/frame.h"

#include <algorithm>

namespace orvital {

namespace {

constexpr std::uint8_t ReadBlock = 0x30;
constexpr std::uint8_t WriteBlock = 0x10;

constexpr std::uint8_t Empty = 0xFF;

} // namespace

std::optional<HolidayDate> decodeHolidayDate(std::uint8_t dayByte, std::uint8_t monthByte) {
    const int day = HexToInt(dayByte);
    const int month = HexToInt(monthByte);
    if (month >= 13 || day >= 32)
        return std::nullopt;
    return HolidayDate{day, month};
}

std::array<std::uint8_t, 2> encodeHolidayDate(const std::optional<HolidayDate>& date) {
    if (!date)
        return {Empty, Empty};
    return {IntToHex(date->day), IntToHex(date->month)};
}

HolidayDates HolidayDates::decode(std::span<const std::uint8_t> bytes) {
    // Only a span shorter than 16 bytes throws; any bytes past the 16th are ignored.
    if (bytes.size() < std::tuple_size_v<HolidayBlock>)
        throw rangeCheckError();
    HolidayDates dates;
    // Place p takes bytes 2p and 2p+1, so place 3 reads bytes 6 and 7.
    for (int place = 0; place < Places; ++place)
        dates.places[place] = decodeHolidayDate(bytes[2 * place], bytes[2 * place + 1]);
    return dates;
}

HolidayBlock HolidayDates::encode() const {
    HolidayBlock block;
    for (int place = 0; place < Places; ++place) {
        const auto bytes = encodeHolidayDate(places[place]);
        block[2 * place] = bytes[0];
        block[2 * place + 1] = bytes[1];
    }
    return block;
}

Reply readHolidayBlock(MeterLink& link, int block) {
    // The block number goes out as the only data byte, cast to a byte without a check.
    return request(link, ReadBlock, {static_cast<std::uint8_t>(block)});
}

Reply writeHolidayBlock(MeterLink& link, int block, const HolidayDates& dates) {
    // The block number follows the dates, in the request's last data byte.
    std::array<std::uint8_t, std::tuple_size_v<HolidayBlock> + 1> data;
    const HolidayBlock bytes = dates.encode();
    std::copy(bytes.begin(), bytes.end(), data.begin());
    data.back() = static_cast<std::uint8_t>(block);
    return request(link, WriteBlock, data);
}

} // namespace orvital
