#pragma once

#include "sim/meter_data_group.h"

#include <QDate>

#include <array>
#include <cstdint>
#include <map>

namespace orvital {

class Clock;

// The meter's half-hourly power profile: for every day 48 records of the energy used in the half
// hour (units of 0.2 Wh) and a status byte (0 = valid). The meter answers a day in six blocks of
// eight records (command 0x37: block number, then day, month and year in BCD).
//
// The days are computed from the date, so any day the operator asks for has a profile: a
// household's load with a low night, a morning and an evening peak (later and flatter at
// weekends), more in winter than in summer, a little different every day, and on some days a few
// records the meter flagged. Days before the meter's first record, and the half hours that have
// not ended yet, are answered as flagged zeros. A test or the demo can plant a day of its own.
class ProfileData : public MeterDataGroup {
public:
    static constexpr int Intervals = 48;
    static constexpr int Blocks = 6;
    static constexpr int RecordsPerBlock = 8;
    // Status of a half hour the meter holds no record for (before its first record, or not
    // ended yet).
    static constexpr std::uint8_t NoRecord = 0x01;
    // Status of a record the meter kept but flagged (the supply failed during the half hour).
    static constexpr std::uint8_t FlaggedRecord = 0x02;

    struct Record {
        std::uint16_t value = 0;
        std::uint8_t status = NoRecord;

        friend bool operator==(const Record&, const Record&) = default;
    };
    using Day = std::array<Record, Intervals>;

    // The meter's first record is on the first day of the month a year before the clock's date
    // when the meter is made.
    explicit ProfileData(const Clock& clock);

    std::vector<Command> commands() override;

    // What the meter answers for a day.
    Day day(const QDate& date) const;
    // A day answered exactly as given, whatever the date and the clock say.
    void setDay(const QDate& date, const Day& records);
    void clearPlantedDays() { planted_.clear(); }

    QDate firstRecordDate() const { return firstRecord_; }
    void setFirstRecordDate(const QDate& date) { firstRecord_ = date; }

private:
    bool readBlock(In data, Out reply) const;
    Day computedDay(const QDate& date) const;

    const Clock& clock_;
    QDate firstRecord_;
    std::map<QDate, Day> planted_;
};

} // namespace orvital
