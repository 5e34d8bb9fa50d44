#include "sim/profile_data.h"

#include "link/clock.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace orvital {

namespace {

constexpr std::uint8_t ReadProfileBlock = 0x37;
constexpr int RequestData = 4; // block, day, month, year
constexpr int RecordBytes = 3;
constexpr int ReplyData = ProfileData::RecordsPerBlock * RecordBytes;
constexpr int MinutesPerInterval = 30;

// Average power in W of a household through the hours of a day, hour 0 first: a fridge and
// stand-by at night, breakfast before work, little by day, cooking, washing and light in the
// evening. At weekends the morning starts later and the day is busier.
constexpr int WorkingDayWatts[24] = {180, 150, 140,  140,  150,  220,  700, 1300,
                                     900, 450, 350,  350,  450,  400,  350, 350,
                                     450, 900, 1500, 1900, 1800, 1400, 800, 350};
constexpr int WeekendWatts[24] = {220, 170,  150,  140,  140,  150,  200,  400,
                                  900, 1300, 1100, 900,  1000, 900,  700,  650,
                                  700, 1000, 1500, 1800, 1700, 1400, 1000, 500};

// Winter days use this much more than the year's mean, summer days this much less.
constexpr double SeasonSwing = 0.3;
constexpr int ColdestDayOfYear = 15;
// Every half hour differs from the curve by up to this share either way.
constexpr double HalfHourSpread = 0.15;
// One day in this many has a few flagged records, 1..MostFlagged in a row; a flagged record
// holds what was counted before the supply failed, a third of the half hour's energy.
constexpr std::uint64_t FlaggedDayEvery = 5;
constexpr std::uint64_t MostFlagged = 3;
constexpr int FlaggedShare = 3;

// Energy of a half hour in units of 0.2 Wh from its average power in W: P/2 Wh = 2.5 P units.
constexpr double UnitsPerWatt = 2.5;

std::optional<int> fromBcd(std::uint8_t byte) {
    const int high = byte >> 4;
    const int low = byte & 0x0F;
    if (high > 9 || low > 9)
        return std::nullopt;
    return high * 10 + low;
}

// A well-mixed number from a day and a salt (splitmix64), so that the "random" parts of a day
// are the same at every request.
std::uint64_t mix(std::int64_t day, std::uint64_t salt) {
    std::uint64_t z = std::uint64_t(day) * 0x9E3779B97F4A7C15ULL + salt * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// 0..1 from a mixed number.
double unit(std::uint64_t mixed) {
    return double(mixed >> 11) / double(std::uint64_t(1) << 53);
}

ProfileData::Day noRecords() {
    ProfileData::Day day;
    day.fill({0, ProfileData::NoRecord});
    return day;
}

} // namespace

ProfileData::ProfileData(const Clock& clock) : clock_(clock) {
    const QDate today = clock_.localNow().date();
    firstRecord_ = QDate(today.year() - 1, today.month(), 1);
}

std::vector<MeterDataGroup::Command> ProfileData::commands() {
    return {
        {ReadProfileBlock, RequestData, ReplyData,
         [this](In data, Out reply) { return readBlock(data, reply); }},
    };
}

void ProfileData::setDay(const QDate& date, const Day& records) {
    planted_[date] = records;
}

ProfileData::Day ProfileData::day(const QDate& date) const {
    if (const auto found = planted_.find(date); found != planted_.end())
        return found->second;
    if (date < firstRecord_)
        return noRecords();
    Day records = computedDay(date);
    // A half hour is recorded when it ends; the ones still to come have no record yet. The
    // meter keeps wall-clock time, so the comparison is by date and minutes of the day (cheap,
    // too: local date arithmetic asks the system's time zone every time).
    const QDateTime now = clock_.localNow();
    if (date < now.date())
        return records;
    const int minutesNow = date > now.date() ? -1 : now.time().hour() * 60 + now.time().minute();
    for (int k = 0; k < Intervals; ++k)
        if ((k + 1) * MinutesPerInterval > minutesNow)
            records[std::size_t(k)] = {0, NoRecord};
    return records;
}

ProfileData::Day ProfileData::computedDay(const QDate& date) const {
    const std::int64_t julian = date.toJulianDay();
    const bool weekend = date.dayOfWeek() >= 6;
    const int* watts = weekend ? WeekendWatts : WorkingDayWatts;
    const double season =
        1.0 + SeasonSwing * std::cos(2 * std::numbers::pi * (date.dayOfYear() - ColdestDayOfYear) /
                                     date.daysInYear());
    Day records;
    for (int k = 0; k < Intervals; ++k) {
        // The second half of an hour lies between this hour's power and the next one's.
        const int hour = k / 2;
        const double curve =
            k % 2 == 0 ? watts[hour] : (watts[hour] + watts[(hour + 1) % 24]) / 2.0;
        const double spread = 1.0 + HalfHourSpread * (2 * unit(mix(julian, std::uint64_t(k))) - 1);
        const double units = std::round(curve * season * spread * UnitsPerWatt);
        records[std::size_t(k)] = {std::uint16_t(std::clamp(units, 0.0, 65535.0)), 0};
    }
    const std::uint64_t dayDraw = mix(julian, Intervals);
    if (dayDraw % FlaggedDayEvery == 0) {
        const int first = int(dayDraw / FlaggedDayEvery % Intervals);
        const int count = 1 + int(dayDraw / (FlaggedDayEvery * Intervals) % MostFlagged);
        for (int k = first; k < std::min(Intervals, first + count); ++k) {
            Record& record = records[std::size_t(k)];
            record = {std::uint16_t(record.value / FlaggedShare), FlaggedRecord};
        }
    }
    return records;
}

bool ProfileData::readBlock(In data, Out reply) const {
    const int block = data[0];
    const std::optional<int> dayOfMonth = fromBcd(data[1]);
    const std::optional<int> month = fromBcd(data[2]);
    const std::optional<int> year = fromBcd(data[3]);
    if (block >= Blocks || !dayOfMonth || !month || !year)
        return false;
    const QDate date(2000 + *year, *month, *dayOfMonth);
    if (!date.isValid())
        return false;
    const Day records = day(date);
    for (int r = 0; r < RecordsPerBlock; ++r) {
        const Record& record = records[std::size_t(block * RecordsPerBlock + r)];
        const std::size_t at = std::size_t(r * RecordBytes);
        reply[at] = std::uint8_t(record.value & 0xFF);
        reply[at + 1] = std::uint8_t(record.value >> 8);
        reply[at + 2] = record.status;
    }
    return true;
}

} // namespace orvital
