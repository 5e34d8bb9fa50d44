/*
 * Runs one command-line command against a meter line without the window: the arguments become an
 * Options value, the command is looked up in a fixed table, and validate checks pages, files and
 * addresses before any port is opened. Run::exec then builds a real serial port or a virtual line,
 * opens it once, and for each address runs the command through a fresh LinkSession, collecting
 * each meter's failures. Those failures are printed as they happen, summarised when there are
 * several meters, and set the exit code. A UsageError thrown anywhere before the port is opened
 * ends the run with ExitUsage and a one-line message, leaving the line untouched.
 */
#include "cli/cli_app.h"

#include "base/data_folder.h"
#include "base/error.h"
#include "cli/address_list.h"
#include "cli/file_writes.h"
#include "cli/instant_clock.h"
#include "cli/link_session.h"
#include "cli/page_values.h"
#include "cli/settings_groups.h"
#include "files/parameter_report.h"
#include "files/profile_export.h"
#include "files/schedule_files.h"
#include "files/settings_file.h"
#include "link/clock.h"
#include "link/frame.h"
#include "link/port_settings.h"
#include "link/qt_serial_port.h"
#include "protocol/holiday_list.h"
#include "protocol/page_set.h"
#include "protocol/profile_buffer.h"
#include "protocol/schedule_model.h"
#include "sim/virtual_bus.h"
#include "sim/virtual_meter.h"
#include "sim/virtual_meter_port.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPortInfo>
#include <QTextStream>

#include <limits>
#include <memory>
#include <set>

