/*
 * Checks the journal helpers as plain functions and values, with no meter, window or application
 * object. A record carries five mask bytes that give three bit masks: A of 16 bits for commands 00
 * to 0F, B of 8 bits for 10 to 17 and C of 16 bits for 70 to 7F. Each set bit names one row of a
 * 40-row command table, and the names are listed A first, then B, then C. Other helpers turn
 * record bytes into the texts of the journal grid: row numbers, time stamps, power and cover
 * events, command dates, and the year that decides whether the accepted commands are listed.
 * JournalMasks stores the mask bytes per record and is checked for range, copying and clearing.
 */
#include "protocol/command_names.h"
#include "protocol/journal_model.h"

#include "base/error.h"

#include <QtTest>

#include <optional>

using namespace orvital;

namespace {

// Decodes hex text into a RecordMasks. The text must yield at least as many bytes as a record
// holds.
RecordMasks masksOf(const char* hex) {
    const QByteArray bytes = QByteArray::fromHex(hex);
    RecordMasks masks{};
    for (std::size_t i = 0; i < masks.size(); ++i)
        masks[i] = std::uint8_t(bytes.at(qsizetype(i)));
    return masks;
}

// Widens the command bytes to int so they compare with the QList<int> columns.
QList<int> toList(const std::vector<std::uint8_t>& commands) {
    QList<int> list;
    for (const std::uint8_t command : commands)
        list.append(command);
    return list;
}

} // namespace

// QTest::addColumn and QFETCH need CommandMask registered as a Qt metatype.
Q_DECLARE_METATYPE(CommandMask)

class TstJournalModel : public QObject {
    Q_OBJECT

private slots:
    void commandNameTable_data();
    void commandNameTable();
    void commandsOutsideTheMasks();
    void masksIndexedByBit_data();
    void masksIndexedByBit();

    void rowNumbers_data();
    void rowNumbers();
    void timeStamps_data();
    void timeStamps();
    void powerEvents_data();
    void powerEvents();
    void coverEvents_data();
    void coverEvents();
    void commandDates();

    void maskBits_data();
    void maskBits();
    void acceptedCommandsInListOrder_data();
    void acceptedCommandsInListOrder();
    void everyCommandOnce();

    void yearOfDate_data();
    void yearOfDate();
    void dateYearNumbers_data();
    void dateYearNumbers();
    void notDateYearNumbers_data();
    void notDateYearNumbers();
    void whenTheListShows_data();
    void whenTheListShows();
    void yearThatIsNoNumber_data();
    void yearThatIsNoNumber();

    void masksStartEmpty();
    void masksKeepEachRecord();
    void masksRecordRange_data();
    void masksRecordRange();
};

// Each row pairs a command with its expected name, spelled exactly as the table holds it,
// including the hyphen in 0A and the trailing space in 0C.
void TstJournalModel::commandNameTable_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("name");
    const QString unknown = QStringLiteral("Неопознана");
    QTest::newRow("00") << 0x00 << "Установка сетевого адреса";
    QTest::newRow("01") << 0x01 << "Установка группового адреса";
    QTest::newRow("02") << 0x02 << "Установка времени-даты";
    QTest::newRow("03") << 0x03 << "Установка лимита мощности";
    QTest::newRow("04") << 0x04 << "Установка лимита энергии";
    QTest::newRow("05") << 0x05 << "Установка флага сезона";
    QTest::newRow("06") << 0x06 << "Установка величины коррекции времени";
    QTest::newRow("07") << 0x07 << "Установка функции оптрона";
    QTest::newRow("08") << 0x08 << "Установка скорости обмена";
    QTest::newRow("09") << 0x09 << "Установка режима индикации";
    QTest::newRow("0A hyphen") << 0x0A << "Установка числа действующих тари-фов";
    QTest::newRow("0B") << 0x0B << "Установка тарифа";
    QTest::newRow("0C trailing space") << 0x0C << "Сброс защёлки ";
    QTest::newRow("0D") << 0x0D << "Установка времени индикации";
    QTest::newRow("0E") << 0x0E << unknown;
    QTest::newRow("0F") << 0x0F << "Установка режима лимита мощности";
    QTest::newRow("10") << 0x10 << "Установка праздничных дней";
    QTest::newRow("11") << 0x11 << "Установка тарифного расписания";
    QTest::newRow("12") << 0x12 << "Сброс максимумов";
    // 0E, 13 to 17 and 74 to 7F are in the table with the unknown name. Commands outside the
    // masks, by contrast, get no name at all.
    for (int command = 0x13; command <= 0x17; ++command)
        QTest::addRow("%02X", command) << command << unknown;
    QTest::newRow("70") << 0x70 << "Установка режима доп. индикации";
    QTest::newRow("71") << 0x71 << "Установка режима управления реле";
    QTest::newRow("72") << 0x72 << "Установка потарифных лимитов мощности";
    QTest::newRow("73") << 0x73 << "Установка флага разрешения индикации под батарейкой";
    for (int command = 0x74; command <= 0x7F; ++command)
        QTest::addRow("%02X", command) << command << unknown;
}

