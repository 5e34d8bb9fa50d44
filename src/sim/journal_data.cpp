#include "sim/journal_data.h"

#include "base/error.h"
#include "link/clock.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace orvital {

namespace {

constexpr std::uint8_t ReadPowerRecord = 0x34;
constexpr std::uint8_t ReadCoverRecord = 0x35;
constexpr std::uint8_t ReadCommandRecord = 0x36;

constexpr std::uint8_t SwitchedOn = 0;
constexpr std::uint8_t SwitchedOff = 1;
constexpr std::uint8_t CoverOpened = 0;
constexpr std::uint8_t CoverClosed = 1;
constexpr std::uint8_t TerminalCoverOpened = 2;
constexpr std::uint8_t TerminalCoverClosed = 3;

QByteArray bytesOf(std::initializer_list<int> values) {
    QByteArray bytes;
    for (const int value : values)
        bytes.append(char(value));
    return bytes;
}

std::uint8_t toBcd(int value) {
    return std::uint8_t(value / 10 << 4 | value % 10);
}

// The same journals for the same clock every time: a small generator of its own, so that no
// library's idea of randomness changes what the demo meter says.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : state_(seed) {}
    // A number from low to high, both included.
    int between(int low, int high) {
        state_ = state_ * 1664525u + 1013904223u;
        return low + int((state_ >> 8) % std::uint32_t(high - low + 1));
    }

private:
    std::uint32_t state_;
};

constexpr int MinutesPerDay = 24 * 60;

// The masks of one day's settings: bits of mask A (commands 0x00..0x0F), B (0x10..0x17) and C
// (0x70..0x7F).
struct SettingsDay {
    std::uint16_t a;
    std::uint8_t b;
    std::uint16_t c;
};

constexpr std::uint16_t bit(int n) {
    return std::uint16_t(1u << n);
}

// Newest first, each day several settings; the last is the commissioning: addresses, clock,
// season, limits, tariffs, display, schedule and holidays.
constexpr SettingsDay SettingsDays[JournalData::DatedCommandRecords] = {
    {bit(2) | bit(5), 0, 0},        // clock and season flag
    {bit(3) | bit(15), 0, bit(1)},  // power limit, its mode, relay
    {bit(11), bit(1), 0},           // tariff and schedule
    {bit(9) | bit(13), 0, bit(0)},  // display
    {bit(2) | bit(6), 0, 0},        // clock and correction
    {bit(12), bit(2), 0},           // latch and maxima reset
    {bit(4), 0, bit(2)},            // energy and per-tariff limits
    {0, bit(0) | bit(1), 0},        // holidays and schedule
    {bit(5) | bit(6), 0, 0},        // season flag and correction
    {bit(10) | bit(11), bit(1), 0}, // tariffs and schedule
    {bit(1) | bit(8), 0, bit(3)},   // group address, speed, battery display
    {bit(0) | bit(1) | bit(2) | bit(3) | bit(5) | bit(9) | bit(10), bit(0) | bit(1),
     bit(0) | bit(1)},
};

} // namespace

JournalData::JournalData(const Clock& clock) : clock_(clock) {
    const QDateTime now = clock_.localNow();
    fillPowerJournal(now);
    fillCoverJournal(now);
    fillCommandJournal(now);
}

std::vector<MeterDataGroup::Command> JournalData::commands() {
    const auto reader = [this](Journal journal) {
        return [this, journal](In data, Out reply) { return answer(journal, data, reply); };
    };
    return {
        {ReadPowerRecord, 1, EventRecordSize, reader(Journal::Power)},
        {ReadCoverRecord, 1, EventRecordSize, reader(Journal::Cover)},
        {ReadCommandRecord, 1, CommandRecordSize, reader(Journal::Commands)},
    };
}

bool JournalData::answer(Journal journal, In data, Out reply) const {
    const int record = data[0];
    if (record >= Records)
        return false; // no such record: the meter does not answer
    const std::uint8_t* bytes = recordBytes(journal, record);
    std::copy(bytes, bytes + recordSize(journal), reply.begin());
    return true;
}