namespace orvital::cli {

namespace {

// --- What the command line names ---

struct CommandName {
    // The word findCommand compares with the first argument that does not start with "--".
    const char* name;
    // Shown at the start of the command's line in the program help, padded to 44 columns, and
    // after "Использование: orvital-cli" in the command help.
    const char* synopsis;
    // One-line description; the command help adds a period after it, so it carries none of its
    // own.
    const char* summary;
    // Multi-line text that commandHelp places between the summary and the common options; each
    // line already ends with a newline.
    const char* details;
};

// The program help lists commands in this order, and runCli accepts only these names; any other
// first argument is a usage error.
constexpr CommandName Commands[] = {
    {"ports", "ports", "порты компьютера, по одному в строке, и virtual",
     "Выводит последовательные порты компьютера (для --port), по одному в строке, и\n"
     "виртуальный счётчик virtual.\n"},
    {"read", "read СТРАНИЦА… [--json | --csv] [--date ГГГГ-ММ-ДД]",
     "«Чтение из счётчика» на названных страницах",
     "Выполняет «Чтение из счётчика» на каждой названной странице теми же обменами, что и\n"
     "кнопка окна, и выводит прочитанные значения под их постоянными именами (docs/cli-json.md):\n"
     "строки «имя: значение», у таблиц — по строке на ячейку («months[0].t1_wh: 12340»).\n"
     "Значений того, что не прочитано, нет. «Тарифное расписание» читается по всем месяцам.\n"
     "  --json              один объект JSON в строке на каждый счётчик и страницу: числа\n"
     "                      числами, таблицы массивами объектов в порядке счётчика\n"
     "  --csv               таблицы одной страницы для электронной таблицы: UTF-8 с меткой,\n"
     "                      точка с запятой, строка заголовков, по строке на запись каждого\n"
     "                      счётчика\n"
     "  --date ГГГГ-ММ-ДД   день для страницы «Профиль мощности» (по умолчанию сегодня)\n"},
    {"report", "report ФАЙЛ [--groups СПИСОК]", "«Сохранение в файл» на странице «Отчёт»",
     "Пишет отчёт о параметрах счётчика в ФАЙЛ, тот же файл, что и окно.\n"
     "  --groups СПИСОК     только эти группы страницы «Отчёт», через запятую: по надписи\n"
     "                      («Время,Дата,Праздники») или по имени (CheckBox40); по умолчанию "
     "все\n"},
    {"export-profile", "export-profile ФАЙЛ",
     "«Сохранение в файл» на странице «Отчёт по профилю мощности»",
     "Пишет профиль мощности за прошедший месяц в ФАЙЛ, тот же файл, что и окно.\n"},
    {"write-settings", "write-settings ФАЙЛ",
     "«Запись в счётчик» тех групп страниц 6–8, что есть в файле настроек",
     "Загружает файл настроек (как «Загрузка из файла») в страницы «Импульсный выход и\n"
     "лимиты», «Циклическая индикация» и ключ «Количество тарифов» страницы «Управление\n"
     "тарифами» и выполняет «Запись в счётчик» только для тех групп, значения которых есть\n"
     "в файле:\n"
     "  «Функция выхода», «Лимит мощности», «Лимит энергии за месяц» (тип 512),\n"
     "  «Параметры» (Тариф 1 … Дата), «Время индикации», «Кол-во тарифов».\n"
     "Группы, которых в файле нет, в счётчике остаются как были; «Режим лимита мощности»,\n"
     "«Лимиты энергии», «Режим функционирования реле», дополнительные параметры с «Задержка\n"
     "обновления» и «Индикация под батарейкой» файл настроек не хранит, и эта команда их\n"
     "никогда не записывает. Группа записывается целиком, поэтому в файле должны быть все её\n"
     "ключи с читаемыми значениями (числа, у лимитов — непустой текст): файл, где группа\n"
     "есть не целиком, отклоняется с перечнем недостающих ключей, как и файл, который не\n"
     "является файлом настроек или не содержит ни одной из этих групп, — до обращения к\n"
     "линии (код 2). Какие группы не записаны, выводится в поток ошибок, по строке на\n"
     "счётчик.\n"
     "Нужен явный --address.\n"},
    {"write-schedule", "write-schedule ФАЙЛ",
     "файл тарифного расписания и «Запись в счётчик» всех месяцев",
     "Загружает файл тарифного расписания (как «Загрузка из файла») и выполняет «Запись в\n"
     "счётчик» страницы «Тарифное расписание» для каждого месяца, с января по декабрь.\n"
     "Файл, который не является файлом тарифного расписания, отклоняется до обращения к\n"
     "линии (код 2). Нужен явный --address.\n"},
    {"write-holidays", "write-holidays ФАЙЛ", "файл праздников и «Запись в счётчик»",
     "Загружает файл праздничных дней (как «Загрузка из файла») и выполняет «Запись в\n"
     "счётчик» страницы «Праздники».\n"
     "Файл, который не является файлом праздничных дней, отклоняется до обращения к линии\n"
     "(код 2). Нужен явный --address.\n"},
    {"set-time", "set-time [--if-drift-over N]", "время компьютера в счётчик",
     "Записывает в счётчик время и дату компьютера (страница «Время», «Из компьютера»).\n"
     "  --if-drift-over N   сначала читает часы и «Сезонное время» счётчика и записывает\n"
     "                      время, только если часы расходятся с компьютером больше чем на\n"
     "                      N секунд; у остальных счётчиков выводит в поток ошибок, на\n"
     "                      сколько расходятся часы («+» — спешат, «-» — отстают).\n"
     "                      Счётчик без сезонного перевода («Нет») сравнивается с зимним\n"
     "                      временем компьютера, с переводом — с его местным временем.\n"
     "                      Если часы не прочитаны, запись не выполняется.\n"
     "Нужен явный --address.\n"},
};

// Linear search by exact, case-sensitive name; nullptr for an unknown name, which runCli turns
// into a usage error.
const CommandName* findCommand(const QString& name) {
    for (const CommandName& command : Commands)
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}

// The help and message literals are written as UTF-8 bytes, so every one of them passes through
// here to become a QString.
QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// The tail shared by the program help and every command help, so the options are described in one
// place only.
const char* const CommonOptionsHelp =
    "Параметры для всех команд:\n"
    "  --port ИМЯ            «Номер порта»: устройство (/dev/ttyUSB0, COM3) или virtual\n"
    "  --speed БОД           «Скорость обмена»: 300, 600, 1200, 2400, 4800, 9600, 19200,\n"
    "                        38400, 57600\n"
    "  --timeout N           «Тайм-аут», 0…255 (по умолчанию 0)\n"
    "  --echo                «Эхо»\n"
    "  --meter-type 512|513  «Тип счётчика»; без него тип окна: ключ «Тип счётчика»\n"
    "                        файла Nastr.txt в папке данных окна (513, когда его нет)\n"
    "  --address СПИСОК      «Текущий адрес»: адреса и диапазоны через запятую, как их\n"
    "                        принимает поле адреса: 5; 1-20,25; $1A. Чтение, report и\n"
    "                        export-profile без него обращаются по адресу 0; команды\n"
    "                        записи (set-time, write-…) без него не выполняются: адрес 0\n"
    "                        принимает каждый счётчик общей линии. Запись во все счётчики\n"
    "                        линии сразу: --address 0\n"
    "  --trace ФАЙЛ          каждый обмен в шестнадцатеричном виде с его итогом\n"
    "  --retries N           повторы неудачного обмена при чтении (по умолчанию 0, как в окне)\n"
    "  --fast                не ждать всей паузы перед ответом: обмен кончается, как только\n"
    "                        ответ пришёл целиком (для хорошей линии; байты те же)\n"
    "  --help                эта справка\n"
    "\n"
    "Без --port, --speed и --echo действуют настройки связи окна (Brenvik.ini).\n"
    "ФАЙЛ может содержать {address}: у каждого счётчика свой файл.\n"
    "С несколькими адресами команда выполняется для каждого по очереди, продолжается после\n"
    "неудачи и заканчивается сводкой (адрес, результат, что не удалось).\n"
    "Код выхода: 0 — все счётчики успешно, 1 — были неудачи, 2 — ошибка в параметрах\n"
    "(линия не тронута). Сообщения — в поток ошибок.\n"
    "\n"
    "Виртуальная линия (--port):\n"
    "  virtual                   демонстрационный счётчик окна\n"
    "  virtual:1,2,3             счётчики с сетевыми адресами 1, 2 и 3 на одной линии\n"
    "  virtual:1-3:silent=2      то же, счётчик 2 не отвечает\n"
    "  …:instant                 обмены без ожидания (для проверок и сценариев)\n";

// leftJustified(44) pads a shorter synopsis with spaces but does not cut a longer one, so a long
// synopsis pushes its summary to the right rather than losing text.
QString programHelp() {
    QString text = u8("Использование: orvital-cli КОМАНДА [ПАРАМЕТРЫ]\n\n"
                      "Конфигуратор счётчика Орвиталь 512(3) без окна: те же обмены со "
                      "счётчиком и те же файлы, что и в окне.\n\nКоманды:\n");
    for (const CommandName& command : Commands)
        text += QStringLiteral("  %1%2\n")
                    .arg(u8(command.synopsis).leftJustified(44), u8(command.summary));
    text +=
        u'\n' + u8(CommonOptionsHelp) + u8("\nСправка по команде: orvital-cli КОМАНДА --help\n");
    return text;
}

// Builds the help for one command: usage line, summary, details, then the common options.
QString commandHelp(const CommandName& command) {
    QString text = u8("Использование: orvital-cli ") + u8(command.synopsis) +
                   u8(" [ПАРАМЕТРЫ]\n\n") + u8(command.summary) + u8(".\n\n") + u8(command.details);
    // Only read takes page names, so only its help lists them.
    if (QLatin1String(command.name) == QLatin1String("read")) {
        text += u8("\nСтраницы:\n");
        // Pages with no cliName cannot be named on the command line and are left out of the list.
        for (const PageInfo& page : pageSet())
            if (page.cliName != nullptr)
                text += QStringLiteral("  %1%2\n")
                            .arg(u8(page.cliName).leftJustified(12), u8(page.caption));
    }
    return text + u'\n' + u8(CommonOptionsHelp);
}

// --- The command line ---

struct UsageError {
    // Printed by runCli after "orvital-cli: "; the exit code is then ExitUsage.
    QString message;
};

struct VirtualLine {
    QList<std::int32_t> meters; // empty: the window's demo meter
    // Addresses that do not answer; parseVirtualLine refuses any that is not also in meters.
    std::set<std::int32_t> silent;
    // Set by the "instant" part; makeLine then uses an InstantClock and, on the demo line, turns
    // off line timing.
    bool instant = false;
};

// Every setting the arguments give. Where the default has to come from the window's saved
// settings, a separate Given flag records whether the option was typed at all.
struct Options {
    QString command;
    QStringList positional;
    bool help = false;
    bool json = false;
    bool csv = false;
    std::optional<QString> port;
    std::optional<int> speedIndex;
    int timeout = 0;
    bool echo = false;
    // Lets exec tell a missing --echo from a typed one: only when it is false does the window's
    // saved echo apply.
    bool echoGiven = false;
    bool fast = false;
    // Overwritten by windowMeterType at the end of parseOptions unless --meter-type was given.
    int meterType = SettingsFile::DefaultMeterType;
    bool meterTypeGiven = false;
    // Starts as the single address "0", so reads without --address go to address 0; addressGiven
    // is what lets validate refuse writes in that case.
    QStringList addresses{QStringLiteral("0")};
    bool addressGiven = false;
    QString trace;
    int retries = 0;
    std::optional<QString> groups;
    std::optional<QDate> date;
    std::optional<int> ifDriftOver;
    std::optional<VirtualLine> virtualLine;
};

// These take a value, either as "--name=value" or as the next argument.
const QStringList ValueOptions = {"port",  "speed",   "timeout", "meter-type", "address",
                                  "trace", "retries", "groups",  "date",       "if-drift-over"};
// These never take a value; "--json=1" is refused.
const QStringList FlagOptions = {"echo", "fast", "json", "csv", "help"};

// toInt fails on text and on numbers beyond int, and the range is inclusive: with 0…255,
// "--timeout 255" passes and "--timeout 256" is refused with the bounds in the message.
int integerOption(const QString& name, const QString& value, int low, int high) {
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok || number < low || number > high)
        throw UsageError{u8("--%1: нужно целое число от %2 до %3, а не «%4»")
                             .arg(name)
                             .arg(low)
                             .arg(high)
                             .arg(value)};
    return number;
}

// Returns nothing for a name that is neither "virtual" nor starts with "virtual:", so the name is
// taken as a real device. For "virtual:1-3:silent=2" the text after the colon splits into "1-3"
// and "silent=2", giving meters 1, 2, 3 and silent {2}. For plain "virtual" mid past the end is
// empty, the split yields no parts and meters stays empty, which selects the demo meter.
std::optional<VirtualLine> parseVirtualLine(const QString& name) {
    const QString& base = VirtualBus::DeviceName;
    if (name != base && !name.startsWith(base + u':'))
        return std::nullopt;
    VirtualLine line;
    const QStringList parts = name.mid(base.size() + 1).split(u':', Qt::SkipEmptyParts);
    // Each list is read exactly like --address, including ranges and "$" hexadecimal, and each
    // resulting text is converted by addressFromText.
    auto addresses = [&name](const QString& list) {
        const auto texts = parseAddressList(list);
        if (!texts)
            throw UsageError{u8("--port %1: неверный список адресов «%2»").arg(name, list)};
        QList<std::int32_t> numbers;
        for (const QString& text : *texts)
            numbers << addressFromText(text);
        return numbers;
    };
    // Parts may come in any order and repeat; address parts add to the meters and silent parts add
    // to the set.
    for (const QString& part : parts) {
        if (part == QLatin1String("instant"))
            line.instant = true;
        else if (part.startsWith(QLatin1String("silent=")))
            for (std::int32_t a : addresses(part.mid(7)))
                line.silent.insert(a);
        else
            line.meters << addresses(part);
    }
    // Checked only after every part is read, so "silent=" may come before the meters it names. A
    // demo line has no meters, so any silent address on it is refused.
    for (std::int32_t a : line.silent)
        if (!line.meters.contains(a))
            throw UsageError{u8("--port %1: молчащего счётчика %2 нет на линии").arg(name).arg(a)};
    return line;
}

// The type the window works with: the key of "Nastr.txt" in the window's data folder, which the
// window reads at start-up and its selector on "Связь" writes. A missing or unreadable file is
// the window's default too.
int windowMeterType() {
    // The same folder choice between the program's own directory and the user data folder, so a
    // run and the window read the same file.
    const QString dataFolder = chooseDataFolder(
        QDir(QCoreApplication::applicationDirPath()).absolutePath(), userDataFolder());
    // Any std::exception, whether from opening or reading the file, falls back to the default type
    // instead of stopping the run.
    try {
        return SettingsFile(
                   QDir(dataFolder).filePath(QString::fromLatin1(SettingsFile::DefaultName)))
            .readMeterType();
    } catch (const std::exception&) {
        return SettingsFile::DefaultMeterType;
    }
}

// One pass over the arguments: options may come before or after the command, a repeated option
// overwrites the earlier value, and the first argument not starting with "--" is the command while
// later ones become positional. A lone "--" gives an empty name and is refused as unknown.
Options parseOptions(const QStringList& arguments) {
    Options options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Help is noted and parsing goes on, so an unknown option or a bad value is still reported
        // even with --help.
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            options.help = true;
            continue;
        }
        if (!argument.startsWith(QLatin1String("--"))) {
            if (options.command.isEmpty())
                options.command = argument;
            else
                options.positional << argument;
            continue;
        }
        // "--port=virtual:1-3:silent=2" splits at the first "=" only: name "port", value
        // "virtual:1-3:silent=2".
        QString name = argument.mid(2);
        std::optional<QString> value;
        if (const qsizetype eq = name.indexOf(u'='); eq >= 0) {
            value = name.mid(eq + 1);
            name.truncate(eq);
        }
        if (FlagOptions.contains(name)) {
            if (value)
                throw UsageError{u8("--%1 не принимает значения").arg(name)};
            if (name == QLatin1String("echo")) {
                options.echo = true;
                options.echoGiven = true;
            } else if (name == QLatin1String("fast")) {
                options.fast = true;
            } else if (name == QLatin1String("json")) {
                options.json = true;
            } else if (name == QLatin1String("csv")) {
                options.csv = true;
            } else {
                options.help = true;
            }
            continue;
        }
        // Flags have been handled above, so anything else has to be a value option.
        if (!ValueOptions.contains(name))
            throw UsageError{u8("неизвестный параметр «%1»").arg(argument)};
        // The next argument is taken as the value whatever it looks like: "--trace --json" writes
        // the trace to a file named "--json".
        if (!value) {
            if (i + 1 >= arguments.size())
                throw UsageError{u8("--%1: не хватает значения").arg(name)};
            value = arguments[++i];
        }
        if (name == QLatin1String("port")) {
            if (value->isEmpty())
                throw UsageError{u8("--port: пустое имя порта")};
            options.port = *value;
            // A later --port replaces both the name and the virtual line; for a real device the
            // virtual line becomes empty again.
            options.virtualLine = parseVirtualLine(*value);
        } else if (name == QLatin1String("speed")) {
            // First a plain integer check, so text gets the integer message, then the baud must
            // equal one of the Speeds entries; its index is what the settings store.
            const int baud = integerOption(name, *value, 1, 1000000);
            for (int index = 0; index < int(std::size(Speeds)); ++index)
                if (Speeds[index].baud == baud)
                    options.speedIndex = index;
            if (!options.speedIndex)
                throw UsageError{
                    u8("--speed: скорости %1 нет в списке «Скорость обмена»").arg(*value)};
        } else if (name == QLatin1String("timeout")) {
            options.timeout = integerOption(name, *value, 0, 255);
        } else if (name == QLatin1String("meter-type")) {
            // The wide range only sorts out non-numbers; the next check allows just 512 and 513.
            options.meterType = integerOption(name, *value, 0, 100000);
            options.meterTypeGiven = true;
            if (options.meterType != 512 && options.meterType != 513)
                throw UsageError{
                    u8("--meter-type: тип счётчика 512 или 513, а не «%1»").arg(*value)};
        } else if (name == QLatin1String("address")) {
            // Replaces the default "0" entirely; the texts are kept as typed, so they also appear
            // in progress lines, messages and file names.
            const auto addresses = parseAddressList(*value);
            if (!addresses)
                throw UsageError{u8("--address: неверный список адресов «%1»").arg(*value)};
            options.addresses = *addresses;
            options.addressGiven = true;
        } else if (name == QLatin1String("trace")) {
            options.trace = *value;
        } else if (name == QLatin1String("retries")) {
            options.retries = integerOption(name, *value, 0, 100);
        } else if (name == QLatin1String("groups")) {
            options.groups = *value;
        } else if (name == QLatin1String("date")) {
            // Only ISO form is accepted; an impossible day fails isValid and is refused.
            const QDate date = QDate::fromString(*value, Qt::ISODate);
            if (!date.isValid())
                throw UsageError{u8("--date: нужна дата ГГГГ-ММ-ДД, а не «%1»").arg(*value)};
            options.date = date;
        } else if (name == QLatin1String("if-drift-over")) {
            // Zero is allowed: then any nonzero drift exceeds the bound.
            options.ifDriftOver = integerOption(name, *value, 0, std::numeric_limits<int>::max());
        }
    }
    // Done after all arguments, so the window's file is read only when no --meter-type appeared
    // anywhere, even for --help and ports.
    if (!options.meterTypeGiven)
        options.meterType = windowMeterType();
    return options;
}

