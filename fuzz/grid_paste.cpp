// The schedule and holiday grids taking arbitrary text every way an operator brings it in: pasted
// into the cell editor (Ctrl+V, Shift+Insert, the editor's own menu), set into the editor,
// dropped on it, typed, committed by an input method, the schedule's own copy and paste of cell
// blocks, a change of month, the editor's keys; then the models read the grids back (the
// schedule model TarRas, the holiday list Prazdn) and both files are saved. Each cell ends up as
// one line of a line file, so no cell, no open editor, no model line and no holiday entry may
// ever hold a CR or LF, and saving the files shows no error box. Nothing the schedule grid takes
// in may be lost on its way into the model: once every editor is closed, each schedule cell holds
// a text the model keeps (an edit or a paste of any other is refused), and the month shown, as the
// model gives it back, goes to the meter byte for byte as the grid would send it.
//
// Input: up to 24 operations, each a byte (the grid: % 3, schedule, holidays 1..8, holidays
// 9..16; the kind: / 3 % 13) followed by what the kind takes: a cell, a text (a length byte and
// UTF-8 bytes), a key.
#include "page_env.h"

#include "params/holiday_page.h"
#include "params/schedule_page.h"
#include "widgets/drop_down_combo_box.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <array>
#include <memory>

namespace {

using namespace orvital;
using fuzz::check;

constexpr int MaxOperations = 24;
constexpr std::size_t MaxText = 40;

enum Kind {
    Select,
    OpenEditor,
    Type,
    CtrlV,
    ShiftInsert,
    MenuPaste,
    SetText,
    Drop,
    InputMethod,
    Key,
    EditMode,
    Month,
    CopyPaste,
    Kinds
};

// Keys an operator presses in a grid or its editor.
constexpr std::pair<Qt::Key, Qt::KeyboardModifier> Keys[] = {
    {Qt::Key_Return, Qt::NoModifier},    {Qt::Key_Escape, Qt::NoModifier},
    {Qt::Key_Tab, Qt::NoModifier},       {Qt::Key_Z, Qt::ControlModifier},
    {Qt::Key_C, Qt::ControlModifier},    {Qt::Key_X, Qt::ControlModifier},
    {Qt::Key_A, Qt::ControlModifier},    {Qt::Key_Home, Qt::NoModifier},
    {Qt::Key_End, Qt::ShiftModifier},    {Qt::Key_Left, Qt::NoModifier},
    {Qt::Key_Right, Qt::NoModifier},     {Qt::Key_Down, Qt::NoModifier},
    {Qt::Key_F2, Qt::NoModifier},        {Qt::Key_Delete, Qt::NoModifier},
    {Qt::Key_Backspace, Qt::NoModifier}, {Qt::Key_Y, Qt::ControlModifier},
};

class Target {
public:
    Target()
        : schedule_(env_.page<SchedulePage>("TabSheet1")),
          holidays_(env_.page<HolidayPage>("TabSheet10")) {
        // Both pages in one active window, so the grids' menu shortcuts work as in the program.
        auto* layout = new QHBoxLayout(&window_);
        layout->addWidget(&schedule_);
        layout->addWidget(&holidays_);
        window_.show();
        QApplication::setActiveWindow(&window_);
        QCoreApplication::processEvents();
        scheduleState_ = fuzz::WidgetSnapshot(&schedule_);
        holidayState_ = fuzz::WidgetSnapshot(&holidays_);
        lines_ = schedule_.TarRas;
        entries_ = holidays_.Prazdn;
    }