void TstJournalModel::commandNameTable() {
    QFETCH(int, command);
    QFETCH(QString, name);
    // value_or turns a missing name into "none", which no row expects.
    QCOMPARE(commandName(std::uint8_t(command)).value_or(QStringLiteral("none")), name);
    // The same row in the whole table, which has exactly the 40 commands of the masks.
    QCOMPARE(commandNames().size(), std::size_t(40));
    // Each command must occur in exactly one row of the table, with the same text that commandName
    // returns.
    int found = 0;
    for (const CommandName& row : commandNames())
        if (row.command == command) {
            ++found;
            QCOMPARE(QString::fromUtf8(row.name), name);
        }
    QCOMPARE(found, 1);
}

// Commands between and beyond the three mask ranges get no name.
void TstJournalModel::commandsOutsideTheMasks() {
    for (const int command : {0x18, 0x1A, 0x20, 0x36, 0x6F, 0x80, 0xFF})
        QVERIFY2(!commandName(std::uint8_t(command)), qPrintable(QString::number(command, 16)));
}

void TstJournalModel::masksIndexedByBit_data() {
    QTest::addColumn<CommandMask>("mask");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("first");
    QTest::newRow("A") << CommandMask::A << 16 << 0x00;
    QTest::newRow("B") << CommandMask::B << 8 << 0x10;
    QTest::newRow("C") << CommandMask::C << 16 << 0x70;
}

void TstJournalModel::masksIndexedByBit() {
    QFETCH(CommandMask, mask);
    QFETCH(int, bits);
    QFETCH(int, first);
    // commandNames(mask) is the slice of the table for one mask, so bit n names the command first
    // + n. For example, bit 3 of C names 73.
    const std::span<const CommandName> names = commandNames(mask);
    QCOMPARE(int(names.size()), bits);
    for (int bit = 0; bit < bits; ++bit) {
        QCOMPARE(int(names[std::size_t(bit)].command), first + bit);
        QCOMPARE(QString::fromUtf8(names[std::size_t(bit)].name),
                 commandName(std::uint8_t(first + bit)).value());
    }
}

void TstJournalModel::rowNumbers_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << 1 << "   1";
    QTest::newRow("9") << 9 << "   9";
    QTest::newRow("10") << 10 << "  10";
    QTest::newRow("64") << 64 << "  64";
}

// The number is right-aligned in four characters.
void TstJournalModel::rowNumbers() {
    QFETCH(int, row);
    QFETCH(QString, text);
    QCOMPARE(journalRowNumber(row), text);
}

void TstJournalModel::timeStamps_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("BCD reads as decimal")
        << QByteArray::fromHex("083000150607") << "08:30:00 15.06.07";
    QTest::newRow("byte 1A shown as it is")
        << QByteArray::fromHex("1A0509070306") << "1A:05:09 07.03.06";
    QTest::newRow("upper-case hex") << QByteArray::fromHex("abcdef0a0b0c") << "AB:CD:EF 0A.0B.0C";
    QTest::newRow("FF record") << QByteArray::fromHex("FFFFFFFFFFFF") << "FF:FF:FF FF.FF.FF";
    QTest::newRow("zeros") << QByteArray(6, '\0') << "00:00:00 00.00.00";
}

// Each of the six bytes is printed as two upper-case hex digits, in the order hh:mm:ss dd.mm.yy.
// BCD bytes therefore read as decimal, and others such as 1A or FF appear unchanged; nothing is
// validated.
void TstJournalModel::timeStamps() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // The row's bytes must hold at least stamp.size() bytes.
    JournalStamp stamp{};
    for (std::size_t i = 0; i < stamp.size(); ++i)
        stamp[i] = std::uint8_t(bytes.at(qsizetype(i)));
    QCOMPARE(journalStampText(stamp), text);
}