// The check boxes of the page "Отчёт" a list names, by caption or form name.
QStringList reportBoxes(const QString& list) {
    // Each comma-separated entry must match a group either by box name exactly or by caption,
    // trimmed and case-insensitive; when several match, the last one in reportGroups wins.
    // Duplicates are kept in order. An entry naming no group ends the run with a usage error.
    QStringList names;
    for (const QString& raw : list.split(u',')) {
        const QString wanted = raw.trimmed();
        const ReportGroup* found = nullptr;
        for (const ReportGroup& group : reportGroups())
            if (QLatin1String(group.box) == wanted ||
                QString::fromUtf8(group.caption).trimmed().compare(wanted, Qt::CaseInsensitive) ==
                    0)
                found = &group;
        if (found == nullptr)
            throw UsageError{u8("--groups: на странице «Отчёт» нет группы «%1»").arg(wanted)};
        names << QString::fromLatin1(found->box);
    }
    return names;
}

// Replaces every "{address}" with the address as typed, so with "m{address}.txt" the address "$1A"
// gives "m$1A.txt" and range members give decimal names. Without the placeholder all meters share
// one path.
QString fileFor(const QString& pattern, const QString& address) {
    QString path = pattern;
    return path.replace(QStringLiteral("{address}"), address);
}

// A file a write command would load: one of the right kind, and for the settings file one that
// feeds at least one group the meter type has, so the command never runs without writing.
void checkWriteFile(const QString& command, const QString& path, int meterType) {
    // Errors from the file checks become usage errors prefixed with the command name, so a wrong
    // file gives exit code 2 before any exchange.
    try {
        if (command == QLatin1String("write-settings"))
            checkSettingsFile(path);
        else if (command == QLatin1String("write-schedule"))
            checkScheduleFile(path);
        else if (command == QLatin1String("write-holidays"))
            checkHolidayFile(path);
    } catch (const AppError& e) {
        throw UsageError{command + QStringLiteral(": ") + e.message()};
    }
    // Schedule and holiday files need only the kind check above.
    if (command != QLatin1String("write-settings"))
        return;
    const SettingsFile file(path);
    bool feedsAny = false;
    QStringList problems;
    // Groups that do not run for this meter type are ignored, and groups the file does not touch
    // at all are skipped and stay as they are in the meter; problems from all other groups are
    // collected so one message lists them all.
    for (const SettingsGroup& group : settingsGroups()) {
        if (!group.runsFor(meterType))
            continue;
        const GroupHolding held = holding(file, group);
        if (!held.any)
            continue;
        feedsAny = true;
        // A group goes out whole: a value the file lacks or that does not read would reach the
        // meter as a default nobody chose.
        if (!held.missing.isEmpty())
            problems << u8("«%1»: нет %2")
                            .arg(u8(group.caption), QStringLiteral("«") +
                                                        held.missing.join(QStringLiteral("», «")) +
                                                        QStringLiteral("»"));
        if (!held.unreadable.isEmpty())
            problems << u8("«%1»: не читается %2")
                            .arg(u8(group.caption), held.unreadable.join(QStringLiteral(", ")));
    }
    // An incomplete group is reported before the "no group" case, since such a file does feed a
    // group.
    if (!problems.isEmpty())
        throw UsageError{
            u8("%1: в файле «%2» не все значения группы, а записывается группа "
               "целиком: %3")
                .arg(command, QDir::toNativeSeparators(path), problems.join(QStringLiteral("; ")))};
    if (feedsAny)
        return;
    throw UsageError{u8("%1: в файле «%2» нет значений ни одной группы, которую записывает "
                        "счётчику типа %3 эта команда (write-settings --help)")
                         .arg(command, path)
                         .arg(meterType)};
}

