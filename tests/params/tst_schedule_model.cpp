// The schedule model and its encoders on their own, without a window: what a report or a command
// line uses.
#include "protocol/schedule_model.h"

#include "base/error.h"

#include <QtTest>

using namespace orvital;

namespace {

// Copies the two bytes of one encoded point into a QByteArray, so that QCOMPARE can compare them
// with QByteArray::fromHex rows and print both on failure.
QByteArray bytesOf(const std::array<std::uint8_t, 2>& point) {
    return QByteArray(reinterpret_cast<const char*>(point.data()), 2);
}

// Point p takes texts 2p and 2p+1. QStringList::value returns an empty string past the end, so a
// short list leaves every later point with an empty time and an empty tariff.
DayCells cellsOf(const QStringList& texts) {
    DayCells cells;
    for (int point = 0; point < 8; ++point)
        cells[point] = {texts.value(2 * point), texts.value(2 * point + 1)};
    return cells;
}

} // namespace

// Qt Test runs each private slot as a test function, and a slot ending in _data feeds rows to the
// slot of the same name.
class TstScheduleModel : public QObject {
    Q_OBJECT

private slots:
    void tariffTexts_data();
    void tariffTexts();
    void rangeErrorStopsTheBlock();
    void dayBlockRoundTrip();
    void defaultModel();
    void dayLinesOfTheMonth();
    void lineBreaksAreDropped_data();
    void lineBreaksAreDropped();
    void storedDaySendsWhatTheGridSent_data();
    void storedDaySendsWhatTheGridSent();
    void cellTextsAnOperatorMayLeave_data();
    void cellTextsAnOperatorMayLeave();
};

// The first byte is the hour 08 with the tariff added in its top bits: tariffs 1 to 4 add 0x00,
// 0x40, 0x80 and 0xC0, so tariff 4 gives 0x08 + 0xC0 = 0xC8. Text that is not a whole number
// counts as tariff 1. Values 0 and 5 to 255 give the inactive FFFF, and anything below 0 or above
// 255 raises.
void TstScheduleModel::tariffTexts_data() {
    QTest::addColumn<QString>("tariff");
    QTest::addColumn<QByteArray>("sent"); // of 08:00 with that tariff; empty: a range error

    QTest::newRow("1") << "1" << QByteArray::fromHex("0800");
    QTest::newRow("4") << "4" << QByteArray::fromHex("C800");
    QTest::newRow("blanks around") << " 2 " << QByteArray::fromHex("4800");
    QTest::newRow("plus sign") << "+3" << QByteArray::fromHex("8800");
    QTest::newRow("leading zeros") << "0003" << QByteArray::fromHex("8800");
    QTest::newRow("empty counts as 1") << "" << QByteArray::fromHex("0800");
    QTest::newRow("letters count as 1") << "x" << QByteArray::fromHex("0800");
    QTest::newRow("a fraction is no number") << "2.5" << QByteArray::fromHex("0800");
    QTest::newRow("0 is inactive") << "0" << QByteArray::fromHex("FFFF");
    QTest::newRow("-0 is 0") << "-0" << QByteArray::fromHex("FFFF");
    QTest::newRow("5 is inactive") << "5" << QByteArray::fromHex("FFFF");
    QTest::newRow("255 is inactive") << "255" << QByteArray::fromHex("FFFF");
    QTest::newRow("255 with leading zeros") << "000255" << QByteArray::fromHex("FFFF");
    QTest::newRow("256") << "256" << QByteArray();
    QTest::newRow("-1") << "-1" << QByteArray();
    QTest::newRow("1000") << "1000" << QByteArray();
    QTest::newRow("just past a 32-bit integer") << "2147483648" << QByteArray();
    QTest::newRow("too large for an integer") << "99999999999" << QByteArray();
    QTest::newRow("far below zero") << "-99999999999" << QByteArray();
    QTest::newRow("longer than any integer") << QString(40, QLatin1Char('9')) << QByteArray();
}

void TstScheduleModel::tariffTexts() {
    QFETCH(QString, tariff);
    QFETCH(QByteArray, sent);
    // An empty expected value marks a row that must raise RangeError.
    if (sent.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(RangeError, encodeSchedulePoint(QStringLiteral("08:00"), tariff));
        // Before the time is looked at: an invalid time does not hide it.
        QVERIFY_THROWS_EXCEPTION(RangeError, encodeSchedulePoint(QStringLiteral("ab"), tariff));
        return;
    }
    QCOMPARE(bytesOf(encodeSchedulePoint(QStringLiteral("08:00"), tariff)), sent);
}

// The second point's tariff is past 255, so the whole block throws instead of returning the points
// before it. The message text is compared exactly.
void TstScheduleModel::rangeErrorStopsTheBlock() {
    const DayCells cells = cellsOf({"07:00", "1", "22:00", "99999999999"});
    try {
        encodeDayBlock(cells);
        QFAIL("no RangeError");
    } catch (const RangeError& error) {
        QCOMPARE(error.message(), QStringLiteral("Range check error"));
    }
}

