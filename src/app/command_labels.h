#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace orvital {

// A short Russian name of a command byte: the write commands by the names the command journal
// gives them, the reads by their own table; empty for a byte the program never sends.
QString commandLabel(std::uint8_t command);

// What a request is doing, for the progress box: the command's group with the record, month or
// block it asks for where the request carries one ("Журнал команд: запись 12 из 64").
QString requestActivity(const QByteArray& request);

} // namespace orvital
