/*
 * Checks the holiday file Prazdn.txt and the tariff-schedule file TarRas.txt as the holiday and
 * schedule pages write and read them: the defaults written on a first start, the start-up read
 * into the grids, the header buttons' save and load through scripted file dialogs, and the
 * FileError raised when a file cannot be made or opened. Each test builds a Bench, which owns both
 * pages and a fresh temporary program folder, calls the start-up and file functions on it, and
 * compares raw file bytes, model lines and grid cells. Tests that expect the default files call
 * Bench::startUp first, because it writes them. Both formats are cp1251 with CR LF line ends, so
 * expected contents are built as bytes, not text.
 */
#include "app/file_actions.h"
#include "files/schedule_files.h"
#include "support/page_bench.h"

#include "base/error.h"
#include "link/meter_link.h"
#include "link/test_clock.h"
#include "params/holiday_page.h"
#include "params/schedule_page.h"
#include "sim/virtual_meter.h"
#include "sim/virtual_meter_port.h"
#include "widgets/scripted_dialogs.h"
#include "widgets/string_grid.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace orvital;

namespace {

// Both pages in a fresh program folder, wired to a virtual meter at address 0.
struct Bench : test::PageBench {
    SchedulePage schedule{ctx};
    HolidayPage holidays{ctx};
    // Removed with its contents when the bench is destroyed, so each test starts in an empty
    // folder of its own.
    QTemporaryDir dir;

    Bench() {
        // Thrown here so that no test runs against the path of a folder that does not exist.
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
    }

    // The program folder, ending with its separator as start-up makes it.
    QString folder() const { return dir.path() + QLatin1Char('/'); }
    // No separator is added, because folder() already ends with one.
    QString path(const QString& name) const { return folder() + name; }

    // Writes the default files where none exist and reads both files into the pages. layoutGrid
    // runs after the schedule start-up and before any schedule cell is read, as
    // startUpLoadsScheduleFile also does.
    void startUp() {
        startUpHolidays(holidays, folder());
        startUpSchedule(schedule, folder());
        schedule.layoutGrid();
    }

    // The header file buttons' four operations, by number: save and load of the schedule,
    // save and load of the holidays.
    void fileOperation(int operation) {
        // The default branch takes 3 and any other number, so fileErrors keeps operation 4 away
        // from here and runs the start-up itself.
        switch (operation) {
        case 0:
            saveScheduleFile(schedule, dialogs, folder());
            break;
        case 1:
            loadScheduleFile(schedule, dialogs, folder());
            break;
        case 2:
            saveHolidayFile(holidays, dialogs, folder());
            break;
        default:
            loadHolidayFile(holidays, dialogs, folder());
            break;
        }
    }