void TstJournalModel::powerEvents_data() {
    QTest::addColumn<int>("event");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "Включение";
    QTest::newRow("1") << 1 << "Выключение";
    QTest::newRow("2") << 2 << "Выключение";
    QTest::newRow("FF") << 0xFF << "Выключение";
}

// Only 0 means power on; every other byte reads as power off.
void TstJournalModel::powerEvents() {
    QFETCH(int, event);
    QFETCH(QString, text);
    QCOMPARE(powerEventText(std::uint8_t(event)), text);
}

void TstJournalModel::coverEvents_data() {
    QTest::addColumn<int>("event");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "Открытие";
    QTest::newRow("1") << 1 << "Закрытие";
    QTest::newRow("2") << 2 << "Открытие1";
    QTest::newRow("3") << 3 << "Закрытие1";
    QTest::newRow("4") << 4 << "Ошибка";
    QTest::newRow("FF") << 0xFF << "Ошибка";
}

// Codes 0 to 3 each have their own text, and anything above 3 reads as an error.
void TstJournalModel::coverEvents() {
    QFETCH(int, event);
    QFETCH(QString, text);
    QCOMPARE(coverEventText(std::uint8_t(event)), text);
}

// The day, month and year bytes each become two upper-case hex digits, as in the time stamps.
void TstJournalModel::commandDates() {
    QCOMPARE(commandDateText(0x07, 0x03, 0x06), QStringLiteral("07.03.06"));
    QCOMPARE(commandDateText(0x31, 0x12, 0x99), QStringLiteral("31.12.99"));
    QCOMPARE(commandDateText(0xFF, 0x0a, 0x00), QStringLiteral("FF.0A.00"));
}

void TstJournalModel::maskBits_data() {
    // The column holds hex text, not raw bytes; masksOf decodes it.
    QTest::addColumn<QByteArray>("masks"); // record bytes 5..9
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("c");
    QTest::newRow("example") << QByteArray("0003018004") << 0x8004 << 0x01 << 0x0003;
    QTest::newRow("high bytes") << QByteArray("8000008000") << 0x8000 << 0x00 << 0x8000;
    QTest::newRow("low bytes") << QByteArray("0001000001") << 0x0001 << 0x00 << 0x0001;
    QTest::newRow("distinct bytes") << QByteArray("1234567890") << 0x7890 << 0x56 << 0x1234;
}

void TstJournalModel::maskBits() {
    QFETCH(QByteArray, masks);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, c);
    // Mask C is bytes 0 and 1, high byte first; B is byte 2; A is bytes 3 and 4, high byte first.
    // So 00 03 01 80 04 gives C = 0003, B = 01 and A = 8004.
    const RecordMasks record = masksOf(masks.constData());
    QCOMPARE(int(commandMaskBits(record, CommandMask::A)), a);
    QCOMPARE(int(commandMaskBits(record, CommandMask::B)), b);
    QCOMPARE(int(commandMaskBits(record, CommandMask::C)), c);
}

void TstJournalModel::acceptedCommandsInListOrder_data() {
    QTest::addColumn<QByteArray>("masks");
    QTest::addColumn<QList<int>>("commands");
    QTest::addColumn<QStringList>("names");
    // A = 8004 sets bits 2 and 15, giving commands 02 and 0F. B = 01 gives 10, and C = 0003 gives
    // 70 and 71. The list runs A, B, C, each from its lowest bit up.
    QTest::newRow("example of the date 07.03.06")
        << QByteArray("0003018004") << QList<int>{0x02, 0x0F, 0x10, 0x70, 0x71}
        << QStringList{"Установка времени-даты", "Установка режима лимита мощности",
                       "Установка праздничных дней", "Установка режима доп. индикации",
                       "Установка режима управления реле"};
    QTest::newRow("none") << QByteArray("0000000000") << QList<int>{} << QStringList{};
    // The highest bit of each mask, C listed last although its bytes come first.
    QTest::newRow("top bits") << QByteArray("8000808000") << QList<int>{0x0F, 0x17, 0x7F}
                              << QStringList{"Установка режима лимита мощности", "Неопознана",
                                             "Неопознана"};
    // A = 0101 takes bit 0 from its low byte, byte 4, and bit 8 from its high byte, byte 3. Bit 0
    // still comes first.
    QTest::newRow("low byte of A before its high byte")
        << QByteArray("0000000101") << QList<int>{0x00, 0x08}
        << QStringList{"Установка сетевого адреса", "Установка скорости обмена"};
    // C = 0108 sets bits 3 and 8, hence commands 73 and 78.
    QTest::newRow("C high byte bit 0")
        << QByteArray("0108000000") << QList<int>{0x73, 0x78}
        << QStringList{"Установка флага разрешения индикации под батарейкой", "Неопознана"};
    QTest::newRow("B only") << QByteArray("0000040000") << QList<int>{0x12}
                            << QStringList{"Сброс максимумов"};
}

