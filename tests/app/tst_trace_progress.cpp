// The operator's comforts around the exchange: the trace window, the progress box of a long
// operation with its cancel, input made during an operation, and Ctrl+Tab between the pages.
#include "app/command_labels.h"
#include "app/progress.h"
#include "app/trace_window.h"
#include "base/cp1251.h"
#include "params/connection_page.h"
#include "params/journal_page.h"
#include "params/report_page.h"
#include "params/schedule_page.h"
#include "widgets/string_grid.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace orvital;
using test::Window;

namespace {

constexpr int JournalsPage = 11;
constexpr int ReportPageIndex = 13;

JournalPage& journals(Window& w) {
    return *w.form->findChild<JournalPage*>(QStringLiteral("TabSheet12"));
}

// Every cell of the three journal grids, row by row.
QStringList journalCells(Window& w) {
    QStringList cells;
    for (const StringGrid* grid :
         {journals(w).StringGrid6, journals(w).StringGrid9, journals(w).StringGrid10})
        for (int row = 0; row < grid->rowCount(); ++row)
            for (int col = 0; col < grid->colCount(); ++col)
                cells << grid->cell(col, row);
    return cells;
}

// The report page with only these boxes ticked.
void tickOnly(Window& w, const QStringList& boxes) {
    w.showPage(ReportPageIndex);
    auto* page = w.form->findChild<ReportPage*>(QStringLiteral("TabSheet2"));
    for (QCheckBox* box : page->boxes())
        box->setChecked(boxes.contains(box->objectName()));
}

QStringList warnings(const Window& w) {
    QStringList texts;
    for (const auto& box : w.dialogs.boxes)
        if (box.kind == ScriptedDialogs::BoxKind::Warning)
            texts << box.text;
    return texts;
}

void postClick(QWidget* target) {
    const QPointF at = QRectF(target->rect()).center();
    const QPointF global = target->mapToGlobal(at);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(
            target,
            new QMouseEvent(type, at, global, Qt::LeftButton,
                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                            Qt::NoModifier));
}

void postKey(QWidget* target, int key) {
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QCoreApplication::postEvent(target, new QKeyEvent(type, key, Qt::NoModifier));
}

const QStringList ReportBoxes = {"CheckBox36", "CheckBox47", "CheckBox49", "CheckBox71"};
const QString ReportName = QStringLiteral("Отчёт.txt");

} // namespace

class TestTraceProgress : public QObject {
    Q_OBJECT

private slots:
    // Each exchange of a page read is in the trace with what went over the line; closed, the
    // trace records nothing and the link has no observer.
    void traceListsThePageRead() {
        Window w;
        w.start();
        w.showPage(2);
        w.form->TraceButton->click();
        TraceWindow* trace = w.form->traceWindow();
        QVERIFY(trace && trace->isVisible());
        QCOMPARE(trace->windowTitle(), QStringLiteral("Журнал обмена"));
        QCOMPARE(w.form->TraceButton->toolTip(), QStringLiteral("Журнал обмена (F12)"));
        w.meter.clearRequests();
        w.form->BitBtn1->click();

        const ExchangeTrace& t = trace->trace();
        const auto& sent = w.meter.requests();
        QCOMPARE(t.size(), sent.size());
        QVERIFY(t.size() >= 3);
        for (std::size_t i = 0; i < t.size(); ++i) {
            QCOMPARE(t.at(i).request, sent[i]);
            QCOMPARE(t.at(i).verdict, QStringLiteral("Обмен состоялся"));
            QVERIFY(t.at(i).ok);
            QCOMPARE(t.at(i).reply.size(), ReplyLength(std::uint8_t(sent[i][4])));
            QVERIFY(t.at(i).durationUs > 0);
        }
        QCOMPARE(t.commandText(0), QStringLiteral("21 Чтение времени"));
        QVERIFY(t.line(0).contains(ExchangeTrace::hex(sent[0])));
        QCOMPARE(trace->table->model()->rowCount(), int(t.size()));

        const std::size_t traced = t.size();
        trace->close();
        QVERIFY(!w.form->link.observed());
        w.form->BitBtn1->click();
        QCOMPARE(w.meter.requests().size(), 2 * traced);
        QCOMPARE(t.size(), traced);
    }

