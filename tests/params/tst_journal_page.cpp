/*
 * Drives JournalPage on a virtual meter and checks its three journal grids, the detail list
 * StringGrid11 and the masks the page keeps. Each test builds a Bench and loads journal records or
 * a raw reply into the meter. It then runs a button handler or the page's read steps and compares
 * the frames the meter received, the grid rows, the status text and the error boxes. Power, Cover
 * and Commands bundle each journal's handler, command byte and grid as member pointers, so one
 * data-driven test covers all three. The detail list depends on earlier calls: a commands read
 * must fill page->masks and StringGrid10 before a date click can list anything.
 */
#include "params/journal_page.h"
#include "support/line_bytes.h"
#include "support/page_area.h"
#include "support/page_bench.h"

#include "base/error.h"
#include "sim/journal_data.h"
#include "widgets/string_grid.h"

#include <QLabel>
#include <QScrollBar>
#include <QtTest>

#include <memory>

using namespace orvital;

namespace {

// Status texts the bench records after an exchange: success, a silent meter, and a reply with a
// corrupt byte.
const QString Success = QStringLiteral("Обмен состоялся");
const QString NoReply = QStringLiteral("Ошибка обмена 1!");
const QString BadCrc = QStringLiteral("Ошибка обмена 2!");
// Title is the fixed head of StringGrid11's row 0; the tests expect the clicked date appended to
// it.
const QString Title = QStringLiteral("      Команды установки параметров, принятые  ");
const QString Old = QStringLiteral("old");

using Journal = JournalData::Journal;
using Handler = void (JournalPage::*)();

// The page on a virtual meter at address 0, with the window's error guard: an error raised in a
// handler of the page's own widgets ends up in the error box.
struct Bench : test::PageBench {
    // Built in the constructor after ctx.guard is set, so the page is constructed with the guard
    // already in ctx.
    std::unique_ptr<JournalPage> page;

    Bench() {
        // Only AppError is caught here. A handler called directly by a test bypasses this guard,
        // so its exception reaches the test instead.
        ctx.guard = [this](const std::function<void()>& handler) {
            try {
                handler();
            } catch (const AppError& error) {
                dialogs.showError(error.message());
            }
        };
        page = std::make_unique<JournalPage>(ctx);
    }