    StringGrid* grid(QWidget& page, const char* name) const {
        auto* found = page.findChild<StringGrid*>(QString::fromLatin1(name));
        // A missing grid throws with its name rather than returning null, so a renamed grid fails
        // the test with a readable message.
        if (found == nullptr)
            throw std::runtime_error(std::string("no grid ") + name);
        return found;
    }
    StringGrid* scheduleGrid() { return grid(schedule, "StringGrid1"); }
    // Sixteen places in row 1: columns 1 to 8 of StringGrid2 are places 1 to 8, and columns 1 to 8
    // of StringGrid5 are places 9 to 16.
    QStringList places() {
        QStringList cells;
        for (const char* name : {"StringGrid2", "StringGrid5"})
            for (int col = 1; col <= 8; ++col)
                cells.append(grid(holidays, name)->cell(col, 1));
        return cells;
    }
    void setPlace(int place, const QString& text) {
        // Place 12 goes to StringGrid5, column (12 - 1) % 8 + 1 = 4; place 8 goes to StringGrid2,
        // column 8.
        grid(holidays, place <= 8 ? "StringGrid2" : "StringGrid5")
            ->setCell((place - 1) % 8 + 1, 1, text);
    }
    // Opens the cell editor on a cell with its whole text selected, as the operator's F2 and a
    // select-all leave it.
    static QLineEdit* openEditor(StringGrid* grid, int col, int row) {
        // The selection comes first so the editor opens on that cell. Because the editor is found
        // as the viewport's line edit child, selectAll makes a later paste replace the cell's text
        // rather than insert into it.
        grid->setSelection({col, row, col, row});
        grid->edit(grid->model()->index(row, col));
        auto* editor = grid->viewport()->findChild<QLineEdit*>();
        if (editor == nullptr)
            throw std::runtime_error("no cell editor");
        editor->selectAll();
        return editor;
    }
    // Time and tariff cells of the eight points of one schedule grid row.
    QStringList scheduleRow(int row) {
        QStringList cells;
        // Odd columns hold a point's time and even columns its tariff, so columns 3 and 4 are
        // point 2.
        for (int col = 1; col <= 16; ++col)
            cells.append(scheduleGrid()->cell(col, row));
        return cells;
    }
};

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    // "<missing>" matches no fixture here, so a file that was never written cannot compare equal
    // to an expected empty file.
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A short write counts as a failure, just like a failed open.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write a fixture");
}

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// The default schedule file as it must lie on disk: cp1251 month titles and day-type
// abbreviations, each line ended by CR LF.
QByteArray defaultScheduleBytes() {
    // Twelve month titles, each followed by eight day-type lines, give 12 × 9 = 108 lines. This is
    // the count firstStartWritesDefaults checks. Every day-type line holds two points, each a time
    // and a tariff number.
    const char* const titles[] = {
        "DFEDE2E0F0FC",     "D4E5E2F0E0EBFC", "CCE0F0F2",     "C0EFF0E5EBFC",
        "CCE0E9",           "C8FEEDFC",       "C8FEEBFC",     "C0E2E3F3F1F2",
        "D1E5EDF2FFE1F0FC", "CEEAF2FFE1F0FC", "CDEEFFE1F0FC", "C4E5EAE0E1F0FC",
    };
    const char* const dayTypes[] = {"C2F1", "CFED", "C2F2", "D1F0", "D7F2", "CFF2", "D1E1", "CFF0"};
    QByteArray bytes;
    for (const char* title : titles) {
        bytes += hex(title) + "\r\n";
        for (const char* dayType : dayTypes)
            bytes += hex(dayType) + " 07:00 1 22:00 2\r\n";
    }
    return bytes;
}

// Eleven dates and five empty lines make sixteen lines, one for each holiday place.
const QByteArray DefaultHolidayBytes = "01.01\r\n02.01\r\n23.02\r\n08.03\r\n01.05\r\n02.05\r\n"
                                       "09.05\r\n12.06\r\n05.10\r\n07.11\r\n12.12\r\n"
                                       "\r\n\r\n\r\n\r\n\r\n";

// Appends `with` (empty by default) until the list reaches `size`; a longer list is left as it is.
QStringList padded(QStringList cells, int size, const QString& with = QString()) {
    while (cells.size() < size)
        cells.append(with);
    return cells;
}

} // namespace

class TstScheduleFiles : public QObject {
    Q_OBJECT

private slots:
    void firstStartWritesDefaults();
    void startUpLoadsHolidayFile_data();
    void startUpLoadsHolidayFile();
    void startUpLoadsScheduleFile_data();
    void startUpLoadsScheduleFile();
    void dialogRequests_data();
    void dialogRequests();
    void scheduleRoundTrip();
    void holidayRoundTrip();
    void loadedHolidayFileClearsPlaces();
    void cancelledSaveStillStores();
    void cancelledLoadStillRedraws();
    void fileErrors_data();
    void fileErrors();
    void pastedLineBreaksKeepTheLines();
};

void TstScheduleFiles::firstStartWritesDefaults() {
    Bench b;
    b.startUp();

    QCOMPARE(fileBytes(b.path("Prazdn.txt")), DefaultHolidayBytes);
    const QByteArray schedule = fileBytes(b.path("TarRas.txt"));
    QCOMPARE(schedule.count("\r\n"), 108);
    QCOMPARE(schedule, defaultScheduleBytes());
    // Start-up leaves nothing in the folder but the two files.
    QCOMPARE(QDir(b.folder()).entryList(QDir::Files), QStringList({"Prazdn.txt", "TarRas.txt"}));

    // The eleven default dates fill places 1 to 11, and places 12 to 16 stay empty.
    QCOMPARE(b.places(), padded({"01.01", "02.01", "23.02", "08.03", "01.05", "02.05", "09.05",
                                 "12.06", "05.10", "07.11", "12.12"},
                                16));
    // Rows 1 to 8 are the eight day-type lines of the month shown; the month title has no grid
    // row.
    for (int row = 1; row <= 8; ++row)
        QCOMPARE(b.scheduleRow(row), padded({"07:00", "1", "22:00", "2"}, 16));
}

