/*
 * Names a meter exchange in Russian, for display, from its request frame or its command byte.
 * commandLabel looks the byte up in the local table first and only then in commandName, trimming
 * what that returns. requestActivity takes the command from byte 4 of the request and, for
 * commands that walk numbered records or select a schedule day, adds which one is being exchanged.
 * Otherwise it falls back to commandLabel, or to the byte in hex. Nothing is kept between calls.
 */
#include "app/command_labels.h"

#include "params/command_names.h"

namespace orvital {

namespace {

struct Label {
    std::uint8_t command;
    const char* name;
};

// The reads, and the few writes the command journal has no bit for.
constexpr Label Labels[] = {
    {0x20, "Чтение адресов"},
    {0x21, "Чтение времени"},
    {0x22, "Чтение лимита мощности"},
    {0x23, "Чтение лимита энергии"},
    {0x24, "Чтение флага сезона"},
    {0x25, "Чтение коррекции времени"},
    {0x27, "Чтение текущих показаний"},
    {0x28, "Чтение версии"},
    {0x29, "Чтение напряжения батареи"},
    {0x2A, "Чтение режима индикации"},
    {0x2B, "Чтение времени выключения"},
    {0x2C, "Чтение времени включения"},
    {0x2D, "Чтение функции оптрона"},
    {0x2E, "Чтение числа тарифов"},
    {0x2F, "Чтение серийного номера"},
    {0x30, "Чтение праздников"},
    {0x31, "Чтение тарифного расписания"},
    {0x32, "Чтение показаний на начало месяца"},
    {0x33, "Чтение максимумов"},
    {0x34, "Чтение журнала включения/выключения"},
    {0x35, "Чтение журнала открытия/закрытия"},
    {0x36, "Чтение журнала команд"},
    {0x37, "Чтение профиля мощности"},
    {0x61, "Чтение времени открытия крышки"},
    {0x62, "Чтение времени закрытия крышки"},
    {0x63, "Чтение параметров сети"},
    {0x66, "Чтение даты выпуска"},
    {0x67, "Чтение времени индикации"},
    {0x68, "Чтение режима лимита мощности"},
    {0x69, "Чтение наработки"},
    {0x6A, "Чтение доп. индикации"},
    {0x6B, "Чтение параметризации"},
    {0x6D, "Чтение режима реле"},
    {0x6E, "Чтение потарифных лимитов"},
    {0x6F, "Чтение флага индикации под батарейкой"},
    {0x75, "Установка тайм-аута"},
    {0x81, "Чтение частоты и тарифа"},
    {0x82, "Чтение тайм-аута"},
};

// Requests that walk through numbered records: the group, where its number sits in the request,
// how it is counted, and how many there are.
struct Walk {
    // The position in the request of the zero-based record number; the text shows it one-based.
    std::uint8_t command;
    const char* group;
    int numberByte;
    const char* unit;
    int count;
};

// Each command appears once here, so the first match is the only one.
constexpr Walk Walks[] = {
    {0x34, "Журнал включения/выключения", 5, "запись", 64},
    {0x35, "Журнал открытия/закрытия", 5, "запись", 64},
    {0x36, "Журнал команд", 5, "запись", 64},
    {0x32, "Показания на начало месяца", 5, "месяц", 12},
    {0x33, "Максимумы", 5, "группа", 3},
    {0x30, "Праздники: чтение", 5, "блок", 2},
    {0x10, "Праздники: запись", 21, "блок", 2},
    {0x37, "Профиль мощности", 5, "блок", 6},
};

// The schedule's day selector: month × 16 + day type.
constexpr std::uint8_t ScheduleRead = 0x31;
constexpr std::uint8_t ScheduleWrite = 0x11;
// A schedule write carries its selector here; a read carries it at byte 5.
constexpr int ScheduleWriteSelectorByte = 21;
constexpr int DayTypes = 8;

} // namespace

QString commandLabel(std::uint8_t command) {
    // The local table wins over commandName for any byte both know.
    for (const Label& label : Labels)
        if (label.command == command)
            return QString::fromUtf8(label.name);
    if (const auto name = commandName(command))
        return name->trimmed();
    return {};
}

QString requestActivity(const QByteArray& request) {
    // A request shorter than five bytes has no command byte, so it gets no text.
    if (request.size() < 5)
        return {};
    const auto command = std::uint8_t(request[4]);
    auto byteAt = [&request](int index) {
        return index < request.size() ? int(std::uint8_t(request[index])) : -1;
    };
    for (const Walk& walk : Walks) {
        if (walk.command != command)
            continue;
        const int number = byteAt(walk.numberByte);
        // A request cut short before its number byte falls through to the plain label; for 0x30
        // that gives "Чтение праздников".
        if (number < 0)
            break;
        // For example, 0x36 with byte 5 at 3 gives "Журнал команд: запись 4 из 64".
        return QStringLiteral("%1: %2 %3 из %4")
            .arg(QString::fromUtf8(walk.group), QString::fromUtf8(walk.unit))
            .arg(number + 1)
            .arg(walk.count);
    }
    if (command == ScheduleRead || command == ScheduleWrite) {
        // A selector of 37 gives month 37 / 16 + 1 = 3 and day type 37 % 16 + 1 = 6.
        const int selector = byteAt(command == ScheduleRead ? 5 : ScheduleWriteSelectorByte);
        if (selector >= 0)
            return QStringLiteral("Тарифное расписание: %1, месяц %2, тип дня %3 из %4")
                .arg(command == ScheduleRead ? QStringLiteral("чтение") : QStringLiteral("запись"))
                .arg(selector / 16 + 1)
                .arg(selector % 16 + 1)
                .arg(DayTypes);
    }
    const QString label = commandLabel(command);
    // An unknown byte such as 0x4b gives "Команда 4B": two digits, zero-padded and upper-cased.
    return label.isEmpty()
               ? QStringLiteral("Команда %1")
                     .arg(QStringLiteral("%1").arg(command, 2, 16, QLatin1Char('0')).toUpper())
               : label;
}

} // namespace orvital
