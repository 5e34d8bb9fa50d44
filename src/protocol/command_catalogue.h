#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <span>

namespace orvital {

// What the program does with a command byte.
enum class CommandUse {
    Read,  // a request that reads a value; the reply carries data
    Write, // a request that sets a value; the meter answers with the bare acknowledgement
    Known, // a byte the meter knows that this program never sends
};

// Numbered records a read walks through, one request each: which request byte carries the
// number, what a record is called and how many the group has.
struct CommandWalk {
    const char* group = nullptr; // null: the command reads no numbered records
    int numberByte = 0;
    const char* unit = nullptr;
    int count = 0;
};

// Everything the program knows of one command byte: the request it sends and the reply the
// exchange waits for, and the names the trace, the progress box and the command journal show.
struct CommandInfo {
    std::uint8_t code;
    CommandUse use;
    int requestLength; // bytes before the CRC (5: no data); 0 for a byte the program never sends
    int replyLength;   // bytes on the line, CRC included
    // Russian name: what a read reads, or the name the meter's command journal gives a write
    // (odd hyphen and trailing space included, as the operators know them).
    const char* label;
    // The name in the command journal where it is not the label (null: the label).
    const char* journalName = nullptr;
    CommandWalk walk = {};
};

// Every command byte the program or the meter's journal names, in code order.
std::span<const CommandInfo> commandCatalogue();
// The row of a command byte, or null for a byte nobody names.
const CommandInfo* commandInfo(std::uint8_t code);

// Number of reply bytes (CRC included) the exchange waits for after a request with this command:
// the catalogue's, or the bare 7-byte acknowledgement for every byte it does not list.
int replyLengthOf(std::uint8_t code);
inline constexpr int AcknowledgementLength = 7;

// A short Russian name of a command byte for the trace; empty for a byte nobody names.
QString commandLabel(std::uint8_t code);

// What a request is doing, for the progress box: the command's group with the record, month or
// block it asks for where the request carries one ("Журнал команд: запись 12 из 64").
QString requestActivity(const QByteArray& request);

} // namespace orvital
