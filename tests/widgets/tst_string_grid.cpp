/*
 * Exercises StringGrid, a grid of text cells with fixed heading rows and columns, through QtTest:
 * small grids are built, driven with simulated mouse and key events, and their cells, selection,
 * editor, hooks and clipboard output are checked. Most tests start from scheduleGrid, a 17 × 9
 * grid sized to show every cell without scrolling; the copy tests start from twoDays, a filled 5 ×
 * 3 grid. The grid's own calls take (column, row), while its model's index takes (row, column), so
 * every test that reaches into the model swaps the order. Widgets that get simulated input are
 * first shown and activated through showActive. The clipboard is shared by the whole system, so
 * each clipboard check sets or clears it before reading.
 */
#include "base/error.h"
#include "widgets/string_grid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

using namespace orvital;

// Registers GridRect and its optional with the meta-type system, so QTest::addColumn and QFETCH
// can carry them through the data tables.
Q_DECLARE_METATYPE(orvital::GridRect)
Q_DECLARE_METATYPE(std::optional<orvital::GridRect>)

namespace orvital {
// Lets a failing QCOMPARE print a GridRect as {Left, Top, Right, Bottom}. QtTest finds this
// overload in the type's own namespace and frees the string it returns.
char* toString(const GridRect& rect) {
    return QTest::toString(QStringLiteral("{%1, %2, %3, %4}")
                               .arg(rect.Left)
                               .arg(rect.Top)
                               .arg(rect.Right)
                               .arg(rect.Bottom));
}
} // namespace orvital

namespace {

// Runs the action and returns the message of the RangeError it throws. When it throws none, the
// result is an empty string, so a comparison with the expected message fails. Any other exception
// passes through to the test.
QString rangeErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const RangeError& error) {
        return error.message();
    }
    return QString();
}

// The layout of the schedule grid: a fixed column of day names, 8 × (time, tariff) columns.
std::unique_ptr<StringGrid> scheduleGrid() {
    // Seventeen columns and nine rows, with one of each fixed: column 0 holds the day names and
    // row 0 the headings. That leaves columns 1 to 16 and rows 1 to 8 for the schedule.
    auto grid = std::make_unique<StringGrid>(17, 9, 1, 1);
    grid->setScrollBars(StringGrid::ScrollBars::None);
    grid->setRowHeights(18);
    grid->setColWidth(0, 20);
    // Period p owns column 2p − 1 (time, 33 pixels) and column 2p (tariff, 12 pixels). For
    // example, p = 1 gives columns 1 and 2, and p = 8 gives columns 15 and 16.
    for (int p = 1; p <= 8; ++p) {
        grid->setColWidth(2 * p - 1, 33);
        grid->setColWidth(2 * p, 12);
    }
    // Sized to its hint and without scroll bars, the grid keeps every cell in view, so cellRect
    // and the paging keys work over the whole grid.
    grid->resize(grid->sizeHint());
    return grid;
}

// Shows the widget and makes its window the active one. Pending events then run, so the show and
// the activation are done before the test sends any input.
void showActive(QWidget* widget) {
    widget->show();
    QApplication::setActiveWindow(widget->window());
    QCoreApplication::processEvents();
}

// Clicks the centre of a cell. cellRect is in viewport coordinates, so the event goes to the
// viewport rather than to the grid widget.
void clickCell(StringGrid& grid, int col, int row, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers, grid.cellRect(col, row).center());
}

// A real double click starts with a click; the view opens its editor only on the second press
// of the same cell.
void doubleClickCell(StringGrid& grid, int col, int row) {
    const QPoint centre = grid.cellRect(col, row).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, centre);
}

// Reads a colour from a rendering of the widget. grab renders at the device pixel ratio, so the
// logical point is scaled to find the same spot on a high-DPI screen.
QColor pixelAt(QWidget* widget, const QPoint& pos) {
    return widget->grab().toImage().pixelColor(pos * widget->devicePixelRatioF());
}

// The cell editor is a QLineEdit under the viewport, and this returns null when none has been
// made. A closed editor may stay behind hidden, which is why some checks also look at isVisible.
QLineEdit* openEditor(StringGrid& grid) {
    return grid.viewport()->findChild<QLineEdit*>();
}

} // namespace

// Each private slot is one test. A slot ending in _data fills a table of named rows, and QtTest
// runs the matching test once for each row.
class TestStringGrid : public QObject {
    Q_OBJECT

private slots:
    void addressing_data();
    void addressing();
    void everyCellIsItsOwn();
    void badShapesAreRejected_data();
    void badShapesAreRejected();
    void sizesCountTheGridLine();
    void setSelection_data();
    void setSelection();
    void mouseSelection_data();
    void mouseSelection();
    void fixedCellsAreNeverSelected();
    void keyboardStaysOffFixedCells_data();
    void keyboardStaysOffFixedCells();
    void editingOffRefusesEveryWayIn_data();
    void editingOffRefusesEveryWayIn();
    void setEditTextFiresOnEveryKeystroke();
    void editorStartsWithTheCellText_data();
    void editorStartsWithTheCellText();
    void editorDropsWhatFollowsALineBreak_data();
    void editorDropsWhatFollowsALineBreak();
    void switchingEditingOffEndsTheEdit();
    void fixedCellsAreNeverEditable();
    void rightClickShowsMenuAndKeepsSelection();
    void menuShortcutsWorkInTheGrid();
    void endEditCheck_data();
    void endEditCheck();
    void cellClickedSignal();
    void cellPainterHook();
    void fixedCellsStayWhenScrolled();
    void rowCountChanges();
    void tableText_data();
    void tableText();
    void copyKeys();
};

// Rows for a 17 × 9 grid: columns 0 to 16 and rows 0 to 8 can be addressed, fixed cells included.
// One step past either end, or below zero, cannot.
void TestStringGrid::addressing_data() {
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("inside");

    QTest::newRow("fixed corner") << 0 << 0 << true;
    QTest::newRow("heading of the fixed row") << 16 << 0 << true;
    QTest::newRow("heading of the fixed column") << 0 << 8 << true;
    QTest::newRow("first ordinary cell") << 1 << 1 << true;
    QTest::newRow("last cell") << 16 << 8 << true;
    QTest::newRow("column past the end") << 17 << 1 << false;
    QTest::newRow("row past the end") << 1 << 9 << false;
    QTest::newRow("negative column") << -1 << 0 << false;
    QTest::newRow("negative row") << 0 << -1 << false;
}

