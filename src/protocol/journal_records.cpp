/*
 * Decodes and encodes the records of the meter's three journals and reads them over the link.
 * readJournalRecord sends one request per record, with the record number as its only data byte and
 * the request command chosen by journal kind. readEventJournal and readCommandJournal run it over
 * records 0..63 through the readJournal template, decode each good reply and hand it to the
 * caller's callback. BCD dates and time stamps decode to optional Qt values, empty when a nibble
 * is no digit or the date or time does not exist. The MaskPlaces table maps the five mask bytes of
 * a command record to its three masks.
 */
#include "protocol/journal_records.h"

#include "base/error.h"

namespace orvital {

namespace {

// One request command per journal; commandOf picks among them.
constexpr std::uint8_t ReadPowerRecord = 0x34;
constexpr std::uint8_t ReadCoverRecord = 0x35;
constexpr std::uint8_t ReadCommandRecord = 0x36;

// Journal years are two digits within this century, so a year byte of 0x24 becomes 2024.
constexpr int FirstCentury = 2000;
// Where the date sits in a command record, after the five mask bytes.
constexpr int DateAt = 5;

// Where each mask sits in the record's five bytes: its high byte (or -1 for the one-byte mask B)
// and its low byte.
struct MaskPlace {
    CommandMask mask;
    int high;
    int low;
};
// The order of the entries is the order in which acceptedCommands lists commands: A, then B, then
// C. Mask C is record bytes 0 and 1, B is byte 2, and A is bytes 3 and 4.
constexpr MaskPlace MaskPlaces[] = {
    {CommandMask::A, 3, 4},
    {CommandMask::B, -1, 2},
    {CommandMask::C, 0, 1},
};

// Any value that is neither Power nor Cover, Commands included, gets the command-record request.
std::uint8_t commandOf(JournalKind journal) {
    switch (journal) {
    case JournalKind::Power:
        return ReadPowerRecord;
    case JournalKind::Cover:
        return ReadCoverRecord;
    case JournalKind::Commands:
        break;
    }
    return ReadCommandRecord;
}

// A BCD byte as its number, or nothing when a nibble is no decimal digit.
std::optional<int> bcdNumber(std::uint8_t byte) {
    // Rejecting a nibble above 9 keeps HexToInt to true BCD bytes: 0x59 yields 59, while 0x1A and
    // 0xFF yield nothing.
    if ((byte >> 4) > 9 || (byte & 0x0F) > 9)
        return std::nullopt;
    return HexToInt(byte);
}

// Only a span that is too short is refused; bytes past `bytes` are ignored.
void checkLength(std::span<const std::uint8_t> data, int bytes) {
    if (int(data.size()) < bytes)
        throw rangeCheckError();
}

// Runs the 64 exchanges of a journal; `decode` turns each good reply into its record for `take`.
template <class Record>
Verdict readJournal(MeterLink& link, JournalKind journal,
                    const std::function<void(int, const Record&)>& take) {
    // Records are asked in order, each exactly once.
    for (int record = 0; record < JournalRecords; ++record) {
        const Reply reply = readJournalRecord(link, journal, record);
        if (!reply)
            return reply.verdict(); // the records before stay taken, nothing after is asked
        // The Reply overload of decode raises a range error on a reply that is too short. The
        // error leaves the loop, and the records already taken stay taken.
        take(record, Record::decode(reply));
    }
    return Verdict::Ok;
}

} // namespace

std::optional<QDate> journalDate(std::uint8_t day, std::uint8_t month, std::uint8_t year) {
    const std::optional<int> d = bcdNumber(day);
    const std::optional<int> m = bcdNumber(month);
    const std::optional<int> y = bcdNumber(year);
    // QDate::isValid rejects dates that do not exist, such as 31.02 or the day 0 of an all-zero
    // record. FF bytes already fail the nibble check.
    if (!d || !m || !y || !QDate::isValid(FirstCentury + *y, *m, *d))
        return std::nullopt;
    return QDate(FirstCentury + *y, *m, *d);
}

// Same scheme as journalDate, with QTime::isValid rejecting hours above 23 and minutes or seconds
// above 59.
std::optional<QTime> stampTime(const JournalStamp& stamp) {
    const std::optional<int> h = bcdNumber(stamp[0]);
    const std::optional<int> m = bcdNumber(stamp[1]);
    const std::optional<int> s = bcdNumber(stamp[2]);
    if (!h || !m || !s || !QTime::isValid(*h, *m, *s))
        return std::nullopt;
    return QTime(*h, *m, *s);
}

std::optional<QDate> stampDate(const JournalStamp& stamp) {
    // A stamp's date is its bytes 3..5, after hours, minutes and seconds.
    return journalDate(stamp[3], stamp[4], stamp[5]);
}

PowerEvent powerEvent(std::uint8_t code) {
    return code == 0 ? PowerEvent::On : PowerEvent::Off;
}

CoverEvent coverEvent(std::uint8_t code) {
    constexpr CoverEvent Known[] = {CoverEvent::Opened, CoverEvent::Closed, CoverEvent::Opened1,
                                    CoverEvent::Closed1};
    // Codes 0..3 index Known in order; 4 and above give Error.
    return code < std::size(Known) ? Known[code] : CoverEvent::Error;
}

JournalEventRecord JournalEventRecord::decode(std::span<const std::uint8_t> data) {
    // Byte 0 is the event code and bytes 1..6 are the stamp.
    checkLength(data, Bytes);
    JournalEventRecord record;
    record.code = data[0];
    for (std::size_t i = 0; i < record.stamp.size(); ++i)
        record.stamp[i] = data[1 + i];
    return record;
}

std::array<std::uint8_t, JournalEventRecord::Bytes> JournalEventRecord::encode() const {
    // Brace initialization puts the code at byte 0 and zeroes the rest before the stamp is copied
    // in.
    std::array<std::uint8_t, Bytes> bytes{code};
    for (std::size_t i = 0; i < stamp.size(); ++i)
        bytes[1 + i] = stamp[i];
    return bytes;
}

// Example: masks {0x12, 0x34, 0x56, 0x78, 0x9A} give A = 0x789A, B = 0x0056 (no high byte) and C =
// 0x1234. A mask not in the table gives 0.
std::uint16_t commandMaskBits(const RecordMasks& masks, CommandMask mask) {
    for (const MaskPlace& place : MaskPlaces)
        if (place.mask == mask)
            return std::uint16_t((place.high < 0 ? 0 : masks[std::size_t(place.high)] << 8) |
                                 masks[std::size_t(place.low)]);
    return 0;
}

std::vector<std::uint8_t> acceptedCommands(const RecordMasks& masks) {
    std::vector<std::uint8_t> commands;
    for (const MaskPlace& place : MaskPlaces) {
        const std::uint16_t bits = commandMaskBits(masks, place.mask);
        const std::span<const CommandName> names = commandNames(place.mask);
        // Bit k picks names[k]. Bits at or above the number of names the mask has are ignored, so
        // B = 0x05 lists B's first and third commands.
        for (std::size_t bit = 0; bit < names.size(); ++bit)
            if ((bits >> bit & 1u) != 0)
                commands.push_back(names[bit].command);
    }
    return commands;
}

QStringList acceptedCommandNames(const RecordMasks& masks) {
    QStringList names;
    for (const std::uint8_t command : acceptedCommands(masks))
        names.append(commandName(command).value_or(QString()));
    return names;
}

JournalCommandRecord JournalCommandRecord::decode(std::span<const std::uint8_t> data) {
    checkLength(data, Bytes);
    JournalCommandRecord record;
    // Bytes 0..4 are the masks and bytes 5..7 are the BCD date.
    for (std::size_t i = 0; i < record.masks.size(); ++i)
        record.masks[i] = data[i];
    record.day = data[DateAt];
    record.month = data[DateAt + 1];
    record.year = data[DateAt + 2];
    return record;
}

std::array<std::uint8_t, JournalCommandRecord::Bytes> JournalCommandRecord::encode() const {
    std::array<std::uint8_t, Bytes> bytes{};
    for (std::size_t i = 0; i < masks.size(); ++i)
        bytes[i] = masks[i];
    bytes[DateAt] = day;
    bytes[DateAt + 1] = month;
    bytes[DateAt + 2] = year;
    return bytes;
}

Reply readJournalRecord(MeterLink& link, JournalKind journal, int record) {
    // Checked before any exchange; the number then goes out as one data byte.
    if (record < 0 || record >= JournalRecords)
        throw rangeCheckError();
    return request(link, commandOf(journal), {std::uint8_t(record)});
}

Verdict readEventJournal(MeterLink& link, JournalKind journal,
                         const std::function<void(int, const JournalEventRecord&)>& take) {
    // Command records have a different layout of 8 bytes, so this reader refuses that journal.
    if (journal == JournalKind::Commands)
        throw rangeCheckError();
    return readJournal<JournalEventRecord>(link, journal, take);
}

Verdict readCommandJournal(MeterLink& link,
                           const std::function<void(int, const JournalCommandRecord&)>& take) {
    return readJournal<JournalCommandRecord>(link, JournalKind::Commands, take);
}

} // namespace orvital
