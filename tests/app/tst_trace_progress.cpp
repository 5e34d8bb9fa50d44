// The operator's comforts around the exchange: the trace window, the progress box of a long
// operation with its cancel, input made during an operation, and Ctrl+Tab between the pages.
#include "app/page_table.h"
#include "app/progress.h"
#include "app/trace_window.h"
#include "base/cp1251.h"
#include "files/profile_export.h"
#include "params/connection_page.h"
#include "params/journal_page.h"
#include "params/report_page.h"
#include "params/schedule_page.h"
#include "protocol/command_catalogue.h"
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

// A plan as the line would see it: command and request length of each exchange, "34/8".
QStringList planned(const std::vector<ExchangePlan>& plan) {
    QStringList out;
    for (const ExchangePlan& run : plan)
        for (int i = 0; i < run.count; ++i)
            out << QStringLiteral("%1/%2")
                       .arg(run.command, 2, 16, QChar(u'0'))
                       .arg(run.requestBytes());
    return out;
}

QStringList sent(const Window& w) {
    QStringList out;
    for (const QByteArray& frame : w.meter.requests())
        out << QStringLiteral("%1/%2")
                   .arg(std::uint8_t(frame[4]), 2, 16, QChar(u'0'))
                   .arg(frame.size());
    return out;
}

// One exchange of a simulated run: its command, how long it took, whether it succeeded.
struct Step {
    std::uint8_t command;
    double ms;
    bool ok = true;
};

constexpr LineTiming At600{1, 0};

double plannedOf(std::uint8_t command, int requestBytes = 8) {
    return expectedExchangeMs(At600, command, requestBytes);
}

// `count` exchanges of a command, each taking `pace` times its planned time.
std::vector<Step> steps(std::uint8_t command, int count, double pace, bool ok = true) {
    return std::vector<Step>(std::size_t(count), Step{command, pace * plannedOf(command), ok});
}

} // namespace