// Checks what the command needs before the line is touched.
void validate(const Options& options, const CommandName& command) {
    // Order of checks: arguments of the command, options that belong to other commands, the
    // address needed for writes, then the files for every address.
    const QString name = u8(command.name);
    // Commands whose single argument is a file path, possibly with {address}.
    const bool takesFile = name == QLatin1String("report") ||
                           name == QLatin1String("export-profile") || name.startsWith("write-");
    if (name == QLatin1String("read")) {
        if (options.positional.isEmpty())
            throw UsageError{u8("read: назовите хотя бы одну страницу (orvital-cli read --help)")};
        // All page names are checked before the first page is read.
        for (const QString& page : options.positional)
            if (!pageByCliName(page))
                throw UsageError{u8("read: нет страницы «%1» (orvital-cli read --help)").arg(page)};
    } else if (takesFile) {
        if (options.positional.size() != 1)
            throw UsageError{u8("%1: нужен один ФАЙЛ").arg(name)};
    } else if (!options.positional.isEmpty()) {
        throw UsageError{u8("%1: лишний аргумент «%2»").arg(name, options.positional.first())};
    }
    if (options.groups && name != QLatin1String("report"))
        throw UsageError{u8("--groups только для команды report")};
    // Called only so that an unknown group throws now; the result is dropped and Run::report
    // computes it again.
    if (options.groups)
        reportBoxes(*options.groups); // the names are checked before anything goes on the line
    if ((options.json || options.csv || options.date) && name != QLatin1String("read"))
        throw UsageError{u8("--json, --csv и --date только для команды read")};
    if (options.ifDriftOver && name != QLatin1String("set-time"))
        throw UsageError{u8("--if-drift-over только для команды set-time")};
    if (options.json && options.csv)
        throw UsageError{u8("--json и --csv вместе не выводятся: выберите одно")};
    // One page per table, because all meters' rows of that page go into one CSV text.
    if (options.csv && options.positional.size() != 1)
        throw UsageError{u8("--csv: одна страница на таблицу (orvital-cli read --help)")};
    // Every meter on a shared line takes address 0 as its own: a write meant for one meter would
    // reach them all. Reads are harmless there, writes are refused unless the address is named.
    const bool writes = name == QLatin1String("set-time") || name.startsWith("write-");
    if (writes && !options.addressGiven)
        throw UsageError{
            u8("%1: не указан --address. Без него команда обратилась бы по адресу 0, а его "
               "принимает каждый счётчик общей линии, и запись ушла бы во все. Укажите адрес "
               "счётчика, а если запись во все счётчики линии задумана — --address 0")
                .arg(name)};
    // read, ports and set-time have no file to look at.
    if (!takesFile)
        return;
    // All files are looked at before the first exchange, so a bad file of the tenth meter does
    // not leave nine meters written and the rest not.
    for (const QString& address : options.addresses) {
        const QFileInfo file(fileFor(options.positional.first(), address));
        if (name.startsWith("write-")) {
            if (!file.exists())
                throw UsageError{u8("%1: нет файла «%2»").arg(name, file.filePath())};
            if (!file.isFile())
                throw UsageError{u8("%1: «%2» — не обычный файл").arg(name, file.filePath())};
            if (!file.isReadable())
                throw UsageError{u8("%1: файл «%2» не читается").arg(name, file.filePath())};
        } else if (!file.absoluteDir().exists()) {
            throw UsageError{u8("%1: нет папки «%2»").arg(name, file.absolutePath())};
        }
    }
    // Content is checked only after every file is known to exist, so a missing file is reported
    // before a malformed one.
    if (name.startsWith("write-"))
        for (const QString& address : options.addresses)
            checkWriteFile(name, fileFor(options.positional.first(), address), options.meterType);
}

