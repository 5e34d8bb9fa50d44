// A file chosen with "Загрузка из файла" is checked before anything changes: a file that is no
// schedule, holiday or settings file (binary, empty, another kind, other text) is refused with a
// box whose first line names the file, and the page keeps its model, list, grids and controls,
// not even redrawn; a file of the kind that holds odd entries loads as it always did.
#include "app/window_fixture.h"
#include "base/cp1251.h"
#include "base/line_file.h"
#include "params/display_page.h"
#include "params/holiday_page.h"
#include "params/pulse_limits_page.h"
#include "params/schedule_page.h"
#include "widgets/radio_group.h"
#include "widgets/spin_edit.h"
#include "widgets/string_grid.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

using namespace orvital;
using test::Window;

namespace {

// The values are the page indices handed to Window::showPage, and they also pick the branches of
// pageState, touchPage and kindName.
enum Page { Schedule = 4, Holidays = 5, Pulse = 6, DisplayPageIndex = 7 };

// Test files are written in cp1251 so that Cyrillic lines such as "Январь" reach the loader as
// single bytes, as in a file saved in that code page.
QByteArray cp(const QString& text) {
    return cp1251::encode(text);
}

// Takes the first lines of the default schedule and joins them with CRLF, ending with CRLF so the
// last line is terminated and adds no empty line; scheduleFile(5) has five lines, the first being
// "Январь".
QByteArray scheduleFile(int lines = 108) {
    const QStringList all = ScheduleModel::defaultLines();
    return cp(all.mid(0, lines).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Eleven dates followed by five empty lines make sixteen lines, as many places as the holiday page
// has.
const QByteArray HolidayFile = "01.01\r\n02.01\r\n23.02\r\n08.03\r\n01.05\r\n02.05\r\n09.05\r\n"
                               "12.06\r\n05.10\r\n07.11\r\n12.12\r\n\r\n\r\n\r\n\r\n\r\n";

QByteArray settingsFile() {
    return cp(QStringLiteral("[Настройки программы]\r\nТип счётчика=513\r\n"
                             "[Импульсный выход и лимиты]\r\nФункция выхода=1\r\n"
                             "[Управление тарифами]\r\nКоличество тарифов=2\r\n"));
}

const QByteArray Binary("\x7F"
                        "ELF\x02\x01\x01\x00\x00\x00",
                        10);

// Returns the descendant of type T with that object name, or null if there is none.
template <class T> T* child(QObject* parent, const char* name) {
    return parent->findChild<T*>(QString::fromLatin1(name));
}

// What the page holds and shows: the model or list and the grids, or the controls the settings
// file fills.
QString pageState(Window& w, int page) {
    TMainForm& form = *w.form;
    QStringList parts;
    switch (page) {
    case Schedule: {
        // The model's lines go in as well as the grid, so a load that changed the model without a
        // redraw still changes the state.
        parts << form.TabSheet1->TarRas.lines().join(u'/');
        auto* grid = child<StringGrid>(form.TabSheet1, "StringGrid1");
        // Eight day rows and sixteen columns, a time and a tariff for each of eight points; row 0
        // and column 0 are left out.
        for (int row = 1; row <= 8; ++row)
            for (int col = 1; col <= 16; ++col)
                parts << grid->cell(col, row);
        break;
    }
    case Holidays:
        // Sixteen holiday places: the first eight are row 1 of StringGrid2, the next eight row 1
        // of StringGrid5.
        parts << form.TabSheet10->Prazdn.entries().join(u'/');
        for (const char* name : {"StringGrid2", "StringGrid5"})
            for (int col = 1; col <= 8; ++col)
                parts << child<StringGrid>(form.TabSheet10, name)->cell(col, 1);
        break;
    case Pulse: {
        auto* pulse = child<PulseLimitsPage>(&form, "TabSheet9");
        // The same three values touchPage sets, so a refused load must leave "2 77 88".
        parts << QString::number(pulse->RadioGroup2->itemIndex()) << pulse->Edit14->text()
              << pulse->Edit15->text();
        break;
    }
    case DisplayPageIndex: {
        auto* display = child<DisplayPage>(&form, "TabSheet11");
        QString boxes;
        // The mask becomes one character per box, e.g. "00000000" for all unchecked, followed by
        // the four times.
        for (const QCheckBox* box : display->mainMaskBoxes())
            boxes += box->isChecked() ? u'1' : u'0';
        parts << boxes;
        for (const SpinEdit* time :
             {display->SpinEdit9, display->SpinEdit11, display->SpinEdit12, display->SpinEdit13})
            parts << QString::number(time->value());
        break;
    }
    }
    return parts.join(u' ');
}

// Puts the page into a state no file gives it: on the schedule and holiday pages the grid holds
// a cell its model or list does not, so that a redraw would show.
void touchPage(Window& w, int page) {
    TMainForm& form = *w.form;
    switch (page) {
    case Schedule:
        // Column 5 of row 3 is the time of point 2 in the third day row; a load that redraws the
        // grid replaces "12:34".
        child<StringGrid>(form.TabSheet1, "StringGrid1")->setCell(5, 3, QStringLiteral("12:34"));
        break;
    case Holidays:
        // Column 8 of StringGrid5 is place 16, the last holiday place.
        child<StringGrid>(form.TabSheet10, "StringGrid5")->setCell(8, 1, QStringLiteral("31.12"));
        break;
    case Pulse:
        child<PulseLimitsPage>(&form, "TabSheet9")
            ->setFileValues({2, QStringLiteral("77"), QStringLiteral("88")});
        break;
    case DisplayPageIndex:
        // Eight alternating mask flags and times 1 to 4, which differ from the reading defaults
        // shown as "00000000 0 0 0 0".
        child<DisplayPage>(&form, "TabSheet11")
            ->setFileValues({{1, 0, 1, 0, 1, 0, 1, 0}, {1, 2, 3, 4}});
        break;
    }
}

// "Загрузка из файла" on the page with the file chosen in the dialog.
void loadThroughTheWindow(Window& w, int page, const QString& path) {
    w.showPage(page);
    // The answer is queued before the click because the click opens the file dialog, which takes
    // its answer from the queue.
    w.dialogs.queueFileAnswer(path);
    // A disabled button would make the click do nothing, and the refusal rows could not tell that
    // apart from a refusal that changed nothing.
    QVERIFY(w.form->SpeedButton1->isEnabled());
    w.form->SpeedButton1->click();
}

// Completes "не является %2" in the box's first line; the pulse and display pages share the
// settings-file wording.
const char* kindName(int page) {
    switch (page) {
    case Schedule:
        return "файлом тарифного расписания";
    case Holidays:
        return "файлом праздничных дней";
    default:
        return "файлом настроек";
    }
}

} // namespace

class TestFileChecks : public QObject {
    Q_OBJECT

private slots:
    void refusedFiles_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason"); // the box's second line; empty: "Cannot open file"

        // The one reason every refused file on the two settings pages gets, whatever kind of file
        // it is.
        const QString noKey = QStringLiteral("В нём нет ни одного ключа файла настроек, например "
                                             "«Тип счётчика» в разделе «Настройки программы».");
        // Rows whose bytes contain NULs are built with an explicit length; "<missing>" marks a row
        // whose file is never written, so the message is the "Cannot open file" line.
        const struct {
            const char* name;
            int page;
            QByteArray file;
            QString reason;
        } rows[] = {
            {"schedule: binary", Schedule, Binary,
             QStringLiteral("Это не текст: в строке 1 байт 7F.")},
            {"schedule: empty", Schedule, QByteArray(), QStringLiteral("Он пуст.")},
            {"schedule: the UTF-8 mark alone", Schedule, "\xEF\xBB\xBF",
             QStringLiteral("Он пуст.")},
            {"schedule: UTF-16 text", Schedule, QByteArray("\xFF\xFE\x1F\x04\x40\x04", 6),
             QStringLiteral("Это не текст: в строке 1 байт 1F.")},
            {"schedule: a holiday file", Schedule, HolidayFile,
             QStringLiteral("Строка 1 должна быть названием месяца, а в ней «01.01».")},
            {"schedule: a settings file", Schedule, settingsFile(),
             QStringLiteral("Строка 2 должна быть строкой дня (две буквы дня, затем точки смены "
                            "тарифа « чч:мм т»), а в ней «Тип счётчика=513».")},
            {"schedule: other text", Schedule, "Dear operator,\r\nthe meters are ready.\r\n",
             QStringLiteral("Строка 2 должна быть строкой дня (две буквы дня, затем точки смены "
                            "тарифа « чч:мм т»), а в ней «the meters are ready.».")},
            {"schedule: a line too many", Schedule, scheduleFile() + "x\r\n\r\n",
             QStringLiteral("Строк в нём 109, а в файле расписания их не больше 108.")},
            {"schedule: shifted by a line", Schedule,
             scheduleFile().mid(scheduleFile().indexOf('\n') + 1),
             QStringLiteral(
                 "Строка 1 должна быть названием месяца, а в ней «Вс 07:00 1 22:00 2».")},
            {"schedule: blank lines only", Schedule, "\r\n \r\n\t\r\n",
             QStringLiteral("В нём только пустые строки.")},
            {"holidays: binary", Holidays, Binary,
             QStringLiteral("Это не текст: в строке 1 байт 7F.")},
            {"holidays: NUL in a line", Holidays,
             QByteArray("01.01\r\n08.0\x00"
                        "3\r\n",
                        13),
             QStringLiteral("Это не текст: в строке 2 байт 00.")},
            {"holidays: empty", Holidays, QByteArray(), QStringLiteral("Он пуст.")},
            {"holidays: a schedule file", Holidays, scheduleFile(),
             QStringLiteral("Записей в нём 108, а праздников не больше 16.")},
            {"holidays: a short schedule file", Holidays, scheduleFile(5),
             QStringLiteral("В нём нет ни одной даты «дд.мм», а строка 1 — «Январь».")},
            {"holidays: a settings file", Holidays, settingsFile(),
             QStringLiteral("В нём нет ни одной даты «дд.мм», а строка 1 — "
                            "«[Настройки программы]».")},
            {"holidays: other text", Holidays, "Hello\n",
             QStringLiteral("В нём нет ни одной даты «дд.мм», а строка 1 — «Hello».")},
            {"pulse: binary", Pulse, Binary, QStringLiteral("Это не текст: в строке 1 байт 7F.")},
            {"pulse: empty", Pulse, QByteArray(), QStringLiteral("Он пуст.")},
            {"pulse: a schedule file", Pulse, scheduleFile(), noKey},
            {"display: a holiday file", DisplayPageIndex, HolidayFile, noKey},
            {"display: the port settings file", DisplayPageIndex,
             "[Options]\r\nPort=1\r\nSpeed=3\r\n", noKey},
            {"display: other text", DisplayPageIndex, "Dear operator,\r\nkey=value\r\n", noKey},
            {"display: missing", DisplayPageIndex, "<missing>", QString()},
        };
        for (const auto& row : rows)
            QTest::newRow(row.name) << row.page << row.file << row.reason;
    }

    // The box names the file and what is wrong; the page and the file stay as they were.
    void refusedFiles() {
        QFETCH(int, page);
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        Window w;
        w.start();
        // A start without errors means the only box after the load is the refusal.
        QVERIFY(w.errors().isEmpty());
        // Touching comes before the snapshot, so a redraw that brings back the model's contents
        // shows up as a change.
        touchPage(w, page);
        const QString before = pageState(w, page);
        const QString path = w.path(QStringLiteral("chosen.txt"));
        // The sentinel leaves chosen.txt absent, so opening it fails.
        if (file != "<missing>")
            w.writeFile(QStringLiteral("chosen.txt"), file);

        loadThroughTheWindow(w, page, path);

        // The box shows the path with native separators, so the expected text uses them too.
        const QString shownPath = QDir::toNativeSeparators(path);
        // For an empty file on the holiday page this yields "Файл «…chosen.txt» не является файлом
        // праздничных дней.\nОн пуст."
        const QString message =
            reason.isEmpty() ? QStringLiteral("Cannot open file ") + shownPath
                             : QStringLiteral("Файл «%1» не является %2.\n%3")
                                   .arg(shownPath, QString::fromUtf8(kindName(page)), reason);
        // Exactly one box for each refusal, not one per problem found.
        QCOMPARE(w.errors(), QStringList{message});
        QVERIFY(w.errors().first().section(u'\n', 0, 0).contains(shownPath));
        // The state includes the touched cell, so this fails on a redraw as well as on a changed
        // model or control.
        QCOMPARE(pageState(w, page), before);
        if (file != "<missing>")
            QCOMPARE(w.readFile(QStringLiteral("chosen.txt")), file);
        // A refusal sends nothing to the meter.
        QVERIFY(w.requests().isEmpty());
    }

    void acceptedOddFiles_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QByteArray>("file");
        // Schedule and holiday rows leave this empty; their result is checked against the model
        // and grids instead.
        QTest::addColumn<QString>("shown"); // settings pages: the controls after the load

        const struct {
            const char* name;
            int page;
            QByteArray file;
            QString shown;
        } rows[] = {
            // Missing lines are empty.
            {"schedule: three lines, odd entries, lone LF", Schedule,
             cp(QStringLiteral("Январь\nВс 25:00 5\nПн 07:00 1 22:0\n")), QString()},
            {"schedule: blank lines after the 108th", Schedule, scheduleFile() + "\r\n \r\n\t\r\n",
             QString()},
            {"schedule: UTF-8 with mark", Schedule,
             "\xEF\xBB\xBF" + ScheduleModel::defaultLines().join(QStringLiteral("\r\n")).toUtf8(),
             QString()},
            {"schedule: UTF-8 without mark", Schedule,
             ScheduleModel::defaultLines().mid(0, 20).join(u'\n').toUtf8(), QString()},
            // An older version stored a time typed as "7:00" like this.
            {"schedule: empty day lines and a ragged one", Schedule,
             cp(QStringLiteral("Январь\r\n\r\n  \r\nВт 7:00  122:00 2\r\n")), QString()},
            {"holidays: odd dates and a slip among dates", Holidays,
             "32.13\r\n00.00\r\n1.1\r\n 29.02 \r\n07.11.2006\r\n*\r\n\r\nkak est\r\n", QString()},
            {"holidays: every place empty, blank lines after the 16th", Holidays,
             QByteArray("\r\n").repeated(16) + "\r\n \r\n", QString()},
            {"holidays: UTF-8 without mark", Holidays,
             QStringLiteral("01.01\r\nпраздник\r\n").toUtf8(), QString()},
            // Only another page's section: every key of this page takes its reading default.
            {"display: only the tariff section", DisplayPageIndex,
             cp(QStringLiteral("[Управление тарифами]\r\nКоличество тарифов=3\r\n")),
             QStringLiteral("00000000 0 0 0 0")},
            {"pulse: a note and one key, UTF-8 without mark", Pulse,
             QStringLiteral("подготовлено для ТП-5\n[Импульсный выход и лимиты]\n"
                            "Лимит мощности=12a\n")
                 .toUtf8(),
             QStringLiteral("0 12a 0000")},
        };
        // Each row's name becomes the data tag QtTest reports.
        for (const auto& row : rows)
            QTest::newRow(row.name) << row.page << row.file << row.shown;
    }

