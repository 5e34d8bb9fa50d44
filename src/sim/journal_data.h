#pragma once

#include "sim/meter_data_group.h"

#include <QByteArray>
#include <QDateTime>

#include <array>
#include <cstdint>

namespace orvital {

class Clock;

// The meter's three event journals of 64 records each, newest record first (record 0):
// - power: event byte (0 switched on, 1 switched off), then the time stamp;
// - cover: event byte (0 cover opened, 1 closed, 2 terminal cover opened, 3 closed), then the
//   time stamp;
// - commands: the masks of the write commands accepted on a day (mask C of 0x70..0x7F high byte
//   first, mask B of 0x10..0x17, mask A of 0x00..0x0F high byte first), then the day's date.
// A time stamp is hours, minutes, seconds, day, month, two-digit year, all BCD; a date is day,
// month, two-digit year. A command record the meter has not used yet is all zeros (year 0).
//
// A new meter's journals tell the story of a meter in service up to the clock's present: power
// cuts of a few minutes to a few hours every one to three weeks, the terminal cover opened for
// inspections every few months and the meter's cover twice, and a dozen days on which settings
// were written, the oldest its commissioning with many settings at once.
class JournalData : public MeterDataGroup {
public:
    enum class Journal { Power, Cover, Commands };
    static constexpr int Records = 64;
    static constexpr int EventRecordSize = 7;
    static constexpr int CommandRecordSize = 8;
    // How many command records the demo meter has used; the rest are zeros.
    static constexpr int DatedCommandRecords = 12;

    explicit JournalData(const Clock& clock);

    std::vector<Command> commands() override;

    // Record 0..63 of a journal, as the meter answers it; RangeError outside.
    QByteArray record(Journal journal, int record) const;
    // RangeError for a record outside 0..63 or bytes of another length than the journal's
    // records.
    void setRecord(Journal journal, int record, const QByteArray& bytes);

private:
    static int recordSize(Journal journal);
    std::uint8_t* recordBytes(Journal journal, int record);
    const std::uint8_t* recordBytes(Journal journal, int record) const;
    bool answer(Journal journal, In data, Out reply) const;

    void fillPowerJournal(const QDateTime& now);
    void fillCoverJournal(const QDateTime& now);
    void fillCommandJournal(const QDateTime& now);
    void setEvent(Journal journal, int record, std::uint8_t event, const QDateTime& when);

    const Clock& clock_;
    std::array<std::uint8_t, Records * EventRecordSize> power_{};
    std::array<std::uint8_t, Records * EventRecordSize> cover_{};
    std::array<std::uint8_t, Records * CommandRecordSize> commands_{};
};

} // namespace orvital
