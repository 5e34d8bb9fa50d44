// The session log: every exchange of the window and of the command line's links in a file per
// day in the data folder, whether or not the trace window is open; 30 days kept; off through
// "Brenvik.ini"; a log that cannot be written never stops an exchange and says so once.
#include "app/session_log.h"
#include "app/trace_window.h"
#include "base/session_log.h"
#include "cli/link_session.h"
#include "params/access_page.h"
#include "params/connection_page.h"
#include "params/time_page.h"
#include "protocol/page_set.h"
#include "window_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

using namespace orvital;
using orvital::test::Window;

namespace {

const QDate Today(2026, 12, 11); // the test clock's day

QString logFolder(const Window& w) {
    return w.path(QStringLiteral("Журнал обмена"));
}

// The lines of a day's file, without the heading; none when there is no file.
QStringList logLines(const QString& folder, const QDate& day) {
    QFile f(QDir(folder).filePath(SessionLog::fileName(day)));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    if (lines.value(0) != SessionLog::heading() || lines.last() != QString())
        return {QStringLiteral("malformed")};
    lines.removeFirst();
    lines.removeLast();
    return lines;
}

QString hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

TraceWindow* openTrace(Window& w) {
    w.form->TraceButtonClick();
    return w.form->findChild<TraceWindow*>();
}

} // namespace