// --- The line ---

// The port, the clock and, for the virtual line, the meters behind it, for the whole run.
struct Line {
    // InstantClock or SystemClock; the port, the virtual meters and the DTR pause all wait on this
    // one clock.
    std::unique_ptr<Clock> clock;
    // Set only for a real device.
    std::unique_ptr<QtSerialPort> device;
    // The demo meter and its port, set only for plain "virtual".
    std::unique_ptr<VirtualMeter> demoMeter;
    std::unique_ptr<VirtualMeterPort> demoPort;
    // Set only for a virtual line with a list of meters.
    std::unique_ptr<VirtualBus> bus;
    // Not owning: points at device, demoPort or bus, whichever is in use. Moving the Line moves
    // the unique_ptrs, not the objects, so the pointer stays valid.
    SerialPort* port = nullptr;
    // Passed to open and shown in messages and the report; for any virtual line it is
    // VirtualBus::DeviceName rather than the full text typed after --port.
    QString deviceName;
};

// Builds one of three lines: a real serial port, the demo meter, or a bus of numbered meters with
// the silent ones set. The echo setting reaches a virtual line through a callback returning the
// value captured here.
Line makeLine(const Options& options, const QString& portName, bool echo) {
    Line line;
    // "instant" removes all waiting, both on the exchanges and in the DTR pause of exec.
    const bool instant = options.virtualLine && options.virtualLine->instant;
    line.clock = instant ? std::unique_ptr<Clock>(std::make_unique<InstantClock>())
                         : std::unique_ptr<Clock>(std::make_unique<SystemClock>());
    if (!options.virtualLine) {
        line.device = std::make_unique<QtSerialPort>();
        line.port = line.device.get();
        line.deviceName = portName;
        return line;
    }
    line.deviceName = VirtualBus::DeviceName;
    if (options.virtualLine->meters.isEmpty()) {
        // The window's demo line: bytes take their time at the line speed unless it is instant.
        line.demoMeter = std::make_unique<VirtualMeter>(*line.clock);
        line.demoPort = std::make_unique<VirtualMeterPort>(*line.demoMeter, *line.clock);
        line.demoPort->setOptions({.echo = false, .lineTiming = !instant});
        line.demoPort->setEchoSource([echo] { return echo; });
        line.port = line.demoPort.get();
        return line;
    }
    // Meters are added before the silent ones are marked, since every silent address is one of
    // them.
    line.bus = std::make_unique<VirtualBus>(*line.clock);
    for (std::int32_t address : options.virtualLine->meters)
        line.bus->addMeter(address);
    for (std::int32_t address : options.virtualLine->silent)
        line.bus->setSilent(address, true);
    line.bus->setEchoSource([echo] { return echo; });
    line.port = line.bus.get();
    return line;
}

