/*
 * Keeps one row per command byte, giving its use, its request and reply lengths, its label, and,
 * for requests sent part by part, how to name each part. Checks at compile time keep the rows in
 * strictly rising code order and their lengths within the rules for their use. Lookups
 * binary-search the table. replyLengthOf tells the exchange how many bytes to wait for.
 * requestActivity turns a request about to be sent into a progress line for the operator: the part
 * of a walk, the month and day type of a schedule, or the command's label or hex code.
 */
#include "protocol/command_catalogue.h"

#include <algorithm>
#include <iterator>

namespace orvital {

namespace {

using enum CommandUse;

// The walk the three journal reads share. The record number sits in request byte 5 and runs over
// 64 records, so a request with 0x03 there shows as record 4 of 64.
constexpr CommandWalk Journal(const char* group) {
    return {group, 5, "запись", 64};
}

// One row per command byte, in code order. The request lengths are those the pages and the
// report send; the reply lengths are the meter's, also for the bytes the program never sends,
// so the exchange waits right for every byte.
constexpr CommandInfo Catalogue[] = {
    // writes the command journal records in its mask A
    {0x00, Write, 9, 7, "Установка сетевого адреса"},
    {0x01, Write, 9, 7, "Установка группового адреса"},
    {0x02, Write, 12, 7, "Установка времени-даты"},
    {0x03, Write, 7, 7, "Установка лимита мощности"},
    {0x04, Write, 7, 7, "Установка лимита энергии"},
    {0x05, Write, 6, 7, "Установка флага сезона"},
    {0x06, Write, 6, 7, "Установка величины коррекции времени"},
    {0x07, Write, 6, 7, "Установка функции оптрона"},
    {0x08, Known, 0, 7, "Установка скорости обмена"},
    {0x09, Write, 6, 7, "Установка режима индикации"},
    {0x0A, Write, 6, 7, "Установка числа действующих тари-фов"},
    {0x0B, Known, 0, 7, "Установка тарифа"},
    {0x0C, Known, 0, 7, "Сброс защёлки "},
    {0x0D, Write, 9, 7, "Установка времени индикации"},
    {0x0E, Known, 0, 7, "Неопознана"},
    {0x0F, Write, 7, 7, "Установка режима лимита мощности"},
    // mask B
    {0x10,
     Write,
     22,
     7,
     "Установка праздничных дней",
     nullptr,
     {"Праздники: запись", 21, "блок", 2}},
    {0x11, Write, 22, 7, "Установка тарифного расписания"},
    {0x12, Write, 14, 7, "Сброс максимумов"},
    {0x13, Known, 0, 7, "Неопознана"},
    {0x14, Known, 0, 7, "Неопознана"},
    {0x15, Known, 0, 7, "Неопознана"},
    {0x16, Known, 0, 7, "Неопознана"},
    {0x17, Known, 0, 7, "Неопознана"},
    {0x1B, Known, 0, 23, ""},
    {0x1C, Known, 0, 13, ""},
    // reads
    {0x20, Read, 5, 11, "Чтение адресов"},
    {0x21, Read, 5, 14, "Чтение времени"},
    {0x22, Read, 5, 9, "Чтение лимита мощности"},
    {0x23, Read, 5, 9, "Чтение лимита энергии"},
    {0x24, Read, 6, 8, "Чтение флага сезона"},
    {0x25, Read, 6, 8, "Чтение коррекции времени"},
    {0x26, Known, 0, 9, ""},
    {0x27, Read, 5, 23, "Чтение текущих показаний"},
    {0x28, Read, 5, 13, "Чтение версии"},
    {0x29, Read, 5, 9, "Чтение напряжения батареи"},
    {0x2A, Read, 5, 8, "Чтение режима индикации"},
    {0x2B, Read, 5, 14, "Чтение времени выключения"},
    {0x2C, Read, 5, 14, "Чтение времени включения"},
    {0x2D, Read, 5, 8, "Чтение функции оптрона"},
    {0x2E, Read, 5, 8, "Чтение числа тарифов"},
    {0x2F, Read, 5, 11, "Чтение серийного номера"},
    {0x30, Read, 6, 23, "Чтение праздников", nullptr, {"Праздники: чтение", 5, "блок", 2}},
    {0x31, Read, 6, 23, "Чтение тарифного расписания"},
    {0x32,
     Read,
     6,
     23,
     "Чтение показаний на начало месяца",
     nullptr,
     {"Показания на начало месяца", 5, "месяц", 12}},
    {0x33, Read, 6, 23, "Чтение максимумов", nullptr, {"Максимумы", 5, "группа", 3}},
    {0x34, Read, 6, 14, "Чтение журнала включения/выключения", nullptr,
     Journal("Журнал включения/выключения")},
    {0x35, Read, 6, 14, "Чтение журнала открытия/закрытия", nullptr,
     Journal("Журнал открытия/закрытия")},
    {0x36, Read, 6, 15, "Чтение журнала команд", nullptr, Journal("Журнал команд")},
    {0x37, Read, 9, 31, "Чтение профиля мощности", nullptr, {"Профиль мощности", 5, "блок", 6}},
    {0x50, Known, 0, 9, ""},
    {0x51, Known, 0, 11, ""},
    {0x52, Known, 0, 10, ""},
    {0x53, Known, 0, 11, ""},
    {0x54, Known, 0, 8, ""},
    {0x55, Known, 0, 9, ""},
    {0x60, Known, 0, 8, ""},
    {0x61, Read, 5, 14, "Чтение времени открытия крышки"},
    {0x62, Read, 5, 14, "Чтение времени закрытия крышки"},
    {0x63, Read, 5, 14, "Чтение параметров сети"},
    {0x64, Known, 0, 10, ""},
    {0x65, Known, 0, 9, ""},
    {0x66, Read, 5, 10, "Чтение даты выпуска"},
    {0x67, Read, 5, 11, "Чтение времени индикации"},
    {0x68, Read, 5, 9, "Чтение режима лимита мощности"},
    {0x69, Read, 5, 13, "Чтение наработки"},
    {0x6A, Read, 5, 9, "Чтение доп. индикации"},
    {0x6B, Read, 5, 14, "Чтение параметризации"},
    {0x6C, Known, 0, 10, ""},
    {0x6D, Read, 5, 8, "Чтение режима реле"},
    {0x6E, Read, 6, 23, "Чтение потарифных лимитов"},
    {0x6F, Read, 5, 8, "Чтение флага индикации под батарейкой"},
    // writes the command journal records in its mask C
    {0x70, Write, 7, 7, "Установка режима доп. индикации"},
    {0x71, Write, 6, 7, "Установка режима управления реле"},
    {0x72, Write, 21, 7, "Установка потарифных лимитов мощности"},
    {0x73, Write, 6, 7, "Установка флага разрешения индикации под батарейкой"},
    {0x74, Known, 0, 7, "Неопознана"},
    {0x75, Write, 6, 7, "Установка тайм-аута", "Неопознана"},
    {0x76, Known, 0, 7, "Неопознана"},
    {0x77, Known, 0, 7, "Неопознана"},
    {0x78, Known, 0, 7, "Неопознана"},
    {0x79, Known, 0, 7, "Неопознана"},
    {0x7A, Known, 0, 7, "Неопознана"},
    {0x7B, Known, 0, 7, "Неопознана"},
    {0x7C, Known, 0, 7, "Неопознана"},
    {0x7D, Known, 0, 7, "Неопознана"},
    {0x7E, Known, 0, 7, "Неопознана"},
    {0x7F, Known, 0, 7, "Неопознана"},
    {0x81, Read, 5, 17, "Чтение частоты и тарифа"},
    {0x82, Read, 5, 8, "Чтение тайм-аута"},
};

// The comparison is strict, so a duplicated code fails as well as one out of order. commandInfo's
// lower_bound relies on this order.
constexpr bool inCodeOrder() {
    for (std::size_t i = 1; i < std::size(Catalogue); ++i)
        if (Catalogue[i - 1].code >= Catalogue[i].code)
            return false;
    return true;
}
static_assert(inCodeOrder(), "one row per command byte, in code order");

// A write's reply is the bare acknowledgement; a read sends at least the header.
constexpr bool lengthsFitTheUse() {
    // Checked row by row, so a mistyped length stops the build instead of reaching the exchange.
    for (const CommandInfo& row : Catalogue) {
        // A write waits only for the acknowledgement, so any other reply length on a write row is
        // a mistake in the table.
        if (row.use == Write && row.replyLength != AcknowledgementLength)
            return false;
        // Every row the program sends must have a request of 5 to 130 bytes, since byte 4 of a
        // request is the command byte.
        if (row.use != Known && (row.requestLength < 5 || row.requestLength > 130))
            return false;
        // A request length of 0 marks a byte the program never sends; its row exists only for the
        // reply length and the label.
        if (row.use == Known && row.requestLength != 0)
            return false;
    }
    return true;
}
static_assert(lengthsFitTheUse(), "request and reply lengths must fit what a command does");

// The schedule's day selector: month × 16 + day type, in byte 5 of a read and byte 21 of a write.
constexpr std::uint8_t ScheduleRead = 0x31;
// The last byte of the 22-byte schedule write.
constexpr std::uint8_t ScheduleWrite = 0x11;
constexpr int ScheduleWriteSelectorByte = 21;
constexpr int DayTypes = 8;

} // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const CommandInfo> commandCatalogue() {
    return Catalogue;
}