void TstScheduleFiles::startUpLoadsHolidayFile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("places");
    // "*" and the blank third line come through as places as they stand, so no later place shifts.
    QTest::newRow("sixteen lines")
        << QByteArray("01.01\r\n*\r\n\r\n04.04\r\n05.05\r\n06.06\r\n07.07\r\n08.08\r\n"
                      "09.09\r\n10.10\r\n11.11\r\n12.12\r\n13.13\r\n14.14\r\n15.15\r\n16.16\r\n")
        << QStringList({"01.01", "*", "", "04.04", "05.05", "06.06", "07.07", "08.08", "09.09",
                        "10.10", "11.11", "12.12", "13.13", "14.14", "15.15", "16.16"});
    // An LF, a lone CR and a last line without a break each end one place.
    QTest::newRow("short file, mixed line ends")
        << QByteArray("01.01\n02.02\r03.03") << padded({"01.01", "02.02", "03.03"}, 16);
    // An empty file gives sixteen empty places, not the defaults.
    QTest::newRow("empty file") << QByteArray() << padded({}, 16);
    // The bytes must come out as the text in the expected place, so the file is read as cp1251.
    QTest::newRow("cp1251 text") << hex("CFF0E0E7E4EDE8EA0D0A") << padded({"Праздник"}, 16);
}

void TstScheduleFiles::startUpLoadsHolidayFile() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, places);
    Bench b;
    writeBytes(b.path("Prazdn.txt"), file);

    startUpHolidays(b.holidays, b.folder());

    QCOMPARE(b.places(), places);
    // An existing file, however short, is read and never rewritten.
    QCOMPARE(fileBytes(b.path("Prazdn.txt")), file);
}

void TstScheduleFiles::startUpLoadsScheduleFile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QStringList>("sunday");  // grid row of January's Sunday
    QTest::addColumn<QStringList>("holiday"); // grid row of January's holidays

    QByteArray full = defaultScheduleBytes();
    // QByteArray::replace changes every occurrence, so each month's first day-type line becomes
    // the one-point line. Row 1 then shows only "06:30" and "3".
    full.replace("\xC2\xF1 07:00 1 22:00 2", "\xC2\xF1 06:30 3");
    QTest::newRow("108 lines") << full << 108 << padded({"06:30", "3"}, 16)
                               << padded({"07:00", "1", "22:00", "2"}, 16);
    // Cutting before the fifth day-type line keeps the title and four day types, 5 lines. Row 8
    // stays empty because the file ends before it.
    QTest::newRow("five lines") << defaultScheduleBytes().left(
                                       defaultScheduleBytes().indexOf("\xD7\xF2")) // up to Thursday
                                << 5 << padded({"07:00", "1", "22:00", "2"}, 16) << padded({}, 16);
}

void TstScheduleFiles::startUpLoadsScheduleFile() {
    QFETCH(QByteArray, file);
    QFETCH(int, lines);
    QFETCH(QStringList, sunday);
    QFETCH(QStringList, holiday);
    Bench b;
    writeBytes(b.path("TarRas.txt"), file);

    startUpSchedule(b.schedule, b.folder());
    b.schedule.layoutGrid();

    // The model keeps as many lines as the file had; nothing pads it to 108.
    QCOMPARE(b.schedule.TarRas.size(), lines);
    QCOMPARE(b.scheduleRow(1), sunday);
    QCOMPARE(b.scheduleRow(8), holiday);
    QCOMPARE(fileBytes(b.path("TarRas.txt")), file);
}

void TstScheduleFiles::dialogRequests_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("fileName");
    const QString schedule = QStringLiteral("Файл тарифного расписания(*.txt)|*.TXT");
    const QString holidays = QStringLiteral("Файл праздничных дней(*.txt)|*.TXT");
    QTest::newRow("save schedule") << 0 << true << schedule << "TarRas.txt";
    QTest::newRow("load schedule") << 1 << false << schedule << "TarRas.txt";
    QTest::newRow("save holidays") << 2 << true << holidays << "Prazdn.txt";
    QTest::newRow("load holidays") << 3 << false << holidays << "Prazdn.txt";
}