void TestStringGrid::addressing() {
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(bool, inside);
    StringGrid grid(17, 9, 1, 1);

    // A valid cell starts empty and holds whatever is set in it. An invalid one refuses both
    // reading and writing with the same RangeError message.
    if (inside) {
        QCOMPARE(grid.cell(col, row), QString());
        grid.setCell(col, row, QStringLiteral("Тчк.1"));
        QCOMPARE(grid.cell(col, row), QStringLiteral("Тчк.1"));
    } else {
        QCOMPARE(rangeErrorOf([&] { grid.setCell(col, row, QStringLiteral("x")); }),
                 QStringLiteral("Grid index out of bounds"));
        QCOMPARE(rangeErrorOf([&] { (void)grid.cell(col, row); }),
                 QStringLiteral("Grid index out of bounds"));
    }
}

void TestStringGrid::everyCellIsItsOwn() {
    // A non-square grid catches a row/column mix-up in the cell storage.
    StringGrid grid(3, 5, 1, 1);
    // Each cell gets its own "col,row" text, so two cells stored in one slot would both show the
    // later text.
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 5; ++row)
            grid.setCell(col, row, QStringLiteral("%1,%2").arg(col).arg(row));
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 5; ++row)
            QCOMPARE(grid.cell(col, row), QStringLiteral("%1,%2").arg(col).arg(row));
    // What the view shows comes from the same cells.
    QCOMPARE(grid.model()->data(grid.model()->index(4, 2)).toString(), QStringLiteral("2,4"));
}

// Each row breaks one rule of the constructor: at least one non-fixed column and one non-fixed
// row, at least one column, and no negative fixed count. For example, 2 columns with 2 fixed
// leaves no ordinary column.
void TestStringGrid::badShapesAreRejected_data() {
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("fixedCols");
    QTest::addColumn<int>("fixedRows");

    QTest::newRow("all columns fixed") << 2 << 3 << 2 << 1;
    QTest::newRow("all rows fixed") << 2 << 3 << 1 << 3;
    QTest::newRow("no columns") << 0 << 3 << 0 << 0;
    QTest::newRow("negative fixed rows") << 2 << 3 << 0 << -1;
}

void TestStringGrid::badShapesAreRejected() {
    QFETCH(int, cols);
    QFETCH(int, rows);
    QFETCH(int, fixedCols);
    QFETCH(int, fixedRows);
    // The constructor itself throws, so a grid of a bad shape is never made.
    QVERIFY_THROWS_EXCEPTION(RangeError, StringGrid(cols, rows, fixedCols, fixedRows));
}

void TestStringGrid::sizesCountTheGridLine() {
    auto grid = scheduleGrid();
    QCOMPARE(grid->colWidth(1), 33);
    QCOMPARE(grid->colWidth(2), 12);
    QCOMPARE(grid->rowHeight(3), 18);
    // 20 + 8 × 33 + 8 × 12 pixels of cells and 17 grid lines, 9 rows of 18 and 9 lines.
    const int frame = 2 * grid->frameWidth();
    // Worked through: 20 + 264 + 96 = 380 pixels of cells plus 17 one-pixel lines across, and 9 ×
    // (18 + 1) = 171 pixels down. The frame adds its width on both sides.
    QCOMPARE(grid->sizeHint(), QSize(380 + 17 + frame, 9 * 19 + frame));
    // A new default width overrides the widths set per column before it: the fixed column's 20 and
    // the last tariff column's 12 both become 50.
    grid->setDefaultColWidth(50);
    QCOMPARE(grid->colWidth(0), 50);
    QCOMPARE(grid->colWidth(16), 50);
}

// Rectangles are {Left, Top, Right, Bottom}. They must lie in columns 1 to 16 and rows 1 to 8,
// with Left ≤ Right and Top ≤ Bottom, and each rejected row breaks one of these rules.
void TestStringGrid::setSelection_data() {
    QTest::addColumn<GridRect>("rect");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("one cell") << GridRect{3, 2, 3, 2} << true;
    QTest::newRow("whole non-fixed area") << GridRect{1, 1, 16, 8} << true;
    QTest::newRow("block") << GridRect{2, 3, 5, 4} << true;
    QTest::newRow("reaches the fixed column") << GridRect{0, 1, 2, 2} << false;
    QTest::newRow("reaches the fixed row") << GridRect{1, 0, 2, 2} << false;
    QTest::newRow("past the last column") << GridRect{1, 1, 17, 2} << false;
    QTest::newRow("past the last row") << GridRect{1, 1, 2, 9} << false;
    QTest::newRow("corners swapped") << GridRect{4, 1, 2, 2} << false;
}

void TestStringGrid::setSelection() {
    QFETCH(GridRect, rect);
    QFETCH(bool, accepted);
    auto grid = scheduleGrid();
    grid->setRangeSelect(true);
    // Before any selection is made, the grid stands on the first ordinary cell, {1, 1, 1, 1}.
    QCOMPARE(grid->selection(), (GridRect{1, 1, 1, 1}));

    if (accepted) {
        grid->setSelection(rect);
        QCOMPARE(grid->selection(), rect);
        // An accepted block moves the current cell to its bottom-right corner; for {2, 3, 5, 4}
        // that is column 5, row 4.
        QCOMPARE(grid->currentCol(), rect.Right);
        QCOMPARE(grid->currentRow(), rect.Bottom);
    } else {
        // A refused block throws and leaves the earlier selection in place.
        QVERIFY_THROWS_EXCEPTION(RangeError, grid->setSelection(rect));
        QCOMPARE(grid->selection(), (GridRect{1, 1, 1, 1}));
    }
}

// Every gesture starts from a click on (2, 2). It then ends on (5, 4), or takes one step right and
// one down with Shift held. With range selection off, the selection follows the last cell alone.
void TestStringGrid::mouseSelection_data() {
    QTest::addColumn<bool>("rangeSelect");
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<GridRect>("expected");

    QTest::newRow("range: shift-click") << true << "shift-click" << GridRect{2, 2, 5, 4};
    QTest::newRow("range: drag") << true << "drag" << GridRect{2, 2, 5, 4};
    QTest::newRow("range: shift+arrows") << true << "shift-arrows" << GridRect{2, 2, 3, 3};
    // Control adds no second block: it extends the one rectangle like Shift.
    QTest::newRow("range: ctrl-click") << true << "ctrl-click" << GridRect{2, 2, 5, 4};
    QTest::newRow("single: shift-click") << false << "shift-click" << GridRect{5, 4, 5, 4};
    QTest::newRow("single: drag") << false << "drag" << GridRect{5, 4, 5, 4};
    QTest::newRow("single: shift+arrows") << false << "shift-arrows" << GridRect{3, 3, 3, 3};
}

