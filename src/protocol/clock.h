#pragma once

#include "protocol/request.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <array>
#include <cstdint>
#include <optional>

namespace orvital {

// Day of the week as the meter counts it in the clock record: 0 = Sunday .. 6 = Saturday.
int meterDayOfWeek(const QDate& date);

// The meter's clock record: seven BCD bytes, day of the week, hours, minutes, seconds, day,
// month and the year's last two digits. Decoded as the bytes say, unchecked: a byte whose
// nibbles are no decimal digits still gives its number, and the numbers need not make a time
// of day or a date (time() and date() tell).
struct ClockRecord {
    static constexpr int Bytes = 7;
    static constexpr int CenturyBase = 2000;

    int weekday = 0; // as the meter counts, see meterDayOfWeek
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int day = 1;
    int month = 1;
    int year = CenturyBase; // the full year; only its last two digits travel

    // Data bytes 0..6 of the reply.
    static ClockRecord decode(const Reply& reply);
    // The record's bytes; a number BCD cannot carry (above 159, below 0) is a range error.
    std::array<std::uint8_t, Bytes> encode() const;

    // The date of the record; invalid when its day, month and year make none.
    QDate date() const { return QDate(year, month, day); }
    // The time of the record; invalid when it is no time of day.
    QTime time() const { return QTime(hours, minutes, seconds); }
    // Whether the day of the week is the date's (false for no date).
    bool weekdayMatches() const;

    friend bool operator==(const ClockRecord&, const ClockRecord&) = default;
};

// Season switching as the meter keeps it: the byte written. The meter's own reading of it, and
// the program's, is 0 = no switching, anything else automatic.
struct SeasonSwitching {
    std::uint8_t code = 0;

    // A number 0..255 as the byte to write; anything else is a range error.
    static SeasonSwitching fromNumber(int number);
    // Data byte 0 of the reply.
    static SeasonSwitching decode(const Reply& reply);
    std::array<std::uint8_t, 1> encode() const { return {code}; }
    bool automatic() const { return code != 0; }

    friend bool operator==(const SeasonSwitching&, const SeasonSwitching&) = default;
};

// The limit of the time correction by the meter's buttons: 0 forbids the correction, 1..30 is
// the limit, a greater byte is no setting the meter should hold.
struct CorrectionLimit {
    static constexpr int Largest = 30;

    std::uint8_t value = 0;

    // A number 0..255 as the byte to write; anything else is a range error.
    static CorrectionLimit fromNumber(int number);
    // Data byte 0 of the reply.
    static CorrectionLimit decode(const Reply& reply);
    std::array<std::uint8_t, 1> encode() const { return {value}; }
    bool forbidden() const { return value == 0; }
    bool valid() const { return value <= Largest; }

    friend bool operator==(const CorrectionLimit&, const CorrectionLimit&) = default;
};

// How far the meter's clock is from the PC's, and which PC time it is held against.
//
// The meter keeps a wall clock without a zone. With season switching on (any byte but 0) it
// moves itself to summer time and back, so it should show the PC's local time as it is. With
// switching off it keeps standard ("winter") time all year, so while the PC's local time is in
// daylight-saving time the meter is held against the PC's standard time: the local time less
// the zone's daylight offset (an hour in most zones). A PC whose zone has no daylight-saving
// time (Russia since 2014) gives the same time either way. The meter is taken to switch on the
// same days as the PC's zone; in the hours between the two switching, a meter that switches
// on its own days shows an hour's difference.
//
// Both are compared as wall-clock dates and times in whole seconds, the PC's milliseconds
// dropped as "Из компьютера" drops them when it sets the meter, so a meter just set reads 0.
struct ClockDrift {
    // The PC's wall-clock date and time the meter should show at `pcNow` (whole seconds).
    static QDateTime expectedMeterTime(const QDateTime& pcNow, bool meterSwitchesSeason);
    // The meter's clock minus the expected time, in seconds: positive when the meter is ahead.
    // None when the record makes no date or no time of day.
    static std::optional<qint64> of(const ClockRecord& meter, bool meterSwitchesSeason,
                                    const QDateTime& pcNow);
};

Reply readClock(MeterLink& link);
Reply writeClock(MeterLink& link, const ClockRecord& record);
Reply readSeason(MeterLink& link);
Reply writeSeason(MeterLink& link, SeasonSwitching season);
Reply readCorrectionLimit(MeterLink& link);
Reply writeCorrectionLimit(MeterLink& link, CorrectionLimit limit);

} // namespace orvital