void TstScheduleFiles::dialogRequests() {
    QFETCH(int, operation);
    QFETCH(bool, save);
    QFETCH(QString, filter);
    QFETCH(QString, fileName);
    Bench b;
    // No answer is queued; only the request that ScriptedDialogs records is checked.
    b.fileOperation(operation);
    QCOMPARE(int(b.dialogs.fileCalls.size()), 1);
    const ScriptedDialogs::FileCall& call = b.dialogs.fileCalls[0];
    QCOMPARE(call.kind, save ? ScriptedDialogs::FileKind::Save : ScriptedDialogs::FileKind::Open);
    // The dialog is offered the program folder with its separator, and the fixed file name for the
    // operation.
    QCOMPARE(call.request.folder, b.folder());
    QCOMPARE(call.request.filter, filter);
    QCOMPARE(call.request.fileName, fileName);
}

void TstScheduleFiles::scheduleRoundTrip() {
    Bench b;
    b.startUp();
    // Each month takes 9 lines, so month index 3 has its title at 9 × 3 = 27 and its fourth
    // day-type line at 31.
    b.schedule.TarRas.setLine(9 * 3 + 4, QStringLiteral("Ср 05:00 4"));
    // An edit the grid holds but the model does not yet: saving takes it in first.
    b.scheduleGrid()->setCell(4, 3, QStringLiteral("3"));
    const QString chosen = b.path("chosen.txt");
    b.dialogs.queueFileAnswer(chosen);

    saveScheduleFile(b.schedule, b.dialogs, b.folder());

    QCOMPARE(b.schedule.TarRas.line(3), QStringLiteral("Вт 07:00 1 22:00 3"));
    // Splitting on '\n' leaves the '\r' at the end of each piece and an empty last piece, so
    // join('\n') rebuilds the exact bytes with two lines replaced.
    QList<QByteArray> lines = defaultScheduleBytes().split('\n');
    lines[3] = "\xC2\xF2 07:00 1 22:00 3\r";
    lines[9 * 3 + 4] = "\xD1\xF0 05:00 4\r";
    const QByteArray expected = lines.join('\n');
    QCOMPARE(fileBytes(chosen), expected);
    // Saving to the chosen file leaves TarRas.txt as start-up wrote it.
    QCOMPARE(fileBytes(b.path("TarRas.txt")), defaultScheduleBytes());

    Bench other;
    other.startUp();
    other.schedule.findChild<QComboBox*>(QStringLiteral("ComboBox6"))->setCurrentIndex(3);
    other.dialogs.queueFileAnswer(chosen);
    loadScheduleFile(other.schedule, other.dialogs, other.folder());
    // The load replaces the whole model with the chosen file's lines.
    QCOMPARE(other.schedule.TarRas.lines(), b.schedule.TarRas.lines());
    QCOMPARE(other.scheduleRow(4), padded({"05:00", "4"}, 16));
}

void TstScheduleFiles::holidayRoundTrip() {
    Bench b;
    b.startUp();
    b.setPlace(12, QStringLiteral("04.11"));
    b.setPlace(1, QStringLiteral("*"));
    b.setPlace(9, QStringLiteral("как есть"));
    const QString chosen = b.path("chosen.txt");
    b.dialogs.queueFileAnswer(chosen);

    saveHolidayFile(b.holidays, b.dialogs, b.folder());

    QByteArray expected = DefaultHolidayBytes;
    expected.replace("01.01\r\n", "*\r\n");
    // "05.10" is the ninth default date, and the hex is the cp1251 form of the text set on place
    // 9.
    expected.replace("05.10\r\n", hex("EAE0EA20E5F1F2FC") + "\r\n");
    // The empty line right after 12.12 is place 12, the first of the five empty places.
    expected.replace("12.12\r\n\r\n", "12.12\r\n04.11\r\n");
    QCOMPARE(fileBytes(chosen), expected);
    // The save went only to the chosen file, so Prazdn.txt still holds the defaults.
    QCOMPARE(fileBytes(b.path("Prazdn.txt")), DefaultHolidayBytes);

    Bench other;
    other.startUp();
    other.dialogs.queueFileAnswer(chosen);
    loadHolidayFile(other.holidays, other.dialogs, other.folder());
    // Both the grids and the model entries must match the saving bench's.
    QCOMPARE(other.places(), b.places());
    QCOMPARE(other.holidays.Prazdn.entries(), b.holidays.Prazdn.entries());
}

