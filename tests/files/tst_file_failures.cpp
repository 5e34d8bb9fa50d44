// Saves that go wrong half-way. Every file the program writes, with a fault at every step of its
// save: the file holds its old bytes or its new ones, never anything between, the operator gets
// the program's own message, and no temporary file stays behind where it could be removed.
#include "app/file_actions.h"
#include "app/report_traces.h"
#include "base/cp1251.h"
#include "base/error.h"
#include "base/test_file_system.h"
#include "files/parameter_report.h"
#include "files/profile_export.h"
#include "files/schedule_files.h"
#include "files/settings_file.h"
#include "link/port_settings.h"
#include "params/access_page.h"
#include "params/connection_page.h"
#include "params/holiday_page.h"
#include "params/journal_page.h"
#include "params/pulse_limits_page.h"
#include "params/readings_page.h"
#include "params/report_page.h"
#include "params/schedule_page.h"
#include "params/time_page.h"
#include "protocol/profile_buffer.h"
#include "support/files.h"
#include "support/page_bench.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace orvital;
using Fault = TestFileSystem::Fault;
using Step = TestFileSystem::Step;

Q_DECLARE_METATYPE(Fault)

namespace {

// Every page whose data goes into a file, in a program folder of its own.
struct Bench : test::PageBench {
    QTemporaryDir dir;
    PulseLimitsPage pulse{ctx};
    SchedulePage schedule{ctx};
    HolidayPage holidays{ctx};
    ReportPage report{ctx};
    ConnectionPage connection{ctx};
    AccessPage access{ctx};
    TimePage time{ctx};
    ReadingsPage readings{ctx};
    JournalPage journal{ctx};
    ProfileBuffer profile;

    QString folder() const { return dir.path() + u'/'; }
    QString path(const QString& name) const { return folder() + name; }
    ReportPages reportPages() {
        return {report, connection, access, time, readings, schedule, journal};
    }
};

// One file the program writes, and the operation that writes it.
struct Scenario {
    const char* name;
    const char* target;     // relative to the program folder
    const char* oldContent; // UTF-8 of what the file holds before, nullptr: no file
    int saves;              // replaces of the file when nothing fails
    const char* message;    // the program's message, %1 the target's path
    void (*prepare)(Bench&);
    void (*save)(Bench&);
};

const Scenario Scenarios[] = {
    {"settings, page saved", "Nastr.txt",
     "[Импульсный выход и лимиты]\r\nФункция выхода=0\r\n[Управление тарифами]\r\n"
     "Количество тарифов=2\r\n",
     1, "Unable to write to %1",
     [](Bench& b) {
         b.pulse.setFileValues({2, QStringLiteral("12a"), QStringLiteral("0500")});
     },
     [](Bench& b) {
         b.dialogs.queueFileAnswer(b.path("Nastr.txt"));
         saveSettingsPage(b.pulse, b.dialogs, b.folder());
     }},
    {"settings, first start", "Nastr.txt", nullptr, 1, "Unable to write to %1", [](Bench&) {},
     [](Bench& b) { SettingsFile(b.path("Nastr.txt")).createIfMissing(); }},
    {"schedule", "График.txt", "Январь\r\nВс 06:00 3\r\n", 1, "Cannot create file %1",
     [](Bench& b) {
         b.schedule.TarRas.setLines(ScheduleModel::defaultLines());
         b.schedule.layoutGrid();
     },
     [](Bench& b) {
         b.dialogs.queueFileAnswer(b.path("График.txt"));
         saveScheduleFile(b.schedule, b.dialogs, b.folder());
     }},
    {"holidays", "Prazdn.txt", "31.12\r\n", 1, "Cannot create file %1",
     [](Bench& b) {
         b.holidays.Prazdn.setEntries(HolidayList::defaultEntries());
         b.holidays.listToGrids();
     },
     [](Bench& b) {
         b.dialogs.queueFileAnswer(b.path("Prazdn.txt"));
         saveHolidayFile(b.holidays, b.dialogs, b.folder());
     }},
    {"port settings", "config/Brenvik.ini", "[Options]\r\nPort=0\r\nЭхо=1\r\nSpeed=0\r\n", 1,
     "Unable to write to %1", [](Bench&) {},
     [](Bench& b) { PortSettings(b.path("config")).write(4, 7); }},
    // The user's copy takes over the lines of the file in the old place.
    {"port settings, first write beside the old file", "user/Brenvik.ini", nullptr, 1,
     "Unable to write to %1",
     [](Bench& b) {
         QVERIFY(QDir(b.folder()).mkdir("windows"));
         test::putFile(b.path("windows/Brenvik.ini"),
                       cp1251::encode(QStringLiteral("[Options]\r\nЭхо=1\r\nPort=2\r\n")));
     },
     [](Bench& b) { PortSettings(b.path("user"), b.path("windows")).write(4, 7); }},
    // One replace per group: the port before the presence check, the holidays from the meter.
    {"report", "Отчёт.txt", "[Связь]\r\nПорт=COM9\r\n[Праздники]\r\n0=01.01\r\n", 2,
     "Unable to write to %1",
     [](Bench& b) {
         for (QCheckBox* box : b.report.boxes())
             box->setChecked(box->objectName() == "CheckBox36" ||
                             box->objectName() == "CheckBox46");
     },
     [](Bench& b) {
         PageReportTraces traces(b.reportPages());
         writeParameterReport(reportSettings(b.reportPages()), b.link, traces, b.path("Отчёт.txt"));
     }},
    {"profile export", "Профиль мощностих.txt", "старая выгрузка\r\n", 1, "Cannot create file %1",
     [](Bench&) {},
     [](Bench& b) {
         writeProfileExport(b.link, b.profile, b.clock, true, b.path("Профиль мощностих.txt"));
     }},
};

// The steps of one save when nothing fails.
constexpr Step SaveSteps[] = {Step::Create, Step::Write, Step::Flush,
                              Step::Sync,   Step::Close, Step::Replace};
constexpr int StepsPerSave = int(std::size(SaveSteps));

const char* stepName(Step step) {
    switch (step) {
    case Step::Create:
        return "create";
    case Step::Write:
        return "write";
    case Step::Flush:
        return "flush";
    case Step::Sync:
        return "sync";
    case Step::Close:
        return "close";
    case Step::Replace:
        return "rename";
    case Step::Remove:
        break;
    }
    return "remove";
}

QStringList names(const QList<Step>& steps) {
    QStringList out;
    for (Step step : steps)
        out << QString::fromLatin1(stepName(step));
    return out;
}

void addScenarioRows() {
    QTest::addColumn<int>("scenario");
    for (int i = 0; i < int(std::size(Scenarios)); ++i)
        QTest::newRow(Scenarios[i].name) << i;
}

// Every file below the folder with its bytes, by relative path.
using Files = QMap<QString, QByteArray>;

Files snapshot(const QString& folder) {
    Files files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), test::fileBytes(path));
    }
    return files;
}