void TstJournalModel::acceptedCommandsInListOrder() {
    QFETCH(QByteArray, masks);
    QFETCH(QList<int>, commands);
    QFETCH(QStringList, names);
    const RecordMasks record = masksOf(masks.constData());
    QCOMPARE(toList(acceptedCommands(record)), commands);
    QCOMPARE(acceptedCommandNames(record), names);
}

void TstJournalModel::everyCommandOnce() {
    // With every bit set, the result is the whole name table in its own order.
    const std::vector<std::uint8_t> all = acceptedCommands(masksOf("FFFFFFFFFF"));
    QCOMPARE(all.size(), commandNames().size());
    for (std::size_t i = 0; i < all.size(); ++i)
        QCOMPARE(all[i], commandNames()[i].command);
    QCOMPARE(acceptedCommandNames(masksOf("FFFFFFFFFF")).size(), qsizetype(40));
}

void TstJournalModel::yearOfDate_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("year");
    // Only a text of exactly eight characters yields its last two characters as the year. Any
    // other length gives "0", a four-digit year included.
    QTest::newRow("eight characters") << "07.03.06"
                                      << "06";
    QTest::newRow("FF") << "FF.FF.FF"
                        << "FF";
    QTest::newRow("empty") << ""
                           << "0";
    QTest::newRow("seven") << "7.03.06"
                           << "0";
    QTest::newRow("nine") << "07.03.066"
                          << "0";
    QTest::newRow("four-digit year") << "07.03.2006"
                                     << "0";
}

void TstJournalModel::yearOfDate() {
    QFETCH(QString, date);
    QFETCH(QString, year);
    QCOMPARE(dateYearText(date), year);
}

// The year text is parsed as a signed decimal int over the full 32-bit range, with an optional +
// or -.
void TstJournalModel::dateYearNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::newRow("06") << "06" << 6;
    QTest::newRow("99") << "99" << 99;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("signed") << "-5" << -5;
    QTest::newRow("plus") << "+7" << 7;
    QTest::newRow("largest") << "2147483647" << 2147483647;
    QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
}

void TstJournalModel::dateYearNumbers() {
    QFETCH(QString, text);
    QFETCH(int, number);
    QCOMPARE(dateYearNumber(text), number);
}

// Each of these must raise ConvertError: hex letters, no digits, a leading blank, a value past the
// int range, and digits outside ASCII.
void TstJournalModel::notDateYearNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("FF") << "FF";
    QTest::newRow("1A") << "1A";
    QTest::newRow("A1") << "A1";
    QTest::newRow("empty") << "";
    QTest::newRow("sign alone") << "-";
    QTest::newRow("blank") << " 6";
    QTest::newRow("too large") << "2147483648";
    QTest::newRow("far too large") << "99999999999999999999";
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("٠٦");
}