void TestStringGrid::mouseSelection() {
    QFETCH(bool, rangeSelect);
    QFETCH(QString, gesture);
    QFETCH(GridRect, expected);
    auto grid = scheduleGrid();
    grid->setRangeSelect(rangeSelect);
    showActive(grid.get());

    clickCell(*grid, 2, 2);
    QCOMPARE(grid->selection(), (GridRect{2, 2, 2, 2}));
    QWidget* viewport = grid->viewport();
    if (gesture == "shift-click") {
        clickCell(*grid, 5, 4, Qt::ShiftModifier);
    } else if (gesture == "ctrl-click") {
        clickCell(*grid, 5, 4, Qt::ControlModifier);
    } else if (gesture == "drag") {
        QTest::mousePress(viewport, Qt::LeftButton, {}, grid->cellRect(2, 2).center());
        // The move event is built by hand so that it carries the held left button in its button
        // state, as a real drag does.
        QMouseEvent move(QEvent::MouseMove, grid->cellRect(5, 4).center(),
                         viewport->mapToGlobal(grid->cellRect(5, 4).center()), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, grid->cellRect(5, 4).center());
    } else {
        // From (2, 2), Shift+Right then Shift+Down reach (3, 3). That gives the block {2, 2, 3, 3}
        // in range mode, and the single cell (3, 3) otherwise.
        QTest::keyClick(grid.get(), Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(grid.get(), Qt::Key_Down, Qt::ShiftModifier);
    }
    QCOMPARE(grid->selection(), expected);
}

void TestStringGrid::fixedCellsAreNeverSelected() {
    auto grid = scheduleGrid();
    grid->setRangeSelect(true);
    showActive(grid.get());
    grid->setSelection({3, 3, 4, 4});

    // A click on a heading, or on the corner, changes nothing.
    clickCell(*grid, 0, 5);
    clickCell(*grid, 5, 0);
    clickCell(*grid, 0, 0, Qt::ShiftModifier);
    // None of the three clicks reached the block, although a plain click on an ordinary cell would
    // have moved it.
    QCOMPARE(grid->selection(), (GridRect{3, 3, 4, 4}));

    // Dragging from a cell into the headings never brings them into the block.
    QWidget* viewport = grid->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, grid->cellRect(2, 2).center());
    QMouseEvent move(QEvent::MouseMove, grid->cellRect(0, 0).center(),
                     viewport->mapToGlobal(grid->cellRect(0, 0).center()), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, grid->cellRect(0, 0).center());
    // The drag's exact end is left open; the test only requires that the block never takes in
    // column 0 or row 0.
    const GridRect rect = grid->selection();
    QVERIFY(rect.Left >= 1 && rect.Top >= 1);
    const QAbstractItemModel* model = grid->model();
    // The selection model takes (row, column), so these three are the corner, the heading over
    // column 2 and the day cell of row 2.
    QVERIFY(!grid->selectionModel()->isSelected(model->index(0, 0)));
    QVERIFY(!grid->selectionModel()->isSelected(model->index(0, 2)));
    QVERIFY(!grid->selectionModel()->isSelected(model->index(2, 0)));
}

// Each row gives the key, its modifiers as an int, the starting cell and the cell where the
// current cell must end up. Home and End stop at columns 1 and 16, and with Ctrl they go to (1, 1)
// or (16, 8). Page Up from row 6 stops at row 1, because the whole grid is in view.
void TestStringGrid::keyboardStaysOffFixedCells_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("startCol");
    QTest::addColumn<int>("startRow");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");

    QTest::newRow("up from the first row") << int(Qt::Key_Up) << 0 << 3 << 1 << 3 << 1;
    QTest::newRow("left from the first column") << int(Qt::Key_Left) << 0 << 1 << 4 << 1 << 4;
    QTest::newRow("down") << int(Qt::Key_Down) << 0 << 3 << 1 << 3 << 2;
    QTest::newRow("down from the last row") << int(Qt::Key_Down) << 0 << 3 << 8 << 3 << 8;
    QTest::newRow("right from the last column") << int(Qt::Key_Right) << 0 << 16 << 2 << 16 << 2;
    QTest::newRow("home") << int(Qt::Key_Home) << 0 << 9 << 5 << 1 << 5;
    QTest::newRow("end") << int(Qt::Key_End) << 0 << 9 << 5 << 16 << 5;
    QTest::newRow("ctrl+home") << int(Qt::Key_Home) << int(Qt::ControlModifier) << 9 << 5 << 1 << 1;
    QTest::newRow("ctrl+end") << int(Qt::Key_End) << int(Qt::ControlModifier) << 9 << 5 << 16 << 8;
    QTest::newRow("page up") << int(Qt::Key_PageUp) << 0 << 4 << 6 << 4 << 1;
}

void TestStringGrid::keyboardStaysOffFixedCells() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, startCol);
    QFETCH(int, startRow);
    QFETCH(int, col);
    QFETCH(int, row);
    auto grid = scheduleGrid();
    showActive(grid.get());
    grid->setSelection({startCol, startRow, startCol, startRow});

    // The int columns are turned back into Qt's key and modifier types for the click.
    QTest::keyClick(grid.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(grid->currentCol(), col);
    QCOMPARE(grid->currentRow(), row);
    // A move without Shift leaves a one-cell selection on the new current cell.
    QCOMPARE(grid->selection(), (GridRect{col, row, col, row}));
}

// These are the four ways an operator or the program can start an edit: a printable key, F2, a
// double click and QAbstractItemView::edit.
void TestStringGrid::editingOffRefusesEveryWayIn_data() {
    QTest::addColumn<QString>("attempt");
    QTest::newRow("typing") << "typing";
    QTest::newRow("F2") << "F2";
    QTest::newRow("double click") << "double click";
    QTest::newRow("edit()") << "edit()";
}

