#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace orvital {

// A write command the meter records in its command journal, with the name the journal page's
// detail list and the parameter report show for it.
struct CommandName {
    std::uint8_t command;
    const char* name;
};

// The three masks of a command-journal record: A covers the commands 0x00..0x0F, B 0x10..0x17,
// C 0x70..0x7F; bit k of a mask stands for the mask's first command + k.
enum class CommandMask { A, B, C };

// Every named command, mask A first, then B, then C, each in bit order: the order in which a
// record's accepted commands are listed.
std::span<const CommandName> commandNames();
// The names of one mask, indexed by the bit number (16, 8 and 16 entries).
std::span<const CommandName> commandNames(CommandMask mask);
// The name of a command byte; nothing for a command no mask covers.
std::optional<QString> commandName(std::uint8_t command);

} // namespace orvital