    // The saved trace is the window's text in UTF-8, through the save dialog.
    void traceSave() {
        Window w;
        w.start();
        w.showPage(2);
        w.form->TraceButtonClick();
        w.form->BitBtn1->click();
        TraceWindow* trace = w.form->traceWindow();
        const QString path = w.path(QStringLiteral("trace.txt"));
        w.dialogs.queueFileAnswer(path);
        trace->saveButton->click();
        QVERIFY(w.errors().isEmpty());
        const QByteArray bytes = w.readFile(QStringLiteral("trace.txt"));
        QCOMPARE(bytes, trace->trace().text().toUtf8());
        QVERIFY(bytes.startsWith(QStringLiteral("Время\tКоманда\t").toUtf8()));
        QVERIFY(bytes.contains(QStringLiteral("Чтение времени").toUtf8()));
        QCOMPARE(bytes.count('\n'), int(trace->trace().size()) + 1);
        QCOMPARE(w.dialogs.fileCalls.back().kind, ScriptedDialogs::FileKind::Save);

        trace->clearButton->click();
        QCOMPARE(trace->trace().size(), std::size_t(0));
        QCOMPARE(trace->table->model()->rowCount(), 0);
    }

    // Cancel after the k-th exchange of the journals read leaves the grids exactly as a meter
    // that falls silent after k requests does, and nothing more goes on the line.
    void cancelJournals_data() {
        QTest::addColumn<int>("cancelAt");
        for (int k : {1, 12, 64, 65, 150, 191})
            QTest::addRow("after %d", k) << k;
    }
    void cancelJournals() {
        QFETCH(int, cancelAt);
        Window silent;
        silent.start();
        silent.showPage(JournalsPage);
        silent.port.setOptions(
            {.fault = VirtualMeterPort::Fault::Silent, .spareRequests = cancelAt});
        silent.form->BitBtn1->click();

        Window w;
        w.start();
        w.showPage(JournalsPage);
        w.meter.clearRequests();
        w.dialogs.cancelAtUpdate = cancelAt + 1; // the first update is the box's opening
        w.form->BitBtn1->click();

        QCOMPARE(int(w.meter.requests().size()), cancelAt);
        QCOMPARE(journalCells(w), journalCells(silent));
        QCOMPARE(w.status(), QStringLiteral("Обмен отменён"));
        QVERIFY(w.errors().isEmpty());
        QCOMPARE(int(w.dialogs.progressLogs.size()), 1);
        QVERIFY(!w.dialogs.progressLogs[0].open);
        QVERIFY(!w.form->link.cancelled());
        // The next read runs in full again.
        w.dialogs.cancelAtUpdate = 0;
        w.meter.clearRequests();
        w.form->BitBtn1->click();
        QCOMPARE(int(w.meter.requests().size()), 3 * 64);
    }

    // Cancel during the report: the file holds the groups done and the message names what is
    // missing, as after a meter that falls silent at the same request.
    void cancelReport_data() {
        QTest::addColumn<int>("cancelAt");
        for (int k : {1, 2, 4, 30, 68})
            QTest::addRow("after %d", k) << k;
    }
    void cancelReport() {
        QFETCH(int, cancelAt);
        Window silent;
        silent.start();
        tickOnly(silent, ReportBoxes);
        silent.port.setOptions(
            {.fault = VirtualMeterPort::Fault::Silent, .spareRequests = cancelAt});
        silent.dialogs.queueFileAnswer(silent.path(ReportName));
        silent.form->SpeedButton2->click();

        Window w;
        w.start();
        tickOnly(w, ReportBoxes);
        w.meter.clearRequests();
        w.dialogs.cancelAtUpdate = cancelAt + 1;
        w.dialogs.queueFileAnswer(w.path(ReportName));
        w.form->SpeedButton2->click();

        QCOMPARE(int(w.meter.requests().size()), cancelAt);
        QCOMPARE(w.readFile(ReportName), silent.readFile(ReportName));
        QCOMPARE(warnings(w), warnings(silent));
        QCOMPARE(warnings(w).size(), 1);
        QVERIFY(w.readFile(ReportName).startsWith(cp1251::encode(QStringLiteral("[Связь]"))));
    }