void TestStringGrid::editingOffRefusesEveryWayIn() {
    QFETCH(QString, attempt);
    auto grid = scheduleGrid();
    showActive(grid.get());
    grid->setCell(1, 1, QStringLiteral("07:00"));
    grid->setSelection({1, 1, 1, 1});
    int calls = 0;
    grid->onSetEditText([&](int, int, const QString&) { ++calls; });

    // Each way is tried first with editing off and then with it on, on the same grid. The second
    // pass shows that the gesture itself would have opened an editor.
    for (bool on : {false, true}) {
        grid->setEditing(on);
        if (attempt == "typing") {
            QTest::keyClicks(grid.get(), QStringLiteral("9"));
        } else if (attempt == "F2") {
            QTest::keyClick(grid.get(), Qt::Key_F2);
        } else if (attempt == "double click") {
            doubleClickCell(*grid, 1, 1);
        } else {
            // With editing off, Qt's edit reports the refusal with this warning. ignoreMessage
            // hides the warning, and the test fails if it never comes.
            if (!on)
                QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
            grid->edit(grid->model()->index(1, 1));
        }
        QLineEdit* editor = openEditor(*grid);
        if (!on) {
            QVERIFY2(!editor, "an editor opened with editing off");
            // The refused key or click changed no text and called no handler.
            QCOMPARE(grid->cell(1, 1), QStringLiteral("07:00"));
            QCOMPARE(calls, 0);
        } else {
            // The same gesture does open the editor once editing is on.
            QVERIFY(editor);
        }
    }
}

void TestStringGrid::setEditTextFiresOnEveryKeystroke() {
    auto grid = scheduleGrid();
    showActive(grid.get());
    grid->setCell(3, 2, QStringLiteral("07:00"));
    grid->setSelection({3, 2, 3, 2});
    grid->setEditing(true);

    // One record for each onSetEditText call, including what the grid's cell held at that moment.
    struct Call {
        int col;
        int row;
        QString text;
        QString stored;
    };
    std::vector<Call> calls;
    grid->onSetEditText([&](int col, int row, const QString& text) {
        calls.push_back({col, row, text, grid->cell(col, row)});
    });

    // The first key opens the editor on the current cell and replaces its text; the rest go
    // to the editor, where the operator's keys go once it has the focus.
    QTest::keyClicks(grid.get(), QStringLiteral("2"));
    QLineEdit* editor = openEditor(*grid);
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("2:30"));
    QTest::keyClick(editor, Qt::Key_Backspace);

    // Worked through: "2" replaces "07:00", "2:30" then grows it one character at a time to
    // "22:30", and Backspace takes it back to "22:3". That is one call per keystroke, six in all.
    const QStringList expected = {"2", "22", "22:", "22:3", "22:30", "22:3"};
    QCOMPARE(int(calls.size()), int(expected.size()));
    for (std::size_t i = 0; i < calls.size(); ++i) {
        QCOMPARE(calls[i].col, 3);
        QCOMPARE(calls[i].row, 2);
        QCOMPARE(calls[i].text, expected[qsizetype(i)]);
        // The page reads the grid in its handler, so the cell holds the text already.
        QCOMPARE(calls[i].stored, expected[qsizetype(i)]);
    }
    // Storing on every keystroke does not disturb the editor's cursor.
    QTest::keyClick(editor, Qt::Key_Left);
    // With the cursor moved one step left in "22:3", the "0" lands before the "3" and gives
    // "22:03". A cursor pushed to the end by the store would have given "22:30".
    QTest::keyClicks(editor, QStringLiteral("0"));
    QCOMPARE(grid->cell(3, 2), QStringLiteral("22:03"));

    // Finishing the edit keeps the text and fires nothing more.
    const std::size_t before = calls.size();
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate closes its editor through the event loop
    QCOMPARE(grid->cell(3, 2), QStringLiteral("22:03"));
    QCOMPARE(calls.size(), before);
    QVERIFY(!openEditor(*grid) || !openEditor(*grid)->isVisible());
}

void TestStringGrid::editorStartsWithTheCellText_data() {
    QTest::addColumn<QString>("gesture");
    QTest::newRow("F2") << "F2";
    QTest::newRow("double click") << "double click";
}

void TestStringGrid::editorStartsWithTheCellText() {
    QFETCH(QString, gesture);
    auto grid = scheduleGrid();
    showActive(grid.get());
    grid->setCell(5, 3, QStringLiteral("08:15"));
    grid->setSelection({5, 3, 5, 3});
    grid->setEditing(true);
    int calls = 0;
    grid->onSetEditText([&](int, int, const QString&) { ++calls; });

    // Both ways open the editor on the current cell (5, 3), which holds "08:15".
    if (gesture == "F2")
        QTest::keyClick(grid.get(), Qt::Key_F2);
    else
        doubleClickCell(*grid, 5, 3);
    QLineEdit* editor = openEditor(*grid);
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("08:15"));
    // Opening the editor is no change of the text.
    QCOMPARE(calls, 0);
}

// Columns: how the text comes in, the cell's text beforehand, the editor's cursor (−1 selects
// all), the incoming text and the expected editor text. Worked through: "XY" with the cursor at 1
// and "ab\ncd" pasted keeps "ab", giving "XabY". Over a selected "07:00", "\r\n08:00" has nothing
// before its break, so the editor is left empty.
void TestStringGrid::editorDropsWhatFollowsALineBreak_data() {
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("incoming");
    QTest::addColumn<QString>("after");
    // A cell copied from a spreadsheet comes with CR LF.
    QTest::newRow("Ctrl+V, CR LF at the end") << "Ctrl+V"
                                              << "" << 0 << "23.02\r\n"
                                              << "23.02";
    QTest::newRow("Shift+Insert, LF inside") << "Shift+Insert"
                                             << "" << 0 << "ab\ncd"
                                             << "ab";
    QTest::newRow("editor's menu, lone CR") << "menu"
                                            << "" << 0 << "12:00\rjunk"
                                            << "12:00";
    QTest::newRow("into the middle, the text after the cursor stays") << "Ctrl+V"
                                                                      << "XY" << 1 << "ab\ncd"
                                                                      << "XabY";
    QTest::newRow("over a selection") << "Ctrl+V"
                                      << "07:00" << -1 << "\r\n08:00"
                                      << "";
    QTest::newRow("without a line break, whole") << "Shift+Insert"
                                                 << "1" << 1 << "0:45"
                                                 << "10:45";
    QTest::newRow("set by the program") << "setText"
                                        << "" << 0 << "a\r\nb\nc"
                                        << "a";
}