class TestSessionLog : public QObject {
    Q_OBJECT

private slots:
    void dayOfFileName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDate>("day");
        QTest::newRow("ours") << "Обмен 2026-12-11.txt" << Today;
        QTest::newRow("leap day") << "Обмен 2024-02-29.txt" << QDate(2024, 2, 29);
        QTest::newRow("no such day") << "Обмен 2026-02-30.txt" << QDate();
        QTest::newRow("lower case") << "обмен 2026-12-11.txt" << QDate();
        QTest::newRow("another extension") << "Обмен 2026-12-11.log" << QDate();
        QTest::newRow("a copy") << "Обмен 2026-12-11 (2).txt" << QDate();
        QTest::newRow("something after") << "Обмен 2026-12-11.txt.bak" << QDate();
        QTest::newRow("the settings") << "Nastr.txt" << QDate();
        QTest::newRow("day first") << "Обмен 11-12-2026.txt" << QDate();
    }
    void dayOfFileName() {
        QFETCH(QString, name);
        QFETCH(QDate, day);
        QCOMPARE(SessionLog::dayOfFileName(name).value_or(QDate()), day);
        if (day.isValid())
            QCOMPARE(SessionLog::fileName(day), name);
    }

    // A line: the time to the millisecond, port, address, the bytes as the trace shows them,
    // the verdict and the duration, separated by tabs.
    void lineOfAnExchange() {
        const SessionLogEntry entry{QDateTime(Today, QTime(9, 5, 7, 42)),
                                    QStringLiteral("COM2"),
                                    QStringLiteral("0"),
                                    QByteArray::fromHex("0000000021e418"),
                                    QByteArray::fromHex("000000002112345678abcd"),
                                    QStringLiteral("Обмен состоялся"),
                                    58349};
        QCOMPARE(SessionLog::line(entry),
                 QStringLiteral("2026-12-11 09:05:07.042\tCOM2\t0\t00 00 00 00 21 E4 18\t"
                                "00 00 00 00 21 12 34 56 78 AB CD\tОбмен состоялся\t58.3 мс"));
        QCOMPARE(SessionLog::heading().split(u'\t').size(),
                 SessionLog::line(entry).split(u'\t').size());
    }

    // Every exchange goes in, in order, with nobody watching the trace: the link keeps running
    // without an observer.
    void windowLogsEveryExchange() {
        Window w;
        w.start();
        w.showPage(2);
        w.form->BitBtn1->click();
        const auto& sent = w.meter.requests();
        QVERIFY(sent.size() >= 3);
        QVERIFY(!w.form->link.observed());

        const QStringList lines = logLines(logFolder(w), Today);
        QCOMPARE(lines.size(), int(sent.size()));
        const QString address = w.form->ControlPanel->Edit5->text();
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList columns = lines[i].split(u'\t');
            QCOMPARE(columns.size(), 7);
            QVERIFY(QDateTime::fromString(columns[0], QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                        .isValid());
            QCOMPARE(columns[1], QStringLiteral("virtual"));
            QCOMPARE(columns[2], address);
            QCOMPARE(columns[3], hex(sent[std::size_t(i)]));
            QCOMPARE(columns[5], QStringLiteral("Обмен состоялся"));
            QVERIFY(columns[6].endsWith(QStringLiteral(" мс")));
            QVERIFY(columns[6].chopped(3).toDouble() > 0);
        }
        // The reply of the clock read is the meter's whole frame.
        QCOMPARE(lines[0].split(u'\t')[4].split(u' ').size(),
                 ReplyLength(std::uint8_t(sent[0][4])));
    }

    // A failed exchange is logged with its verdict and what came.
    void failedExchangeLogged() {
        Window w;
        w.start();
        w.port.setOptions({.fault = VirtualMeterPort::Fault::Silent});
        w.form->TabSheet8->Button7Click();
        const QStringList lines = logLines(logFolder(w), Today);
        QCOMPARE(lines.size(), 1);
        const QStringList columns = lines[0].split(u'\t');
        QCOMPARE(columns[3], hex(w.meter.requests().back()));
        QCOMPARE(columns[4], QString());
        QCOMPARE(columns[5], verdictText(w.form->link.lastVerdict()));
        QVERIFY(columns[5] != QStringLiteral("Обмен состоялся"));
    }

    // Past midnight the next exchange opens the new day's file, with its own heading.
    void newDayNewFile() {
        Window w;
        w.start();
        w.form->TabSheet8->Button7Click();
        w.clock.advanceUs(std::int64_t(14) * 3600 * 1000000); // 10:00 -> 00:00 the next day
        w.form->TabSheet8->Button7Click();
        w.form->TabSheet8->Button7Click();
        QCOMPARE(logLines(logFolder(w), Today).size(), 1);
        const QStringList next = logLines(logFolder(w), Today.addDays(1));
        QCOMPARE(next.size(), 2);
        QVERIFY(next[0].startsWith(QStringLiteral("2026-12-12 00:00:")));
    }

    // At start-up the day files 30 days old and older go; everything else stays.
    void oldDaysRemovedAtStartUp_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("kept");
        QTest::newRow("today") << SessionLog::fileName(Today) << true;
        QTest::newRow("yesterday") << SessionLog::fileName(Today.addDays(-1)) << true;
        QTest::newRow("29 days") << SessionLog::fileName(Today.addDays(-29)) << true;
        QTest::newRow("30 days") << SessionLog::fileName(Today.addDays(-30)) << false;
        QTest::newRow("a year") << SessionLog::fileName(Today.addDays(-365)) << false;
        QTest::newRow("tomorrow (a clock set back)")
            << SessionLog::fileName(Today.addDays(1)) << true;
        QTest::newRow("not ours, old") << "Обмен 2020-01-01.txt.bak" << true;
        QTest::newRow("the operator's notes") << "notes.txt" << true;
    }
    void oldDaysRemovedAtStartUp() {
        QFETCH(QString, name);
        QFETCH(bool, kept);
        Window w;
        w.writeFile(QStringLiteral("Журнал обмена/") + name, "old\n");
        w.start();
        QCOMPARE(QFileInfo::exists(QDir(logFolder(w)).filePath(name)), kept);
    }

    // "SessionLog=0" in the port settings: no log, and the trace window's button says why.
    void turnedOff() {
        Window w;
        w.writeFile(QStringLiteral("config/Brenvik.ini"), "[Options]\r\nSessionLog=0\r\n");
        w.writeFile(QStringLiteral("Журнал обмена/") + SessionLog::fileName(Today.addDays(-40)),
                    "old\n");
        w.start();
        w.showPage(2);
        w.form->BitBtn1->click();
        QVERIFY(!w.meter.requests().empty());
        QCOMPARE(QDir(logFolder(w)).entryList(QDir::Files).size(), 1); // not even pruned
        TraceWindow* trace = openTrace(w);
        QVERIFY(trace);
        QVERIFY(!trace->openLogButton->isEnabled());
        QVERIFY(trace->openLogButton->toolTip().contains(QStringLiteral("SessionLog=0")));
    }

    // A log that cannot be written (its folder's name taken by a file) stops no exchange and
    // says so once: in panel 0 after the first exchange, and in the trace window.
    void cannotWrite() {
        Window w;
        w.writeFile(QStringLiteral("Журнал обмена"), "a file, not a folder");
        w.start();
        w.form->TabSheet8->Button7Click();
        QCOMPARE(w.meter.requests().size(), std::size_t(1));
        const QString failure = QStringLiteral("Журнал обмена не записывается: %1")
                                    .arg(QDir::toNativeSeparators(
                                        QDir(logFolder(w)).filePath(SessionLog::fileName(Today))));
        QCOMPARE(w.status(), failure);
        w.form->TabSheet8->Button7Click();
        QCOMPARE(w.meter.requests().size(), std::size_t(2));
        QCOMPARE(w.status(), QStringLiteral("Обмен состоялся"));
        QVERIFY(w.errors().isEmpty());
        TraceWindow* trace = openTrace(w);
        QVERIFY(trace);
        QVERIFY(!trace->logFailure->isHidden());
        QCOMPARE(trace->logFailure->text(), failure);
    }

    // The button opens the folder before the day's first exchange, the day's file after it,
    // through the system (a recorder here); a refusal is an error box.
    void openFromTraceWindow() {
        Window w;
        w.start();
        TraceWindow* trace = openTrace(w);
        QVERIFY(trace);
        QVERIFY(trace->openLogButton->isEnabled());
        QVERIFY(trace->logFailure->isHidden());
        QStringList opened;
        bool accept = true;
        trace->setUrlOpener([&](const QUrl& url) {
            opened << url.toLocalFile();
            return accept;
        });
        trace->openLogButton->click();
        QCOMPARE(opened, QStringList{logFolder(w)});
        QVERIFY(QFileInfo(logFolder(w)).isDir());
        w.form->TabSheet8->Button7Click();
        trace->openLogButton->click();
        QCOMPARE(opened.value(1), QDir(logFolder(w)).filePath(SessionLog::fileName(Today)));
        QVERIFY(w.errors().isEmpty());
        accept = false;
        trace->openLogButton->click();
        QCOMPARE(w.errors().size(), 1);
        QVERIFY(w.errors().first().startsWith(QStringLiteral("Не удалось открыть")));
    }

    // The command line's link writes the same lines: its port and the meter's address.
    void commandLineSession() {
        QTemporaryDir dir;
        TestClock clock;
        VirtualMeter meter(clock);
        VirtualMeterPort port(meter, clock);
        port.open(VirtualMeterPort::DeviceName);
        cli::LineSettings line{QStringLiteral("virtual"), 5};
        cli::TraceFile trace;
        SessionLog log(dir.path());
        cli::LinkSession session(port, clock, line, QStringLiteral("0"), trace, &log);
        QVERIFY(!session.link.observed());
        session.readPage(*pageByCliName(QStringLiteral("time")), 0);
        port.setOptions({.fault = VirtualMeterPort::Fault::Silent});
        session.readPage(*pageByCliName(QStringLiteral("time")), 0);

        const auto& sent = meter.requests();
        const QStringList lines = logLines(dir.path(), Today);
        QCOMPARE(lines.size(), int(sent.size()));
        QVERIFY(sent.size() >= 2);
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList columns = lines[i].split(u'\t');
            QCOMPARE(columns.value(1), QStringLiteral("virtual"));
            QCOMPARE(columns.value(2), QStringLiteral("0"));
            QCOMPARE(columns.value(3), hex(sent[std::size_t(i)]));
        }
        QCOMPARE(lines.first().split(u'\t').value(5), QStringLiteral("Обмен состоялся"));
        QVERIFY(lines.last().split(u'\t').value(5) != QStringLiteral("Обмен состоялся"));
        QCOMPARE(lines.last().split(u'\t').value(4), QString());
    }
};

QTEST_MAIN(TestSessionLog)
#include "tst_session_log.moc"