// A day type written and read back shows what the grid held, in the form a read gives.
void TstScheduleModel::dayBlockRoundTrip() {
    // Nine texts fill five points. Tracing them: 7:00/1 gives 0700, 12:30:15/2 drops the seconds
    // and gives 0x12+0x40 = 52 30, and 23:59/4 gives 0x23+0xC0 = E3 59. The empty time gives FFFF
    // even though its tariff is 3. 00:00 with no tariff counts as tariff 1 and gives 0000, and the
    // last three points stay FFFF.
    const DayCells typed = cellsOf({"7:00", "1", "12:30:15", "2", "23:59", "4", "", "3", "00:00"});
    const DayBlock block = encodeDayBlock(typed);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(block.data()), 16),
             QByteArray::fromHex("07005230E359FFFF0000FFFFFFFFFFFF"));
    QStringList read;
    for (const PointCells& point : decodeDayBlock(block))
        read << point.time << point.tariff;
    // A read gives "*" for both cells of an inactive point, normalises times to hh:mm, and writes
    // the tariff that an empty text stood for as "1".
    QCOMPARE(read, QStringList({"07:00", "1", "12:30", "2", "23:59", "4", "*", "*", "00:00", "1",
                                "*", "*", "*", "*", "*", "*"}));
    // The selector puts the month in the high nibble and the day type in the low one: (2, 5) gives
    // 0x25, and (11, 7) gives 0xB7.
    QCOMPARE(daySelector(2, 5), std::uint8_t(0x25));
    QCOMPARE(daySelector(11, 7), std::uint8_t(0xB7));
}

void TstScheduleModel::defaultModel() {
    // There are 108 lines, 12 months of 9 lines each: a title, then eight day types. Month m's
    // title sits at 9m and its day type d at 9m+1+d. For example, 9*4+1+7 = 44 is day type 7 of
    // May, and 9*11 = 99 is December's title.
    QCOMPARE(ScheduleModel().lines(), QStringList(108, QString()));
    const QStringList lines = ScheduleModel::defaultLines();
    QCOMPARE(lines.size(), 108);
    QCOMPARE(lines[0], QStringLiteral("Январь"));
    QCOMPARE(lines[9 * 11], QStringLiteral("Декабрь"));
    QCOMPARE(lines[9 * 4 + 1 + 7], QStringLiteral("Пр 07:00 1 22:00 2"));
    // Every day line of July begins with its day type's abbreviation.
    for (int dayType = 0; dayType < 8; ++dayType)
        QVERIFY(lines[9 * 6 + 1 + dayType].startsWith(dayTypeAbbreviation(dayType)));
}

// LoadTarRas and SaveTarRas of one month, on the model alone.
void TstScheduleModel::dayLinesOfTheMonth() {
    ScheduleModel model;
    model.setLines(ScheduleModel::defaultLines().mid(0, 5)); // title and Sunday..Thursday
    QCOMPARE(model.dayCells(0, 3), cellsOf({"07:00", "1", "22:00", "2"}));
    QCOMPARE(model.dayCells(0, 4), DayCells());
    QCOMPARE(model.dayCells(3, 1), DayCells());

    // An inactive point before others keeps its slot blank; the points after it stay.
    model.storeDayCells(3, 1, cellsOf({"06:00", "1", "*", "*", "18:00", "3"}));
    QCOMPARE(model.size(), 9 * 3 + 2 + 1);
    QCOMPARE(model.dayLine(3, 1), QStringLiteral("   06:00 1         18:00 3"));
    // Read back, the blank slot gives empty cells rather than "*".
    QCOMPARE(model.dayCells(3, 1), cellsOf({"06:00", "1", "", "", "18:00", "3"}));
    model.storeDayCells(0, 3, cellsOf({"09:15", "4", "10:00", "2"}));
    // An existing line keeps its own abbreviation, here "Ср", while its old points are replaced.
    QCOMPARE(model.dayLine(0, 3), QStringLiteral("Ср 09:15 4 10:00 2"));
    QCOMPARE(model.dayCells(0, 3), cellsOf({"09:15", "4", "10:00", "2"}));
    QCOMPARE(model.line(0), QStringLiteral("Январь"));
}

void TstScheduleModel::lineBreaksAreDropped_data() {
    QTest::addColumn<QString>("given");
    // Only the text before the first CR or LF is kept, so a leading CR leaves an empty line.
    QTest::addColumn<QString>("kept");
    QTest::newRow("CR LF at the end") << "Пн 07:00 1\r\n"
                                      << "Пн 07:00 1";
    QTest::newRow("LF inside") << "Пн ab\ncd 1"
                               << "Пн ab";
    QTest::newRow("lone CR first") << "\rПн"
                                   << "";
    QTest::newRow("none") << "Пн 07:00 1"
                          << "Пн 07:00 1";
}