// A grid cell's text ends up as one line of a line file: text that reaches the cell editor keeps
// only what comes before its first line break, whichever way it comes in.
void TestStringGrid::editorDropsWhatFollowsALineBreak() {
    QFETCH(QString, gesture);
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(QString, incoming);
    QFETCH(QString, after);
    auto grid = scheduleGrid();
    showActive(grid.get());
    grid->setCell(3, 2, before);
    grid->setSelection({3, 2, 3, 2});
    grid->setEditing(true);
    QStringList reported;
    grid->onSetEditText([&](int, int, const QString& text) { reported.append(text); });
    // F2 opens the editor without changing the text, so the handler has seen nothing before the
    // paste.
    QTest::keyClick(grid.get(), Qt::Key_F2);
    QLineEdit* editor = openEditor(*grid);
    QVERIFY(editor);
    if (cursor < 0)
        editor->selectAll();
    else
        editor->setCursorPosition(cursor);
    // The paste reads the system clipboard, and this check makes sure the platform took the text
    // before the test depends on it.
    QGuiApplication::clipboard()->setText(incoming);
    QCOMPARE(QGuiApplication::clipboard()->text(), incoming);

    if (gesture == "Ctrl+V") {
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    } else if (gesture == "Shift+Insert") {
        QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier);
    } else if (gesture == "menu") {
        const std::unique_ptr<QMenu> menu(editor->createStandardContextMenu());
        // Qt names the item from 6.5 on; before, only its (untranslated) text tells it.
        const QList<QAction*> items = menu->actions();
        const auto paste = std::find_if(items.begin(), items.end(), [](const QAction* item) {
            return item->objectName() == QLatin1String("edit-paste") ||
                   item->text().startsWith(QLatin1String("&Paste"));
        });
        // The trigger only does something when the paste item is found and enabled.
        QVERIFY(paste != items.end() && (*paste)->isEnabled());
        (*paste)->trigger();
    } else {
        // Text set by the program goes through the same cut at the first line break as pasted
        // text.
        editor->setText(incoming);
    }

    QCOMPARE(editor->text(), after);
    if (gesture == "setText") {
        // Not an edit of the operator's: the cell keeps its text until one comes.
        QVERIFY(reported.isEmpty());
        QCOMPARE(grid->cell(3, 2), before);
    } else {
        // A paste counts as one change by the operator: it is reported once with the cut text and
        // stored in the cell.
        QCOMPARE(reported, QStringList{after});
        QCOMPARE(grid->cell(3, 2), after);
    }
    // Committing with Return keeps the cut text in the cell, including text from the program's
    // setText.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(grid->cell(3, 2), after);
}

void TestStringGrid::switchingEditingOffEndsTheEdit() {
    auto grid = scheduleGrid();
    showActive(grid.get());
    grid->setSelection({1, 4, 1, 4});
    grid->setEditing(true);
    // The first key "1" opens the editor and replaces the empty cell's text; "0:45" then makes it
    // "10:45".
    QTest::keyClicks(grid.get(), QStringLiteral("1"));
    QLineEdit* editor = openEditor(*grid);
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("0:45"));

    // Turning editing off while the editor is open closes it and keeps what was typed, not the
    // earlier text.
    grid->setEditing(false);
    QCoreApplication::processEvents();
    QVERIFY(!openEditor(*grid) || !openEditor(*grid)->isVisible());
    QCOMPARE(grid->cell(1, 4), QStringLiteral("10:45"));
    QVERIFY(!grid->editing());
    // With editing off, a typed key neither opens an editor nor changes the cell.
    QTest::keyClicks(grid.get(), QStringLiteral("5"));
    QCOMPARE(grid->cell(1, 4), QStringLiteral("10:45"));
}

void TestStringGrid::fixedCellsAreNeverEditable() {
    auto grid = scheduleGrid();
    grid->setEditing(true);
    grid->setCell(0, 1, QStringLiteral("Вс"));
    const QAbstractItemModel* model = grid->model();
    // Each pair is (column, row): the corner, a day name in the fixed column and a heading in the
    // fixed row. The model index takes them as (row, column).
    for (const auto& [col, row] : {std::pair{0, 0}, {0, 1}, {3, 0}}) {
        const Qt::ItemFlags flags = model->flags(model->index(row, col));
        QVERIFY(!(flags & Qt::ItemIsEditable));
        QVERIFY(!(flags & Qt::ItemIsSelectable));
    }
    // The ordinary cell (1, 1) is editable, so the flags separate fixed cells from ordinary ones
    // rather than editing off from on.
    QVERIFY(model->flags(model->index(1, 1)) & Qt::ItemIsEditable);
    QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
    // Model index (1, 0) is row 1, column 0, which is a fixed day cell: Qt warns and opens no
    // editor.
    grid->edit(model->index(1, 0));
    QVERIFY(!openEditor(*grid));
    QCOMPARE(grid->cell(0, 1), QStringLiteral("Вс"));
}

void TestStringGrid::rightClickShowsMenuAndKeepsSelection() {
    auto grid = scheduleGrid();
    grid->setRangeSelect(true);
    QMenu menu;
    QAction* edit = menu.addAction(QStringLiteral("Edit"));
    grid->setPopupMenu(&menu);
    showActive(grid.get());
    grid->setSelection({2, 2, 4, 3});

    // The right click lands on a cell outside the selected block, (10, 7).
    const QPoint elsewhere = grid->cellRect(10, 7).center();
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, elsewhere);
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, elsewhere);
    QContextMenuEvent event(QContextMenuEvent::Mouse, elsewhere,
                            grid->viewport()->mapToGlobal(elsewhere));
    QApplication::sendEvent(grid->viewport(), &event);

    // The menu is visible as soon as the event returns, so it opens without a blocking loop of its
    // own. The right click also did not move the selected block.
    QVERIFY(menu.isVisible());
    QCOMPARE(grid->selection(), (GridRect{2, 2, 4, 3}));
    QSignalSpy triggered(edit, &QAction::triggered);
    // The menu is hidden first, and its action still fires when triggered directly.
    menu.hide();
    edit->trigger();
    QCOMPARE(triggered.count(), 1);

    // Without a menu a right click is just ignored.
    grid->setPopupMenu(nullptr);
    QContextMenuEvent again(QContextMenuEvent::Mouse, elsewhere,
                            grid->viewport()->mapToGlobal(elsewhere));
    QApplication::sendEvent(grid->viewport(), &again);
    QVERIFY(!menu.isVisible());
}