    void run(fuzz::Input& in) {
        reset();
        for (int n = 0; n < MaxOperations && in.left() > 0; ++n) {
            const std::uint8_t op = in.byte();
            StringGrid* grid = grids()[op % 3];
            operate(Kind(op / 3 % Kinds), grid, in);
            betweenActions();
            checkNoLineBreak();
        }
        // The operator finishes the edit in progress; the models take the grids.
        for (StringGrid* grid : grids())
            if (QLineEdit* editor = openEditor(grid))
                QTest::keyClick(editor, Qt::Key_Return);
        betweenActions();
        for (StringGrid* grid : grids())
            check(openEditor(grid) == nullptr, "Enter left a cell editor open");
        schedule_.SaveTarRas();
        holidays_.gridsToList();
        checkNoLineBreak();
        checkScheduleKept();
        check(schedule_.TarRas.size() == ScheduleModel::ModelLines, "the schedule lost its shape");
        check(holidays_.Prazdn.entries().size() == HolidayList::Places, "not 16 holiday places");
        for (const QString& entry : holidays_.Prazdn.entries())
            check(!fuzz::holdsLineBreak(entry), "a holiday entry holds a line break");
        save("TabSheet1", "TarRas.txt");
        save("TabSheet10", "Prazdn.txt");
        for (const auto& box : env_.dialogs.boxes)
            check(box.kind != ScriptedDialogs::BoxKind::Error, "an error box while pasting");
        // What the input made is let go before it ends, so the fuzzer's leak check meets an
        // input that frees what it takes.
        reset();
    }

private:
    fuzz::PageEnv env_;
    SchedulePage& schedule_;
    HolidayPage& holidays_;
    QWidget window_;
    fuzz::WidgetSnapshot scheduleState_;
    fuzz::WidgetSnapshot holidayState_;
    ScheduleModel lines_;
    HolidayList entries_;

    std::array<StringGrid*, 3> grids() const {
        return {schedule_.StringGrid1, holidays_.StringGrid2, holidays_.StringGrid5};
    }

    static QLineEdit* openEditor(StringGrid* grid) {
        for (QLineEdit* editor : grid->findChildren<QLineEdit*>())
            if (editor->isVisible())
                return editor;
        return nullptr;
    }

    // Where keys and text go: the open editor, else the grid.
    static QWidget* focusOf(StringGrid* grid) {
        QWidget* target = openEditor(grid);
        if (target == nullptr)
            target = grid;
        target->setFocus();
        return target;
    }

    // What the window's event loop does before the operator's next action: the cell editor's
    // Enter commits and closes the editor by a queued call, and the grids are painted with what
    // they now hold. The closed editors' deferred deletes are let through only when asked for by
    // name outside any event loop, as the loop itself does when control comes back to it.
    static void betweenActions() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void reset() {
        for (StringGrid* grid : grids())
            if (QLineEdit* editor = openEditor(grid))
                QTest::keyClick(editor, Qt::Key_Escape);
        env_.beginInput();
        scheduleState_.restore();
        holidayState_.restore();
        schedule_.TarRas = lines_;
        holidays_.Prazdn = entries_;
        // The program's own copy buffer: one cell, as after a copy of the cell selected now.
        schedule_.Copy1Click();
        QGuiApplication::clipboard()->clear();
        betweenActions();
    }

    void operate(Kind kind, StringGrid* grid, fuzz::Input& in) {
        switch (kind) {
        case Select: {
            const int fc = grid->fixedCols();
            const int fr = grid->fixedRows();
            const int left = fc + in.byte() % (grid->colCount() - fc);
            const int top = fr + in.byte() % (grid->rowCount() - fr);
            const int right = left + in.byte() % (grid->colCount() - left);
            const int bottom = top + in.byte() % (grid->rowCount() - top);
            if (openEditor(grid) == nullptr)
                grid->setSelection({left, top, right, bottom});
            break;
        }
        case OpenEditor:
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_F2);
            if (QLineEdit* editor = openEditor(grid))
                editor->setCursorPosition(in.byte() % (editor->text().size() + 1));
            break;
        case Type: {
            QWidget* target = focusOf(grid);
            const QString text = in.text(MaxText);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
            QCoreApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
            QCoreApplication::sendEvent(target, &release);
            break;
        }
        case CtrlV:
        case ShiftInsert: {
            QGuiApplication::clipboard()->setText(in.text(MaxText));
            QWidget* target = focusOf(grid);
            if (kind == CtrlV)
                QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
            else
                QTest::keyClick(target, Qt::Key_Insert, Qt::ShiftModifier);
            break;
        }
        case MenuPaste:
            QGuiApplication::clipboard()->setText(in.text(MaxText));
            if (QLineEdit* editor = openEditor(grid)) {
                const std::unique_ptr<QMenu> menu(editor->createStandardContextMenu());
                for (QAction* item : menu->actions())
                    // Qt names the item from 6.5 on; before, only its text tells it.
                    if ((item->objectName() == QLatin1String("edit-paste") ||
                         item->text().startsWith(QLatin1String("&Paste"))) &&
                        item->isEnabled())
                        item->trigger();
            }
            break;
        case SetText: {
            const QString text = in.text(MaxText);
            if (QLineEdit* editor = openEditor(grid))
                editor->setText(text);
            break;
        }
        case Drop: {
            const QString text = in.text(MaxText);
            const QByteArray itemData = in.bytes(in.byte() % 64);
            drop(grid, text, itemData);
            break;
        }
        case InputMethod: {
            const QString preedit = in.text(8);
            const QString commit = in.text(MaxText);
            const int replaceFrom = -int(in.byte() % 4);
            const int replaceLength = in.byte() % 4;
            QInputMethodEvent event(preedit, {});
            event.setCommitString(commit, replaceFrom, replaceLength);
            QCoreApplication::sendEvent(focusOf(grid), &event);
            break;
        }
        case Key: {
            const auto& key = Keys[in.byte() % std::size(Keys)];
            QTest::keyClick(focusOf(grid), key.first, key.second);
            break;
        }
        // The grid menu's items and the month list, under the window's guard as the program
        // runs them.
        case EditMode:
            schedule_.Edit10->trigger();
            break;
        case Month: {
            const int month = in.byte() % SchedulePage::Months;
            env_.ctx.run([this] { schedule_.ComboBox6DropDown(); });
            schedule_.ComboBox6->setCurrentIndex(month);
            env_.ctx.run([this] { schedule_.ComboBox6Change(); });
            break;
        }
        case CopyPaste:
            (in.byte() & 1 ? schedule_.Copy1 : schedule_.Paste1)->trigger();
            break;
        case Kinds:
            break;
        }
    }