void TstScheduleFiles::loadedHolidayFileClearsPlaces() {
    Bench b;
    b.startUp();
    // Every place is filled, so any place the file failed to replace would still show 01.01.
    for (int place = 1; place <= 16; ++place)
        b.setPlace(place, QStringLiteral("01.01"));
    const QString chosen = b.path("short.txt");
    writeBytes(chosen, "02.02\r\n03.03\r\n04.04\r\n05.05\r\n06.06\r\n07.07\r\n08.08\r\n09.09\r\n"
                       "10.10\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    b.dialogs.queueFileAnswer(chosen);

    loadHolidayFile(b.holidays, b.dialogs, b.folder());

    // The file's seven empty lines clear places 10 to 16 rather than keeping their 01.01.
    QCOMPARE(b.places(), padded({"02.02", "03.03", "04.04", "05.05", "06.06", "07.07", "08.08",
                                 "09.09", "10.10"},
                                16));
}

void TstScheduleFiles::cancelledSaveStillStores() {
    Bench b;
    b.startUp();
    // Column 1 of row 2 is the time of point 1 on the second day-type line, and it lives in the
    // grid only.
    b.scheduleGrid()->setCell(1, 2, QStringLiteral("06:45"));
    b.setPlace(13, QStringLiteral("13.03"));

    // With no answers queued, both dialogs record a call and no file is chosen.
    saveScheduleFile(b.schedule, b.dialogs, b.folder());
    saveHolidayFile(b.holidays, b.dialogs, b.folder());

    QCOMPARE(int(b.dialogs.fileCalls.size()), 2);
    // The grid edit reached the model although no file was chosen, while the disk files and the
    // folder stay as start-up left them.
    QCOMPARE(b.schedule.TarRas.line(2), QStringLiteral("Пн 06:45 1 22:00 2"));
    QCOMPARE(b.holidays.Prazdn.entry(13), QStringLiteral("13.03"));
    QCOMPARE(QDir(b.folder()).entryList(QDir::Files), QStringList({"Prazdn.txt", "TarRas.txt"}));
    QCOMPARE(fileBytes(b.path("TarRas.txt")), defaultScheduleBytes());
    QCOMPARE(fileBytes(b.path("Prazdn.txt")), DefaultHolidayBytes);
}

void TstScheduleFiles::cancelledLoadStillRedraws() {
    Bench b;
    b.startUp();
    // Changed in the model only.
    b.schedule.TarRas.setLine(1, QStringLiteral("Вс 09:00 2"));
    // Changed in the grid only.
    b.scheduleGrid()->setCell(3, 2, QStringLiteral("12:00"));
    // Changed in the model only; entry 16 is the last place.
    b.holidays.Prazdn.setEntry(16, QStringLiteral("31.12"));
    // Changed in the grid only.
    b.setPlace(1, QStringLiteral("02.02"));
    const QStringList model = b.schedule.TarRas.lines();

    loadScheduleFile(b.schedule, b.dialogs, b.folder());
    loadHolidayFile(b.holidays, b.dialogs, b.folder());

    QCOMPARE(int(b.dialogs.fileCalls.size()), 2);
    QCOMPARE(b.schedule.TarRas.lines(), model);
    // After the cancelled loads the grids are drawn again from the models. The model-only changes
    // appear (row 1, place 16), the grid-only edits (row 2, place 1) are gone, and the model lines
    // stay the same.
    QCOMPARE(b.scheduleRow(1), padded({"09:00", "2"}, 16));
    QCOMPARE(b.scheduleRow(2), padded({"07:00", "1", "22:00", "2"}, 16));
    QCOMPARE(b.places(), padded({"01.01", "02.01", "23.02", "08.03", "01.05", "02.05", "09.05",
                                 "12.06", "05.10", "07.11", "12.12", "", "", "", "", "31.12"},
                                16));
}

void TstScheduleFiles::fileErrors_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("chosen"); // relative to the program folder
    QTest::addColumn<QString>("message");
    // plain.txt is a regular file, so a path that uses it as a folder cannot be created.
    QTest::newRow("save schedule into a file") << 0 << "plain.txt/TarRas.txt"
                                               << "Cannot create file %1";
    QTest::newRow("save holidays into a file") << 2 << "plain.txt/Prazdn.txt"
                                               << "Cannot create file %1";
    QTest::newRow("load schedule, missing") << 1 << "missing.txt"
                                            << "Cannot open file %1";
    QTest::newRow("load holidays, missing") << 3 << "missing.txt"
                                            << "Cannot open file %1";
    // "folder" is a directory made in fileErrors, so opening it as a file fails.
    QTest::newRow("load a folder") << 1 << "folder"
                                   << "Cannot open file %1";
    // Operation 4 is not a header button: it runs the holiday start-up with plain.txt as the
    // program folder.
    QTest::newRow("start-up, folder inside a file") << 4 << "plain.txt/Prazdn.txt"
                                                    << "Cannot create file %1";
}