    // The journal records the virtual meter answers with; tests write them before running a
    // handler.
    JournalData& journals() const { return meter.group<JournalData>(); }
    // Counts every frame the meter received, failed ones included.
    std::size_t sent() const { return meter.requests().size(); }
    // Selects a cell of the command journal and runs the click handler, as a click does.
    void clickDate(int row) const {
        // Column 1 holds the date; column 0 is the fixed numbering column.
        page->StringGrid10->setSelection({1, row, 1, row});
        page->StringGrid10Click();
    }
    // What StringGrid11 lists below its title, up to the first empty row.
    QStringList listed() const {
        QStringList names;
        // Row 0 is the title, so names start at row 1; stopping at the first empty cell means
        // stale rows past a gap are not counted.
        for (int row = 1; row < page->StringGrid11->rowCount(); ++row) {
            const QString name = page->StringGrid11->cell(0, row);
            if (name.isEmpty())
                break;
            names.append(name);
        }
        return names;
    }
    QStringList errors() const {
        QStringList texts;
        for (const auto& box : dialogs.boxes)
            texts.append(box.text);
        return texts;
    }
};

// Turns a hex literal such as "0003018004070306" into the raw record bytes.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Only non-fixed cells are filled, so the numbering column and headings stay intact and later
// checks can tell untouched rows by this text.
void fillWith(StringGrid* grid, const QString& text) {
    for (int row = grid->fixedRows(); row < grid->rowCount(); ++row)
        for (int col = grid->fixedCols(); col < grid->colCount(); ++col)
            grid->setCell(col, row, text);
}

// Every data cell of a row, joined.
QString rowText(const StringGrid* grid, int row) {
    // Column 0, the numbering column, is skipped. For the commands grid the result is the date
    // alone; for the event grids it is "event|stamp".
    QStringList cells;
    for (int col = 1; col < grid->colCount(); ++col)
        cells.append(grid->cell(col, row));
    return cells.join(u'|');
}

// Packs a decimal number below 100 into two BCD digits, e.g. 27 gives 2*16 + 7 = 0x27, which the
// page then shows as "27".
std::uint8_t bcd(int n) {
    return std::uint8_t(n / 10 * 16 + n % 10);
}

// A record of its own for every number: for the event journals the event byte n and a stamp
// whose minutes, seconds and day carry n; for the command journal masks carrying n and a date
// whose day is n.
QByteArray distinctRecord(Journal journal, int n) {
    QByteArray record;
    if (journal == Journal::Commands) {
        // Commands layout: five mask bytes, then day, month and year. For n = 3 this is
        // {3,0,0,0,0,0x04,0x05,0x26}, shown as "04.05.26", with masks {3,0,0,0,0}.
        for (const int byte : {n, 0, 0, 0, 0, int(bcd(n % 28 + 1)), 0x05, 0x26})
            record.append(char(byte));
        return record;
    }
    // Event layout: event byte, then hour, minute, second, day, month and year. For n = 5 this is
    // {5,0x12,0x05,0x54,0x06,0x11,0x26}; n % 28 + 1 keeps the day at 1..28 and n % 6 picks one of
    // the six event texts.
    for (const int byte :
         {n % 6, 0x12, int(bcd(n)), int(bcd(59 - n % 60)), int(bcd(n % 28 + 1)), 0x11, 0x26})
        record.append(char(byte));
    return record;
}

// The row the page shows for that record, written out here by hand.
QString distinctRowText(Journal journal, int n) {
    // The same day that distinctRecord stores through bcd(n % 28 + 1), padded to two digits.
    const QString day = QStringLiteral("%1").arg(n % 28 + 1, 2, 10, QLatin1Char('0'));
    if (journal == Journal::Commands)
        return day + QStringLiteral(".05.26");
    static const char* const Power[] = {"Включение",  "Выключение", "Выключение",
                                        "Выключение", "Выключение", "Выключение"};
    static const char* const Cover[] = {"Открытие",  "Закрытие", "Открытие1",
                                        "Закрытие1", "Ошибка",   "Ошибка"};
    // Not a conditional between the two arrays: GCC 12 with the bounds sanitizer miscompiles
    // indexing into one.
    const char* event = Cover[n % 6];
    if (journal == Journal::Power)
        event = Power[n % 6];
    // For n = 5 on Cover this yields "Ошибка|12:05:54 06.11.26", matching the bytes distinctRecord
    // built for that n.
    return QString::fromUtf8(event) + QStringLiteral("|12:%1:%2 %3.11.26")
                                          .arg(n, 2, 10, QLatin1Char('0'))
                                          .arg(59 - n % 60, 2, 10, QLatin1Char('0'))
                                          .arg(day);
}

// Pointers to the journal's read handler and its grid member let a test run and inspect any
// journal through the same code.
struct JournalUnderTest {
    Handler handler;
    Journal journal;
    // The command byte of every request frame for this journal, and the key for the meter's raw
    // replies.
    std::uint8_t command;
    StringGrid* JournalPage::*grid;
};

const JournalUnderTest Power{&JournalPage::Button55Click, Journal::Power, 0x34,
                             &JournalPage::StringGrid6};
const JournalUnderTest Cover{&JournalPage::Button73Click, Journal::Cover, 0x35,
                             &JournalPage::StringGrid9};
const JournalUnderTest Commands{&JournalPage::Button74Click, Journal::Commands, 0x36,
                                &JournalPage::StringGrid10};

} // namespace

// Registered so JournalUnderTest values can travel through QTest data columns.
Q_DECLARE_METATYPE(JournalUnderTest)

class TstJournalPage : public QObject {
    Q_OBJECT

private slots:
    void grids_data();
    void grids();
    void numberingColumn();
    void detailListAtStart();

    void eventTexts_data();
    void eventTexts();
    void commandRecordDateAndMasks();
    void recordsIntoTheirRows_data();
    void recordsIntoTheirRows();
    void stopsAtTheFailedRecord_data();
    void stopsAtTheFailedRecord();
    void failedCommandRecordKeepsOlderMasks();

    void pageWideRead();
    void pageWideReadGoesOnAfterAFailure();

    void detailListExample();
    void noDetailList_data();
    void noDetailList();
    void yearThatIsNoNumber();
    void clickingADateThroughTheGrid();
    void listFollowsTheMasksAtTheClick();

    void fitsThePageArea();
};