    // Cancel during the export keeps the file there was; the message names the days not read.
    void cancelExportKeepsTheOldFile() {
        Window w;
        const QString name = QStringLiteral("profile.txt");
        w.writeFile(name, QByteArrayLiteral("older export\r\n"));
        w.start();
        w.showPage(14);
        auto* enabled = w.form->findChild<QCheckBox*>(QStringLiteral("CheckBox51"));
        QVERIFY(enabled);
        enabled->setChecked(true);
        w.meter.clearRequests();
        w.dialogs.cancelAtUpdate = 10 + 1;
        w.dialogs.queueFileAnswer(w.path(name));
        w.form->SpeedButton2->click();
        QCOMPARE(int(w.meter.requests().size()), 10);
        QCOMPARE(w.readFile(name), QByteArrayLiteral("older export\r\n"));
        const QStringList texts = warnings(w);
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts[0].startsWith(QStringLiteral("Не прочитано: профиль мощности за ")));
        QVERIFY(texts[0].endsWith(QStringLiteral("\nВыгрузка отменена: файл не изменён.")));
    }

    // The box shows the operation, the request's record and the time left.
    void progressOfTheJournalsRead() {
        Window w;
        w.start();
        w.showPage(JournalsPage);
        w.form->BitBtn1->click();
        QCOMPARE(int(w.dialogs.progressLogs.size()), 1);
        const auto& log = w.dialogs.progressLogs[0];
        QCOMPARE(log.title, QStringLiteral("Чтение из счётчика: Журнал событий"));
        QCOMPARE(int(log.updates.size()), 1 + 3 * 64);
        const auto& twelfth = log.updates[2 * 64 + 12];
        QCOMPARE(twelfth.done, 2 * 64 + 12);
        QCOMPARE(twelfth.total, 3 * 64);
        const QStringList lines = twelfth.text.split(u'\n');
        QCOMPARE(lines.value(0), log.title);
        QCOMPARE(lines.value(1), QStringLiteral("Журнал команд: запись 12 из 64"));
        const LineTiming timing{w.form->TabSheet7->SpeedIndex, 0};
        QCOMPARE(lines.value(2), orvital::timeLeftText((3 * 64 - (2 * 64 + 12)) *
                                                       expectedExchangeMs(timing, 0x36, 8)));
        QCOMPARE(log.updates.back().text.split(u'\n').value(2),
                 QStringLiteral("Осталось около 0 с"));
    }

    // A short operation shows no box.
    void shortOperationWithoutBox() {
        Window w;
        w.start();
        w.form->TabSheet7->SpeedIndex = 5;
        w.showPage(2);
        w.form->BitBtn1->click();
        QVERIFY(w.dialogs.progressLogs.empty());
        QVERIFY(!w.form->link.observed());
    }

    void requestActivity_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("text");
        auto frame = [](std::initializer_list<int> bytes) {
            QByteArray out = QByteArray::fromHex("00000001");
            for (int b : bytes)
                out.append(char(b));
            return out;
        };
        QTest::newRow("command journal")
            << frame({0x36, 11, 0, 0}) << QStringLiteral("Журнал команд: запись 12 из 64");
        QTest::newRow("power journal first")
            << frame({0x34, 0, 0, 0})
            << QStringLiteral("Журнал включения/выключения: запись 1 из 64");
        QTest::newRow("month start")
            << frame({0x32, 11, 0, 0})
            << QStringLiteral("Показания на начало месяца: месяц 12 из 12");
        QTest::newRow("schedule read")
            << frame({0x31, 16 * 3 + 7, 0, 0})
            << QStringLiteral("Тарифное расписание: чтение, месяц 4, тип дня 8 из 8");
        QByteArray write = frame({0x11});
        write.append(QByteArray(16, '\0'));
        write.append(char(16 * 11 + 0));
        write.append(QByteArray(2, '\0'));
        QTest::newRow("schedule write")
            << write << QStringLiteral("Тарифное расписание: запись, месяц 12, тип дня 1 из 8");
        QTest::newRow("profile") << frame({0x37, 5, 0x11, 0x12, 0x26, 0, 0})
                                 << QStringLiteral("Профиль мощности: блок 6 из 6");
        QTest::newRow("plain read") << frame({0x21, 0, 0}) << QStringLiteral("Чтение времени");
        QTest::newRow("write by its journal name")
            << frame({0x02, 0, 0}) << QStringLiteral("Установка времени-даты");
        QTest::newRow("unknown") << frame({0x1B, 0, 0}) << QStringLiteral("Команда 1B");
    }
    void requestActivity() {
        QFETCH(QByteArray, request);
        QFETCH(QString, text);
        QCOMPARE(orvital::requestActivity(request), text);
    }

    // W = (T·9 + L·2)·factor + 30, plus request and reply on the line at 10 bits a byte.
    void timeLeft_data() {
        QTest::addColumn<int>("speedIndex");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("requestBytes");
        QTest::addColumn<int>("left");
        QTest::addColumn<double>("perExchangeMs");
        QTest::addColumn<QString>("text");
        // 9600: 30 + 30 = 60 ms, 23 bytes = 23.958 ms; 63 left = 5289.4 ms.
        QTest::newRow("journal 9600") << 5 << 0 << 0x36 << 8 << 63 << 60 + 23 * 10000.0 / 9600
                                      << QStringLiteral("Осталось около 6 с");
        // 300: 30·32 + 30 = 990 ms, 23 bytes = 766.67 ms; 100 left = 175.67 s.
        QTest::newRow("journal 300") << 0 << 0 << 0x36 << 8 << 100 << 990 + 23 * 10000.0 / 300
                                     << QStringLiteral("Осталось около 2 мин 56 с");
        // 2400, T = 20: (180 + 14)·4 + 30 = 806 ms, 14 bytes = 58.33 ms.
        QTest::newRow("write 2400 T20") << 3 << 20 << 0x00 << 7 << 1 << 806 + 14 * 10000.0 / 2400
                                        << QStringLiteral("Осталось около 1 с");
        QTest::newRow("nothing left") << 5 << 0 << 0x21 << 7 << 0 << 58 + 21 * 10000.0 / 9600
                                      << QStringLiteral("Осталось около 0 с");
        // 57600 is no faster in the pre-wait than 9600.
        QTest::newRow("57600") << 8 << 0 << 0x37 << 11 << 1 << 92 + 42 * 10000.0 / 57600
                               << QStringLiteral("Осталось около 1 с");
    }
    void timeLeft() {
        QFETCH(int, speedIndex);
        QFETCH(int, timeout);
        QFETCH(int, command);
        QFETCH(int, requestBytes);
        QFETCH(int, left);
        QFETCH(double, perExchangeMs);
        QFETCH(QString, text);
        const LineTiming timing{speedIndex, timeout};
        const double ms = expectedExchangeMs(timing, std::uint8_t(command), requestBytes);
        QVERIFY2(qAbs(ms - perExchangeMs) < 1e-6, qPrintable(QString::number(ms)));
        QCOMPARE(orvital::timeLeftText(left * ms), text);
    }

    void timeLeftTexts_data() {
        QTest::addColumn<double>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << QStringLiteral("Осталось около 0 с");
        QTest::newRow("a little") << 1.0 << QStringLiteral("Осталось около 1 с");
        QTest::newRow("59 s") << 59000.0 << QStringLiteral("Осталось около 59 с");
        QTest::newRow("just over 59 s") << 59001.0 << QStringLiteral("Осталось около 1 мин 00 с");
        QTest::newRow("hours in minutes")
            << 3725000.0 << QStringLiteral("Осталось около 62 мин 05 с");
    }
    void timeLeftTexts() {
        QFETCH(double, ms);
        QFETCH(QString, text);
        QCOMPARE(orvital::timeLeftText(ms), text);
    }

    // Clicks and keys queued while the journals read runs, and a click delivered in the middle of
    // it, start no second read, neither during it nor after it.
    void inputDuringAReadIsDropped_data() {
        QTest::addColumn<int>("speedIndex");
        QTest::addColumn<bool>("box");
        QTest::newRow("long, with the box") << 1 << true;
        QTest::newRow("short, without a box") << 8 << false;
    }
    void inputDuringAReadIsDropped() {
        QFETCH(int, speedIndex);
        QFETCH(bool, box);
        Window w;
        w.start();
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        w.form->TabSheet7->SpeedIndex = speedIndex;
        w.showPage(box ? JournalsPage : 2);
        w.form->BitBtn1->setFocus();
        auto operatorActs = [&w] {
            postClick(w.form->BitBtn1);
            postClick(w.form->BitBtn1);
            postKey(w.form->BitBtn1, Qt::Key_Space);
        };
        int updates = 0;
        w.dialogs.onProgressUpdate = [&](int n) {
            updates = n;
            if (n == 3) {
                operatorActs();
                // Delivered at once, as a nested event loop would.
                w.form->BitBtn1->click();
            }
        };
        if (!box)
            operatorActs(); // queued before the window's thread gets to them
        w.meter.clearRequests();
        w.form->BitBtn1Click();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(updates > 0, box);
        const int once = box ? 3 * 64 : 3;
        QCOMPARE(int(w.meter.requests().size()), once);

        // Afterwards the window takes clicks again.
        w.meter.clearRequests();
        postClick(w.form->BitBtn1);
        QCoreApplication::processEvents();
        QCOMPARE(int(w.meter.requests().size()), once);
    }

    // Ctrl+Tab and Ctrl+Shift+Tab turn the pages, from a grid with the focus too.
    void ctrlTab_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("back");
        QTest::addColumn<int>("to");
        QTest::newRow("forward from the schedule grid") << 4 << false << 5;
        QTest::newRow("back from the schedule grid") << 4 << true << 3;
        QTest::newRow("forward past the last page") << 14 << false << 0;
        QTest::newRow("back past the first page") << 0 << true << 14;
        QTest::newRow("forward from the journals") << JournalsPage << false << 12;
    }
    void ctrlTab() {
        QFETCH(int, from);
        QFETCH(bool, back);
        QFETCH(int, to);
        Window w;
        w.start();
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        w.showPage(from);
        QWidget* target = w.form->PageControl1;
        if (from == 4)
            target = w.form->TabSheet1->StringGrid1;
        else if (from == JournalsPage)
            target = journals(w).StringGrid10;
        target->setFocus();
        if (back)
            QTest::keyClick(target, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        else
            QTest::keyClick(target, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(w.form->PageControl1->activePageIndex(), to);
    }
};

QTEST_MAIN(TestTraceProgress)
#include "tst_trace_progress.moc"