void TstScheduleFiles::fileErrors() {
    QFETCH(int, operation);
    QFETCH(QString, chosen);
    QFETCH(QString, message);
    Bench b;
    b.startUp();
    // Written after startUp, so the folder already holds both default files.
    writeBytes(b.path("plain.txt"), "not a folder\r\n");
    QVERIFY(QDir(b.folder()).mkdir(QStringLiteral("folder")));
    const QString path = b.path(chosen);
    b.dialogs.queueFileAnswer(path);
    // These snapshots show that a failed operation leaves both models as they were.
    const QStringList model = b.schedule.TarRas.lines();
    const QStringList list = b.holidays.Prazdn.entries();

    try {
        if (operation < 4)
            b.fileOperation(operation);
        else // start-up with a program folder that cannot hold the file
            startUpHolidays(b.holidays, b.path(QStringLiteral("plain.txt/")));
        QFAIL("no FileError");
    } catch (const FileError& error) {
        // The message names the path with native separators, so it uses backslashes on Windows.
        QCOMPARE(error.message(), message.arg(QDir::toNativeSeparators(path)));
    }
    QCOMPARE(b.schedule.TarRas.lines(), model);
    QCOMPARE(b.holidays.Prazdn.entries(), list);
    // A failed load does not create the file it could not open.
    QVERIFY(!QFile::exists(b.path(QStringLiteral("missing.txt"))));
}

// A cell copied from a spreadsheet comes with CR LF: pasted into a holiday cell or a schedule cell,
// it must not give either file a line more, which would shift every place or month after it.
void TstScheduleFiles::pastedLineBreaksKeepTheLines() {
    Bench b;
    b.startUp();
    b.holidays.show();
    b.schedule.show();
    QClipboard* clipboard = QGuiApplication::clipboard();

    // Holiday place 12, empty until now, with Ctrl+V in its editor.
    StringGrid* holidayGrid = b.grid(b.holidays, "StringGrid5");
    // Column 4 of StringGrid5 is place 12, since (12 - 1) % 8 + 1 = 4.
    QLineEdit* editor = Bench::openEditor(holidayGrid, 4, 1);
    clipboard->setText(QStringLiteral("23.02\r\n"));
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    // The trailing CR LF of the paste is dropped from the cell.
    QCOMPARE(holidayGrid->cell(4, 1), QStringLiteral("23.02"));

    // The schedule's Monday, time of point 1, with Shift+Insert, the other paste key of a text
    // field.
    b.schedule.Edit10Click();
    editor = Bench::openEditor(b.scheduleGrid(), 1, 2);
    // Only the first line of the paste reaches the cell; "cd" after the LF is dropped.
    clipboard->setText(QStringLiteral("08:15\ncd"));
    QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(b.scheduleGrid()->cell(1, 2), QStringLiteral("08:15"));

    const QString holidayFile = b.path("holidays.txt");
    const QString scheduleFile = b.path("schedule.txt");
    b.dialogs.queueFileAnswer(holidayFile);
    saveHolidayFile(b.holidays, b.dialogs, b.folder());
    b.dialogs.queueFileAnswer(scheduleFile);
    saveScheduleFile(b.schedule, b.dialogs, b.folder());

    QByteArray holidays = DefaultHolidayBytes;
    holidays.replace("12.12\r\n\r\n", "12.12\r\n23.02\r\n");
    QCOMPARE(fileBytes(holidayFile), holidays);
    // There are still sixteen lines: the paste added none.
    QCOMPARE(fileBytes(holidayFile).count("\r\n"), 16);
    // Monday's first point takes the first line of the paste, and the file no line more.
    QList<QByteArray> lines = defaultScheduleBytes().split('\n');
    // Index 2 is the second day-type line of the first month, the grid's row 2.
    lines[2] = "\xCF\xED 08:15 1 22:00 2\r";
    QCOMPARE(fileBytes(scheduleFile), lines.join('\n'));
    // There are still 108 lines, so no month is shifted.
    QCOMPARE(fileBytes(scheduleFile).count("\r\n"), 108);
}

QTEST_MAIN(TstScheduleFiles)
#include "tst_schedule_files.moc"
