/*
 * Builds the texts of the meter's event journals: row numbers, time stamps, event names and the
 * title of a record's accepted-command list. It also decides which cell lists those commands.
 * JournalMasks keeps one byte table per mask, indexed by record, and gives out one record's masks
 * or the names of the commands they accept.
 */
#include "protocol/journal_model.h"

#include "base/error.h"

#include <limits>
#include <span>

namespace orvital {

namespace {

constexpr int NumberWidth = 4;

const char* const PowerEvents[] = {"Включение"};
const char* const PowerOtherwise = "Выключение";
const char* const CoverEvents[] = {"Открытие", "Закрытие", "Открытие1", "Закрытие1"};
const char* const CoverOtherwise = "Ошибка";

// The event byte indexes the known names, and any byte past them takes the fallback: cover event 3
// has a name, while 4 or 0xFF gets the fallback.
QString eventText(std::uint8_t event, std::span<const char* const> known, const char* otherwise) {
    return QString::fromUtf8(event < known.size() ? known[event] : otherwise);
}

// Prints the byte's two hex digits as they stand, so 0x5 shows as 05 and 0x1A as 1A.
QString hexByte(std::uint8_t byte) {
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

const QString DetailTitle = QStringLiteral("      Команды установки параметров, принятые  ");
constexpr int DateLength = 8;
constexpr int YearAt = 6;
constexpr int FirstListedYear = 6;
constexpr int DateCol = 1;
constexpr int FirstRecordRow = 1;

void checkRecord(int record) {
    if (record < 0 || record >= JournalRecords)
        throw RangeError(QStringLiteral("Range check error"));
}

} // namespace

QString journalRowNumber(int row) {
    return QStringLiteral("%1").arg(row, NumberWidth);
}

QString journalStampText(const JournalStamp& stamp) {
    return hexByte(stamp[0]) + u':' + hexByte(stamp[1]) + u':' + hexByte(stamp[2]) + u' ' +
           commandDateText(stamp[3], stamp[4], stamp[5]);
}

QString powerEventText(std::uint8_t event) {
    return eventText(event, PowerEvents, PowerOtherwise);
}

QString coverEventText(std::uint8_t event) {
    return eventText(event, CoverEvents, CoverOtherwise);
}

QString commandDateText(std::uint8_t day, std::uint8_t month, std::uint8_t year) {
    return hexByte(day) + u'.' + hexByte(month) + u'.' + hexByte(year);
}

QString detailListTitle(const QString& dateText) {
    return DetailTitle + dateText;
}

QString dateYearText(const QString& dateText) {
    // Only an eight-character date such as 12.03.07 yields its last two characters, here 07; any
    // other length yields 0.
    return dateText.size() == DateLength ? dateText.mid(YearAt, 2) : QStringLiteral("0");
}

// Accepts an optional sign followed by decimal digits only. An empty text, a lone sign, any other
// character or a value beyond the int range throws; a negative value is allowed one more.
int dateYearNumber(const QString& text) {
    const auto notANumber = [&text] {
        return ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    };
    qsizetype at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        negative = text[at++] == u'-';
    if (at == text.size())
        throw notANumber();
    qint64 value = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        if (c < u'0' || c > u'9')
            throw notANumber();
        value = value * 10 + (c - u'0');
        if (value > qint64(std::numeric_limits<int>::max()) + (negative ? 1 : 0))
            throw notANumber();
    }
    return int(negative ? -value : value);
}

bool listsAcceptedCommands(int col, int row, const QString& dateText) {
    // The year is parsed before the column test, so from row 1 on an unparsable date text throws
    // whatever the column. Row 0 never reaches the parse, and a date of 12.03.05 gives year 5, so
    // it lists nothing.
    return row >= FirstRecordRow && dateYearNumber(dateYearText(dateText)) >= FirstListedYear &&
           col == DateCol;
}

RecordMasks JournalMasks::record(int record) const {
    checkRecord(record);
    RecordMasks masks{};
    // Takes one byte from each mask table at the record's index, after the index has been checked.
    for (std::size_t table = 0; table < masks.size(); ++table)
        masks[table] = tables_[table][std::size_t(record)];
    return masks;
}

void JournalMasks::setRecord(int record, const RecordMasks& masks) {
    checkRecord(record);
    for (std::size_t table = 0; table < masks.size(); ++table)
        tables_[table][std::size_t(record)] = masks[table];
}

const std::array<std::uint8_t, JournalMasks::Records>& JournalMasks::table(int table) const {
    if (table < 0 || table >= Tables)
        throw RangeError(QStringLiteral("Range check error"));
    return tables_[std::size_t(table)];
}

QStringList JournalMasks::acceptedCommandNames(int record) const {
    return orvital::acceptedCommandNames(this->record(record));
}

void JournalMasks::clear() {
    tables_ = {};
}

} // namespace orvital