Files withTarget(Files files, const QString& target, const std::optional<QByteArray>& bytes) {
    if (bytes)
        files.insert(target, *bytes);
    else
        files.remove(target);
    return files;
}

void prepare(Bench& b, const Scenario& s) {
    if (s.oldContent != nullptr) {
        QDir().mkpath(QFileInfo(b.path(s.target)).absolutePath());
        test::putFile(b.path(s.target), cp1251::encode(QString::fromUtf8(s.oldContent)));
    }
    s.prepare(b);
}

// What the target holds before the save and after each of its replaces when nothing fails.
QList<std::optional<QByteArray>> cleanStates(const Scenario& s) {
    static QMap<const Scenario*, QList<std::optional<QByteArray>>> known;
    if (known.contains(&s))
        return known.value(&s);
    Bench b;
    prepare(b, s);
    QList<std::optional<QByteArray>> states;
    states.append(s.oldContent != nullptr
                      ? std::optional(cp1251::encode(QString::fromUtf8(s.oldContent)))
                      : std::nullopt);
    TestFileSystem fs;
    s.save(b);
    for (const TestFileSystem::Replacement& replacement : fs.replacements())
        states.append(replacement.bytes);
    known.insert(&s, states);
    return states;
}

QString messageFor(const Bench& b, const Scenario& s) {
    return QString::fromLatin1(s.message).arg(QDir::toNativeSeparators(b.path(s.target)));
}

} // namespace

