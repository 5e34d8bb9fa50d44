// orvital-cli's writes without the window against the window's pages loaded from the same file
// the way the command line has always loaded them: on two virtual meters in the same state, the
// same frames in the same order, the same message for every step, and the same groups left alone.

#include "app/file_actions.h"
#include "app/window_fixture.h"
#include "base/cp1251.h"
#include "base/error.h"
#include "cli/file_writes.h"
#include "cli/settings_groups.h"
#include "files/schedule_files.h"
#include "files/settings_file.h"
#include "params/access_page.h"
#include "params/connection_page.h"
#include "params/display_page.h"
#include "params/holiday_page.h"
#include "params/pulse_limits_page.h"
#include "params/schedule_page.h"
#include "params/tariff_control_page.h"
#include "params/time_page.h"
#include "protocol/holiday_list.h"
#include "protocol/schedule_model.h"
#include "widgets/drop_down_combo_box.h"
#include "widgets/spin_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTest>

#include <algorithm>

using namespace orvital;
using namespace orvital::cli;
using namespace orvital::test;

namespace {

// Stored as an int in the data table and cast back when a row is run.
enum class Command { SetTime, Settings, Schedule, Holidays };

// What a run put on the line and what each step said ("" for nothing to say); an error ends it.
struct Run {
    QStringList frames;
    QStringList said;
    // Filled only for the settings command, on both sides, and compared as a whole; the other
    // commands leave it empty.
    QStringList leftAlone;
};

// The window's line settings as start-up leaves them, and its clock when the command started.
struct Line {
    QString address;
    int timeout = 0;
    int speed = 0;
    QDateTime at;
};

// Each byte becomes two lowercase hex digits, with single spaces between bytes: the bytes 0x07
// 0x01 give "07 01". Frames then compare as readable text.
QStringList hexFrames(const std::vector<QByteArray>& frames) {
    QStringList out;
    for (const QByteArray& frame : frames)
        out << QString::fromLatin1(frame.toHex(' '));
    return out;
}

QByteArray crlf(const QStringList& lines) {
    // The line ending goes after every line, the last one included: {"a", "b"} gives "a\r\nb\r\n",
    // encoded in cp1251.
    return cp1251::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

QByteArray settingsText(const QString& text) {
    // Only converts line endings; the text is expected to end with its own "\n" already.
    return cp1251::encode(QString(text).replace(u'\n', QStringLiteral("\r\n")));
}

// The window side: the file loaded into the page as orvital-cli did it, then the page's steps the
// command ran, panel 0 read after each.
class WindowRun {
public:
    WindowRun(Window& w, int meterType) : w_(w), meterType_(meterType) {}

    void step(const PageStep& step) {
        // Steps for the other meter type are skipped without leaving a message. After an error,
        // nothing more runs, as the command line's loop breaks on its first AppError.
        if (!step.runsFor(meterType_) || stopped_)
            return;
        // Panel 0 is cleared so the status read below belongs to this step alone.
        w_.form->statusPanel0->clear();
        try {
            step.run();
        } catch (const AppError& e) {
            said << QStringLiteral("error: ") + e.message();
            stopped_ = true;
            return;
        }
        const QString status = w_.status();
        // The window's Ok verdict text counts as having nothing to say. This matches the command
        // line, whose successful steps carry an empty message.
        said << (status == verdictText(Verdict::Ok) ? QString() : status);
    }

    QStringList said;

private:
    Window& w_;
    int meterType_;
    // Set by the first AppError and never cleared.
    bool stopped_ = false;
};

Run windowRun(Command command, const QString& file, int meterType, bool silent,
              const QDateTime& start, Line& line) {
    Window w;
    // The clock is set before start() so the start-up and every later frame see this moment.
    w.clock.setLocalStart(start);
    // The settings file read at start-up chooses the meter type the window comes up with.
    w.writeFile(QStringLiteral("Nastr.txt"),
                cp1251::encode(
                    QStringLiteral("[Настройки программы]\r\nТип счётчика=%1\r\n").arg(meterType)));
    w.start();
    // If start-up did not take the type, the run returns empty. The non-empty check in
    // sameAsTheWindow then fails.
    if (w.form->MeterType != meterType)
        return {};
    if (silent)
        w.port.setOptions({.fault = VirtualMeterPort::Fault::Silent});
    // Start-up traffic is dropped so only the command's own frames are compared.
    w.meter.clearRequests();
    // Address, timeout, speed index and clock are captured after start-up. The command line's link
    // is then wired with the very values the window uses.
    line = {w.form->findChild<AccessPage*>()->Edit5->text(),
            w.form->findChild<ConnectionPage*>()->SpinEdit14->value(),
            w.form->findChild<ConnectionPage*>()->SpeedIndex, w.clock.localNow()};
    const QString folder = QFileInfo(file).absolutePath();
    Run run;
    WindowRun steps(w, meterType);
    switch (command) {
    case Command::SetTime: {
        auto* time = w.form->findChild<TimePage*>();
        time->CheckBox19->setChecked(true);
        steps.step({"Button8Click", MeterTypes::Both, [time] { time->Button8Click(); }});
        break;
    }
    case Command::Settings: {
        // This order of pages is the order in which their write steps run, so it sets the order of
        // frames.
        MeterPage* const pages[] = {w.form->findChild<PulseLimitsPage*>(),
                                    w.form->findChild<DisplayPage*>(),
                                    w.form->findChild<TariffControlPage*>()};
        for (MeterPage* page : pages) {
            // One file answer is queued per page, because each load asks the dialogs for a file
            // once.
            w.dialogs.queueFileAnswer(file);
            loadSettingsPage(*page, w.dialogs, folder);
        }
        const SettingsFile settings(file);
        for (MeterPage* page : pages) {
            for (const PageStep& step : page->writeSteps()) {
                // Steps not meant for this type are skipped before the group check. Otherwise they
                // would be reported as left alone.
                if (!step.runsFor(meterType))
                    continue;
                const SettingsGroup* group = settingsGroupOf(QLatin1String(step.handler));
                // A step whose handler has no settings group, or whose group has no key in the
                // file, is not run. Its caption, or the handler name if there is no group, goes to
                // leftAlone.
                if (group == nullptr || !holding(settings, *group).any) {
                    run.leftAlone << (group ? QString::fromUtf8(group->caption)
                                            : QString::fromLatin1(step.handler));
                    continue;
                }
                steps.step(step);
            }
        }
        break;
    }
    case Command::Schedule: {
        auto* schedule = w.form->findChild<SchedulePage*>();
        w.dialogs.queueFileAnswer(file);
        loadScheduleFile(*schedule, w.dialogs, folder);
        for (int month = 0; month < SchedulePage::Months; ++month) {
            {
                // The blocker lives only in this inner scope. Changing the month therefore fires
                // no signal, and the month's table is loaded by the explicit LoadTarRas call that
                // follows.
                const QSignalBlocker quiet(schedule->ComboBox6);
                schedule->ComboBox6->setCurrentIndex(month);
            }
            schedule->LoadTarRas();
            for (const PageStep& step : schedule->writeSteps())
                steps.step(step);
        }
        break;
    }
    case Command::Holidays: {
        auto* holidays = w.form->findChild<HolidayPage*>();
        w.dialogs.queueFileAnswer(file);
        loadHolidayFile(*holidays, w.dialogs, folder);
        for (const PageStep& step : holidays->writeSteps())
            steps.step(step);
        break;
    }
    }
    run.frames = hexFrames(w.meter.requests());
    run.said = steps.said;
    return run;
}

// The command line's side: the steps on a link of their own, wired as the window's link is.
Run stepsRun(Command command, const QString& file, int meterType, bool silent, const Line& line) {
    // The test clock starts at the window's clock at the moment the command began. Frames that
    // carry the time, as set-time's does, can then match byte for byte.
    TestClock clock{line.at};
    VirtualMeter meter{clock};
    VirtualMeterPort port{meter, clock};
    port.open(VirtualMeterPort::DeviceName);
    if (silent)
        port.setOptions({.fault = VirtualMeterPort::Fault::Silent});
    MeterLink link(port, clock);
    // The lambdas read the captured line by reference, so the link sees the window's address,
    // timeout and speed.
    link.setWiring({[&] { return line.address; },
                    [&] { return line.timeout; },
                    [] { return false; },
                    [&] { return line.speed; },
                    {}});
    ReadContext context{link, clock, meterType, {}};

    Run run;
    std::vector<WriteStep> steps;
    switch (command) {
    case Command::SetTime:
        steps = clockWrite();
        break;
    case Command::Settings:
        // settingsWrites fills run.leftAlone itself, in the same caption-or-handler form the
        // window side builds.
        steps = settingsWrites(SettingsFile(file), meterType, run.leftAlone);
        break;
    case Command::Schedule: {
        ScheduleModel model;
        model.setLines(readScheduleFile(file));
        steps = scheduleWrites(model);
        break;
    }
    case Command::Holidays: {
        HolidayList list;
        list.setEntries(readHolidayFile(file));
        steps = holidayWrites(list);
        break;
    }
    }
    for (const WriteStep& step : steps) {
        try {
            const StepResult result = step.run(context);
            // A result is expected to be ok exactly when its message is empty. A mismatch adds an
            // extra entry, which breaks the comparison with the window.
            if (result.ok != result.message.isEmpty())
                run.said << QStringLiteral("inconsistent result");
            run.said << result.message;
        } catch (const AppError& e) {
            run.said << QStringLiteral("error: ") + e.message();
            // Stops at the first error, as WindowRun does after one.
            break;
        }
    }
    run.frames = hexFrames(meter.requests());
    return run;
}

// Used both as a sameAsTheWindow row and as the file whose bytes settingsBytes checks.
const QString FullSettings = QStringLiteral(
    "[Настройки программы]\nТип счётчика=513\n"
    "[Импульсный выход и лимиты]\nФункция выхода=1\nЛимит мощности=0150\n"
    "Лимит энергии за месяц=0420\n"
    "[Циклическая индикация параметры]\nТариф 1=1\nТариф 2=0\nТариф 3=1\nТариф 4=0\nСумма=1\n"
    "Мощность=1\nВремя=0\nДата=1\n"
    "[Циклическая индикация время индикации]\nНетекущий тариф=10\nТекущий тариф=12\n"
    "Мощность время и дата=7\nПосле нажатия кнопки=3\n"
    "[Управление тарифами]\nКоличество тарифов=3\n");

} // namespace

class TstFileWrites : public QObject {
    Q_OBJECT

private slots:
    void sameAsTheWindow_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QStringList>("said");
        const QDateTime december(QDate(2026, 12, 11), QTime(10, 0, 0));
        // Two seconds before the end of 29 February.
        const QDateTime leapDay(QDate(2028, 2, 29), QTime(23, 59, 58));
        const QDateTime pastLastYear(QDate(2100, 3, 31), QTime(6, 7, 8));
        // The empty string is what a step that succeeded says, on both sides.
        const QString ok;
        const QString dataError = QStringLiteral("DataError!");
        const QString dateError = QStringLiteral("DateError!");

