/*
 * Acts as one meter answering request frames. handle() drops a frame that is short, fails its CRC
 * or is not addressed to this meter. It then looks the command code up in the meter's own table
 * first and in the commands of its data groups second, checks the request's data length, and lets
 * the handler fill the reply data. A raw reply set for the code may replace that data before the
 * CRC is appended. The handlers share the meter's addresses, clock offset, holiday table, tariff
 * schedule and stored settings. A handler that returns false, or any rejected frame, gets no
 * answer at all.
 */
#include "sim/virtual_meter.h"

#include "sim/data_groups.h"

#include "base/error.h"
#include "link/clock.h"
#include "link/crc.h"

#include <algorithm>
#include <iterator>

namespace orvital {

namespace {

// A frame is a big-endian 4-byte address, a command byte, the data, then a 2-byte CRC, so the
// shortest frame is 7 bytes.
constexpr int HeaderSize = 5; // address 4, command 1
constexpr int CrcSize = 2;
constexpr int MinFrame = HeaderSize + CrcSize;
constexpr int BlockBytes = 16;

// The meter's own BCD reading is strict: a nibble above 9 is no digit.
std::optional<int> fromBcd(std::uint8_t byte) {
    // For example, 0x23 gives 23, while 0x2A gives nothing.
    const int high = byte >> 4;
    const int low = byte & 0x0F;
    if (high > 9 || low > 9)
        return std::nullopt;
    return high * 10 + low;
}

std::uint8_t toBcd(int value) {
    // Only the two low decimal digits are kept: 59 becomes 0x59, and 123 becomes 0x23.
    return std::uint8_t(((value / 10) % 10) << 4 | (value % 10));
}

std::int32_t readInt32(const std::uint8_t* bytes) {
    // Big-endian: bytes 00 00 01 02 give 258.
    const std::uint32_t u = std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
                            std::uint32_t(bytes[2]) << 8 | std::uint32_t(bytes[3]);
    return std::int32_t(u);
}

void writeInt32(std::uint8_t* bytes, std::int32_t value) {
    const auto u = std::uint32_t(value);
    bytes[0] = std::uint8_t(u >> 24);
    bytes[1] = std::uint8_t(u >> 16);
    bytes[2] = std::uint8_t(u >> 8);
    bytes[3] = std::uint8_t(u);
}

void appendCrc(QByteArray& frame) {
    const std::uint16_t crc =
        crc16(reinterpret_cast<const std::uint8_t*>(frame.constData()), std::size_t(frame.size()));
    // The CRC goes low byte first, the order handle() checks on requests.
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
}

// The meter keeps wall-clock time without a zone: its clock is a date and a time, so the offset
// is taken between naive date-times and no daylight-saving jump of the PC leaks into it.
QDateTime naive(const QDateTime& local) {
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

} // namespace

// The first byte holds tariff-1 in its top two bits and the BCD hour in the low six. For example,
// 21:00 on tariff 2 gives (1 << 6) | 0x21 = 0x61, then 0x00.
SchedulePoint SchedulePoint::at(int hours, int minutes, int tariff) {
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || tariff < 1 || tariff > 4)
        throw RangeError(QStringLiteral("No schedule point %1:%2 tariff %3")
                             .arg(hours)
                             .arg(minutes)
                             .arg(tariff));
    return {std::uint8_t((tariff - 1) << 6 | toBcd(hours)), toBcd(minutes)};
}

int SchedulePoint::hours() const {
    // Masks off the tariff bits; -1 if what is left is no BCD.
    return fromBcd(first & 0x3F).value_or(-1);
}

int SchedulePoint::minutes() const {
    return fromBcd(second).value_or(-1);
}

// An empty place of 0xFF masks to 0x3F, which is no BCD, so hours() is -1 and the point is
// inactive.
bool SchedulePoint::isActive() const {
    const int h = hours();
    const int m = minutes();
    return h >= 0 && h < 24 && m >= 0 && m < 60;
}

// Later pages add their commands here; reply lengths are the data bytes only (the frame adds the
// address, the command byte and the CRC).
const VirtualMeter::CommandEntry VirtualMeter::Commands[] = {
    {0x00, 4, 0, &VirtualMeter::writeNetworkAddress},
    {0x01, 4, 0, &VirtualMeter::writeGroupAddress},
    {0x02, 7, 0, &VirtualMeter::writeClock},
    {0x03, 2, 0, &VirtualMeter::writePowerLimit},
    {0x04, 2, 0, &VirtualMeter::writeMonthlyLimit},
    {0x05, 1, 0, &VirtualMeter::writeSeason},
    {0x06, 1, 0, &VirtualMeter::writeCorrectionLimit},
    {0x07, 1, 0, &VirtualMeter::writePulseFunction},
    {0x09, 1, 0, &VirtualMeter::writeMainDisplayMask},
    {0x0A, 1, 0, &VirtualMeter::writeTariffCount},
    {0x0D, 4, 0, &VirtualMeter::writeDisplayTimes},
    {0x0F, 2, 0, &VirtualMeter::writePowerLimitMode},
    {0x10, BlockBytes + 1, 0, &VirtualMeter::writeHolidayBlock},
    {0x11, BlockBytes + 1, 0, &VirtualMeter::writeScheduleDay},
    {0x20, 0, 4, &VirtualMeter::readGroupAddress},
    {0x21, 0, 7, &VirtualMeter::readClock},
    {0x22, 0, 2, &VirtualMeter::readPowerLimit},
    {0x23, 0, 2, &VirtualMeter::readMonthlyLimit},
    {0x24, 1, 1, &VirtualMeter::readSeason},
    {0x25, 1, 1, &VirtualMeter::readCorrectionLimit},
    {0x27, 0, BlockBytes, &VirtualMeter::readCurrentReadings},
    {0x2A, 0, 1, &VirtualMeter::readMainDisplayMask},
    {0x2D, 0, 1, &VirtualMeter::readPulseFunction},
    {0x2E, 0, 1, &VirtualMeter::readTariffCount},
    {0x30, 1, BlockBytes, &VirtualMeter::readHolidayBlock},
    {0x31, 1, BlockBytes, &VirtualMeter::readScheduleDay},
    {0x32, 1, BlockBytes, &VirtualMeter::readMonthStartReadings},
    {0x67, 0, 4, &VirtualMeter::readDisplayTimes},
    {0x68, 0, 2, &VirtualMeter::readPowerLimitMode},
    {0x6A, 0, 2, &VirtualMeter::readAdditionalDisplay},
    {0x6D, 0, 1, &VirtualMeter::readRelayMode},
    {0x6E, 1, 16, &VirtualMeter::readTariffLimits},
    {0x6F, 0, 1, &VirtualMeter::readBatteryDisplayFlag},
    {0x70, 2, 0, &VirtualMeter::writeAdditionalDisplay},
    {0x71, 1, 0, &VirtualMeter::writeRelayMode},
    {0x72, 16, 0, &VirtualMeter::writeTariffLimits},
    {0x73, 1, 0, &VirtualMeter::writeBatteryDisplayFlag},
    {0x75, 1, 0, &VirtualMeter::writeTimeout},
    {0x82, 0, 1, &VirtualMeter::readTimeout},
};

// Linear search; the first entry with the code wins.
const VirtualMeter::CommandEntry* VirtualMeter::findCommand(std::uint8_t code) {
    const auto* found = std::find_if(std::begin(Commands), std::end(Commands),
                                     [code](const CommandEntry& e) { return e.code == code; });
    return found == std::end(Commands) ? nullptr : found;
}

// groups_ is set up before the loop runs, since the group commands come from it. The commands are
// collected in group order; a code that is also in Commands is never reached, because handle()
// tries the table first.
VirtualMeter::VirtualMeter(const Clock& clock) : clock_(clock), groups_(makeDataGroups(clock)) {
    for (const auto& group : groups_)
        for (MeterDataGroup::Command& command : group->commands())
            groupCommands_.push_back(std::move(command));
    setDefaultCalendar();
    setDefaultReadings();
}

VirtualMeter::~VirtualMeter() = default;

const MeterDataGroup::Command* VirtualMeter::findGroupCommand(std::uint8_t code) const {
    const auto found =
        std::find_if(groupCommands_.begin(), groupCommands_.end(),
                     [code](const MeterDataGroup::Command& c) { return c.code == code; });
    return found == groupCommands_.end() ? nullptr : &*found;
}

namespace {

// The public holidays of the year, day and month; the places after them stay empty.
struct Holiday {
    int day;
    int month;
};
// 14 holidays fill 28 bytes; the rest of the table stays 0xFF from setDefaultCalendar.
constexpr Holiday DefaultHolidays[] = {
    {1, 1}, {2, 1},  {3, 1}, {4, 1}, {5, 1}, {6, 1},  {7, 1},
    {8, 1}, {23, 2}, {8, 3}, {1, 5}, {9, 5}, {12, 6}, {4, 11},
};
static_assert(std::size(DefaultHolidays) <= VirtualMeter::HolidayPlaces);

// A change point of the default schedule.
struct Point {
    int hours;
    int minutes;
    int tariff;
};
// The meter runs on two tariffs: on working days tariff 1 in the morning and evening peaks and
// tariff 2 between and at night; on weekends and holidays tariff 1 by day, tariff 2 by night.
constexpr Point WorkingDay[] = {{7, 0, 1}, {10, 0, 2}, {17, 0, 1}, {21, 0, 2}};
constexpr Point DayOff[] = {{7, 0, 1}, {23, 0, 2}};

bool isDayOff(int dayType) {
    // Day types 0, 6 and 7 take the day-off schedule; 1 to 5 take the working-day one.
    return dayType == 0 || dayType == 6 || dayType == 7; // Sunday, Saturday, holiday
}

} // namespace

void VirtualMeter::setDefaultCalendar() {
    // Everything starts at 0xFF so unused holiday places and schedule points read as empty and
    // inactive.
    holidays_.fill(0xFF);
    std::size_t at = 0;
    for (const Holiday& holiday : DefaultHolidays) {
        holidays_[at++] = toBcd(holiday.day);
        holidays_[at++] = toBcd(holiday.month);
    }
    schedule_.fill(0xFF);
    for (int month = 0; month < Months; ++month) {
        for (int dayType = 0; dayType < DayTypes; ++dayType) {
            // The explicit span gives both branches of the conditional one type.
            const std::span<const Point> points =
                isDayOff(dayType) ? std::span<const Point>(DayOff) : WorkingDay;
            // Working days fill points 0 to 3 and days off points 0 to 1; later points stay 0xFF.
            int point = 0;
            for (const Point& p : points)
                setSchedulePoint(month, dayType, point++,
                                 SchedulePoint::at(p.hours, p.minutes, p.tariff));
        }
    }
}

std::optional<QByteArray> VirtualMeter::handle(const QByteArray& request) {
    // Every request is recorded, including those that get no answer.
    requests_.push_back(request);

    const auto n = int(request.size());
    if (n < MinFrame)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(request.constData());
    const std::uint16_t crc = crc16(bytes, std::size_t(n - CrcSize));
    // The CRC covers everything but its own two bytes, with the low byte first.
    if (bytes[n - 2] != (crc & 0xFF) || bytes[n - 1] != (crc >> 8))
        return std::nullopt;
    if (!isAddressedToMe(readInt32(bytes)))
        return std::nullopt;
    // A code in the meter's own table wins over any data group's command.
    const CommandEntry* command = findCommand(bytes[4]);
    const MeterDataGroup::Command* groupCommand =
        command == nullptr ? findGroupCommand(bytes[4]) : nullptr;
    if (command == nullptr && groupCommand == nullptr) {
        // A setting this model does not keep is still taken: every write is acknowledged.
        if (!isWriteCommand(bytes[4]))
            return std::nullopt;
        QByteArray ack(HeaderSize, '\0');
        writeInt32(reinterpret_cast<std::uint8_t*>(ack.data()), networkAddress_);
        ack[4] = char(bytes[4]);
        appendCrc(ack);
        return ack;
    }
    const int requestData = command ? command->requestData : groupCommand->requestData;
    const int replyData = command ? command->replyData : groupCommand->replyData;
    // A request whose data length differs from the entry's gets no reply; a 0x24 read needs
    // exactly 8 bytes.
    if (n - MinFrame != requestData)
        return std::nullopt;

    // The reply goes out under the address the request reached, even when the request changed it.
    QByteArray reply(HeaderSize + replyData, '\0');
    auto* out = reinterpret_cast<std::uint8_t*>(reply.data());
    // This is written before the handler runs, so a network address write answers under the old
    // address. Requests sent to 0 or to the group address are answered under the network address.
    writeInt32(out, networkAddress_);
    out[4] = bytes[4];
    const In in(bytes + HeaderSize, std::size_t(requestData));
    const Out data(out + HeaderSize, std::size_t(replyData));
    // A handler that returns false leaves the request unanswered.
    if (!(command ? (this->*command->handler)(in, data) : groupCommand->handle(in, data)))
        return std::nullopt;

    if (const auto raw = rawReplies_.find(bytes[4]); raw != rawReplies_.end()) {
        // The raw data replaces what the handler wrote and may be of any length. The CRC that
        // follows is computed over it, so the frame stays valid.
        reply.truncate(HeaderSize);
        reply.append(raw->second);
    }
    appendCrc(reply);
    return reply;
}

bool VirtualMeter::isWriteCommand(std::uint8_t code) {
    // The meter's write commands; everything else asks for data.
    return code <= 0x1A || (code >= 0x70 && code <= 0x75);
}

bool VirtualMeter::isAddressedToMe(std::int32_t address) const {
    // Address 0 reaches whatever meter hangs on the line: the program's address field starts at 0.
    return address == 0 || address == networkAddress_ || address == groupAddress_;
}

QDateTime VirtualMeter::clockTime() const {
    // The offset is added to the naive PC time and the result is returned as a plain local
    // date-time. For example, setting 12:00 while the PC shows 11:58 stores 120000 ms, and the
    // meter keeps running two minutes ahead.
    const QDateTime meter = naive(clock_.localNow()).addMSecs(clockOffsetMs_);
    return QDateTime(meter.date(), meter.time());
}

void VirtualMeter::setClockTime(const QDateTime& time) {
    clockOffsetMs_ = naive(clock_.localNow()).msecsTo(naive(time));
}

void VirtualMeter::setClockRecordOverride(const QByteArray& record) {
    // An empty record turns the override off. Any 7-byte record is later answered by readClock
    // exactly as it is stored.
    if (record.isEmpty()) {
        clockRecordOverride_.reset();
        return;
    }
    if (record.size() != 7)
        throw RangeError(QStringLiteral("A clock record has 7 bytes, not %1").arg(record.size()));
    clockRecordOverride_ = record;
}

std::uint8_t* VirtualMeter::scheduleDay(int month, int dayType) {
    // No range check here; writeScheduleDay and readScheduleDay check month and day type first.
    return schedule_.data() + (month * DayTypes + dayType) * PointsPerDay * 2;
}

SchedulePoint VirtualMeter::schedulePoint(int month, int dayType, int point) const {
    if (month < 0 || month >= Months || dayType < 0 || dayType >= DayTypes || point < 0 ||
        point >= PointsPerDay)
        throw RangeError(
            QStringLiteral("No schedule point %1/%2/%3").arg(month).arg(dayType).arg(point));
    const std::size_t at = std::size_t(((month * DayTypes + dayType) * PointsPerDay + point) * 2);
    return {schedule_[at], schedule_[at + 1]};
}

void VirtualMeter::setSchedulePoint(int month, int dayType, int point, SchedulePoint value) {
    // Called only for the RangeError it throws on bad indices; its value is discarded.
    schedulePoint(month, dayType, point); // range check
    const std::size_t at = std::size_t(((month * DayTypes + dayType) * PointsPerDay + point) * 2);
    schedule_[at] = value.first;
    schedule_[at + 1] = value.second;
}

QByteArray VirtualMeter::holidayBytes() const {
    return QByteArray(reinterpret_cast<const char*>(holidays_.data()), qsizetype(holidays_.size()));
}

void VirtualMeter::setHolidayBytes(const QByteArray& bytes) {
    if (bytes.size() != qsizetype(holidays_.size()))
        throw RangeError(
            QStringLiteral("The holiday table has 32 bytes, not %1").arg(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), holidays_.begin());
}

void VirtualMeter::setRawReply(std::uint8_t command, const QByteArray& data) {
    // One entry per command code; setting it again replaces the earlier data.
    rawReplies_[command] = data;
}

bool VirtualMeter::writeNetworkAddress(In data, Out) {
    // Takes effect for the next request; the reply to this one was already addressed.
    networkAddress_ = readInt32(data.data());
    return true;
}

bool VirtualMeter::writeGroupAddress(In data, Out) {
    groupAddress_ = readInt32(data.data());
    return true;
}

bool VirtualMeter::writeClock(In data, Out) {
    // The weekday byte is not taken: the meter works it out from the date. A record that is no
    // date and time is acknowledged but leaves the clock running as it was.
    std::optional<int> fields[6];
    // Data byte 0 is the weekday, then hour, minute, second, day, month and two-digit year in BCD.
    // A non-BCD nibble anywhere skips the update.
    for (int i = 0; i < 6; ++i)
        fields[i] = fromBcd(data[std::size_t(i + 1)]);
    if (!std::all_of(std::begin(fields), std::end(fields), [](auto f) { return f.has_value(); }))
        return true;
    const QTime time(*fields[0], *fields[1], *fields[2]);
    const QDate date(2000 + *fields[5], *fields[4], *fields[3]);
    // BCD values that make no time or date, such as hour 25 or month 13, also leave the clock
    // untouched.
    if (time.isValid() && date.isValid())
        setClockTime(QDateTime(date, time));
    return true;
}

bool VirtualMeter::writeSeason(In data, Out) {
    season_ = data[0];
    return true;
}

bool VirtualMeter::writeCorrectionLimit(In data, Out) {
    correctionLimit_ = data[0];
    return true;
}

bool VirtualMeter::writeTimeout(In data, Out) {
    timeout_ = data[0];
    return true;
}

bool VirtualMeter::writeHolidayBlock(In data, Out) {
    // The 16 table bytes come first and the block number last. Block 0 is table bytes 0 to 15 and
    // block 1 is bytes 16 to 31; any other block gets no reply.
    const std::uint8_t block = data[BlockBytes];
    if (block > 1)
        return false;
    std::copy_n(data.begin(), BlockBytes, holidays_.begin() + block * BlockBytes);
    return true;
}

bool VirtualMeter::writeScheduleDay(In data, Out) {
    // The selector byte after the points holds the month in its high nibble and the day type in
    // its low nibble: 0x23 is month 2, day type 3.
    const int month = data[BlockBytes] >> 4;
    const int dayType = data[BlockBytes] & 0x0F;
    if (month >= Months || dayType >= DayTypes)
        return false;
    std::copy_n(data.begin(), BlockBytes, scheduleDay(month, dayType));
    return true;
}

bool VirtualMeter::readGroupAddress(In, Out reply) {
    writeInt32(reply.data(), groupAddress_);
    return true;
}

bool VirtualMeter::readClock(In, Out reply) {
    // A stored override is sent in place of the running clock.
    if (clockRecordOverride_) {
        std::copy(clockRecordOverride_->begin(), clockRecordOverride_->end(), reply.begin());
        return true;
    }
    const QDateTime now = clockTime();
    const QDate date = now.date();
    const QTime time = now.time();
    reply[0] = toBcd(date.dayOfWeek() % 7); // Qt counts Monday 1 .. Sunday 7, the meter Sunday 0
    reply[1] = toBcd(time.hour());
    reply[2] = toBcd(time.minute());
    reply[3] = toBcd(time.second());
    reply[4] = toBcd(date.day());
    reply[5] = toBcd(date.month());
    // Only the year within the century is sent, matching the 2000 + year that writeClock reads.
    reply[6] = toBcd(date.year() % 100);
    return true;
}

// The PC sends a data byte with the season and correction reads; the meter does not look at it.
bool VirtualMeter::readSeason(In, Out reply) {
    reply[0] = season_;
    return true;
}

bool VirtualMeter::readCorrectionLimit(In, Out reply) {
    reply[0] = correctionLimit_;
    return true;
}

bool VirtualMeter::readTimeout(In, Out reply) {
    reply[0] = timeout_;
    return true;
}

bool VirtualMeter::readHolidayBlock(In data, Out reply) {
    // Same block numbering as writeHolidayBlock; a block above 1 gets no reply.
    const std::uint8_t block = data[0];
    if (block > 1)
        return false;
    std::copy_n(holidays_.begin() + block * BlockBytes, BlockBytes, reply.begin());
    return true;
}

bool VirtualMeter::readScheduleDay(In data, Out reply) {
    // Same selector layout as writeScheduleDay; a month or day type out of range gets no reply.
    const int month = data[0] >> 4;
    const int dayType = data[0] & 0x0F;
    if (month >= Months || dayType >= DayTypes)
        return false;
    const std::uint8_t* day = scheduleDay(month, dayType);
    std::copy_n(day, BlockBytes, reply.begin());
    return true;
}

} // namespace orvital
