#include "protocol/clock.h"

#include "base/error.h"
#include "link/frame.h"

#include <QTimeZone>

#include <algorithm>

namespace orvital {

namespace {

constexpr std::uint8_t ReadClockCommand = 0x21;
constexpr std::uint8_t WriteClockCommand = 0x02;
constexpr std::uint8_t ReadSeasonCommand = 0x24;
constexpr std::uint8_t WriteSeasonCommand = 0x05;
constexpr std::uint8_t ReadCorrectionCommand = 0x25;
constexpr std::uint8_t WriteCorrectionCommand = 0x06;

// The reads of the season flag and of the correction limit carry one data byte whose meaning for
// the meter is unknown; we always send 0 there rather than whatever an earlier request left in
// the buffer, so the same read always puts the same bytes on the line.
constexpr std::uint8_t ReadFiller = 0x00;

std::uint8_t checkedByte(int number) {
    if (number < 0 || number > 0xFF)
        throw rangeCheckError();
    return static_cast<std::uint8_t>(number);
}

// How far the PC's local time is ahead of its standard time at `pcNow`: the daylight offset
// while daylight-saving time is in force, else 0.
int daylightShiftSeconds(const QDateTime& pcNow) {
    if (!pcNow.isDaylightTime())
        return 0;
    const QTimeZone zone = pcNow.timeZone();
    constexpr int UsualShift = 3600;
    const int shift =
        zone.isValid() ? pcNow.offsetFromUtc() - zone.standardTimeOffset(pcNow) : UsualShift;
    return std::max(shift, 0);
}

// A date and a time as a plain wall clock: no zone, so no jump of the PC's zone gets between
// the two sides of a comparison.
QDateTime wallClock(const QDate& date, const QTime& time) {
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

int meterDayOfWeek(const QDate& date) {
    // Qt counts Monday = 1 .. Sunday = 7.
    return date.dayOfWeek() % 7;
}

ClockRecord ClockRecord::decode(const Reply& reply) {
    ClockRecord record;
    record.weekday = reply.bcd(0);
    record.hours = reply.bcd(1);
    record.minutes = reply.bcd(2);
    record.seconds = reply.bcd(3);
    record.day = reply.bcd(4);
    record.month = reply.bcd(5);
    record.year = CenturyBase + reply.bcd(6);
    return record;
}

std::array<std::uint8_t, ClockRecord::Bytes> ClockRecord::encode() const {
    return {IntToHex(weekday), IntToHex(hours), IntToHex(minutes),   IntToHex(seconds),
            IntToHex(day),     IntToHex(month), IntToHex(year % 100)};
}

bool ClockRecord::weekdayMatches() const {
    const QDate on = date();
    return on.isValid() && meterDayOfWeek(on) == weekday;
}

QDateTime ClockDrift::expectedMeterTime(const QDateTime& pcNow, bool meterSwitchesSeason) {
    const QTime time = pcNow.time();
    const QDateTime pc = wallClock(pcNow.date(), QTime(time.hour(), time.minute(), time.second()));
    return meterSwitchesSeason ? pc : pc.addSecs(-daylightShiftSeconds(pcNow));
}

std::optional<qint64> ClockDrift::of(const ClockRecord& meter, bool meterSwitchesSeason,
                                     const QDateTime& pcNow) {
    const QDate date = meter.date();
    const QTime time = meter.time();
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return expectedMeterTime(pcNow, meterSwitchesSeason).secsTo(wallClock(date, time));
}

SeasonSwitching SeasonSwitching::fromNumber(int number) {
    return {checkedByte(number)};
}

SeasonSwitching SeasonSwitching::decode(const Reply& reply) {
    return {reply[0]};
}

CorrectionLimit CorrectionLimit::fromNumber(int number) {
    return {checkedByte(number)};
}

CorrectionLimit CorrectionLimit::decode(const Reply& reply) {
    return {reply[0]};
}

Reply readClock(MeterLink& link) {
    return request(link, ReadClockCommand);
}

Reply writeClock(MeterLink& link, const ClockRecord& record) {
    return request(link, WriteClockCommand, record.encode());
}

Reply readSeason(MeterLink& link) {
    return request(link, ReadSeasonCommand, {ReadFiller});
}

Reply writeSeason(MeterLink& link, SeasonSwitching season) {
    return request(link, WriteSeasonCommand, season.encode());
}

Reply readCorrectionLimit(MeterLink& link) {
    return request(link, ReadCorrectionCommand, {ReadFiller});
}

Reply writeCorrectionLimit(MeterLink& link, CorrectionLimit limit) {
    return request(link, WriteCorrectionCommand, limit.encode());
}

} // namespace orvital