// A model line is one line of the schedule file: a line break in it would shift every month
// after it by one line.
void TstScheduleModel::lineBreaksAreDropped() {
    QFETCH(QString, given);
    QFETCH(QString, kept);
    ScheduleModel model;
    // Each of the three setters cuts at the break on its own, so every path into the model is
    // checked.
    model.setLine(2, given);
    QCOMPARE(model.line(2), kept);
    model.setDayLine(5, 1, given);
    QCOMPARE(model.dayLine(5, 1), kept);
    model.setLines({QStringLiteral("Январь"), given});
    QCOMPARE(model.lines(), QStringList({"Январь", kept}));
}

// Each row is a grid day stored over a Monday line. An empty time keeps its tariff, but an
// unparsable time, or a tariff of several characters, blanks the whole slot. "+3" is written as 3,
// "ab" as 1, and a single odd character and "24:00" stay as typed. Empty points at the end leave
// no trailing slots.
void TstScheduleModel::storedDaySendsWhatTheGridSent_data() {
    QTest::addColumn<QStringList>("grid");
    QTest::addColumn<QString>("line");
    QTest::newRow("gap of empty cells")
        << QStringList({"06:00", "1", "", "", "18:00", "3"}) << "Пн 06:00 1         18:00 3";
    QTest::newRow("gap of stars, then a last point")
        << QStringList(
               {"*", "*", "08:00", "2", "", "", "", "", "", "", "", "", "", "", "23:59", "4"})
        << "Пн         08:00 2                                         23:59 4";
    QTest::newRow("time without a tariff")
        << QStringList({"08:00", "", "09:00", "2"}) << "Пн 08:00   09:00 2";
    QTest::newRow("tariff without a time")
        << QStringList({"", "2", "09:00", "2"}) << "Пн       2 09:00 2";
    QTest::newRow("no time, before a point")
        << QStringList({"abc", "1", "09:00", "2"}) << "Пн         09:00 2";
    QTest::newRow("time of five as typed") << QStringList({"24:00", "1"}) << "Пн 24:00 1";
    QTest::newRow("short time and seconds")
        << QStringList({"7:00", "1", "7:30:15", "2"}) << "Пн 07:00 1 07:30 2";
    QTest::newRow("tariff past one digit")
        << QStringList({"08:00", "12", "09:00", "2"}) << "Пн         09:00 2";
    QTest::newRow("tariff a number with a sign") << QStringList({"08:00", "+3"}) << "Пн 08:00 3";
    QTest::newRow("tariff no number") << QStringList({"08:00", "ab"}) << "Пн 08:00 1";
    QTest::newRow("tariff of one odd character")
        << QStringList({"08:00", "x", "09:00", "5"}) << "Пн 08:00 x 09:00 5";
    QTest::newRow("trailing empty points")
        << QStringList({"08:00", "1", "", "", "*", "*"}) << "Пн 08:00 1";
}

// Grid to model and back: nothing the grid held is dropped, and the day type the model gives
// back goes to the meter as the grid's did.
void TstScheduleModel::storedDaySendsWhatTheGridSent() {
    QFETCH(QStringList, grid);
    QFETCH(QString, line);
    const DayCells cells = cellsOf(grid);
    const QString stored = dayLineWithCells(QStringLiteral("Пн 07:00 1 22:00 2"), cells);
    QCOMPARE(stored, line);
    // The texts may differ ("ab" is stored as "1"), but the stored line must encode to the same
    // bytes the grid did. For "ab", both sides encode tariff 1.
    QCOMPARE(encodeDayBlock(cellsOfDayLine(stored)), encodeDayBlock(cells));
}

void TstScheduleModel::cellTextsAnOperatorMayLeave_data() {
    // Empty and "*" are accepted for both kinds of cell. A time needs h:mm or hh:mm, optionally
    // with seconds, with hours 0 to 23 and minutes 0 to 59. A tariff must be a single digit from 1
    // to 4, so "02" fails although its value is 2.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("time");
    QTest::addColumn<bool>("tariff");
    QTest::newRow("empty") << "" << true << true;
    QTest::newRow("*") << "*" << true << true;
    QTest::newRow("07:00") << "07:00" << true << false;
    QTest::newRow("7:00") << "7:00" << true << false;
    QTest::newRow("23:59:59") << "23:59:59" << true << false;
    QTest::newRow("24:00") << "24:00" << false << false;
    QTest::newRow("12:60") << "12:60" << false << false;
    QTest::newRow("abc") << "abc" << false << false;
    QTest::newRow("18:") << "18:" << false << false;
    QTest::newRow("1") << "1" << false << true;
    QTest::newRow("4") << "4" << false << true;
    QTest::newRow("0") << "0" << false << false;
    QTest::newRow("5") << "5" << false << false;
    QTest::newRow("02") << "02" << false << false;
    QTest::newRow("**") << "**" << false << false;
}

void TstScheduleModel::cellTextsAnOperatorMayLeave() {
    QFETCH(QString, text);
    QFETCH(bool, time);
    QFETCH(bool, tariff);
    QCOMPARE(isScheduleTimeText(text), time);
    QCOMPARE(isScheduleTariffText(text), tariff);
}

// The model needs no widgets, so no QApplication is created.
QTEST_GUILESS_MAIN(TstScheduleModel)
#include "tst_schedule_model.moc"