    // A drop goes where the system's drag and drop would take it: to the widget under the
    // pointer, or the nearest one above it that accepts drops; none, nothing happens.
    static void drop(StringGrid* grid, const QString& text, const QByteArray& itemData) {
        QWidget* target = openEditor(grid);
        if (target == nullptr)
            target = grid->viewport();
        while (target && !target->acceptDrops())
            target = target->parentWidget();
        if (target == nullptr)
            return;
        QMimeData mime;
        mime.setText(text);
        // What a drag from another view brings along.
        mime.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), itemData);
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return;
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        if (!move.isAccepted())
            return;
        QDropEvent dropped(QPointF(at), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                           Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
    }

    void checkNoLineBreak() const {
        for (const StringGrid* grid : grids()) {
            for (int row = 0; row < grid->rowCount(); ++row)
                for (int col = 0; col < grid->colCount(); ++col)
                    check(!fuzz::holdsLineBreak(grid->cell(col, row)),
                          "a grid cell holds a line break");
            if (QLineEdit* editor = openEditor(const_cast<StringGrid*>(grid)))
                check(!fuzz::holdsLineBreak(editor->text()), "the cell editor holds a line break");
        }
        for (const QString& line : schedule_.TarRas.lines())
            check(!fuzz::holdsLineBreak(line), "a schedule line holds a line break");
    }

    void checkScheduleKept() const {
        const StringGrid& grid = *schedule_.StringGrid1;
        for (int dayType = 0; dayType < SchedulePage::DayTypes; ++dayType) {
            DayCells cells;
            for (int point = 0; point < SchedulePage::Points; ++point) {
                cells[point] = {grid.cell(2 * point + 1, dayType + 1),
                                grid.cell(2 * point + 2, dayType + 1)};
                check(isScheduleTimeText(cells[point].time), "a time cell holds no time");
                check(isScheduleTariffText(cells[point].tariff), "a tariff cell holds no tariff");
            }
            check(encodeDayBlock(schedule_.TarRas.dayCells(schedule_.month(), dayType)) ==
                      encodeDayBlock(cells),
                  "the model's day type would go to the meter otherwise than the grid's");
        }
    }

    void save(const char* pageName, const char* file) {
        const QString path = QDir(env_.folder.path()).filePath(QString::fromLatin1(file));
        env_.dialogs.queueFileAnswer(path);
        for (const PageRow& row : pageTable())
            if (QLatin1String(row.name) == QLatin1String(pageName))
                env_.ctx.run([&] { row.save(*env_.page(pageName), env_.files()); });
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Target* target = new Target;
    fuzz::Input in(data, size);
    target->run(in);
    return 0;
}
