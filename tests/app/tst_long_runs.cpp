// Long operations in the window: when their progress box comes up, "Отмена" during one slow
// exchange, and the window closed or the program told to end while one runs.
#include "params/connection_page.h"
#include "params/report_page.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <csignal>

using namespace orvital;
using test::Window;

namespace {

constexpr int JournalsPage = 11;
constexpr int ReportPageIndex = 13;
constexpr int ExportPageIndex = 14;

const QStringList ReportBoxes = {"CheckBox36", "CheckBox47", "CheckBox49", "CheckBox71"};
const QString ReportName = QStringLiteral("Отчёт.txt");

void tickOnly(Window& w, const QStringList& boxes) {
    w.showPage(ReportPageIndex);
    auto* page = w.form->findChild<ReportPage*>(QStringLiteral("TabSheet2"));
    for (QCheckBox* box : page->boxes())
        box->setChecked(boxes.contains(box->objectName()));
}

} // namespace

class TestLongRuns : public QObject {
    Q_OBJECT

private slots:
    // The report's and the export's box comes up only once a file is chosen: a save dialog
    // answered with "Отмена" leaves no box and nothing on the line.
    void progressBoxOnlyOnceAFileIsChosen_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("report, dialog cancelled") << ReportPageIndex << false;
        QTest::newRow("report, file chosen") << ReportPageIndex << true;
        QTest::newRow("export, dialog cancelled") << ExportPageIndex << false;
        QTest::newRow("export, file chosen") << ExportPageIndex << true;
    }
    void progressBoxOnlyOnceAFileIsChosen() {
        QFETCH(int, page);
        QFETCH(bool, chosen);
        Window w;
        w.start();
        w.showPage(page);
        if (page == ExportPageIndex)
            w.form->findChild<QCheckBox*>(QStringLiteral("CheckBox51"))->setChecked(true);
        w.meter.clearRequests();
        // Whatever the box shows first comes after the save dialog.
        std::size_t dialogsBeforeBox = 0;
        w.dialogs.onProgressUpdate = [&](int n) {
            if (n == 1)
                dialogsBeforeBox = w.dialogs.fileCalls.size();
        };
        w.dialogs.queueFileAnswer(chosen ? std::optional(w.path(QStringLiteral("out.txt")))
                                         : std::nullopt);
        w.form->SpeedButton2->click();
        QCOMPARE(w.dialogs.fileCalls.size(), std::size_t(1));
        QCOMPARE(int(w.dialogs.progressLogs.size()), chosen ? 1 : 0);
        QCOMPARE(w.meter.requests().empty(), !chosen);
        if (chosen) {
            QCOMPARE(dialogsBeforeBox, std::size_t(1));
            QVERIFY(!w.dialogs.progressLogs[0].open);
            QVERIFY(w.dialogs.progressLogs[0].updates.size() > 1);
        }
        QVERIFY(w.errors().isEmpty());
    }

    // "Отмена" pressed while a silent meter is awaited (about 7 s at 600 baud) ends that wait
    // within 100 ms as a failed exchange; nothing more goes on the line.
    void cancelDuringASilentWait_data() {
        QTest::addColumn<int>("spare");       // exchanges answered before the meter falls silent
        QTest::addColumn<int>("cancelAfter"); // ms into the silent exchange
        QTest::newRow("first exchange, in the pre-wait") << 0 << 300;
        QTest::newRow("twelfth exchange, in the reply polls") << 11 << 2500;
        QTest::newRow("second journal's first, late in the wait") << 64 << 6800;
    }
    void cancelDuringASilentWait() {
        QFETCH(int, spare);
        QFETCH(int, cancelAfter);
        Window w;
        w.start();
        QCOMPARE(w.form->TabSheet7->SpeedIndex, 1); // 600 baud
        w.showPage(JournalsPage);
        w.port.setOptions({.fault = VirtualMeterPort::Fault::Silent, .spareRequests = spare});
        w.meter.clearRequests();

        // The operator presses "Отмена" `cancelAfter` ms after the silent request went out; the
        // box learns of it whenever the window lets events run.
        std::int64_t silentFromUs = -1;
        std::int64_t cancelUs = -1;
        QTimer operatorActs;
        operatorActs.setInterval(0);
        QObject::connect(&operatorActs, &QTimer::timeout, [&] {
            if (silentFromUs < 0 && int(w.meter.requests().size()) == spare + 1)
                silentFromUs = w.clock.nowUs();
            if (silentFromUs >= 0 && cancelUs < 0 &&
                w.clock.nowUs() - silentFromUs >= cancelAfter * 1000) {
                cancelUs = w.clock.nowUs();
                w.dialogs.cancelAtUpdate = 1;
            }
        });
        operatorActs.start();
        w.form->BitBtn1Click();
        operatorActs.stop();

        QVERIFY(cancelUs >= 0);
        QVERIFY2(w.clock.nowUs() - cancelUs < 100'000,
                 qPrintable(QString::number(w.clock.nowUs() - cancelUs)));
        QCOMPARE(int(w.meter.requests().size()), spare + 1);
        QCOMPARE(w.status(), QStringLiteral("Обмен отменён"));
        QCOMPARE(w.form->statusPanel1->text(), spare < 64
                                                   ? QStringLiteral("Прочитано 0 из 3; отменено")
                                                   : QStringLiteral("Прочитано 1 из 3; отменено"));
        QVERIFY(!w.dialogs.progressLogs.at(0).open);
        QVERIFY(w.errors().isEmpty());
        QVERIFY(!w.form->link.cancelled());
    }

    // Closing the window, or a termination signal, during the report cancels it: the report
    // keeps the groups it finished (as after a cancel at the same point), the port settings are
    // saved, and the window closes. One signal is enough.
    void closeDuringAReport_data() {
        QTest::addColumn<int>("signal"); // 0: the window's close button
        QTest::newRow("close button") << 0;
#ifdef Q_OS_UNIX
        // Windows has no termination signals; its session's end is tst_program's.
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
#endif
    }
    void closeDuringAReport() {
        QFETCH(int, signal);
        const int finished = 30; // exchanges done when the end is asked for

        Window cancelled;
        cancelled.start();
        tickOnly(cancelled, ReportBoxes);
        cancelled.dialogs.cancelAtUpdate = finished + 1;
        cancelled.dialogs.queueFileAnswer(cancelled.path(ReportName));
        cancelled.form->SpeedButton2->click();

        Window w;
        w.start();
        closeOnTerminationSignals(*w.form);
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        tickOnly(w, ReportBoxes);
        w.meter.clearRequests();
        w.dialogs.onProgressUpdate = [&](int n) {
            if (n != finished + 1)
                return;
            if (signal == 0)
                w.form->close();
            else
                ::raise(signal);
        };
        w.dialogs.queueFileAnswer(w.path(ReportName));
        w.form->SpeedButton2->click();
#ifdef Q_OS_UNIX
        for (int sig : {SIGINT, SIGTERM, SIGHUP})
            ::signal(sig, SIG_DFL);
#endif

        QVERIFY(!w.form->isVisible());
        // A signal is taken in the next exchange's wait, whose request is already out.
        QCOMPARE(int(w.meter.requests().size()), finished + (signal == 0 ? 0 : 1));
        QVERIFY(!w.readFile(ReportName).isEmpty());
        QCOMPARE(w.readFile(ReportName), cancelled.readFile(ReportName));
        QVERIFY(w.readFile(QStringLiteral("config/Brenvik.ini")).startsWith("[Options]\r\nPort="));
        QVERIFY(w.errors().isEmpty());
        QVERIFY(!w.dialogs.progressLogs.at(0).open);
        // The operator who pressed the close button is told what the report lacks, as after a
        // cancel; a signal or the session's end has nobody to press OK, so no box holds it up.
        QVERIFY(!cancelled.dialogs.boxes.empty());
        if (signal == 0) {
            QCOMPARE(int(w.dialogs.boxes.size()), int(cancelled.dialogs.boxes.size()));
            QCOMPARE(w.dialogs.boxes.back().text, cancelled.dialogs.boxes.back().text);
        } else {
            QCOMPARE(int(w.dialogs.boxes.size()), 0);
        }
    }

    // A box already open when a termination signal comes would wait for an operator who may not
    // be there, and hold the shut-down with it: the signal answers it, and the window closes.
    void signalAnswersAnOpenBox() {
#ifndef Q_OS_UNIX
        QSKIP("POSIX termination signals; Windows' session end is shown by tst_program");
#else
        Window w;
        w.start();
        closeOnTerminationSignals(*w.form);
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Конфигуратор"),
                        QStringLiteral("Открытое окно сообщения"), QMessageBox::Ok, w.form.get());
        bool answeredByTest = false;
        QTimer::singleShot(0, [] { ::raise(SIGTERM); });
        QTimer::singleShot(5000, &box, [&] {
            answeredByTest = true;
            box.reject();
        });
        box.exec();
        for (int sig : {SIGINT, SIGTERM, SIGHUP})
            ::signal(sig, SIG_DFL);
        QVERIFY(!answeredByTest);
        QVERIFY(!w.form->isVisible());
        QVERIFY(w.readFile(QStringLiteral("config/Brenvik.ini")).startsWith("[Options]\r\nPort="));
#endif
    }
};

QTEST_MAIN(TestLongRuns)
#include "tst_long_runs.moc"