void TestStringGrid::menuShortcutsWorkInTheGrid() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The grid sits beside a button in one window, so the focus can be moved away from it.
    auto* grid = new StringGrid(4, 3, 1, 1);
    auto* button = new QPushButton(QStringLiteral("other"));
    layout->addWidget(grid);
    layout->addWidget(button);
    QMenu menu;
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    grid->setPopupMenu(&menu);
    // An item added after the menu was given to the grid counts as well.
    QAction* paste = menu.addAction(QStringLiteral("Paste"));
    paste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    QSignalSpy copied(copy, &QAction::triggered);
    QSignalSpy pasted(paste, &QAction::triggered);
    showActive(&window);

    grid->setFocus();
    QCoreApplication::processEvents();
    // With the grid focused, each key reaches the menu action bound to it exactly once.
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(copied.count(), 1);
    QCOMPARE(pasted.count(), 1);

    // An open cell editor keeps the clipboard keys of a text field: Ctrl+C copies its selected
    // text and Ctrl+V pastes the first line of the system clipboard, and the menu hears neither.
    grid->setEditing(true);
    grid->setCell(1, 1, QStringLiteral("07:00"));
    grid->setSelection({1, 1, 1, 1});
    grid->setFocus();
    // F2 opens the editor on (1, 1), which holds "07:00".
    QTest::keyClick(grid, Qt::Key_F2);
    auto* editor = grid->findChild<QLineEdit*>();
    QVERIFY(editor && editor->isVisible());
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("07:00"));
    QGuiApplication::clipboard()->setText(QStringLiteral("12:30\r\nrest"));
    editor->selectAll();
    // Pasting "12:30\r\nrest" over the selected text leaves only "12:30", both in the editor and
    // in the cell.
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor->text(), QStringLiteral("12:30"));
    QCOMPARE(grid->cell(1, 1), QStringLiteral("12:30"));
    // The counts still stand at 1: neither key reached the menu while the editor had it.
    QCOMPARE(copied.count(), 1);
    QCOMPARE(pasted.count(), 1);
    grid->setEditing(false);

    // Elsewhere in the window the grid's shortcuts are not active.
    button->setFocus();
    QCoreApplication::processEvents();
    // With the focus on the button, Ctrl+C there leaves the copy action uncalled.
    QTest::keyClick(button, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(copied.count(), 1);
}

// Six ways to close the editor, each run once with the check accepting and once with it refusing.
// That makes twelve rows, named like "Tab, refused".
void TestStringGrid::endEditCheck_data() {
    QTest::addColumn<QString>("close");
    QTest::addColumn<bool>("accept");
    for (const char* close :
         {"Return", "Tab", "Escape", "another cell", "focus elsewhere", "editing off"}) {
        QTest::addRow("%s, accepted", close) << QString::fromLatin1(close) << true;
        QTest::addRow("%s, refused", close) << QString::fromLatin1(close) << false;
    }
}

// However the editor closes, a changed text is put to the check once; a refused one gives the cell
// its earlier text back and reports that as the latest change, so whoever stores the grid follows.
void TestStringGrid::endEditCheck() {
    QFETCH(QString, close);
    QFETCH(bool, accept);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new StringGrid(4, 3, 1, 1);
    auto* button = new QPushButton(QStringLiteral("other"));
    layout->addWidget(grid);
    layout->addWidget(button);
    showActive(&window);
    grid->setCell(2, 1, QStringLiteral("07:00"));
    grid->setSelection({2, 1, 2, 1});
    grid->setEditing(true);
    QStringList asked;
    // The check records the cell and the text it is asked about, and answers with the row's
    // verdict.
    grid->onEndEdit([&](int col, int row, const QString& text) {
        asked << QStringLiteral("%1,%2 %3").arg(col).arg(row).arg(text);
        return accept;
    });
    QStringList reported;
    grid->onSetEditText([&](int, int, const QString& text) { reported << text; });
    // No edit is open before F2, so openEdit is empty.
    QVERIFY(!grid->openEdit());

    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit* editor = openEditor(*grid);
    QVERIFY(editor);
    QVERIFY(grid->openEdit());
    QCOMPARE(grid->openEdit()->before, QStringLiteral("07:00"));
    // The cursor goes to the end without selecting, so Backspace turns "07:00" into "07:0".
    editor->end(false);
    QTest::keyClick(editor, Qt::Key_Backspace);
    // The earlier text stays the one the edit opened with, whatever is typed, and no check runs
    // while the editor is still open.
    QCOMPARE(grid->openEdit()->before, QStringLiteral("07:00"));
    QVERIFY(asked.isEmpty());

    if (close == "Return")
        QTest::keyClick(editor, Qt::Key_Return);
    else if (close == "Tab")
        QTest::keyClick(editor, Qt::Key_Tab);
    else if (close == "Escape")
        QTest::keyClick(editor, Qt::Key_Escape);
    else if (close == "another cell")
        clickCell(*grid, 3, 2);
    else if (close == "focus elsewhere")
        button->setFocus();
    else
        grid->setEditing(false);
    QCoreApplication::processEvents();

    // Whichever way the editor closed, the check ran exactly once with the changed text.
    QCOMPARE(asked, QStringList{QStringLiteral("2,1 07:0")});
    // Accepted, the cell keeps "07:0" and the only report is that keystroke. Refused, the cell is
    // back at "07:00" and a second report gives that text, so the last report always matches the
    // cell.
    const QString kept = accept ? QStringLiteral("07:0") : QStringLiteral("07:00");
    QCOMPARE(grid->cell(2, 1), kept);
    QCOMPARE(reported.last(), kept);
    QCOMPARE(reported.size(), accept ? 1 : 2);
    // A Tab opens the editor again on the same cell; closing it unchanged asks nothing.
    const QList<QLineEdit*> editors = grid->viewport()->findChildren<QLineEdit*>();
    // Only a visible editor counts, since a closed one may stay behind hidden.
    const auto visible = std::find_if(editors.begin(), editors.end(),
                                      [](const QLineEdit* e) { return e->isVisible(); });
    QCOMPARE(visible != editors.end(), close == "Tab");
    if (visible != editors.end()) {
        QLineEdit* again = *visible;
        // After the Tab, the reopened edit's earlier text is the kept one. Return without a change
        // then leaves the check's count at one.
        QCOMPARE(grid->openEdit()->before, kept);
        QTest::keyClick(again, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(asked.size(), 1);
    }
    // Every path ends with no edit open.
    QVERIFY(!grid->openEdit());
}

void TestStringGrid::cellClickedSignal() {
    auto grid = scheduleGrid();
    showActive(grid.get());
    // The spy records each cellClicked as its column and row.
    QSignalSpy clicked(grid.get(), &StringGrid::cellClicked);

    clickCell(*grid, 6, 3);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.takeFirst(), (QVariantList{6, 3}));
    // Clicking the selected cell again is a click too.
    clickCell(*grid, 6, 3);
    QCOMPARE(clicked.count(), 1);
    clicked.clear();

    // A click on the fixed day column emits nothing.
    clickCell(*grid, 0, 3);
    QCOMPARE(clicked.count(), 0);

    // Moving with a key is reported like a click: Down from (6, 3) gives (6, 4).
    QTest::keyClick(grid.get(), Qt::Key_Down);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.takeFirst(), (QVariantList{6, 4}));
    // A key that cannot move the cell selects nothing new.
    grid->setSelection({6, 8, 6, 8});
    QTest::keyClick(grid.get(), Qt::Key_Down);
    QCOMPARE(clicked.count(), 0);
    // Programmatic selection is not the operator's click.
    grid->setSelection({2, 2, 2, 2});
    QCOMPARE(clicked.count(), 0);
}