// lower_bound finds the first row whose code is not below the one sought. That row is returned
// only when its code matches, so a byte in a gap, such as 0x18, gives null.
const CommandInfo* commandInfo(std::uint8_t code) {
    const auto row =
        std::lower_bound(std::begin(Catalogue), std::end(Catalogue), code,
                         [](const CommandInfo& r, std::uint8_t c) { return r.code < c; });
    return row != std::end(Catalogue) && row->code == code ? row : nullptr;
}

// A byte the table does not list is waited for as a bare acknowledgement.
int replyLengthOf(std::uint8_t code) {
    const CommandInfo* row = commandInfo(code);
    return row ? row->replyLength : AcknowledgementLength;
}

// Trimming drops stray spaces such as the one after "Сброс защёлки ". An unlisted byte, or a row
// with an empty label, gives an empty string.
QString commandLabel(std::uint8_t code) {
    const CommandInfo* row = commandInfo(code);
    return row ? QString::fromUtf8(row->label).trimmed() : QString();
}

// A request shorter than 5 bytes has no command byte, so it gets no activity line.
QString requestActivity(const QByteArray& request) {
    if (request.size() < 5)
        return {};
    const auto code = std::uint8_t(request[4]);
    // -1 stands for a byte past the end of the request, so a request too short for its walk or
    // selector falls through to the plain label.
    auto byteAt = [&request](int index) {
        return index < request.size() ? int(std::uint8_t(request[index])) : -1;
    };
    const CommandInfo* row = commandInfo(code);
    // The part number is shown counted from 1. Byte 5 of 0x01 in a month-start read (0x32) shows
    // as "Показания на начало месяца: месяц 2 из 12".
    if (row != nullptr && row->walk.group != nullptr) {
        const int number = byteAt(row->walk.numberByte);
        if (number >= 0)
            return QStringLiteral("%1: %2 %3 из %4")
                .arg(QString::fromUtf8(row->walk.group), QString::fromUtf8(row->walk.unit))
                .arg(number + 1)
                .arg(row->walk.count);
    }
    if (row != nullptr && (code == ScheduleRead || code == ScheduleWrite)) {
        const bool read = code == ScheduleRead;
        // The selector is month × 16 + day type, both counted from 0. A read with 0x23 (35) in
        // byte 5 shows month 35 / 16 + 1 = 3 and day type 35 % 16 + 1 = 4, of 8.
        const int selector = byteAt(read ? 5 : ScheduleWriteSelectorByte);
        if (selector >= 0)
            return QStringLiteral("Тарифное расписание: %1, месяц %2, тип дня %3 из %4")
                .arg(read ? QStringLiteral("чтение") : QStringLiteral("запись"))
                .arg(selector / 16 + 1)
                .arg(selector % 16 + 1)
                .arg(DayTypes);
    }
    // With no walk or schedule text, the label is shown. Without a label the code is shown as two
    // uppercase hex digits, so 0x1B, whose label is empty, shows as "Команда 1B".
    const QString label = commandLabel(code);
    return label.isEmpty()
               ? QStringLiteral("Команда %1")
                     .arg(QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper())
               : label;
}

} // namespace orvital