// --- The run ---

// "Профиль мощности" on the export page is ticked as the window opens.
constexpr bool ProfileExportEnabledAtStart = true;

// One line of the summary: the address as typed and what failed for it; an empty list means
// success.
struct MeterResult {
    QString address;
    QStringList failures;
};

// Holds the line for the whole run and a new LinkSession for each address. options_ and streams_
// are references, so a Run must not outlive the Options and streams it was built with; runCli
// keeps both alive for its call.
class Run {
public:
    Run(const Options& options, const CommandName& command, const CliStreams& streams)
        : options_(options), command_(QString::fromUtf8(command.name)), streams_(streams) {}

    int exec();

private:
    QStringList runMeter(LinkSession& session, const QString& address);
    QStringList readPages(LinkSession& session, const QString& address);
    QStringList report(LinkSession& session, const QString& path);
    QStringList exportProfile(LinkSession& session, const QString& path);
    QStringList writeSettings(LinkSession& session, const QString& address, const QString& path);
    QStringList writeSchedule(LinkSession& session, const QString& path);
    QStringList writeHolidays(LinkSession& session, const QString& path);
    void printPage(const QString& address, const PageInfo& page, const PageReadResult& read);
    void printCsv();
    void progress(const QString& address, const QString& what);
    void printSummary(const std::vector<MeterResult>& results);

    const Options& options_;
    QString command_;
    const CliStreams& streams_;
    Line line_;
    LineSettings settings_;
    // Opened once in exec and handed to every session, so all meters go into one trace file.
    TraceFile trace_;
    // Rows from every meter are gathered here and printed once after the last meter.
    CsvTable csv_;
};

// Progress lines go to the error stream and only when the streams ask for them, so standard output
// keeps just the data.
void Run::progress(const QString& address, const QString& what) {
    if (streams_.progress)
        streams_.err << u8("адрес %1: %2…").arg(address, what) << Qt::endl;
}

// Merges the window's saved port settings with the options, checks the port name and trace file,
// builds and opens the line, runs every address and returns ExitOk only when no meter had a
// failure.
int Run::exec() {
    // The window's port settings are the defaults of everything the command line leaves open.
    const PortSettings::Values saved =
        PortSettings(PortSettings::defaultFolder(), PortSettings::systemFolder()).read();
    // A saved index outside the current list of ports leaves the name empty, which the check below
    // refuses.
    const QStringList standardPorts = portNames();
    QString portName =
        options_.port.value_or(saved.portIndex >= 0 && saved.portIndex < standardPorts.size()
                                   ? standardPorts[saved.portIndex]
                                   : QString());
    settings_.speedIndex = options_.speedIndex.value_or(saved.speedIndex);
    // The timeout always comes from the command line, default 0; the saved settings are not
    // consulted for it.
    settings_.timeout = options_.timeout;
    settings_.echo = options_.echoGiven ? options_.echo : saved.echo;
    settings_.meterType = options_.meterType;
    settings_.fast = options_.fast;
    // Both this and the trace check still throw usage errors because the line has not been built
    // or opened yet.
    if (portName.isEmpty())
        throw UsageError{u8("порт не выбран: укажите --port")};
    if (!options_.trace.isEmpty()) {
        try {
            trace_.open(options_.trace);
        } catch (const AppError& e) {
            throw UsageError{u8("--trace: ") + e.message()};
        }
    }

    line_ = makeLine(options_, portName, settings_.echo);
    // Sessions and reports see the device name of the line, not the text typed after --port.
    settings_.portName = line_.deviceName;
    try {
        // As the window opens its port at start-up: the speed, the device, the DTR pulse.
        if (const int baud = baudOfSpeedIndex(settings_.speedIndex); baud > 0)
            line_.port->setBaudRate(baud);
        // DTR is dropped for 100 ms on the run's clock after opening and then raised again, once
        // for the whole run rather than per meter.
        line_.port->open(line_.deviceName);
        line_.port->setDtr(false);
        line_.clock->sleepMs(100);
        line_.port->setDtr(true);
    } catch (const AppError& e) {
        streams_.err << u8("Порт «%1» не открыт: %2").arg(line_.deviceName, e.message())
                     << Qt::endl;
        return ExitFailed;
    }

    std::vector<MeterResult> results;
    // A failing meter does not stop the loop; its failures are printed right after its turn.
    for (const QString& address : options_.addresses) {
        // A link of its own for every meter, so nothing of one meter's run reaches the next.
        LinkSession session(*line_.port, *line_.clock, settings_, address, trace_);
        const QStringList failures = runMeter(session, address);
        results.push_back({address, failures});
        for (const QString& failure : failures)
            streams_.err << u8("адрес %1: %2").arg(address, failure) << Qt::endl;
    }
    if (options_.csv)
        printCsv();
    // Standard output is flushed before the summary goes to the error stream, so on a terminal the
    // data comes before the table.
    streams_.out.flush();
    // A single meter gets no summary; its failures were already printed.
    if (results.size() > 1)
        printSummary(results);
    line_.port->close();
    // One failing meter is enough for ExitFailed.
    for (const MeterResult& result : results)
        if (!result.failures.isEmpty())
            return ExitFailed;
    return ExitOk;
}