void TestStringGrid::cellPainterHook() {
    auto grid = scheduleGrid();
    // Row 0 gets text in every column, so the headings are drawn with content as well.
    for (int col = 0; col < 17; ++col)
        grid->setCell(col, 0, QStringLiteral("Т"));
    grid->setSelection({4, 4, 4, 4});
    showActive(grid.get());
    std::vector<std::pair<int, int>> painted;
    QColor brushOfSelected;
    QColor brushOfPlain;
    // The hook gets a painter set up for the cell, the cell's rectangle, and its column and row.
    // Returning true means it drew the cell itself; false leaves the default drawing.
    grid->setCellPainter([&](QPainter& painter, const QRect& rect, int col, int row) {
        painted.emplace_back(col, row);
        // The brush it is handed shows the cell's state: Highlight for the selected (4, 4) and
        // Base for its plain neighbour (5, 4).
        if (col == 4 && row == 4)
            brushOfSelected = painter.brush().color();
        if (col == 5 && row == 4)
            brushOfPlain = painter.brush().color();
        // Only (2, 3) is drawn by the hook, in red.
        if (col == 2 && row == 3) {
            painter.fillRect(rect, Qt::red);
            return true;
        }
        return false;
    });

    // One rendering of the whole grid. colourAt maps a cell centre from the viewport into the grid
    // and scales it by the device pixel ratio.
    const QImage image = grid->grab().toImage();
    auto colourAt = [&](int col, int row) {
        return image.pixelColor(
            grid->viewport()->mapTo(grid.get(), grid->cellRect(col, row).center()) *
            grid->devicePixelRatioF());
    };
    QCOMPARE(colourAt(2, 3), QColor(Qt::red));
    // Declining leaves the default drawing: the cell's own background.
    QCOMPARE(colourAt(2, 4), grid->palette().color(QPalette::Base));
    QCOMPARE(brushOfPlain, grid->palette().color(QPalette::Active, QPalette::Base));
    QCOMPARE(brushOfSelected, grid->palette().color(QPalette::Active, QPalette::Highlight));
    // Headings are never handed to the hook.
    for (const auto& [col, row] : painted)
        QVERIFY(col >= 1 && row >= 1);
    // The hook was called at least once, so the loop above did check something.
    QVERIFY(!painted.empty());
}

void TestStringGrid::fixedCellsStayWhenScrolled() {
    // A journal grid: numbers in a fixed column, headings in a fixed row, 65 rows.
    StringGrid grid(3, 65, 1, 1);
    grid.setScrollBars(StringGrid::ScrollBars::Vertical);
    grid.setRowHeights(18);
    grid.setCell(1, 0, QStringLiteral("Событие "));
    // The fixed column gets the row numbers, right-aligned in four places.
    for (int row = 1; row < 65; ++row)
        grid.setCell(0, row, QStringLiteral("%1").arg(row, 4));
    // Twelve rows of 19 pixels (18 plus a grid line) fit, so row 64 lies far out of view.
    grid.resize(200, 12 * 19);
    showActive(&grid);

    // Selecting the last row scrolls the view down to it.
    grid.setSelection({1, 64, 1, 64});
    QVERIFY(grid.verticalScrollBar()->value() > 0);
    QVERIFY(!grid.cellRect(1, 64).isEmpty());
    // The heading row is still where it was, and the point over it means the heading.
    QCOMPARE(grid.cellRect(1, 0).top(), 0);
    // Model index (0, 1) is the heading over column 1, so the fixed row is still under that point.
    QCOMPARE(grid.indexAt(QPoint(100, 5)), grid.model()->index(0, 1));
    const QColor heading = grid.palette().color(QPalette::Button);
    QCOMPARE(pixelAt(grid.viewport(), QPoint(160, 9)), heading); // a heading without text
    // Base differs from Button, so the pixel check would fail if an ordinary cell showed there.
    QVERIFY(grid.palette().color(QPalette::Base) != heading);

    // Walking up stops the cell right under the headings, never beneath them.
    for (int i = 0; i < 63; ++i) {
        // Sixty-three steps take the current cell from row 64 to row 1. After each step the
        // current row is on screen and starts below the heading row.
        QTest::keyClick(&grid, Qt::Key_Up);
        const QRect current = grid.cellRect(1, grid.currentRow());
        QVERIFY2(!current.isEmpty(), qPrintable(QString::number(grid.currentRow())));
        QVERIFY(current.top() >= grid.rowHeight(0));
    }
    QCOMPARE(grid.currentRow(), 1);

    // A click in the heading band never selects the row scrolled beneath it.
    grid.setSelection({2, 40, 2, 40});
    const GridRect before = grid.selection();
    // (100, 9) lies inside the 18-pixel heading row, over column 1.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(100, 9));
    QCOMPARE(grid.selection(), before);
}

