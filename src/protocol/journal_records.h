#pragma once

#include "protocol/command_names.h"
#include "protocol/request.h"

#include <QDate>
#include <QStringList>
#include <QTime>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace orvital {

// --- The meter's three event journals: power on/off, cover open/close, accepted commands ---

// Every journal holds this many records, numbered 0..63 on the line.
inline constexpr int JournalRecords = 64;

enum class JournalKind { Power, Cover, Commands };

// Hours, minutes, seconds, day, month, two-digit year, BCD as the meter sends them. The journal
// page shows these bytes undecoded, so a damaged byte stays visible as what it is.
using JournalStamp = std::array<std::uint8_t, 6>;

// A BCD date of the journals (year 2000 + yy), or nothing when a byte is no BCD or the date does
// not exist (an unused record of zeros, a record of FF bytes).
std::optional<QDate> journalDate(std::uint8_t day, std::uint8_t month, std::uint8_t year);
// The time and the date of a stamp, each nothing when it does not decode.
std::optional<QTime> stampTime(const JournalStamp& stamp);
std::optional<QDate> stampDate(const JournalStamp& stamp);

// What the event byte of a power record means: 0 switched on, any other value switched off.
enum class PowerEvent { On, Off };
PowerEvent powerEvent(std::uint8_t code);
// What the event byte of a cover record means: 0..3 the four cover events, anything else an
// error the meter recorded.
enum class CoverEvent { Opened, Closed, Opened1, Closed1, Error };
CoverEvent coverEvent(std::uint8_t code);

// A record of the power or the cover journal: the event byte, then the time stamp (7 bytes).
struct JournalEventRecord {
    static constexpr int Bytes = 7;

    std::uint8_t code = 0;
    JournalStamp stamp{};

    static JournalEventRecord decode(std::span<const std::uint8_t> data);
    static JournalEventRecord decode(const Reply& reply) { return decode(reply.data()); }
    std::array<std::uint8_t, Bytes> encode() const;

    friend bool operator==(const JournalEventRecord&, const JournalEventRecord&) = default;
};

// The five mask bytes of a command record as they stand in the reply (data bytes 0..4): mask C
// high and low byte, mask B, mask A high and low byte.
using RecordMasks = std::array<std::uint8_t, 5>;
// One of the record's masks as a number; bit k = the mask's first command + k.
std::uint16_t commandMaskBits(const RecordMasks& masks, CommandMask mask);
// The commands the record names, mask A bits 0..15, mask B bits 0..7, mask C bits 0..15.
std::vector<std::uint8_t> acceptedCommands(const RecordMasks& masks);
// Their names, in the same order.
QStringList acceptedCommandNames(const RecordMasks& masks);

// A record of the command journal: the masks of the write commands accepted on a day, then the
// day's date, day, month and two-digit year in BCD (8 bytes).
struct JournalCommandRecord {
    static constexpr int Bytes = 8;

    RecordMasks masks{};
    std::uint8_t day = 0;
    std::uint8_t month = 0;
    std::uint8_t year = 0;

    static JournalCommandRecord decode(std::span<const std::uint8_t> data);
    static JournalCommandRecord decode(const Reply& reply) { return decode(reply.data()); }
    std::array<std::uint8_t, Bytes> encode() const;

    std::optional<QDate> date() const { return journalDate(day, month, year); }
    std::vector<std::uint8_t> commands() const { return acceptedCommands(masks); }

    friend bool operator==(const JournalCommandRecord&, const JournalCommandRecord&) = default;
};

// One exchange for record 0..63 of a journal (a range error outside, before the line).
Reply readJournalRecord(MeterLink& link, JournalKind journal, int record);

// Reads records 0..63 of the power or the cover journal in order, one exchange each, handing
// every record that arrives to `take`; stops at the first failed exchange without a retry.
// Returns the verdict of the last exchange: Ok when all 64 came.
Verdict readEventJournal(MeterLink& link, JournalKind journal,
                         const std::function<void(int, const JournalEventRecord&)>& take);
// The same for the command journal.
Verdict readCommandJournal(MeterLink& link,
                           const std::function<void(int, const JournalCommandRecord&)>& take);

} // namespace orvital