QStringList Run::runMeter(LinkSession& session, const QString& address) {
    // For read the first positional is a page name; the resulting "file" is unused because
    // readPages ignores it.
    const QString file =
        options_.positional.isEmpty() ? QString() : fileFor(options_.positional.first(), address);
    if (command_ == QLatin1String("read"))
        return readPages(session, address);
    if (command_ == QLatin1String("report")) {
        progress(address, u8("Отчёт"));
        return report(session, file);
    }
    if (command_ == QLatin1String("export-profile")) {
        progress(address, u8("Отчёт по профилю мощности"));
        return exportProfile(session, file);
    }
    if (command_ == QLatin1String("write-settings"))
        return writeSettings(session, address, file);
    if (command_ == QLatin1String("write-schedule")) {
        progress(address, u8("Тарифное расписание"));
        return writeSchedule(session, file);
    }
    if (command_ == QLatin1String("write-holidays")) {
        progress(address, u8("Праздники"));
        return writeHolidays(session, file);
    }
    // Only set-time is left here: ports never reaches Run, and every other command name was
    // matched above.
    progress(address, u8("Время"));
    if (!options_.ifDriftOver)
        return session.runWrites(clockWrite());
    const int over = *options_.ifDriftOver;
    // The callback reports each meter's drift with a sign: drift 5 with bound 10 prints "+5" and
    // "не больше 10 с — не установлено"; drift -12 prints "-12", already signed by
    // QString::number.
    return session.runWrites(clockWriteIfDrift(over, [&](qint64 drift, bool set) {
        // "+" when the meter is ahead of the PC, as on the page.
        const QString seconds =
            (drift > 0 ? QStringLiteral("+") : QString()) + QString::number(drift);
        streams_.err << u8("адрес %1: часы расходятся на %2 с, ").arg(address, seconds)
                     << (set ? u8("устанавливается время компьютера")
                             : u8("не больше %1 с — не установлено").arg(over))
                     << Qt::endl;
    }));
}

// Reads every named page in the order given, going on after a failed page; the failures of all
// pages go back together.
QStringList Run::readPages(LinkSession& session, const QString& address) {
    QStringList failures;
    for (const QString& name : options_.positional) {
        // validate refused unknown page names, so the lookup always finds a page here.
        const PageInfo& page = *pageByCliName(name);
        progress(address, u8(page.caption));
        const PageReadResult read =
            session.readPage(page, options_.retries, options_.date.value_or(QDate()));
        failures << read.failures;
        printPage(address, page, read);
    }
    return failures;
}

// CSV only collects rows until the end of the run, JSON writes one compact line per meter and
// page, and text writes a header line then one "name: value" line per flattened value.
void Run::printPage(const QString& address, const PageInfo& page, const PageReadResult& read) {
    QTextStream& out = streams_.out;
    if (options_.csv) {
        csv_.add(address, read.values);
        return;
    }
    if (options_.json) {
        const QJsonObject object{
            {QStringLiteral("address"), address},
            {QStringLiteral("page"), QString::fromLatin1(page.cliName)},
            {QStringLiteral("caption"), u8(page.caption)},
            {QStringLiteral("ok"), read.ok()},
            {QStringLiteral("failures"), QJsonArray::fromStringList(read.failures)},
            {QStringLiteral("values"), read.values},
        };
        // Compact form keeps each object on one line, so each line of output is one complete JSON
        // document.
        out << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n';
        return;
    }
    // The header "[5] caption" tells apart the blocks of several meters and pages.
    out << u8("[%1] %2").arg(address, u8(page.caption)) << '\n';
    for (const auto& [name, text] : flattened(read.values))
        out << name << QStringLiteral(": ") << text << '\n';
}

void Run::printCsv() {
    // The mark makes a spreadsheet read the file as UTF-8 (Russian Excel and Calc alike).
    streams_.out << QChar(0xFEFF) << csv_.text();
}

// Fills the report settings as the window's page and address field would, taking either the chosen
// boxes or all of them, and writes the report through the session.
QStringList Run::report(LinkSession& session, const QString& path) {
    // What the page "Связь" and the address field would hold.
    ReportSettings settings;
    settings.port = settings_.portName;
    settings.speedIndex = settings_.speedIndex;
    // The address comes from the session, the one this meter's exchanges use.
    settings.address = session.address();
    if (options_.groups) {
        settings.boxes = reportBoxes(*options_.groups);
    } else {
        for (const ReportGroup& group : reportGroups())
            settings.boxes << QString::fromLatin1(group.box);
    }
    // Nothing to show the report's reads on: the command line has no pages.
    ReportTraces traces;
    ReportOutcome outcome;
    QStringList failures;
    // The report repeats failed exchanges itself and says in its outcome what stayed unread.
    const bool completed = session.run(
        u8("Отчёт"), [&] { outcome = writeParameterReport(settings, session.link, traces, path); },
        failures);
    // When the action did not complete, session.run has already put its failure in the list and
    // the outcome holds nothing new.
    if (completed && !outcome.message().isEmpty())
        failures << u8("Отчёт: ") + outcome.message();
    return failures;
}