// Headings and widths of the three grids as the page sets them up; the commands grid has no event
// column.
void TstJournalPage::grids_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("cols");
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<QList<int>>("widths");
    QTest::newRow("power") << "StringGrid6" << 3 << QStringList{"   №", "Событие ", "Дата "}
                           << QList<int>{30, 68, 95};
    QTest::newRow("cover") << "StringGrid9" << 3 << QStringList{"   №", "Событие ", "Дата "}
                           << QList<int>{30, 68, 95};
    QTest::newRow("commands") << "StringGrid10" << 2 << QStringList{"   №", "Дата "}
                              << QList<int>{30, 46};
}

void TstJournalPage::grids() {
    QFETCH(QString, name);
    QFETCH(int, cols);
    QFETCH(QStringList, headings);
    QFETCH(QList<int>, widths);
    Bench bench;
    QCOMPARE(bench.page->objectName(), QStringLiteral("TabSheet12"));
    const auto* grid = bench.page->findChild<StringGrid*>(name);
    QVERIFY(grid);
    QCOMPARE(grid->colCount(), cols);
    // 65 rows: the heading row plus one row for each of the 64 records.
    QCOMPARE(grid->rowCount(), 65);
    QCOMPARE(grid->fixedCols(), 1);
    QCOMPARE(grid->fixedRows(), 1);
    QVERIFY(grid->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);
    QCOMPARE(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    for (int col = 0; col < cols; ++col) {
        QCOMPARE(grid->cell(col, 0), headings[col]);
        QCOMPARE(grid->colWidth(col), widths[col]);
    }
    // An empty data row joins blank cells, e.g. "|" for a three-column grid and "" for the
    // commands grid.
    for (int row = 1; row < 65; ++row)
        QCOMPARE(rowText(grid, row), QStringList(cols - 1, QString()).join(u'|'));
}

// The numbering column is filled before any read, right-aligned to width four.
void TstJournalPage::numberingColumn() {
    Bench bench;
    for (StringGrid* grid :
         {bench.page->StringGrid6, bench.page->StringGrid9, bench.page->StringGrid10}) {
        QCOMPARE(grid->cell(0, 1), QStringLiteral("   1"));
        QCOMPARE(grid->cell(0, 9), QStringLiteral("   9"));
        QCOMPARE(grid->cell(0, 10), QStringLiteral("  10"));
        QCOMPARE(grid->cell(0, 64), QStringLiteral("  64"));
        for (int row = 1; row <= 64; ++row)
            QCOMPARE(grid->cell(0, row).trimmed().toInt(), row);
    }
}

void TstJournalPage::detailListAtStart() {
    Bench bench;
    const StringGrid* list = bench.page->StringGrid11;
    QCOMPARE(list->objectName(), QStringLiteral("StringGrid11"));
    QVERIFY(list->isHidden());
    QCOMPARE(list->colCount(), 1);
    // 41 rows: the title row and room for 40 command names, the most a record yields in
    // detailListExample.
    QCOMPARE(list->rowCount(), 41);
    QCOMPARE(list->fixedCols(), 0);
    QCOMPARE(list->fixedRows(), 1);
    QCOMPARE(list->colWidth(0), 323);
    QVERIFY(list->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);
}

// Each row gives one raw record and the row text expected for it.
void TstJournalPage::eventTexts_data() {
    QTest::addColumn<JournalUnderTest>("journal");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");
    // Stamp bytes are shown as their hex digits; 00 on Power shows one text and any other event
    // byte the other, as 01 and FF show.
    QTest::newRow("power on") << Power << hex("00083000150607") << "Включение|08:30:00 15.06.07";
    QTest::newRow("power off") << Power << hex("01083000150607") << "Выключение|08:30:00 15.06.07";
    QTest::newRow("power FF") << Power << hex("FF083000150607") << "Выключение|08:30:00 15.06.07";
    // The stamp bytes are not checked as BCD: 1A shows as "1A".
    QTest::newRow("stamp byte 1A")
        << Power << hex("001A0509070306") << "Включение|1A:05:09 07.03.06";
    QTest::newRow("cover 0") << Cover << hex("00235959311299") << "Открытие|23:59:59 31.12.99";
    QTest::newRow("cover 1") << Cover << hex("01000000010100") << "Закрытие|00:00:00 01.01.00";
    QTest::newRow("cover 2") << Cover << hex("02140509070306") << "Открытие1|14:05:09 07.03.06";
    QTest::newRow("cover 3") << Cover << hex("03140509070306") << "Закрытие1|14:05:09 07.03.06";
    QTest::newRow("cover 4") << Cover << hex("04140509070306") << "Ошибка|14:05:09 07.03.06";
    // On Cover the event bytes 0 to 3 each have a text of their own, while 04 and FF fall to the
    // same error text.
    QTest::newRow("cover FF") << Cover << hex("FFFFFFFFFFFFFF") << "Ошибка|FF:FF:FF FF.FF.FF";
}

// The same reply for all 64 records means the first and last rows must both carry the text.
void TstJournalPage::eventTexts() {
    QFETCH(JournalUnderTest, journal);
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    Bench bench;
    // Every record of the journal answers these bytes.
    bench.meter.setRawReply(journal.command, data);
    (bench.page.get()->*journal.handler)();
    // The status is read after all 64 exchanges.
    QCOMPARE(bench.status, Success);
    const StringGrid* grid = bench.page.get()->*journal.grid;
    QCOMPARE(rowText(grid, 1), text);
    QCOMPARE(rowText(grid, 64), text);
}

void TstJournalPage::commandRecordDateAndMasks() {
    Bench bench;
    // Reply bytes: masks 00 03 01 80 04, then the date 07.03.06.
    bench.meter.setRawReply(0x36, hex("0003018004070306"));
    bench.page->Button74Click();
    // One request for each record; the page does not stop early when records repeat.
    QCOMPARE(bench.sent(), std::size_t(64));
    for (int row = 1; row <= 64; ++row)
        QCOMPARE(bench.page->StringGrid10->cell(1, row), QStringLiteral("07.03.06"));
    // The five mask bytes are stored apart from the grid, for every record, so a later date click
    // can list from them.
    const RecordMasks expected{0x00, 0x03, 0x01, 0x80, 0x04};
    for (int record = 0; record < 64; ++record)
        QCOMPARE(bench.page->masks.record(record), expected);
}

void TstJournalPage::recordsIntoTheirRows_data() {
    QTest::addColumn<JournalUnderTest>("journal");
    QTest::newRow("power") << Power;
    QTest::newRow("cover") << Cover;
    QTest::newRow("commands") << Commands;
}

void TstJournalPage::recordsIntoTheirRows() {
    QFETCH(JournalUnderTest, journal);
    Bench bench;
    // Distinct records per number prove that each reply lands in its own row and none is shifted
    // or repeated.
    for (int n = 0; n < 64; ++n)
        bench.journals().setRecord(journal.journal, n, distinctRecord(journal.journal, n));
    (bench.page.get()->*journal.handler)();

    // Exactly 64 frames, one per record, in order 0..63.
    QCOMPARE(bench.sent(), std::size_t(64));
    for (int n = 0; n < 64; ++n) {
        // Record n asked for by its number, in order.
        QCOMPARE(bench.meter.requests()[std::size_t(n)].toHex(),
                 test::requestFrame(journal.command, QByteArray(1, char(n))).toHex());
        QCOMPARE(rowText(bench.page.get()->*journal.grid, n + 1),
                 distinctRowText(journal.journal, n));
    }
    // Only a commands read stores masks; here record n's first mask byte is n.
    if (journal.journal == Journal::Commands)
        for (int n = 0; n < 64; ++n)
            QCOMPARE(bench.page->masks.record(n), (RecordMasks{std::uint8_t(n), 0, 0, 0, 0}));
    // The other grids are left alone.
    for (StringGrid* other :
         {bench.page->StringGrid6, bench.page->StringGrid9, bench.page->StringGrid10})
        if (other != bench.page.get()->*journal.grid)
            QVERIFY(rowText(other, 1).remove(u'|').isEmpty());
}

// failing is the record whose exchange faults; fault is a VirtualMeterPort::Fault cast to int for
// the data column.
void TstJournalPage::stopsAtTheFailedRecord_data() {
    QTest::addColumn<JournalUnderTest>("journal");
    QTest::addColumn<int>("failing");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("status");
    const int silent = int(VirtualMeterPort::Fault::Silent);
    const int corrupt = int(VirtualMeterPort::Fault::CorruptByte);
    QTest::newRow("power at 10") << Power << 10 << silent << NoReply;
    QTest::newRow("power at 0") << Power << 0 << silent << NoReply;
    QTest::newRow("power at 63, bad CRC") << Power << 63 << corrupt << BadCrc;
    QTest::newRow("cover at 10") << Cover << 10 << corrupt << BadCrc;
    QTest::newRow("commands at 10") << Commands << 10 << silent << NoReply;
    QTest::newRow("commands at 40") << Commands << 40 << corrupt << BadCrc;
}

// Example: failing = 10 gives 11 frames for records 0..10, new rows 1..10, and rows 11..64 still
// "old" text.
void TstJournalPage::stopsAtTheFailedRecord() {
    QFETCH(JournalUnderTest, journal);
    QFETCH(int, failing);
    QFETCH(int, fault);
    QFETCH(QString, status);
    Bench bench;
    for (int n = 0; n < 64; ++n)
        bench.journals().setRecord(journal.journal, n, distinctRecord(journal.journal, n));
    StringGrid* grid = bench.page.get()->*journal.grid;
    fillWith(grid, Old);
    // spareRequests lets that many exchanges succeed before the single fault; faultOnce keeps
    // later exchanges clean, which the check below shows are never sent.
    bench.port.setOptions(
        {.fault = VirtualMeterPort::Fault(fault), .faultOnce = true, .spareRequests = failing});
    (bench.page.get()->*journal.handler)();

    QCOMPARE(bench.status, status);
    // No retry and nothing after the failing record.
    QCOMPARE(bench.sent(), std::size_t(failing + 1));
    // Byte 5 of the last frame holds the record number asked for, so the read stopped on the
    // failing record.
    QCOMPARE(int(std::uint8_t(bench.meter.requests().back().at(5))), failing);
    for (int n = 0; n < failing; ++n)
        QCOMPARE(rowText(grid, n + 1), distinctRowText(journal.journal, n));
    for (int row = failing + 1; row <= 64; ++row)
        QCOMPARE(rowText(grid, row), QStringList(grid->colCount() - 1, Old).join(u'|'));
    // The numbering column survives the failed read.
    for (int row = 1; row <= 64; ++row)
        QCOMPARE(grid->cell(0, row), QStringLiteral("%1").arg(row, 4));
}

// A failed commands read replaces only the masks it did read; the rest keep the previous read's
// values.
void TstJournalPage::failedCommandRecordKeepsOlderMasks() {
    Bench bench;
    // First read: every record gets all-ones masks and the date 01.01.06.
    bench.meter.setRawReply(0x36, hex("FFFFFFFFFF010106"));
    bench.page->Button74Click();
    bench.meter.clearRawReplies();
    for (int n = 0; n < 64; ++n)
        bench.journals().setRecord(Journal::Commands, n, distinctRecord(Journal::Commands, n));
    // Second read fails at record 10, after records 0..9 have been replaced.
    bench.port.setOptions(
        {.fault = VirtualMeterPort::Fault::Silent, .faultOnce = true, .spareRequests = 10});
    bench.page->Button74Click();
    for (int n = 0; n < 10; ++n)
        QCOMPARE(bench.page->masks.record(n), (RecordMasks{std::uint8_t(n), 0, 0, 0, 0}));
    for (int n = 10; n < 64; ++n)
        QCOMPARE(bench.page->masks.record(n), (RecordMasks{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // And the list of a row past the failure still names what the older read stored.
    bench.clickDate(11);
    QVERIFY(bench.page->StringGrid11->isVisibleTo(bench.page.get()));
    // 40 names: every mask bit of the all-ones masks, together with the date 01.01.06 the grid
    // kept from the first read.
    QCOMPARE(bench.listed().size(), qsizetype(40));
}

// The page reads the three journals as separate steps and writes nothing.
void TstJournalPage::pageWideRead() {
    Bench bench;
    QStringList handlers;
    for (const PageStep& step : bench.page->readSteps()) {
        handlers.append(QString::fromLatin1(step.handler));
        // Each step must run for both of these values.
        QVERIFY(step.runsFor(512) && step.runsFor(513));
    }
    QCOMPARE(handlers, (QStringList{"Button55Click", "Button73Click", "Button74Click"}));
    QVERIFY(bench.page->writeSteps().empty());

    bench.runSteps(bench.page->readSteps());
    // 192 = 3 × 64: every record of every journal, power first, then cover, then commands.
    QCOMPARE(bench.sent(), std::size_t(192));
    QCOMPARE(bench.commands(),
             QByteArray(64, '\x34') + QByteArray(64, '\x35') + QByteArray(64, '\x36'));
    QCOMPARE(bench.status, Success);
    // What the meter holds is what the grids show, row for record.
    for (int n = 0; n < 64; ++n) {
        for (const JournalUnderTest& journal : {Power, Cover, Commands}) {
            const QByteArray record = bench.journals().record(journal.journal, n);
            // Builds the expected text from the meter's own bytes, e.g. date bytes 07 03 06 turn
            // into "07.03.06".
            const QString expected =
                journal.journal == Journal::Commands
                    ? QString::fromLatin1(record.mid(5, 3).toHex('.').toUpper())
                    : QString::fromLatin1(record.mid(1, 3).toHex(':').toUpper()) + u' ' +
                          QString::fromLatin1(record.mid(4, 3).toHex('.').toUpper());
            const StringGrid* grid = bench.page.get()->*journal.grid;
            // The last column is the stamp or date column of each grid.
            QCOMPARE(grid->cell(grid->colCount() - 1, n + 1), expected);
        }
    }
}

// The failure on record 10 of the power journal ends only that step; the cover and commands steps
// still read all 64 records.
void TstJournalPage::pageWideReadGoesOnAfterAFailure() {
    Bench bench;
    fillWith(bench.page->StringGrid6, Old);
    bench.port.setOptions(
        {.fault = VirtualMeterPort::Fault::Silent, .faultOnce = true, .spareRequests = 10});
    bench.runSteps(bench.page->readSteps());
    // 11 power frames: records 0..9 succeed and record 10 fails.
    QCOMPARE(bench.sent(), std::size_t(11 + 64 + 64));
    QCOMPARE(bench.commands(),
             QByteArray(11, '\x34') + QByteArray(64, '\x35') + QByteArray(64, '\x36'));
    // Row 10 holds record 9, the last one read.
    QVERIFY(!bench.page->StringGrid6->cell(2, 10).isEmpty());
    QVERIFY(bench.page->StringGrid6->cell(2, 10) != Old);
    for (int row = 11; row <= 64; ++row)
        QCOMPARE(rowText(bench.page->StringGrid6, row), QStringLiteral("old|old"));
    for (int row = 1; row <= 64; ++row) {
        // 17 characters: "hh:mm:ss dd.mm.yy"; 8 characters: "dd.mm.yy".
        QVERIFY(bench.page->StringGrid9->cell(2, row).size() == 17);
        QVERIFY(bench.page->StringGrid10->cell(1, row).size() == 8);
    }
    // The status ends on Success even though the power step failed earlier in the run.
    QCOMPARE(bench.status, Success);
}

void TstJournalPage::detailListExample() {
    Bench bench;
    // Every record names all commands and carries the date 01.01.99.
    for (int n = 0; n < 64; ++n)
        bench.journals().setRecord(Journal::Commands, n, hex("FFFFFFFFFF010199"));
    // Record 4, shown in row 5.
    bench.journals().setRecord(Journal::Commands, 4, hex("0003018004070306"));
    // A read alone does not show the list.
    bench.page->Button74Click();
    QVERIFY(bench.page->StringGrid11->isHidden());

    bench.clickDate(5);
    QVERIFY(bench.page->StringGrid11->isVisibleTo(bench.page.get()));
    QCOMPARE(bench.page->StringGrid11->cell(0, 0), Title + QStringLiteral("07.03.06"));
    // Masks 00 03 01 80 04 have 0+2+1+1+1 = 5 bits set, giving these five names.
    QCOMPARE(bench.listed(),
             (QStringList{"Установка времени-даты", "Установка режима лимита мощности",
                          "Установка праздничных дней", "Установка режима доп. индикации",
                          "Установка режима управления реле"}));
    // Rows after the five names are blank, so nothing remains from an earlier list.
    for (int row = 6; row < 41; ++row)
        QVERIFY(bench.page->StringGrid11->cell(0, row).isEmpty());
    QVERIFY(bench.errors().isEmpty());

    // A record naming every command fills all 40 rows, in table order.
    bench.clickDate(6);
    // The title is rewritten for each click.
    QCOMPARE(bench.page->StringGrid11->cell(0, 0), Title + QStringLiteral("01.01.99"));
    QCOMPARE(bench.listed().size(), qsizetype(40));
    QCOMPARE(bench.listed().first(), QStringLiteral("Установка сетевого адреса"));
    QCOMPARE(bench.listed().at(16), QStringLiteral("Установка праздничных дней"));
    QCOMPARE(bench.listed().at(24), QStringLiteral("Установка режима доп. индикации"));
}

// Each row ends in a click whose date shows no list, after an earlier click in row 1 has shown
// one.
void TstJournalPage::noDetailList_data() {
    QTest::addColumn<QByteArray>("record"); // as the meter answers it; empty: no read at all
    QTest::addColumn<QString>("cellText");  // put into the cell after the read; null: as read
    QTest::addColumn<QString>("date");      // the date the title shows
    // A year of 05 gives no list here, while the records with year 06 elsewhere do.
    QTest::newRow("year 05") << hex("0003018004070305") << QString() << "07.03.05";
    QTest::newRow("00.00.00") << hex("0003018004000000") << QString() << "00.00.00";
    // Row 3 holds no record of its own; its cell is cleared so the click sees an empty date.
    QTest::newRow("before any read") << QByteArray() << QString() << "";
    // Dates of seven or nine characters give no list; the title still shows the text as it stands.
    QTest::newRow("seven characters") << hex("0003018004070306") << "7.03.06"
                                      << "7.03.06";
    QTest::newRow("nine characters") << hex("0003018004070306") << "07.03.066"
                                     << "07.03.066";
}

void TstJournalPage::noDetailList() {
    QFETCH(QByteArray, record);
    QFETCH(QString, cellText);
    QFETCH(QString, date);
    Bench bench;
    // First a record that shows its list, in row 1.
    bench.journals().setRecord(Journal::Commands, 0, hex("FFFFFFFFFF010199"));
    // Record index 2 is shown in row 3, the row clicked below.
    if (!record.isEmpty())
        bench.journals().setRecord(Journal::Commands, 2, record);
    bench.page->Button74Click();
    bench.clickDate(1);
    QVERIFY(bench.page->StringGrid11->isVisibleTo(bench.page.get()));
    // An empty cell, as shown before any read.
    if (record.isEmpty()) {
        // As before a read: nothing in the cell.
        bench.page->StringGrid10->setCell(1, 3, QString());
    }
    if (!cellText.isNull())
        bench.page->StringGrid10->setCell(1, 3, cellText);

    // The list must be hidden again, its names gone, and no error box raised.
    bench.clickDate(3);
    QVERIFY(bench.page->StringGrid11->isHidden());
    QCOMPARE(bench.page->StringGrid11->cell(0, 0), Title + date);
    QVERIFY(bench.listed().isEmpty());
    QVERIFY(bench.errors().isEmpty());
}

// A year that fails integer conversion throws out of the click handler after the title and list
// have been updated.
void TstJournalPage::yearThatIsNoNumber() {
    Bench bench;
    bench.journals().setRecord(Journal::Commands, 0, hex("0003018004070306"));
    bench.journals().setRecord(Journal::Commands, 1, hex("FFFFFFFFFFFFFFFF"));
    bench.page->Button74Click();
    bench.clickDate(1);
    QVERIFY(bench.page->StringGrid11->isVisibleTo(bench.page.get()));

    // The click handler is called directly, not through ctx.guard, so the conversion error reaches
    // the test.
    bench.page->StringGrid10->setSelection({1, 2, 1, 2});
    try {
        bench.page->StringGrid10Click();
        QFAIL("no conversion error");
    } catch (const ConvertError& error) {
        QCOMPARE(error.message(), QStringLiteral("'FF' is not a valid integer value"));
    }
    // The list is hidden and emptied before the conversion fails, and the title already shows the
    // date.
    QVERIFY(bench.page->StringGrid11->isHidden());
    QCOMPARE(bench.page->StringGrid11->cell(0, 0), Title + QStringLiteral("FF.FF.FF"));
    QVERIFY(bench.listed().isEmpty());
}

// Real mouse and key events through the shown page, so clicks reach the handler by way of the
// window's guard.
void TstJournalPage::clickingADateThroughTheGrid() {
    Bench bench;
    bench.journals().setRecord(Journal::Commands, 0, hex("0003018004070306"));
    bench.journals().setRecord(Journal::Commands, 1, hex("0000000001010126"));
    bench.journals().setRecord(Journal::Commands, 2, hex("FFFFFFFFFF07031F"));
    // Shown and exposed so cellRect maps to visible cells that mouse clicks can hit.
    bench.page->resize(505, 285);
    bench.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(bench.page.get()));
    bench.page->Button74Click();
    StringGrid* dates = bench.page->StringGrid10;

    // Row 1 holds record 0, whose masks name five commands.
    QTest::mouseClick(dates->viewport(), Qt::LeftButton, {}, dates->cellRect(1, 1).center());
    QVERIFY(bench.page->StringGrid11->isVisible());
    QCOMPARE(bench.listed().size(), qsizetype(5));

    // The keyboard moves to the next date and the list follows it.
    QTest::keyClick(dates, Qt::Key_Down);
    // Moving the current row runs the same handling as a click: masks 00 00 00 00 01 name one
    // command.
    QCOMPARE(dates->currentRow(), 2);
    QVERIFY(bench.page->StringGrid11->isVisible());
    QCOMPARE(bench.listed(), QStringList{"Установка сетевого адреса"});

    // A year that is no number: the error box of the window, and no list.
    QTest::mouseClick(dates->viewport(), Qt::LeftButton, {}, dates->cellRect(1, 3).center());
    // Year 1F goes through the guard into one error box, instead of an exception reaching the
    // test.
    QCOMPARE(bench.errors(), QStringList{"'1F' is not a valid integer value"});
    QCOMPARE(bench.dialogs.boxes.front().kind, ScriptedDialogs::BoxKind::Error);
    QVERIFY(!bench.page->StringGrid11->isVisible());

    // The number column cannot be selected: a click there leaves the selected date.
    QTest::mouseClick(dates->viewport(), Qt::LeftButton, {}, dates->cellRect(0, 1).center());
    QCOMPARE(dates->currentRow(), 3);
    QCOMPARE(bench.errors().size(), qsizetype(1));
}

// The list is built at each click from page->masks, which other code may overwrite between clicks.
void TstJournalPage::listFollowsTheMasksAtTheClick() {
    Bench bench;
    bench.journals().setRecord(Journal::Commands, 0, hex("0000000004070306"));
    bench.page->Button74Click();
    bench.clickDate(1);
    QCOMPARE(bench.listed(), QStringList{"Установка времени-даты"});

    // The report reads the journal into the same masks; the next click lists what it stored.
    bench.page->masks.setRecord(0, {0x00, 0x00, 0x04, 0x00, 0x00});
    // Mask 04 in the third byte names one command.
    bench.clickDate(1);
    QCOMPARE(bench.listed(), QStringList{"Сброс максимумов"});

    // A fresh read by the page replaces them again.
    bench.journals().setRecord(Journal::Commands, 0, hex("0002000000070306"));
    bench.page->Button74Click();
    QCOMPARE(bench.listed(), QStringList{"Сброс максимумов"}); // nothing changes before a click
    // The click after the fresh read lists from the masks it stored: 02 in the second byte.
    bench.clickDate(1);
    QCOMPARE(bench.listed(), QStringList{"Установка режима управления реле"});
}

// After a full read and a date click, every shown widget must fit the page area with no fault.
void TstJournalPage::fitsThePageArea() {
    Bench bench;
    // test::PageArea is the size the page is checked at.
    bench.page->resize(test::PageArea);
    bench.page->show();
    bench.runSteps(bench.page->readSteps());
    bench.clickDate(1);
    QVERIFY(bench.page->StringGrid11->isVisible());
    const test::PageAreaCheck check = test::checkPageArea(*bench.page);
    QVERIFY2(check.fault.isEmpty(), qPrintable(check.fault));
    QCOMPARE(check.shown.size(), qsizetype(7)); // four grids, three captions
    // The grids show their columns whole, scroll bar beside them, and some rows of records.
    for (StringGrid* grid : {bench.page->StringGrid6, bench.page->StringGrid9,
                             bench.page->StringGrid10, bench.page->StringGrid11}) {
        // A horizontal maximum of 0 means every column fits the viewport width.
        QVERIFY2(grid->horizontalScrollBar()->maximum() == 0, qPrintable(grid->objectName()));
        QVERIFY2(grid->viewport()->height() >= 4 * 19, qPrintable(grid->objectName()));
    }
}

// Builds the QApplication the widget tests need and runs every private slot.
QTEST_MAIN(TstJournalPage)
#include "tst_journal_page.moc"