void TstJournalModel::notDateYearNumbers() {
    QFETCH(QString, text);
    try {
        dateYearNumber(text);
        QFAIL("no conversion error");
    } catch (const ConvertError& error) {
        // The message quotes the text exactly as given.
        QCOMPARE(error.message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

void TstJournalModel::whenTheListShows_data() {
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("shows");
    // The list shows only in column 1 below the heading row, and only for the years 06 and 99
    // among these rows. The years 05 and 00 do not show it, and neither does a date of the wrong
    // length, whose year reads as 0.
    QTest::newRow("year 06") << 1 << 1 << "07.03.06" << true;
    QTest::newRow("year 99, last row") << 1 << 64 << "31.12.99" << true;
    QTest::newRow("year 05") << 1 << 1 << "07.03.05" << false;
    QTest::newRow("00.00.00") << 1 << 5 << "00.00.00" << false;
    QTest::newRow("empty cell") << 1 << 5 << "" << false;
    QTest::newRow("seven characters") << 1 << 5 << "7.03.06" << false;
    QTest::newRow("number column") << 0 << 5 << "07.03.06" << false;
    QTest::newRow("heading row") << 1 << 0 << "07.03.06" << false;
    // The heading row is decided before the year is looked at.
    QTest::newRow("heading row, FF") << 1 << 0 << "FF.FF.FF" << false;
}

void TstJournalModel::whenTheListShows() {
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(QString, date);
    QFETCH(bool, shows);
    QCOMPARE(listsAcceptedCommands(col, row, date), shows);
}

void TstJournalModel::yearThatIsNoNumber_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("message");
    QTest::newRow("FF") << "FF.FF.FF"
                        << "'FF' is not a valid integer value";
    // A year made of hex digits reaches the integer parse. It throws ConvertError naming just the
    // two year characters instead of answering false.
    QTest::newRow("1A") << "07.03.1A"
                        << "'1A' is not a valid integer value";
    QTest::newRow("0B") << "07.03.0B"
                        << "'0B' is not a valid integer value";
}

void TstJournalModel::yearThatIsNoNumber() {
    QFETCH(QString, date);
    QFETCH(QString, message);
    try {
        listsAcceptedCommands(1, 3, date);
        QFAIL("no conversion error");
    } catch (const ConvertError& error) {
        QCOMPARE(error.message(), message);
    }
}

// A new JournalMasks holds zero bytes in every record, and therefore no accepted commands.
void TstJournalModel::masksStartEmpty() {
    const JournalMasks masks;
    for (int record = 0; record < JournalMasks::Records; ++record) {
        QCOMPARE(masks.record(record), RecordMasks{});
        QVERIFY(masks.acceptedCommandNames(record).isEmpty());
    }
}

void TstJournalModel::masksKeepEachRecord() {
    JournalMasks masks;
    // Every record different, every byte of a record different.
    for (int record = 0; record < JournalMasks::Records; ++record) {
        RecordMasks bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = std::uint8_t(record * 3 + int(i));
        masks.setRecord(record, bytes);
    }
    for (int record = 0; record < JournalMasks::Records; ++record) {
        const RecordMasks bytes = masks.record(record);
        // record(r)[t] and table(t)[r] must be the same byte. The values record * 3 + i keep every
        // record's bytes distinct, so swapped indexes would show.
        for (int table = 0; table < JournalMasks::Tables; ++table) {
            QCOMPARE(int(bytes[std::size_t(table)]), record * 3 + table);
            QCOMPARE(int(masks.table(table)[std::size_t(record)]), record * 3 + table);
        }
    }
    // For a stored record, acceptedCommandNames gives the same five names as the free function
    // does on the same bytes.
    masks.setRecord(7, masksOf("0003018004"));
    QCOMPARE(masks.acceptedCommandNames(7), acceptedCommandNames(masksOf("0003018004")));
    QCOMPARE(masks.acceptedCommandNames(7).size(), qsizetype(5));
    // Copies compare equal by content. clear returns every byte to zero, which makes the object
    // equal to a new one.
    JournalMasks copy = masks;
    QCOMPARE(copy, masks);
    copy.clear();
    QCOMPARE(copy, JournalMasks());
    QVERIFY(!(copy == masks));
}

void TstJournalModel::masksRecordRange_data() {
    QTest::addColumn<int>("record");
    QTest::newRow("-1") << -1;
    // -1, 64 and 255 all lie outside the records.
    QTest::newRow("64") << 64;
    QTest::newRow("255") << 255;
}

void TstJournalModel::masksRecordRange() {
    QFETCH(int, record);
    JournalMasks masks;
    QVERIFY_THROWS_EXCEPTION(RangeError, masks.record(record));
    QVERIFY_THROWS_EXCEPTION(RangeError, masks.setRecord(record, masksOf("FFFFFFFFFF")));
    QVERIFY_THROWS_EXCEPTION(RangeError, masks.acceptedCommandNames(record));
    // table accepts an index from 0 up to but not including Tables, so both -1 and Tables are out
    // of range.
    QVERIFY_THROWS_EXCEPTION(RangeError, masks.table(record < 0 ? -1 : JournalMasks::Tables));
    // None of the rejected calls changed any byte.
    QCOMPARE(masks, JournalMasks());
}

// QTEST_APPLESS_MAIN creates no application object; only free functions and plain values are
// tested.
QTEST_APPLESS_MAIN(TstJournalModel)
#include "tst_journal_model.moc"
