#include "protocol/command_names.h"

#include "protocol/command_catalogue.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace orvital {

namespace {

// The three masks of a command-journal record and the command bytes they cover, bit 0 first.
struct MaskRows {
    CommandMask mask;
    std::uint8_t first;
    int bits;
};
constexpr MaskRows Masks[] = {
    {CommandMask::A, 0x00, 16},
    {CommandMask::B, 0x10, 8},
    {CommandMask::C, 0x70, 16},
};

// The journal's names of every masked command, mask A first, from the command catalogue.
const std::vector<CommandName>& names() {
    static const std::vector<CommandName> table = [] {
        std::vector<CommandName> rows;
        for (const MaskRows& mask : Masks)
            for (int bit = 0; bit < mask.bits; ++bit) {
                const auto code = std::uint8_t(mask.first + bit);
                const CommandInfo* info = commandInfo(code);
                // Every bit of a mask has its row in the catalogue (a test checks it).
                const char* name = info == nullptr     ? ""
                                   : info->journalName ? info->journalName
                                                       : info->label;
                rows.push_back({code, name});
            }
        return rows;
    }();
    return table;
}

} // namespace

std::span<const CommandName> commandNames() {
    return names();
}

std::span<const CommandName> commandNames(CommandMask mask) {
    std::size_t first = 0;
    for (const MaskRows& rows : Masks) {
        if (rows.mask == mask)
            return commandNames().subspan(first, std::size_t(rows.bits));
        first += std::size_t(rows.bits);
    }
    return {};
}

std::optional<QString> commandName(std::uint8_t command) {
    const auto& table = names();
    const auto row = std::find_if(table.begin(), table.end(),
                                  [command](const CommandName& r) { return r.command == command; });
    if (row == table.end())
        return std::nullopt;
    return QString::fromUtf8(row->name);
}

} // namespace orvital