        QTest::newRow("set-time") << int(Command::SetTime) << QByteArray() << december
                                  << QStringList{ok};
        QTest::newRow("set-time 29 February")
            << int(Command::SetTime) << QByteArray() << leapDay << QStringList{ok};
        // The clock page's year field ends at 2097 and its calendar at the month's last day.
        QTest::newRow("set-time past the year field")
            << int(Command::SetTime) << QByteArray() << pastLastYear << QStringList{ok};

        QTest::newRow("settings demo file")
            << int(Command::Settings) << settingsText(FullSettings) << december << QStringList{};
        QTest::newRow("settings new-file defaults")
            << int(Command::Settings)
            << settingsText(QStringLiteral(
                   "[Импульсный выход и лимиты]\nФункция выхода=0\nЛимит мощности=0000\n"
                   "Лимит энергии за месяц=0000\n[Циклическая индикация параметры]\nТариф 1=1\n"
                   "Тариф 2=0\nТариф 3=0\nТариф 4=0\nСумма=1\nМощность=1\nВремя=1\nДата=1\n"
                   "[Циклическая индикация время индикации]\nНетекущий тариф=10\n"
                   "Текущий тариф=10\nМощность время и дата=10\nПосле нажатия кнопки=10\n"
                   "[Управление тарифами]\nКоличество тарифов=1\n"))
            << december << QStringList{};
        // Only two groups; numbers the controls bring into their ranges, odd and even ticks.
        QTest::newRow("settings some groups")
            << int(Command::Settings)
            << settingsText(QStringLiteral(
                   "[Циклическая индикация время индикации]\nНетекущий тариф=300\n"
                   "Текущий тариф=-5\nМощность время и дата=0x10\nПосле нажатия кнопки=255\n"
                   "[Циклическая индикация параметры]\nТариф 1=3\nТариф 2=2\nТариф 3=-1\n"
                   "Тариф 4=0\nСумма=7\nМощность=0\nВремя=0\nДата=1\n"))
            << december << QStringList{};
        // Both tariff-count rows expect one empty message for every type, whether the count is 7
        // or 0.
        QTest::newRow("settings tariff count beyond the items")
            << int(Command::Settings)
            << settingsText(QStringLiteral("[Управление тарифами]\nКоличество тарифов=7\n"))
            << december << QStringList{ok};
        QTest::newRow("settings no tariff item")
            << int(Command::Settings)
            << settingsText(QStringLiteral("[Управление тарифами]\nКоличество тарифов=0\n"))
            << december << QStringList{ok};
        // A function beyond the items selects the last; a limit that is no number is refused.
        QTest::newRow("settings limits DataError")
            << int(Command::Settings)
            << settingsText(QStringLiteral(
                   "[Импульсный выход и лимиты]\nФункция выхода=5\nЛимит мощности=12a4\n"
                   "Лимит энергии за месяц=10000\n"))
            << december << QStringList{};
        // No item selected: the function goes nowhere; "*" is the limit 0.
        QTest::newRow("settings no function item")
            << int(Command::Settings)
            << settingsText(QStringLiteral(
                   "[Импульсный выход и лимиты]\nФункция выхода=-1\nЛимит мощности=*\n"
                   "Лимит энергии за месяц= 42\n"))
            << december << QStringList{};