void TestStringGrid::rowCountChanges() {
    StringGrid grid(3, 5, 1, 1);
    grid.setCell(1, 4, QStringLiteral("last"));
    grid.setCell(2, 2, QStringLiteral("kept"));
    grid.setRowHeights(18);
    grid.setSelection({1, 4, 1, 4});

    // Growing keeps the old cells, and the new rows start empty with the 18-pixel height set
    // before.
    grid.setRowCount(8);
    QCOMPARE(grid.rowCount(), 8);
    QCOMPARE(grid.model()->rowCount(), 8);
    QCOMPARE(grid.cell(1, 4), QStringLiteral("last"));
    QCOMPARE(grid.cell(2, 7), QString());
    QCOMPARE(grid.rowHeight(7), 18);

    // Shrinking to 3 drops rows 3 and 4 along with their text, so reading row 4 now throws.
    grid.setRowCount(3);
    QCOMPARE(grid.cell(2, 2), QStringLiteral("kept"));
    QVERIFY_THROWS_EXCEPTION(RangeError, (void)grid.cell(1, 4));
    // The selected row went away; the selection is still a real cell.
    const GridRect rect = grid.selection();
    QVERIFY(rect.Bottom <= 2 && rect.Top >= 1);

    // Growing back makes row 4 anew and empty; the dropped text does not return.
    grid.setRowCount(5);
    QCOMPARE(grid.cell(1, 4), QString());
    // One row would leave only the fixed row, which breaks the same rule the constructor keeps.
    // The refusal leaves the count at 5.
    QVERIFY_THROWS_EXCEPTION(RangeError, grid.setRowCount(1));
    QCOMPARE(grid.rowCount(), 5);
}

namespace {

// Two days of a schedule: a heading row over the switch times and tariffs, a column of day names.
std::unique_ptr<StringGrid> twoDays() {
    // Five columns and three rows with one fixed of each and range selection on. Every cell is
    // filled, the headings and day names included.
    auto grid = std::make_unique<StringGrid>(5, 3, 1, 1);
    const char* texts[3][5] = {{"", "Время", "Тариф", "Время", "Тариф"},
                               {"Пн", "07:00", "1", "23:00", "2"},
                               {"Вт", "07:30", "1", "22:00", "2"}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 5; ++col)
            grid->setCell(col, row, QString::fromUtf8(texts[row][col]));
    grid->setRangeSelect(true);
    return grid;
}

// The whole table as tableText gives it: every row ends in a line feed, the last one too. The
// empty corner makes the first line start with a tab.
const QString WholeTwoDays = QStringLiteral("\tВремя\tТариф\tВремя\tТариф\n"
                                            "Пн\t07:00\t1\t23:00\t2\n"
                                            "Вт\t07:30\t1\t22:00\t2\n");

} // namespace

void TestStringGrid::tableText_data() {
    // An empty optional stands for a selection cleared through the selection model.
    QTest::addColumn<std::optional<GridRect>>("selected"); // none: the selection cleared
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing selected") << std::optional<GridRect>() << WholeTwoDays;
    // A single selected cell is not a block, so the whole table is given.
    QTest::newRow("the current cell only")
        << std::optional<GridRect>(GridRect{3, 2, 3, 2}) << WholeTwoDays;
    // A block brings its headings and day names with it. Columns 1 and 2 of row 1 give two lines:
    // the corner with the two headings, then the day name with the two cells.
    QTest::newRow("one day's first switch") << std::optional<GridRect>(GridRect{1, 1, 2, 1})
                                            << QStringLiteral("\tВремя\tТариф\nПн\t07:00\t1\n");
    QTest::newRow("the second switch of both days")
        << std::optional<GridRect>(GridRect{3, 1, 4, 2})
        << QStringLiteral("\tВремя\tТариф\nПн\t23:00\t2\nВт\t22:00\t2\n");
    QTest::newRow("a column down") << std::optional<GridRect>(GridRect{1, 1, 1, 2})
                                   << QStringLiteral("\tВремя\nПн\t07:00\nВт\t07:30\n");
}

// The table as a spreadsheet pastes it: rows by line ends, cells by tabs, the headings included;
// a block of cells when the operator selected one, else everything.
void TestStringGrid::tableText() {
    QFETCH(std::optional<GridRect>, selected);
    QFETCH(QString, text);
    auto grid = twoDays();
    if (selected)
        grid->setSelection(*selected);
    else
        grid->selectionModel()->clearSelection();
    QCOMPARE(grid->tableText(), text);

    // A tab or a line end inside a cell would split it in the spreadsheet.
    grid->setCell(0, 1, QStringLiteral("П\tн\r\n"));
    // Worked through: "П\tн\r\n" becomes "П н  ", because the tab, the carriage return and the
    // line feed each turn into one space.
    QCOMPARE(grid->tableText(),
             QString(text).replace(QStringLiteral("Пн\t"), QStringLiteral("П н  \t")));
}

// Ctrl+C copies the table; a page's menu item on Ctrl+C keeps its key, and Ctrl+Insert copies
// the table there; an open editor copies its own text.
void TestStringGrid::copyKeys() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto owned = twoDays();
    // The layout makes the grid a child of the window, which deletes it, so the unique pointer
    // gives it up.
    StringGrid* grid = owned.release();
    layout->addWidget(grid);
    showActive(&window);
    grid->setSelection({1, 1, 2, 1});
    grid->setFocus();
    QCoreApplication::processEvents();

    // Clearing first makes sure the check sees the copy and not text left on the clipboard
    // earlier.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("\tВремя\tТариф\nПн\t07:00\t1\n"));

    QMenu menu;
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    QSignalSpy copied(copy, &QAction::triggered);
    // With a menu item bound to Ctrl+C, the key goes to that item: the item fires once and the
    // clipboard stays empty.
    grid->setPopupMenu(&menu);
    grid->selectionModel()->clearSelection();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(copied.count(), 1);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    // Ctrl+Insert is tried only where the platform counts it as a copy key. With the selection
    // cleared, it copies the whole table.
    if (QKeySequence::keyBindings(QKeySequence::Copy)
            .contains(QKeySequence(Qt::CTRL | Qt::Key_Insert))) {
        QTest::keyClick(grid, Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), WholeTwoDays);
    }
    // Ctrl+Insert did not reach the menu item.
    QCOMPARE(copied.count(), 1);
    grid->setPopupMenu(nullptr);

    grid->setEditing(true);
    // The editor opens on (3, 2), which holds "22:00". While it is open, Ctrl+C copies the
    // editor's selected text instead of the table.
    grid->setSelection({3, 2, 3, 2});
    QTest::keyClick(grid, Qt::Key_F2);
    auto* editor = grid->findChild<QLineEdit*>();
    QVERIFY(editor && editor->isVisible());
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("22:00"));
}

// Creates the application object the widgets need and runs every private slot of TestStringGrid in
// declaration order.
QTEST_MAIN(TestStringGrid)
#include "tst_string_grid.moc"
