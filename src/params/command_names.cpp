/*
 * Names each command bit of the three masks A, B and C. The names sit in one table where each
 * mask's rows follow one another in code order. A compile-time check holds the table to that
 * order, and lookups return the whole table, one mask's slice, or the name for a single code.
 */
#include "params/command_names.h"

#include <algorithm>
#include <iterator>

namespace orvital {

namespace {

// One row per bit of the three masks. The texts are the meter's vocabulary as the operators
// know it, odd hyphen and trailing space included, so they stay exactly as they are.
constexpr CommandName Names[] = {
    // mask A
    {0x00, "Установка сетевого адреса"},
    {0x01, "Установка группового адреса"},
    {0x02, "Установка времени-даты"},
    {0x03, "Установка лимита мощности"},
    {0x04, "Установка лимита энергии"},
    {0x05, "Установка флага сезона"},
    {0x06, "Установка величины коррекции времени"},
    {0x07, "Установка функции оптрона"},
    {0x08, "Установка скорости обмена"},
    {0x09, "Установка режима индикации"},
    {0x0A, "Установка числа действующих тари-фов"},
    {0x0B, "Установка тарифа"},
    {0x0C, "Сброс защёлки "},
    {0x0D, "Установка времени индикации"},
    {0x0E, "Неопознана"},
    {0x0F, "Установка режима лимита мощности"},
    // mask B
    {0x10, "Установка праздничных дней"},
    {0x11, "Установка тарифного расписания"},
    {0x12, "Сброс максимумов"},
    {0x13, "Неопознана"},
    {0x14, "Неопознана"},
    {0x15, "Неопознана"},
    {0x16, "Неопознана"},
    {0x17, "Неопознана"},
    // mask C
    {0x70, "Установка режима доп. индикации"},
    {0x71, "Установка режима управления реле"},
    {0x72, "Установка потарифных лимитов мощности"},
    {0x73, "Установка флага разрешения индикации под батарейкой"},
    {0x74, "Неопознана"},
    {0x75, "Неопознана"},
    {0x76, "Неопознана"},
    {0x77, "Неопознана"},
    {0x78, "Неопознана"},
    {0x79, "Неопознана"},
    {0x7A, "Неопознана"},
    {0x7B, "Неопознана"},
    {0x7C, "Неопознана"},
    {0x7D, "Неопознана"},
    {0x7E, "Неопознана"},
    {0x7F, "Неопознана"},
};

// Where each mask's rows start in the table and how many bits it has.
struct MaskRows {
    // The mask these rows belong to.
    CommandMask mask;
    // Index in Names of the mask's first row (bit 0).
    std::size_t first;
    // Number of rows, one per bit.
    std::size_t bits;
};
// A covers codes 0x00 to 0x0F, B covers 0x10 to 0x17, and C covers 0x70 to 0x7F: 16 + 8 + 16 = 40
// rows.
constexpr MaskRows Masks[] = {
    {CommandMask::A, 0, 16},
    {CommandMask::B, 16, 8},
    {CommandMask::C, 24, 16},
};

// Each row must hold its mask's first code plus its bit. For mask C, row 24+5 must be 0x70+5 =
// 0x75. The last mask must also end exactly at the end of the table, at 24+16 = 40.
constexpr bool rowsMatchTheirBits() {
    for (const MaskRows& rows : Masks)
        for (std::size_t bit = 0; bit < rows.bits; ++bit)
            if (Names[rows.first + bit].command != Names[rows.first].command + bit)
                return false;
    return Masks[2].first + Masks[2].bits == std::size(Names);
}
static_assert(rowsMatchTheirBits(), "each mask's rows must run bit by bit from its first command");

} // namespace

// All 40 rows, in the order A, B, C.
std::span<const CommandName> commandNames() {
    return Names;
}

// One mask's rows. For B that is rows 16 to 23, codes 0x10 to 0x17.
std::span<const CommandName> commandNames(CommandMask mask) {
    const auto rows = std::find_if(std::begin(Masks), std::end(Masks),
                                   [mask](const MaskRows& r) { return r.mask == mask; });
    return std::span<const CommandName>(Names).subspan(rows->first, rows->bits);
}

// Looks through the table in order. A code outside every mask, such as 0x18 or 0x20, gives
// nullopt. Rows named "Неопознана" still return that text.
std::optional<QString> commandName(std::uint8_t command) {
    const auto row = std::find_if(std::begin(Names), std::end(Names),
                                  [command](const CommandName& r) { return r.command == command; });
    if (row == std::end(Names))
        return std::nullopt;
    return QString::fromUtf8(row->name);
}

} // namespace orvital