Q_DECLARE_METATYPE(std::vector<orvital::ExchangePlan>)
Q_DECLARE_METATYPE(std::vector<Step>)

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

    // What each handler of the page-wide read and write, the report and the export send is what
    // their plans say, exchange by exchange: the estimate of the time left walks the plan.
    void handlerPlansMatchTheLine() {
        QStringList wrong;
        int checked = 0;
        for (const PageRow& row : pageTable()) {
            for (const bool write : {false, true}) {
                Window w;
                w.start();
                auto* page = w.form->findChild<MeterPage*>(QLatin1String(row.name));
                if (page == nullptr)
                    continue;
                // Every box ticked: a write sends all it can.
                if (write)
                    for (QCheckBox* box : page->findChildren<QCheckBox*>())
                        box->setChecked(true);
                const std::vector<PageStep> list = write ? page->writeSteps() : page->readSteps();
                for (const PageStep& step : list) {
                    w.meter.clearRequests();
                    try {
                        step.run();
                    } catch (const AppError&) {
                    }
                    const QStringList line = sent(w);
                    if (line.isEmpty())
                        continue; // nothing to write as the controls stand
                    ++checked;
                    const QStringList plan = planned(step.plan);
                    if (line != plan)
                        wrong << QStringLiteral("%1: sent %2, planned %3")
                                     .arg(QLatin1String(step.handler), line.join(u' '),
                                          plan.join(u' '));
                }
            }
        }
        for (const QString& line : wrong)
            qWarning("%s", qPrintable(line));
        QVERIFY(wrong.isEmpty());
        QVERIFY(checked > 40);
    }

    void reportAndExportPlansMatchTheLine_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("boxes"); // empty: all
        QTest::newRow("report, every group") << ReportPageIndex << QStringList();
        QTest::newRow("report, some groups") << ReportPageIndex << ReportBoxes;
        QTest::newRow("report, page reads and pairs")
            << ReportPageIndex
            << QStringList{"CheckBox39", "CheckBox41", "CheckBox42", "CheckBox53",
                           "CheckBox63", "CheckBox62", "CheckBox65"};
        QTest::newRow("export") << 14 << QStringList();
    }
    void reportAndExportPlansMatchTheLine() {
        QFETCH(int, page);
        QFETCH(QStringList, boxes);
        Window w;
        w.start();
        std::vector<ExchangePlan> plan;
        if (page == ReportPageIndex) {
            if (!boxes.isEmpty())
                tickOnly(w, boxes);
            w.showPage(page);
            auto* report = w.form->findChild<ReportPage*>(QStringLiteral("TabSheet2"));
            plan = reportPlan([report](const char* box) { return report->box(box)->isChecked(); });
        } else {
            w.showPage(page);
            plan = exportPlan(int(profileExportDays(w.clock.localNow().date()).size()));
        }
        w.meter.clearRequests();
        w.dialogs.queueFileAnswer(w.path(ReportName));
        w.form->SpeedButton2->click();
        QVERIFY(w.dialogs.boxes.empty());
        QCOMPARE(sent(w), planned(plan));
    }

    // The time left of a simulated run, measured against what was really left, at a few points:
    // the estimate follows the run's own pace, drops what a loop left out, and counts exchanges
    // repeated after a failure as time still to come.
    void timeLeftEstimate_data() {
        QTest::addColumn<std::vector<ExchangePlan>>("plan");
        QTest::addColumn<std::vector<Step>>("run");
        QTest::addColumn<double>("tolerance"); // of the time really left, at 1/4, 1/2 and 3/4
        const std::vector<ExchangePlan> journals{{64, 0x34}, {64, 0x35}, {64, 0x36}};
        auto concat = [](std::initializer_list<std::vector<Step>> parts) {
            std::vector<Step> all;
            for (const auto& part : parts)
                all.insert(all.end(), part.begin(), part.end());
            return all;
        };
        QTest::newRow("as planned")
            << journals << concat({steps(0x34, 64, 1), steps(0x35, 64, 1), steps(0x36, 64, 1)})
            << 1e-9;
        QTest::newRow("slower than planned")
            << journals
            << concat({steps(0x34, 64, 1.6), steps(0x35, 64, 1.6), steps(0x36, 64, 1.6)}) << 0.03;
        QTest::newRow("faster than planned")
            << journals
            << concat({steps(0x34, 64, 0.7), steps(0x35, 64, 0.7), steps(0x36, 64, 0.7)}) << 0.05;
        // Every fourth exchange fails once and is made again: a quarter more exchanges.
        std::vector<Step> repeats;
        for (const auto& run : journals)
            for (int i = 0; i < run.count; ++i) {
                if (i % 4 == 3)
                    repeats.push_back({run.command, plannedOf(run.command), false});
                repeats.push_back({run.command, plannedOf(run.command)});
            }
        QTest::newRow("more exchanges than planned") << journals << repeats << 0.03;
        // The first journal stops at its eleventh record, which fails; the plan overestimates. The
        // failure's time counts as slowness, so the estimate errs a little on the long side.
        QTest::newRow("a loop stops early") << journals
                                            << concat({steps(0x34, 10, 1), steps(0x34, 1, 1, false),
                                                       steps(0x35, 64, 1), steps(0x36, 64, 1)})
                                            << 0.03;
        // An exchange the plan does not hold (a page read run again) moves nothing on.
        QTest::newRow("an exchange beyond the plan")
            << std::vector<ExchangePlan>{{1, 0x21}, {96, 0x31}, {1, 0x69}}
            << concat({steps(0x21, 1, 1), steps(0x24, 1, 1), steps(0x31, 96, 1), steps(0x69, 1, 1)})
            << 0.03;
    }
    void timeLeftEstimate() {
        QFETCH(std::vector<ExchangePlan>, plan);
        QFETCH(std::vector<Step>, run);
        QFETCH(double, tolerance);
        TimeLeftEstimate estimate(plan, At600);
        QVERIFY(qAbs(estimate.remainingMs() - plannedMs(plan, At600)) < 1e-6);
        double elapsed = 0;
        double total = 0;
        for (const Step& step : run)
            total += step.ms;
        const std::size_t n = run.size();
        for (std::size_t i = 0; i < n; ++i) {
            elapsed += run[i].ms;
            estimate.exchanged(run[i].command, elapsed, run[i].ok);
            if (i + 1 == n / 4 || i + 1 == n / 2 || i + 1 == 3 * n / 4) {
                const double left = total - elapsed;
                QVERIFY2(qAbs(estimate.remainingMs() - left) <= tolerance * left + 1e-6,
                         qPrintable(QStringLiteral("after %1 of %2: %3 ms estimated, %4 ms left")
                                        .arg(i + 1)
                                        .arg(n)
                                        .arg(estimate.remainingMs())
                                        .arg(left)));
            }
        }
        QCOMPARE(estimate.remainingMs(), 0.0);
    }

    // Early in the run one slow exchange moves the estimate, but does not multiply it.
    void oneSlowExchangeEarly() {
        const std::vector<ExchangePlan> plan{{64, 0x34}};
        TimeLeftEstimate estimate(plan, At600);
        const double p = plannedOf(0x34);
        estimate.exchanged(0x34, p);
        estimate.exchanged(0x34, p + 10 * p); // a silent meter's ten-fold wait
        const double left = 62 * p;
        QVERIFY(estimate.remainingMs() > 1.5 * left);
        QVERIFY(estimate.remainingMs() < 3.5 * left);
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

    // The box shows the operation, the request's record and the time left. On a line whose bytes
    // take their time the run keeps to its plan: the time left is the planned time of the
    // records still to come.
    void progressOfTheJournalsRead() {
        Window w;
        w.port.setOptions({.lineTiming = true});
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

    // The request on the line at 10 bits a byte, then W = (T·9 + L·2)·factor + 30.
    void timeLeft_data() {
        QTest::addColumn<int>("speedIndex");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("requestBytes");
        QTest::addColumn<int>("left");
        QTest::addColumn<double>("perExchangeMs");
        QTest::addColumn<QString>("text");
        // 9600: 8 bytes = 8.333 ms, then 30 + 30 = 60 ms; 63 left = 4305 ms.
        QTest::newRow("journal 9600") << 5 << 0 << 0x36 << 8 << 63 << 60 + 8 * 10000.0 / 9600
                                      << QStringLiteral("Осталось около 5 с");
        // 300: 8 bytes = 266.67 ms, then 30·32 + 30 = 990 ms; 100 left = 125.67 s.
        QTest::newRow("journal 300") << 0 << 0 << 0x36 << 8 << 100 << 990 + 8 * 10000.0 / 300
                                     << QStringLiteral("Осталось около 2 мин 06 с");
        // 2400, T = 20: 7 bytes = 29.17 ms, then (180 + 14)·4 + 30 = 806 ms.
        QTest::newRow("write 2400 T20") << 3 << 20 << 0x00 << 7 << 1 << 806 + 7 * 10000.0 / 2400
                                        << QStringLiteral("Осталось около 1 с");
        QTest::newRow("nothing left") << 5 << 0 << 0x21 << 7 << 0 << 58 + 7 * 10000.0 / 9600
                                      << QStringLiteral("Осталось около 0 с");
        // 57600 is no faster in the pre-wait than 9600.
        QTest::newRow("57600") << 8 << 0 << 0x37 << 11 << 1 << 92 + 11 * 10000.0 / 57600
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