// Writes last month's profile to the file the same way as the window, with the profile export
// ticked as at window start.
QStringList Run::exportProfile(LinkSession& session, const QString& path) {
    ExportOutcome outcome;
    ProfileBuffer profile;
    QStringList failures;
    const bool completed = session.run(
        u8("Отчёт по профилю мощности"),
        [&] {
            outcome = writeProfileExport(session.link, profile, *line_.clock,
                                         ProfileExportEnabledAtStart, path);
        },
        failures);
    if (completed && !outcome.message().isEmpty())
        failures << u8("Отчёт по профилю мощности: ") + outcome.message();
    return failures;
}

// The file is read into write steps first; only when that succeeds are the steps sent, page by
// page. Groups the file lacks come back in leftAlone and are reported to the error stream, not
// counted as failures.
QStringList Run::writeSettings(LinkSession& session, const QString& address, const QString& path) {
    QStringList failures;
    QStringList leftAlone;
    std::vector<WriteStep> steps;
    const bool loaded = session.run(
        u8("Загрузка из файла"),
        [&] { steps = settingsWrites(SettingsFile(path), settings_.meterType, leftAlone); },
        failures);
    if (loaded) {
        // Each page is written as the operator writes it: an error stops that page only.
        failures << session.runWrites(
            steps,
            [](const WriteStep& step) {
                const SettingsGroup* group = settingsGroupOf(QLatin1String(step.handler));
                return group ? QString::fromLatin1(group->page) : QString();
            },
            [&](const QString& page) {
                const PageInfo* info = pageByForm(page);
                progress(address, info ? u8(info->caption) : page);
            });
    }
    // Said even after a successful write, since these groups were deliberately not sent.
    if (!leftAlone.isEmpty())
        streams_.err << u8("адрес %1: не записано, этого нет в файле: %2")
                            .arg(address, leftAlone.join(QStringLiteral(", ")))
                     << Qt::endl;
    return failures;
}

QStringList Run::writeSchedule(LinkSession& session, const QString& path) {
    QStringList failures;
    ScheduleModel model;
    // When loading fails nothing is written for this meter and only the load failure is returned.
    if (!session.run(
            u8("Загрузка из файла"), [&] { model.setLines(readScheduleFile(path)); }, failures))
        return failures;
    // Month by month as the operator would choose them: an error stops that month only.
    return failures << session.runWrites(scheduleWrites(model),
                                         [](const WriteStep& step) { return step.caption; });
}

// Loads the holiday file into the list and writes it through the session; a load failure returns
// before any write.
QStringList Run::writeHolidays(LinkSession& session, const QString& path) {
    QStringList failures;
    HolidayList list;
    if (!session.run(
            u8("Загрузка из файла"), [&] { list.setEntries(readHolidayFile(path)); }, failures))
        return failures;
    return failures << session.runWrites(holidayWrites(list));
}

// The address column is as wide as the longest address or its header, plus two spaces; the result
// column is 11 wide, so "успешно" and "ошибка" line up.
void Run::printSummary(const std::vector<MeterResult>& results) {
    QTextStream& err = streams_.err;
    int width = u8("Адрес").size();
    for (const MeterResult& result : results)
        width = std::max(width, int(result.address.size()));
    err << '\n'
        << u8("Адрес").leftJustified(width + 2) << u8("Результат").leftJustified(11)
        << u8("Что не удалось") << '\n';
    int failed = 0;
    for (const MeterResult& result : results) {
        const bool ok = result.failures.isEmpty();
        failed += ok ? 0 : 1;
        err << result.address.leftJustified(width + 2)
            << (ok ? u8("успешно") : u8("ошибка")).leftJustified(11)
            << result.failures.join(QStringLiteral("; ")) << '\n';
    }
    // Successes are the number of results minus the failed ones counted above.
    err << u8("Счётчиков: %1, успешно: %2, с ошибками: %3")
               .arg(results.size())
               .arg(int(results.size()) - failed)
               .arg(failed)
        << Qt::endl;
}

// Prints each port in the form --port takes: the port name on Windows, the device path elsewhere,
// then the virtual line's name.
int listPorts(QTextStream& out) {
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
        out << info.portName() << '\n';
#else
        out << info.systemLocation() << '\n';
#endif
    }
    out << VirtualBus::DeviceName << '\n';
    out.flush();
    return ExitOk;
}

} // namespace

// Parses the options, finds the command, prints help if asked, validates, then lists ports or runs
// the command; every UsageError on the way becomes a message and ExitUsage.
int runCli(const QStringList& arguments, const CliStreams& streams) {
    try {
        const Options options = parseOptions(arguments);
        const CommandName* command = nullptr;
        // The command is looked up before help is printed, so "x --help" with an unknown x is
        // still an error.
        if (!options.command.isEmpty()) {
            command = findCommand(options.command);
            if (command == nullptr)
                throw UsageError{
                    u8("неизвестная команда «%1» (orvital-cli --help)").arg(options.command)};
        }
        // Help skips validate, so "read --help" needs no page names.
        if (options.help) {
            streams.out << (command ? commandHelp(*command) : programHelp());
            streams.out.flush();
            return ExitOk;
        }
        if (command == nullptr)
            throw UsageError{u8("не указана команда (orvital-cli --help)")};
        validate(options, *command);
        // Reached only after validate, which refuses any extra argument to ports.
        if (QLatin1String(command->name) == QLatin1String("ports"))
            return listPorts(streams.out);
        Run run(options, *command, streams);
        return run.exec();
    } catch (const UsageError& e) {
        streams.err << QStringLiteral("orvital-cli: ") << e.message << Qt::endl;
        return ExitUsage;
    }
}

} // namespace orvital::cli