    // Loaded as without a check: the model or list takes the file's lines, the grids show them
    // (the cell touched before is redrawn), the controls take the file's keys.
    void acceptedOddFiles() {
        QFETCH(int, page);
        QFETCH(QByteArray, file);
        QFETCH(QString, shown);
        Window w;
        w.start();
        // The touch comes before the load, so the loaded page must overwrite the touched cell or
        // control.
        touchPage(w, page);
        w.writeFile(QStringLiteral("chosen.txt"), file);
        // Expected lines come from the same line reader as the loader and are read before the
        // load; CRLF, lone LF and a UTF-8 mark are handled there.
        const QStringList lines = loadLines(w.path(QStringLiteral("chosen.txt")));

        loadThroughTheWindow(w, page, w.path(QStringLiteral("chosen.txt")));

        QCOMPARE(w.errors(), QStringList());
        TMainForm& form = *w.form;
        switch (page) {
        case Schedule: {
            QCOMPARE(form.TabSheet1->TarRas.lines(), lines);
            auto* grid = child<StringGrid>(form.TabSheet1, "StringGrid1");
            for (int row = 1; row <= 8; ++row) {
                // The grid shows the day lines of the first month, one grid row per day line.
                const DayCells cells = cellsOfDayLine(form.TabSheet1->TarRas.dayLine(0, row - 1));
                for (int point = 0; point < 8; ++point) {
                    // Point p fills columns 2p+1 and 2p+2; point 2 of row 3 is column 5, the cell
                    // touchPage changed.
                    QCOMPARE(grid->cell(2 * point + 1, row), cells[point].time);
                    QCOMPARE(grid->cell(2 * point + 2, row), cells[point].tariff);
                }
            }
            break;
        }
        case Holidays: {
            // Only as many entries as the file has lines are compared; with eighteen lines,
            // entries must equal the first sixteen, so nothing past place 16 is kept.
            QCOMPARE(form.TabSheet10->Prazdn.entries().mid(0, lines.size()), lines.mid(0, 16));
            // Place 16 is column 8 of StringGrid5, the touched cell; lines.value gives an empty
            // string past the file's end, so unfilled places must show empty.
            for (int place = 1; place <= 16; ++place)
                QCOMPARE(
                    child<StringGrid>(form.TabSheet10, place <= 8 ? "StringGrid2" : "StringGrid5")
                        ->cell((place - 1) % 8 + 1, 1),
                    lines.value(place - 1));
            break;
        }
        default:
            // For the pulse row this is "0 12a 0000": the radio index, the limit "12a" taken as
            // written, and the third control's default.
            QCOMPARE(pageState(w, page), shown);
        }
    }
};

QTEST_MAIN(TestFileChecks)
#include "tst_file_checks.moc"
