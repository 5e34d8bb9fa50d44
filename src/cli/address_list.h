#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace orvital::cli {

// The most meters one run takes: a range typed by mistake ("1-2000000") must not start a run of
// days.
inline constexpr int MaxAddresses = 10000;

// A list of meter addresses as the technician types it: address texts and ranges separated by
// commas, "5", "1-20,25", "$1A", "-2" (a group address read back as negative). Each entry is an
// address text the address field "Текущий адрес" takes: decimal with an optional sign, or "$"
// and one to eight hexadecimal digits, within 32 bits. A range "A-B" of two such texts with
// A <= B gives every address from A to B as decimal text. Nothing for a list with an entry that
// is not an address, a reversed or too long range, or an empty entry.
std::optional<QStringList> parseAddressList(const QString& text);

// Whether the text is one address text the address field reads as that number (not as the 0 it
// makes of anything else).
bool isAddressText(const QString& text);

} // namespace orvital::cli