        QTest::newRow("schedule demo file")
            << int(Command::Schedule) << crlf(ScheduleModel::defaultLines()) << december
            << QStringList(12, ok);
        QStringList odd = ScheduleModel::defaultLines();
        odd[1] = QStringLiteral("Вс         07:30 3 25:00 1 *     * 23:59 4");
        odd[9 * 2 + 8] = QStringLiteral("Пр 00:00 5 1:05  2");
        // An empty line in the middle of the file.
        odd[9 * 11 + 4] = QString();
        QTest::newRow("schedule odd entries")
            << int(Command::Schedule) << crlf(odd) << december << QStringList(12, ok);
        QStringList tooBig = ScheduleModel::defaultLines();
        tooBig[9 * 3 + 5] = QStringLiteral("Чт 07:00 300");
        QTest::newRow("schedule tariff beyond a byte")
            << int(Command::Schedule) << crlf(tooBig) << december << QStringList{};
        // Keeps only the first 40 lines, yet every month is still expected to succeed.
        QStringList shortFile = ScheduleModel::defaultLines().mid(0, 40);
        QTest::newRow("schedule short file")
            << int(Command::Schedule) << crlf(shortFile) << december << QStringList(12, ok);

        QTest::newRow("holidays demo file")
            << int(Command::Holidays) << crlf(HolidayList::defaultEntries()) << december
            << QStringList{ok};
        QTest::newRow("holidays empty places and a year")
            << int(Command::Holidays)
            << crlf({"*", "", "31.12", "1.5", "07.01.2030", "*", "", "", "29.02"}) << leapDay
            << QStringList{ok};
        QTest::newRow("holidays 29 February in a common year")
            << int(Command::Holidays) << crlf({"01.01", "", "", "", "", "", "", "", "29.02"})
            << december << QStringList{dateError};
        QTest::newRow("holidays no date in the first block")
            << int(Command::Holidays) << crlf({"01.01", "31.04"}) << december
            << QStringList{dateError};
        Q_UNUSED(dataError);
    }
    void sameAsTheWindow() {
        QFETCH(int, command);
        QFETCH(QByteArray, file);
        QFETCH(QDateTime, start);
        QFETCH(QStringList, said);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("file.txt"));
        // Set-time has no file; the path then names nothing, and no command reads it.
        if (!file.isEmpty()) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file);
        }
        // Each row runs four times: both meter types, each with a meter that answers and with a
        // silent port.
        for (const int meterType : {512, 513}) {
            for (const bool silent : {false, true}) {
                const QString run =
                    QStringLiteral("%1%2").arg(meterType).arg(silent ? " silent" : "");
                Line line;
                const Run window =
                    windowRun(Command(command), path, meterType, silent, start, line);
                const Run steps = stepsRun(Command(command), path, meterType, silent, line);
                // A run that neither said anything nor left a group alone did nothing. Without
                // this check, the comparisons below would pass on two empty runs.
                QVERIFY2(!window.said.isEmpty() || !window.leftAlone.isEmpty(), qPrintable(run));
                QCOMPARE(steps.frames, window.frames);
                QCOMPARE(steps.said, window.said);
                QCOMPARE(steps.leftAlone, window.leftAlone);
                if (silent) {
                    // Whatever went out found no meter: some step says so.
                    const bool failed =
                        std::any_of(steps.said.begin(), steps.said.end(),
                                    [](const QString& text) { return !text.isEmpty(); });
                    // A silent meter must show up either as a non-empty message or as no frame
                    // sent at all.
                    QVERIFY2(failed || window.frames.isEmpty(), qPrintable(run));
                } else if (!said.isEmpty()) {
                    // The cases whose every step says the same whatever the type.
                    QCOMPARE(steps.said, said);
                }
            }
        }
    }

    // What the settings steps send, byte by byte, for the demo file: the groups of the type, in
    // the pages' order, each group's command with the values the controls give.
    void settingsBytes_data() {
        QTest::addColumn<int>("meterType");
        QTest::addColumn<QStringList>("data");
        QTest::addColumn<QStringList>("leftAlone");
        // On 513 these five groups are reported as left alone, in this order.
        const QStringList alone513{
            "Режим лимита мощности", "Лимиты энергии", "Режим функционирования реле",
            "Параметры (Т. распис. … Лим. эн.) и Задержка обновления", "Индикация под батарейкой"};
        // function 10000 imp. = 01; power limit 0150; monthly 0420; mask bits 0, 2, 4, 5, 7 =
        // 0xB5; times 10 12 7 3; three tariffs.
        QTest::newRow("512") << 512 << QStringList{"07 01", "03 01 50",       "04 04 20",
                                                   "09 b5", "0d 0a 0c 07 03", "0a 03"}
                             << QStringList{
                                    "Режим лимита мощности",
                                    "Параметры (Т. распис. … Лим. эн.) и Задержка обновления"};
        // The 513 row has no "04 04 20" frame. The energy-limits group is listed as left alone
        // instead.
        QTest::newRow("513") << 513
                             << QStringList{"07 01", "03 01 50", "09 b5", "0d 0a 0c 07 03", "0a 03"}
                             << alone513;
    }
    void settingsBytes() {
        QFETCH(int, meterType);
        QFETCH(QStringList, data);
        QFETCH(QStringList, leftAlone);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Nastr.txt"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(settingsText(FullSettings));
        // Closing flushes the bytes before either run reads the file.
        out.close();
        Line line;
        // The window run is used here only to fill line; its frames and messages are not checked
        // in this test.
        windowRun(Command::Settings, path, meterType, false, QDateTime::currentDateTime(), line);
        const Run run = stepsRun(Command::Settings, path, meterType, false, line);
        QStringList sent;
        // Address (4 bytes) first, then the command and its data, the CRC last.
        for (const QString& frame : run.frames)
            sent << frame.mid(4 * 3, frame.size() - 4 * 3 - 2 * 3);
        QCOMPARE(sent, data);
        QCOMPARE(run.leftAlone, leftAlone);
    }
};

// The test runs as a program of its own, with QTest's main.
QTEST_MAIN(TstFileWrites)
#include "tst_file_writes.moc"