class TestFileFailures : public QObject {
    Q_OBJECT

private slots:
    // Without a fault every save takes all its steps in order, the last replace leaves the new
    // file, and nothing else is left in the folder.
    void cleanSave_data() { addScenarioRows(); }
    void cleanSave() {
        QFETCH(int, scenario);
        const Scenario& s = Scenarios[scenario];
        Bench b;
        prepare(b, s);
        const Files before = snapshot(b.folder());
        QList<Step> steps;
        QList<TestFileSystem::Replacement> replacements;
        {
            TestFileSystem fs;
            s.save(b);
            steps = fs.steps();
            replacements = fs.replacements();
        }
        QList<Step> expected;
        for (int save = 0; save < s.saves; ++save)
            for (Step step : SaveSteps)
                expected.append(step);
        QCOMPARE(names(steps), names(expected));
        QCOMPARE(replacements.size(), s.saves);
        const QString target = QFileInfo(b.path(s.target)).canonicalFilePath();
        for (const TestFileSystem::Replacement& replacement : replacements)
            QCOMPARE(replacement.target, target);
        // Old and new must differ, or a fault could hide behind them.
        QVERIFY(before.value(s.target, "<none>") != replacements.last().bytes);
        QCOMPARE(snapshot(b.folder()), withTarget(before, s.target, replacements.last().bytes));
    }

    void faultAtEveryStep_data() {
        QTest::addColumn<int>("scenario");
        QTest::addColumn<int>("step");
        QTest::addColumn<Fault>("fault");
        for (int i = 0; i < int(std::size(Scenarios)); ++i) {
            const Scenario& s = Scenarios[i];
            for (int step = 0; step < s.saves * StepsPerSave; ++step) {
                const Step kind = SaveSteps[step % StepsPerSave];
                const int save = step / StepsPerSave + 1;
                auto row = [&](const char* name, Fault fault) {
                    QTest::addRow("%s, save %d, %s: %s", s.name, save, stepName(kind), name)
                        << i << step << fault;
                };
                row("error", Fault::Error);
                if (kind == Step::Write)
                    row("disk full", Fault::DiskFull);
                row("crash", Fault::Crash);
            }
        }
    }

    // A save that fails leaves the file as the save before it left it, byte for byte, and every
    // other file as it was. Only a crash, which cleans up nothing, may leave its temporary file.
    void faultAtEveryStep() {
        QFETCH(int, scenario);
        QFETCH(int, step);
        QFETCH(Fault, fault);
        const Scenario& s = Scenarios[scenario];
        const QList<std::optional<QByteArray>> states = cleanStates(s);
        QCOMPARE(states.size(), s.saves + 1);

        Bench b;
        prepare(b, s);
        const Files before = snapshot(b.folder());
        QString message;
        {
            TestFileSystem fs;
            fs.failAt(step, fault);
            message = test::fileErrorOf([&] { s.save(b); });
            QVERIFY2(fs.steps().size() > step, "the save ended before the faulty step");
        }
        QCOMPARE(message, messageFor(b, s));

        const Files expected = withTarget(before, s.target, states.at(step / StepsPerSave));
        Files after = snapshot(b.folder());
        if (fault == Fault::Crash) {
            QStringList strays;
            for (auto it = after.cbegin(); it != after.cend(); ++it)
                if (!expected.contains(it.key()))
                    strays << it.key();
            QVERIFY2(strays.size() <= 1, qPrintable(strays.join(u',')));
            for (const QString& stray : std::as_const(strays)) {
                QCOMPARE(QFileInfo(stray).path(), QFileInfo(s.target).path());
                after.remove(stray);
            }
        }
        QCOMPARE(after, expected);
    }

    void readOnly_data() {
        QTest::addColumn<int>("scenario");
        QTest::addColumn<bool>("folder");
        for (int i = 0; i < int(std::size(Scenarios)); ++i) {
            if (Scenarios[i].oldContent != nullptr)
                QTest::addRow("%s, read-only file", Scenarios[i].name) << i << false;
            QTest::addRow("%s, read-only folder", Scenarios[i].name) << i << true;
        }
    }

    // A read-only file or folder is refused before anything is created: the program's message,
    // and every file as it was.
    void readOnly() {
        QFETCH(int, scenario);
        QFETCH(bool, folder);
        const Scenario& s = Scenarios[scenario];
        Bench b;
        prepare(b, s);
        const Files before = snapshot(b.folder());
        QString message;
        {
            TestFileSystem fs;
            if (folder)
                fs.setReadOnlyFolder(QFileInfo(b.path(s.target)).absolutePath());
            else
                fs.setReadOnlyFile(b.path(s.target));
            message = test::fileErrorOf([&] { s.save(b); });
            QCOMPARE(names(fs.steps()), QStringList());
        }
        QCOMPARE(message, messageFor(b, s));
        QCOMPARE(snapshot(b.folder()), before);
    }
};

QTEST_MAIN(TestFileFailures)
#include "tst_file_failures.moc"