int JournalData::recordSize(Journal journal) {
    return journal == Journal::Commands ? CommandRecordSize : EventRecordSize;
}

std::uint8_t* JournalData::recordBytes(Journal journal, int record) {
    return const_cast<std::uint8_t*>(std::as_const(*this).recordBytes(journal, record));
}

const std::uint8_t* JournalData::recordBytes(Journal journal, int record) const {
    if (record < 0 || record >= Records)
        throw RangeError(QStringLiteral("Range check error"));
    const std::size_t at = std::size_t(record * recordSize(journal));
    switch (journal) {
    case Journal::Power:
        return power_.data() + at;
    case Journal::Cover:
        return cover_.data() + at;
    case Journal::Commands:
        break;
    }
    return commands_.data() + at;
}

QByteArray JournalData::record(Journal journal, int record) const {
    return QByteArray(reinterpret_cast<const char*>(recordBytes(journal, record)),
                      recordSize(journal));
}

void JournalData::setRecord(Journal journal, int record, const QByteArray& bytes) {
    std::uint8_t* to = recordBytes(journal, record);
    if (bytes.size() != recordSize(journal))
        throw RangeError(QStringLiteral("Range check error"));
    std::copy(bytes.begin(), bytes.end(), to);
}

void JournalData::setEvent(Journal journal, int record, std::uint8_t event, const QDateTime& when) {
    const QDate date = when.date();
    const QTime time = when.time();
    setRecord(journal, record,
              bytesOf({event, toBcd(time.hour()), toBcd(time.minute()), toBcd(time.second()),
                       toBcd(date.day()), toBcd(date.month()), toBcd(date.year() % 100)}));
}

void JournalData::fillPowerJournal(const QDateTime& now) {
    // Pairs newest first: the power came back, and before that it went.
    Dice dice(34);
    QDateTime back = now.addSecs(-60 * dice.between(60, 3 * MinutesPerDay));
    for (int record = 0; record < Records; record += 2) {
        setEvent(Journal::Power, record, SwitchedOn, back);
        back = back.addSecs(-60 * dice.between(2, 300) - dice.between(0, 59));
        setEvent(Journal::Power, record + 1, SwitchedOff, back);
        back = back.addSecs(-60 * dice.between(5 * MinutesPerDay, 20 * MinutesPerDay));
    }
}

void JournalData::fillCoverJournal(const QDateTime& now) {
    // Pairs newest first: the cover closed after the opening before it. The terminal cover is
    // opened for inspections; the meter's own cover twice in all, which is what stands out.
    Dice dice(35);
    QDateTime back = now.addSecs(-60 * dice.between(2 * MinutesPerDay, 30 * MinutesPerDay));
    for (int record = 0; record < Records; record += 2) {
        const bool meterCover = record == 10 || record == 40;
        setEvent(Journal::Cover, record, meterCover ? CoverClosed : TerminalCoverClosed, back);
        back = back.addSecs(-60 * dice.between(3, 45) - dice.between(0, 59));
        setEvent(Journal::Cover, record + 1, meterCover ? CoverOpened : TerminalCoverOpened, back);
        back = back.addSecs(-60 * dice.between(7 * MinutesPerDay, 25 * MinutesPerDay));
    }
}

void JournalData::fillCommandJournal(const QDateTime& now) {
    Dice dice(36);
    QDate day = now.date().addDays(-dice.between(1, 20));
    int record = 0;
    for (const SettingsDay& settings : SettingsDays) {
        setRecord(Journal::Commands, record++,
                  bytesOf({settings.c >> 8, settings.c & 0xFF, settings.b, settings.a >> 8,
                           settings.a & 0xFF, toBcd(day.day()), toBcd(day.month()),
                           toBcd(day.year() % 100)}));
        day = day.addDays(-dice.between(30, 120));
    }
    // The records after them stay zeros: unused.
}

} // namespace orvital
