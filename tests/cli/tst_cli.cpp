// orvital-cli run as the technician runs it: a process with arguments, output on stdout, messages
// on stderr, an exit code. What it prints and writes is checked against the window working on a
// virtual meter in the same state.
#include "base/cp1251.h"
#include "base/ini_file.h"
#include "base/line_file.h"
#include "cli/cli_window.h"
#include "cli/file_writes.h"
#include "cli/page_values.h"
#include "files/settings_file.h"
#include "link/meter_link.h"
#include "params/holiday_page.h"
#include "params/pulse_limits_page.h"
#include "params/report_page.h"
#include "params/schedule_page.h"
#include "params/tariff_control_page.h"
#include "protocol/page_set.h"
#include "support/config_folder.h"
#include "widgets/drop_down_combo_box.h"
#include "widgets/string_grid.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>
#include <QtTest>

using namespace orvital;
using namespace orvital::test;

namespace {

// What one run left behind: exit code -1 when the process timed out or did not exit normally,
// otherwise its own code, plus stdout and stderr as text.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
    QByteArray outBytes; // as written, before the line ends are compared
};

// The one line every test runs on: the virtual meter of the window, without waits.
const QString Instant = QStringLiteral("virtual:instant");

// Runs the built orvital-cli as a child process with its own environment; each Cli owns a
// temporary config folder and a temporary files folder, and both are removed with it.
class Cli {
public:
    Cli() {
        env_ = QProcessEnvironment::systemEnvironment();
        // No saved port settings: the window's defaults (600 baud, no echo), as in CliWindow.
        useConfigFolder(env_, config_.path());
    }
    // A path inside the files folder, for files that a command reads or writes.
    QString path(const QString& name) const { return QDir(files_.path()).filePath(name); }
    QString folder() const { return files_.path(); }
    // With these three variables gone, the child finds no display, as on a machine without a
    // desktop.
    void removeDisplay() {
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env_.remove(QString::fromLatin1(name));
    }

    Result run(const QStringList& arguments) const {
        QProcess process;
        process.setProcessEnvironment(env_);
        process.start(QStringLiteral(ORVITAL_CLI), arguments);
        Result result;
        // Waits up to 60 s; on timeout the child is killed and the Result keeps exit code -1 and
        // empty output, so the test fails instead of hanging.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        // A crash gives -1, since the exit code of a process that did not exit normally carries no
        // meaning.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        // The raw bytes are kept for the checks on the mark and on CR LF; text() then gives the
        // string that the tests compare.
        result.outBytes = process.readAllStandardOutput();
        result.out = text(result.outBytes);
        result.err = text(process.readAllStandardError());
        return result;
    }

private:
    // The output as the tests compare it. A Windows program ends its lines with CR LF, and
    // every one of them must; otherwise the bytes are those of Linux.
    static QString text(QByteArray bytes) {
#ifdef Q_OS_WIN
        // Every LF must belong to a CR LF; a stray one makes the text start with a note that no
        // expected value holds, so the comparison fails and shows why.
        if (bytes.count('\n') != bytes.count("\r\n"))
            return QStringLiteral("<a line not ended by CR LF> ") + QString::fromUtf8(bytes);
        // Only after all the ends are checked are they reduced to LF, so expected strings can use
        // "\n" on every platform.
        bytes.replace("\r\n", "\n");
#endif
        return QString::fromUtf8(bytes);
    }

    QTemporaryDir config_;
    QTemporaryDir files_;
    QProcessEnvironment env_;
};

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives empty bytes, which callers compare like any other
    // contents.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The requests of a trace file, in order.
QStringList tracedRequests(const QString& path, QStringList* addresses = nullptr) {
    // Three fields without spaces, the third captured as the address, then the request hex after
    // '>' and more hex after '<'; the text after " : " is captured but not used here.
    static const QRegularExpression line(
        QStringLiteral("^\\S+ \\S+ (\\S+) .* > ([0-9a-f ]*) < [0-9a-f ]* : (.*)$"));
    QStringList requests;
    for (const QString& text :
         QString::fromUtf8(fileBytes(path)).split(u'\n', Qt::SkipEmptyParts)) {
        const auto match = line.match(text);
        // One unreadable line turns the whole result into a single entry that names it, so any
        // comparison fails and prints that line.
        if (!match.hasMatch())
            return {QStringLiteral("unreadable trace line: ") + text};
        requests << match.captured(2);
        if (addresses)
            *addresses << match.captured(1);
    }
    return requests;
}

// The field names docs/cli-json.md lists for a page: the names in backticks in the first column
// of its tables (a path such as `months[].day_types` names its last part), from its "## page"
// heading to the next one.
QStringList documentedFields(const QString& page) {
    QFile file(QStringLiteral(ORVITAL_SOURCE_DIR "/docs/cli-json.md"));
    // A doc that cannot be opened gives no names, and the caller's check for a non-empty list then
    // fails.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only backticked text made of lower-case letters, digits, '_', '.', '[' and ']' counts as a
    // field name.
    static const QRegularExpression quoted(QStringLiteral("`([a-z0-9_.\\[\\]]+)`"));
    QStringList names;
    bool inPage = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(QLatin1String("## "))) {
            // Every "## " heading sets inPage again, to true only when its first word is the page
            // name, so a heading for the next page ends the current section.
            inPage = line.mid(3).section(u' ', 0, 0) == page;
            continue;
        }
        // Inside the section, only table rows, which are lines starting with "| ", are looked at.
        if (!inPage || !line.startsWith(QLatin1String("| ")))
            continue;
        // The text between the first and second '|' is the first cell of the row.
        const QString firstCell = line.section(u'|', 1, 1);
        // Only the last dotted part is kept, without "[]": `months[].day_types` gives "day_types",
        // and `months[]` gives "months".
        for (const auto& match : quoted.globalMatch(firstCell))
            names << match.captured(1).section(u'.', -1).remove(QStringLiteral("[]"));
    }
    return names;
}

// Every name in a page's values, those of the objects inside its tables too.
QStringList fieldNames(const QJsonValue& value) {
    QStringList names;
    // An object gives its keys and the names inside its values, an array gives the names of its
    // elements, and numbers, strings and booleans give none.
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            names << it.key() << fieldNames(it.value());
    } else if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            names << fieldNames(element);
    }
    // Duplicates are removed at each level, so a key shared by every element of an array appears
    // once.
    names.removeDuplicates();
    return names;
}

// The keys of an INI file in order, values left out.
QStringList iniKeys(const QByteArray& bytes) {
    QStringList keys;
    for (const QByteArray& line : bytes.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // Keys are compared as the hex of their raw bytes, so the check needs no knowledge of the
        // file's encoding; a line without '=', such as a section header, counts as a whole, so the
        // order of sections is compared too.
        keys << QString::fromLatin1((eq < 0 ? line : line.left(eq)).toHex());
    }
    return keys;
}

// A settings file holding exactly these keys: "section/key=value" each.
void writeSettings(const QString& path, const QStringList& entries) {
    IniFile ini(path);
    for (const QString& entry : entries) {
        // Splits at the first '/' and the first '=': "Управление тарифами/Количество тарифов=3"
        // gives section "Управление тарифами", key "Количество тарифов" and value "3", and an
        // entry ending in "=" gives an empty value.
        const qsizetype slash = entry.indexOf(u'/');
        const qsizetype eq = entry.indexOf(u'=');
        ini.writeString(entry.left(slash), entry.mid(slash + 1, eq - slash - 1), entry.mid(eq + 1));
    }
}

// The requests of a trace without the address and the CRC: command and data.
QStringList requestBodies(const QString& tracePath) {
    QStringList bodies;
    // Each byte takes three characters of the hex text, so mid(12, size - 18) drops the four
    // leading bytes and the last two: "00 00 00 07 0a 03 ab cd" gives "0a 03".
    for (const QString& frame : tracedRequests(tracePath))
        bodies << frame.mid(12, frame.size() - 18);
    return bodies;
}

// Section names of the settings file, used before the '/' in writeSettings entries.
const QString PulseLimits = QStringLiteral("Импульсный выход и лимиты");
const QString MainValues = QStringLiteral("Циклическая индикация параметры");
const QString DisplayTimes = QStringLiteral("Циклическая индикация время индикации");
const QString TariffControl = QStringLiteral("Управление тарифами");

} // namespace

class TestCli : public QObject {
    Q_OBJECT

private slots:
    // Every page read on the demo meter: typed values under documented names, none of them a
    // form name, and the text output the same values line by line.
    void readGivesTheDocumentedValues_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("meterType");
        // Only pages with a command-line name get rows, two for each page, for meter types 513 and
        // 512.
        for (const PageInfo& page : pageSet())
            if (page.cliName != nullptr)
                for (const int type : {513, 512})
                    QTest::addRow("%s %d", page.cliName, type)
                        << QString::fromLatin1(page.cliName) << type;
    }
    void readGivesTheDocumentedValues() {
        QFETCH(QString, page);
        QFETCH(int, meterType);
        const QStringList read{"read",  page,           "--port",
                               Instant, "--meter-type", QString::number(meterType)};
        Cli cli;
        const Result json = cli.run(read + QStringList{"--json"});
        QCOMPARE(json.exitCode, 0);
        const QStringList lines = json.out.split(u'\n', Qt::SkipEmptyParts);
        // One page read on one meter, so --json must print exactly one line.
        QCOMPARE(lines.size(), 1);
        const QJsonObject object = QJsonDocument::fromJson(lines.first().toUtf8()).object();
        QCOMPARE(object["page"].toString(), page);
        QCOMPARE(object["caption"].toString(), QString::fromUtf8(pageByCliName(page)->caption));
        QVERIFY(object["ok"].toBool());
        const QJsonObject values = object["values"].toObject();
        QVERIFY(!values.isEmpty());
        const QStringList documented = documentedFields(page);
        QVERIFY(!documented.isEmpty());
        // A key such as "Edit3" or "CheckBox36" matches this pattern, while a name like
        // "tariff_count" does not.
        static const QRegularExpression formName(QStringLiteral(
            "^(Edit|SpinEdit|Label|ComboBox|CheckBox|StringGrid|RadioGroup|Button|Panel|"
            "DateTimePicker|Calendar|GroupBox|Memo|TabSheet)\\d"));
        for (const QString& key : fieldNames(values)) {
            QVERIFY2(!formName.match(key).hasMatch(), qPrintable(key));
            // Every key must also be one that the doc lists for this page, so a new field cannot
            // appear without being documented.
            QVERIFY2(documented.contains(key), qPrintable(page + u' ' + key));
        }

        // The text prints the same names in the same order; the values of a second read may
        // differ where the meter's clock moved on.
        QStringList expected{QStringLiteral("[0] ") + object["caption"].toString()};
        // cli::flattened gives the (name, text) pairs in the page's order, and after the header
        // the text run must print exactly these names in this order.
        for (const auto& value : cli::flattened(values))
            expected << value.first;
        const Result text = cli.run(read);
        QCOMPARE(text.exitCode, 0);
        QStringList names;
        // A header line, which starts with '[', is kept whole; any other line is cut down to the
        // name before ": ".
        for (const QString& line : text.out.split(u'\n', Qt::SkipEmptyParts))
            names << (line.startsWith(u'[') ? line : line.section(QStringLiteral(": "), 0, 0));
        QCOMPARE(names, expected);
    }

    void scheduleIsReadMonthByMonth() {
        // The window runs on its own virtual meter inside this process, while the command line
        // reads the meter inside orvital-cli.
        CliWindow w(QDateTime::currentDateTime());
        w.start();
        w.showPage(4);
        auto* schedule = w.form->findChild<SchedulePage*>();
        Cli cli;
        const Result result = cli.run({"read", "schedule", "--port", Instant, "--json"});
        QCOMPARE(result.exitCode, 0);
        const QJsonArray months = QJsonDocument::fromJson(result.out.toUtf8())
                                      .object()["values"]
                                      .toObject()["months"]
                                      .toArray();
        QCOMPARE(months.size(), 12);
        // For each month the box is set and its change handler run, then BitBtn1Click runs, and
        // only then is the grid compared with that month's JSON.
        for (int month = 0; month < 12; ++month) {
            schedule->ComboBox6->setCurrentIndex(month);
            schedule->ComboBox6Change();
            w.form->BitBtn1Click();
            const QJsonObject read = months[month].toObject();
            // JSON months count from 1, while the box's index counts from 0.
            QCOMPARE(read["month"].toInt(), month + 1);
            const QJsonArray dayTypes = read["day_types"].toArray();
            QCOMPARE(dayTypes.size(), 8);
            // Each point the window's grid shows, at its place, with its tariff.
            for (int row = 0; row < 8; ++row) {
                QStringList fromJson;
                for (const QJsonValue& point : dayTypes[row].toObject()["points"].toArray())
                    fromJson << QStringLiteral("%1 %2 %3")
                                    .arg(point["point"].toInt())
                                    .arg(point["time"].toString())
                                    .arg(point["tariff"].toInt());
                QStringList shown;
                for (int point = 1; point <= 8; ++point) {
                    // Each point takes two grid columns, time in 2p−1 and tariff in 2p, and day
                    // type r sits in row r+1, so point 3 of day type 0 is columns 5 and 6 of row
                    // 1.
                    const QString time = schedule->StringGrid1->cell(2 * point - 1, row + 1);
                    // A "*" or empty time cell is an unused point, and the JSON leaves it out.
                    if (time != QLatin1String("*") && !time.isEmpty())
                        shown << QStringLiteral("%1 %2 %3")
                                     .arg(point)
                                     .arg(time)
                                     .arg(schedule->StringGrid1->cell(2 * point, row + 1));
                }
                QCOMPARE(fromJson, shown);
            }
        }
    }

    void jsonHasOneObjectPerMeterAndPage() {
        Cli cli;
        // The port string puts meters at addresses 4 and 9 on the virtual line, and --address asks
        // for both of them.
        const Result text = cli.run(
            {"read", "address", "tariffs", "--port", "virtual:4,9:instant", "--address", "4,9"});
        const Result json = cli.run({"read", "address", "tariffs", "--port", "virtual:4,9:instant",
                                     "--address", "4,9", "--json"});
        QCOMPARE(json.exitCode, 0);
        const QStringList lines = json.out.split(u'\n', Qt::SkipEmptyParts);
        // Two meters times two pages give four lines, meter by meter, with each meter's pages in
        // the order given.
        QCOMPARE(lines.size(), 4);
        QStringList fromJson;
        const QStringList order = {"4 address", "4 tariffs", "9 address", "9 tariffs"};
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QJsonObject object = QJsonDocument::fromJson(lines[i].toUtf8()).object();
            // QJsonObject lists its keys sorted, so this comparison fixes the exact set of keys.
            QCOMPARE(QStringList(object.keys()),
                     QStringList({"address", "caption", "failures", "ok", "page", "values"}));
            QCOMPARE(object["address"].toString() + u' ' + object["page"].toString(), order[i]);
            QVERIFY(object["ok"].toBool());
            QVERIFY(object["failures"].toArray().isEmpty());
            // Each object is rewritten in the form of the text output: "[address] caption", then
            // "name: value" lines.
            fromJson << QStringLiteral("[%1] %2").arg(object["address"].toString(),
                                                      object["caption"].toString());
            for (const auto& [name, text] : cli::flattened(object["values"].toObject()))
                fromJson << name + QStringLiteral(": ") + text;
        }
        // The same values as the text, whose order within a page is the page's own.
        QStringList textLines = text.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(fromJson.size(), textLines.size());
        // Sorting both sides takes order out of the comparison, so only the same set of lines is
        // required.
        std::sort(fromJson.begin(), fromJson.end());
        std::sort(textLines.begin(), textLines.end());
        QCOMPARE(fromJson, textLines);
        // A known value must be present, so two empty or truncated outputs cannot pass by matching
        // each other.
        QVERIFY(textLines.contains(QStringLiteral("tariff_count: 2")));
    }

    void reportGroupsAreTheWindowsFile_data() {
        QTest::addColumn<QString>("groups");
        QTest::addColumn<QStringList>("boxes");
        // Each row names groups as the command line takes them and lists the object names of the
        // boxes that the window must tick for the same report.
        QTest::newRow("settings by caption")
            << "Порт,Скорость,Сетевой адрес,Груповой адрес,Праздники,Тарифное расписание"
            << QStringList{"CheckBox36", "CheckBox37", "CheckBox38",
                           "CheckBox39", "CheckBox46", "CheckBox45"};
        // Object names and captions can be mixed in one list.
        QTest::newRow("readings and limits, names and captions")
            << "показания,CheckBox44,CheckBox52,Лимиты,Режим лимита мощности,Режим реле"
            << QStringList{"CheckBox42", "CheckBox44", "CheckBox52",
                           "CheckBox53", "CheckBox54", "CheckBox71"};
        QTest::newRow("display and tariffs")
            << "Циклическая индикация,Колличество тарифов,Дата выпуска"
            << QStringList{"CheckBox70", "CheckBox69", "CheckBox67"};
    }
    void reportGroupsAreTheWindowsFile() {
        QFETCH(QString, groups);
        QFETCH(QStringList, boxes);
        CliWindow w(QDateTime::currentDateTime());
        w.start();
        w.showPage(13);
        // Every box is set, ticked only when its object name is listed, so the window's defaults
        // do not leak in.
        for (QCheckBox* box : w.form->findChild<ReportPage*>()->boxes())
            box->setChecked(boxes.contains(box->objectName()));
        const QString windowFile = w.path(QStringLiteral("window.txt"));
        // The scripted dialogs hand this path to the window's file request, so SpeedButton2Click
        // saves there.
        w.dialogs.queueFileAnswer(windowFile);
        w.form->SpeedButton2Click();

        Cli cli;
        const Result result =
            cli.run({"report", cli.path("cli.txt"), "--groups", groups, "--port", Instant});
        QCOMPARE(result.exitCode, 0);
        // A report prints nothing on stdout, because the file is its output.
        QCOMPARE(result.out, QString());
        const QByteArray expected = fileBytes(windowFile);
        // The file must be over 40 bytes, so two near-empty files cannot match by chance.
        QVERIFY(expected.size() > 40);
        QCOMPARE(fileBytes(cli.path("cli.txt")), expected);
    }

    void fullReportHasTheWindowsKeys() {
        CliWindow w(QDateTime::currentDateTime());
        w.start();
        w.showPage(13);
        const QString windowFile = w.path(QStringLiteral("window.txt"));
        w.dialogs.queueFileAnswer(windowFile);
        w.form->SpeedButton2Click();

        Cli cli;
        const Result result = cli.run({"report", cli.path("cli.txt"), "--port", Instant});
        QCOMPARE(result.exitCode, 0);
        // Only the keys and their order are compared, since the values may read differently in the
        // two runs.
        const QStringList expected = iniKeys(fileBytes(windowFile));
        // Over 300 keys shows a full report and not just a few groups.
        QVERIFY(expected.size() > 300);
        QCOMPARE(iniKeys(fileBytes(cli.path("cli.txt"))), expected);
    }

    void exportIsTheWindowsFile() {
        Cli cli;
        // The command line exports first and the window second; their first lines are compared
        // only on the first eight bytes.
        const Result result = cli.run({"export-profile", cli.path("cli.txt"), "--port", Instant});
        QCOMPARE(result.exitCode, 0);
        const QByteArray exported = fileBytes(cli.path("cli.txt"));

        CliWindow w(QDateTime::currentDateTime());
        w.start();
        w.showPage(14);
        const QString windowFile = w.path(QStringLiteral("window.txt"));
        w.dialogs.queueFileAnswer(windowFile);
        w.form->SpeedButton2Click();
        // Both files are split at LF, so any CR stays at the end of each line on both sides.
        QList<QByteArray> expected = fileBytes(windowFile).split('\n');
        QList<QByteArray> got = exported.split('\n');
        QVERIFY(expected.size() > 30);
        // The first line is the moment of the export; the days and their values must agree.
        QCOMPARE(got.size(), expected.size());
        if (got.first().left(8) != expected.first().left(8))
            QSKIP("the date changed between the two exports");
        QCOMPARE(got.mid(1), expected.mid(1));
    }

    void writeSettingsSendsWhatTheWindowSends() {
        Cli cli;
        const QString settings = cli.path(QStringLiteral("settings.txt"));
        // A whole settings file, as the program makes it, with a few values changed.
        SettingsFile(settings).createIfMissing();
        IniFile ini(settings);
        ini.writeInteger(QStringLiteral("Импульсный выход и лимиты"),
                         QStringLiteral("Функция выхода"), 2);
        ini.writeString(QStringLiteral("Импульсный выход и лимиты"),
                        QStringLiteral("Лимит мощности"), QStringLiteral("0123"));
        ini.writeInteger(QStringLiteral("Циклическая индикация параметры"),
                         QStringLiteral("Тариф 3"), 1);
        ini.writeInteger(QStringLiteral("Циклическая индикация время индикации"),
                         QStringLiteral("Текущий тариф"), 17);
        ini.writeInteger(QStringLiteral("Управление тарифами"),
                         QStringLiteral("Количество тарифов"), 3);

        CliWindow w(QDateTime::currentDateTime());
        w.start();
        // Drops the frames sent at start-up, so only the frames of the writes below are collected.
        w.takeRequests();
        // On pages 6 and 7 the load button reads the settings file, with the dialog answered by
        // its path.
        for (const int index : {6, 7}) {
            w.showPage(index);
            w.dialogs.queueFileAnswer(settings);
            w.form->SpeedButton1Click();
        }
        // The window has no load button on this page: the key goes in as start-up puts it.
        w.form->findChild<TariffControlPage*>()->setTariffCountFromFile(3);
        // BitBtn2Click on each of the three pages sends that page's page-wide writes.
        for (const int index : {6, 7, 8}) {
            w.showPage(index);
            w.form->BitBtn2Click();
        }
        // Of what the window's page-wide writes send, the groups the file feeds: pulse-output
        // function, power limit, main values, display times, number of tariffs.
        QStringList expected;
        // frame.mid(12, 2) is the hex of the first byte after the four address bytes, which is
        // compared with the codes of the five groups.
        for (const QString& frame : w.takeRequests())
            if (QStringList{"07", "03", "09", "0d", "0a"}.contains(frame.mid(12, 2)))
                expected << frame;
        // One frame per group; any other count means a group was sent twice or not at all.
        QCOMPARE(expected.size(), 5);

        // Three meters at addresses 1 to 3 each get the five frames in turn, meter by meter, as
        // the indexing below assumes.
        const Result result = cli.run({"write-settings", settings, "--port", "virtual:1-3:instant",
                                       "--address", "1-3", "--trace", cli.path("trace.txt")});
        QCOMPARE(result.exitCode, 0);
        QStringList addresses;
        const QStringList sent = tracedRequests(cli.path("trace.txt"), &addresses);
        QCOMPARE(sent.size(), 3 * expected.size());
        for (int meter = 0; meter < 3; ++meter) {
            // The same frames but for the address, and so the CRC.
            for (qsizetype i = 0; i < expected.size(); ++i) {
                const QString frame = sent[meter * expected.size() + i];
                // The first four bytes carry the address, for example "00 00 00 02 " for the
                // second meter.
                QCOMPARE(frame.left(12),
                         QStringLiteral("00 00 00 %1 ").arg(meter + 1, 2, 10, QLatin1Char('0')));
                QCOMPARE(frame.mid(12, frame.size() - 18),
                         expected[i].mid(12, expected[i].size() - 18));
                // The trace's address column names the meter that each frame went to.
                QCOMPARE(addresses[meter * expected.size() + i], QString::number(meter + 1));
            }
        }
    }

    // Only what the file holds reaches the meter: the groups it does not feed keep their values
    // in the meter, and the output names them.
    void writeSettingsSendsOnlyTheGroupsOfTheFile_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("meterType");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QString>("leftAlone");
        // The columns are the file's entries, the meter type, the request bodies expected in
        // order, and the captions that stderr must name as not written.
        QTest::newRow("tariff control only")
            << QStringList{TariffControl + "/Количество тарифов=3"} << 513 << QStringList{"0a 03"}
            << "Функция выхода, Лимит мощности, Режим лимита мощности, Лимиты энергии, Режим "
               "функционирования реле, Параметры (Тариф 1 … Дата), Время индикации, Параметры "
               "(Т. распис. … Лим. эн.) и Задержка обновления, Индикация под батарейкой";
        // All eight main-value flags and all four display times make two whole groups and so two
        // requests.
        QTest::newRow("display groups")
            << QStringList{MainValues + "/Тариф 1=0",
                           MainValues + "/Тариф 2=0",
                           MainValues + "/Тариф 3=1",
                           MainValues + "/Тариф 4=0",
                           MainValues + "/Сумма=0",
                           MainValues + "/Мощность=0",
                           MainValues + "/Время=0",
                           MainValues + "/Дата=1",
                           DisplayTimes + "/Нетекущий тариф=5",
                           DisplayTimes + "/Текущий тариф=17",
                           DisplayTimes + "/Мощность время и дата=0",
                           DisplayTimes + "/После нажатия кнопки=0"}
            << 513 << QStringList{"09 84", "0d 05 11 00 00"}
            << "Функция выхода, Лимит мощности, Режим лимита мощности, Лимиты энергии, Режим "
               "функционирования реле, Параметры (Т. распис. … Лим. эн.) и Задержка обновления, "
               "Индикация под батарейкой, Кол-во тарифов";
        // The list of groups left alone depends on the meter type, because a 512 has a different
        // set of groups from a 513.
        QTest::newRow("limits of a 512")
            << QStringList{PulseLimits + "/Лимит энергии за месяц=0150",
                           PulseLimits + "/Функция выхода=1"}
            << 512 << QStringList{"07 01", "04 01 50"}
            << "Лимит мощности, Режим лимита мощности, Параметры (Тариф 1 … Дата), Время "
               "индикации, Параметры (Т. распис. … Лим. эн.) и Задержка обновления, Кол-во "
               "тарифов";
    }
    void writeSettingsSendsOnlyTheGroupsOfTheFile() {
        QFETCH(QStringList, entries);
        QFETCH(int, meterType);
        QFETCH(QStringList, requests);
        QFETCH(QString, leftAlone);
        Cli cli;
        const QString settings = cli.path(QStringLiteral("settings.txt"));
        // The file holds only these entries.
        writeSettings(settings, entries);
        const Result result =
            cli.run({"write-settings", settings, "--port", "virtual:7:instant", "--address", "7",
                     "--meter-type", QString::number(meterType), "--trace", cli.path("trace.txt")});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(requestBodies(cli.path("trace.txt")), requests);
        // stderr must hold exactly one line: the address, then the comma-joined captions of the
        // groups the file lacks.
        QCOMPARE(
            result.err.split(u'\n', Qt::SkipEmptyParts),
            QStringList{QStringLiteral("адрес 7: не записано, этого нет в файле: ") + leftAlone});
    }

    // A group goes to the meter whole: a file that holds it in part, or holds a value that does
    // not read as its kind, would send defaults nobody chose, so it is refused before the line.
    void settingsGroupsInPartAreRefused_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("message");
        // Only one of the four display-time keys is given, so the message lists the three that are
        // missing.
        QTest::newRow("one display time")
            << QStringList{DisplayTimes + "/Нетекущий тариф=5"}
            << "«Время индикации»: нет «Текущий тариф», «Мощность время и дата», «После нажатия "
               "кнопки»";
        // An empty value cannot be read, even for a tick box.
        QTest::newRow("empty tick box")
            << QStringList{MainValues + "/Тариф 1=",  MainValues + "/Тариф 2=0",
                           MainValues + "/Тариф 3=0", MainValues + "/Тариф 4=0",
                           MainValues + "/Сумма=1",   MainValues + "/Мощность=1",
                           MainValues + "/Время=1",   MainValues + "/Дата=1"}
            << "«Параметры (Тариф 1 … Дата)»: не читается Тариф 1 = «»";
        QTest::newRow("empty tariff count") << QStringList{TariffControl + "/Количество тарифов="}
                                            << "«Кол-во тарифов»: не читается Количество "
                                               "тарифов = «»";
        QTest::newRow("empty power limit") << QStringList{PulseLimits + "/Лимит мощности="}
                                           << "«Лимит мощности»: не читается Лимит мощности = «»";
        QTest::newRow("output function not a number")
            << QStringList{PulseLimits + "/Функция выхода=abc"}
            << "«Функция выхода»: не читается Функция выхода = «abc»";
    }
    void settingsGroupsInPartAreRefused() {
        QFETCH(QStringList, entries);
        QFETCH(QString, message);
        Cli cli;
        const QString settings = cli.path(QStringLiteral("settings.txt"));
        // A whole group beside it changes nothing: the file is refused as a whole.
        QStringList file = entries;
        // A whole tariff-count group is added, except in the rows where that group is the one
        // under test.
        if (!entries.first().startsWith(TariffControl))
            file << TariffControl + "/Количество тарифов=2";
        writeSettings(settings, file);
        const QString trace = cli.path(QStringLiteral("trace.txt"));
        const Result result = cli.run({"write-settings", settings, "--port", "virtual:7:instant",
                                       "--address", "7", "--trace", trace});
        // Exit code 2 marks a refusal before the line is opened.
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.startsWith(QStringLiteral("orvital-cli: write-settings: ")),
                 qPrintable(result.err));
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        // With no trace file, no request was ever sent.
        QVERIFY(!QFileInfo::exists(trace));
    }

    // A file that is no file of the command's kind is refused before the line is opened: for a
    // fleet with a file per meter, a bad file of the second meter keeps the first one unwritten.
    void refusedFilesLeaveTheLineAlone_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        // Each write command is given the binary file and the files of the other two commands, and
        // the message must name the file given.
        const QStringList refused[] = {
            {"write-settings", "garbage.bin"}, {"write-settings", "TarRas.txt"},
            {"write-settings", "Prazdn.txt"},  {"write-schedule", "garbage.bin"},
            {"write-schedule", "Prazdn.txt"},  {"write-schedule", "Nastr.txt"},
            {"write-holidays", "garbage.bin"}, {"write-holidays", "TarRas.txt"},
            {"write-holidays", "Nastr.txt"},
        };
        // The message column is the file name itself.
        for (const QStringList& row : refused)
            QTest::newRow(qPrintable(row.join(u' '))) << row[0] << row[1] << row[1];
        // "{address}" stands for each meter's address; s1.txt is a good schedule and s2.txt a copy
        // of the binary file, so s2.txt must be named.
        QTest::newRow("second meter's file") << "write-schedule"
                                             << "s{address}.txt"
                                             << "s2.txt";
        QTest::newRow("settings of a group the meter type lacks") << "write-settings"
                                                                  << "limit512.txt"
                                                                  << "нет значений ни одной группы";
    }
    void refusedFilesLeaveTheLineAlone() {
        QFETCH(QString, command);
        QFETCH(QString, file);
        QFETCH(QString, message);
        Cli cli;
        QByteArray garbage;
        // 600 bytes from a fixed formula; since 37 is odd, (i * 37 + 11) % 256 takes every byte
        // value once in any 256 steps in a row.
        for (int i = 0; i < 600; ++i)
            garbage.append(char((i * 37 + 11) % 256));
        QFile binary(cli.path("garbage.bin"));
        QVERIFY(binary.open(QIODevice::WriteOnly) && binary.write(garbage) == garbage.size());
        binary.close();
        // One valid file of each kind, made from the program's own default contents.
        saveLines(cli.path("TarRas.txt"), ScheduleModel::defaultLines());
        saveLines(cli.path("Prazdn.txt"), HolidayList::defaultEntries());
        SettingsFile(cli.path("Nastr.txt")).createIfMissing();
        // A settings file holding only a monthly energy limit.
        writeSettings(cli.path("limit512.txt"), {PulseLimits + "/Лимит энергии за месяц=0150"});
        saveLines(cli.path("s1.txt"), ScheduleModel::defaultLines());
        // s2.txt gets the binary bytes, so only the second meter's file is bad.
        QVERIFY(binary.copy(cli.path("s2.txt")));

        const QString trace = cli.path(QStringLiteral("trace.txt"));
        const Result result = cli.run({command, cli.path(file), "--port", "virtual:1,2:instant",
                                       "--address", "1,2", "--trace", trace});
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.out, QString());
        QVERIFY2(result.err.startsWith(QStringLiteral("orvital-cli: ") + command + u':'),
                 qPrintable(result.err));
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QVERIFY(!QFileInfo::exists(trace));
    }

    // Address 0 reaches every meter on a shared line: a write goes there only when asked for.
    void writesNeedAnExplicitAddress_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("set-time") << QStringList{"set-time"};
        QTest::newRow("write-settings") << QStringList{"write-settings", "FOLDER/Nastr.txt"};
        QTest::newRow("write-schedule") << QStringList{"write-schedule", "FOLDER/TarRas.txt"};
        QTest::newRow("write-holidays") << QStringList{"write-holidays", "FOLDER/Prazdn.txt"};
    }
    void writesNeedAnExplicitAddress() {
        QFETCH(QStringList, arguments);
        Cli cli;
        saveLines(cli.path("TarRas.txt"), ScheduleModel::defaultLines());
        saveLines(cli.path("Prazdn.txt"), HolidayList::defaultEntries());
        SettingsFile(cli.path("Nastr.txt")).createIfMissing();
        // "FOLDER" in the row is replaced by the files folder, where the three files were just
        // made.
        arguments.replaceInStrings(QStringLiteral("FOLDER"), cli.folder());
        const QString trace = cli.path(QStringLiteral("trace.txt"));
        const Result refused =
            cli.run(arguments + QStringList{"--port", Instant, "--trace", trace});
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.err.startsWith(QStringLiteral("orvital-cli: ") + arguments.first() +
                                        QStringLiteral(": не указан --address")),
                 qPrintable(refused.err));
        // The refusal points to "--address 0" as the way to reach every meter.
        QVERIFY(refused.err.contains(QStringLiteral("--address 0")));
        QVERIFY(!QFileInfo::exists(trace));
        // Named, address 0 is taken as meant.
        const Result meant =
            cli.run(arguments + QStringList{"--port", Instant, "--address", "0", "--trace", trace});
        QCOMPARE(meant.exitCode, 0);
        // A non-empty trace shows that the write went out on the line.
        QVERIFY(!tracedRequests(trace).isEmpty());
    }

    void scheduleAndHolidayFilesGoIntoTheMeter_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("pageIndex");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("frames");
        QStringList schedule = ScheduleModel::defaultLines();
        // Two lines are changed from the defaults, the second line and index 48, so the frames do
        // not all carry default values.
        schedule[1] = QStringLiteral("Вс 00:00 2 07:00 1 23:00 2");
        schedule[9 * 5 + 3] = QStringLiteral("Вт 06:30 3 21:15 4");
        // 12 months times 8 day types gives 96 frames.
        QTest::newRow("schedule") << "write-schedule" << 4 << schedule << 12 * 8;
        QStringList holidays = HolidayList::defaultEntries();
        holidays[2] = QStringLiteral("15.06");
        // One holiday is changed, and the holidays are written in two frames.
        QTest::newRow("holidays") << "write-holidays" << 5 << holidays << 2;
    }
    void scheduleAndHolidayFilesGoIntoTheMeter() {
        QFETCH(QString, command);
        QFETCH(int, pageIndex);
        QFETCH(QStringList, lines);
        QFETCH(int, frames);
        Cli cli;
        const QString file = cli.path(QStringLiteral("file.txt"));
        saveLines(file, lines);

        CliWindow w(QDateTime::currentDateTime());
        w.start();
        w.showPage(pageIndex);
        w.dialogs.queueFileAnswer(file);
        // The window loads the same file through SpeedButton1Click, with its dialog answered by
        // the path.
        w.form->SpeedButton1Click();
        // The start-up and load frames are dropped, so only the write frames count.
        w.takeRequests();
        // For the schedule, each month is chosen before its write; other pages write once.
        if (auto* schedule = w.form->findChild<SchedulePage*>(); pageIndex == 4) {
            for (int month = 0; month < 12; ++month) {
                schedule->ComboBox6->setCurrentIndex(month);
                schedule->ComboBox6Change();
                w.form->BitBtn2Click();
            }
        } else {
            w.form->BitBtn2Click();
        }
        const QStringList expected = w.takeRequests();
        QCOMPARE(expected.size(), frames);

        // --address 0 is given explicitly, since a write refuses to run without an address.
        const Result result = cli.run(
            {command, file, "--port", Instant, "--address", "0", "--trace", cli.path("trace.txt")});
        QCOMPARE(result.exitCode, 0);
        // The trace must hold exactly the window's frames, in the same order and the same hex
        // form.
        QCOMPARE(tracedRequests(cli.path("trace.txt")), expected);
    }

    void setTimeWritesThePcClock() {
        Cli cli;
        const QDateTime before = QDateTime::currentDateTime();
        const Result result = cli.run(
            {"set-time", "--port", Instant, "--address", "0", "--trace", cli.path("trace.txt")});
        const QDateTime after = QDateTime::currentDateTime();
        QCOMPARE(result.exitCode, 0);
        const QStringList sent = tracedRequests(cli.path("trace.txt"));
        QCOMPARE(sent.size(), 1);
        const QStringList bytes = sent.first().split(u' ');
        // Four zero address bytes, then the command byte 02.
        QCOMPARE(bytes.mid(0, 5), QStringList({"00", "00", "00", "00", "02"}));
        // Weekday, hours, minutes, seconds, day, month, year in BCD.
        const QDateTime sentTime(
            QDate(2000 + bytes[11].toInt(), bytes[10].toInt(), bytes[9].toInt()),
            QTime(bytes[6].toInt(), bytes[7].toInt(), bytes[8].toInt()));
        // One second of slack on either side allows for the time between reading the PC clock and
        // sending.
        QVERIFY2(sentTime >= before.addSecs(-1) && sentTime <= after.addSecs(1),
                 qPrintable(sentTime.toString()));
    }

    void fleetGoesOnPastASilentMeter() {
        Cli cli;
        // "silent=2" keeps meter 2 from answering, and the run must still go on to meter 3.
        const Result result = cli.run(
            {"read", "address", "--port", "virtual:1,2,3:silent=2:instant", "--address", "1-3"});
        // Exit code 1 means the run completed but a meter failed.
        QCOMPARE(result.exitCode, 1);
        const QStringList out = result.out.split(u'\n', Qt::SkipEmptyParts);
        // Each meter, the silent one included, still gets its header line.
        for (const char* address : {"1", "2", "3"})
            QVERIFY(out.contains(QStringLiteral("[%1] Доступ").arg(QLatin1String(address))));
        // Meter 3's values follow its header, so the run went on past meter 2.
        QVERIFY(result.out.contains(QStringLiteral("[3] Доступ\ngroup_address: ")));
        // The summary: each meter with its result, the silent one with what failed.
        const QStringList err = result.err.split(u'\n', Qt::SkipEmptyParts);
        // Finds the first stderr line that starts with the address and a space, with runs of
        // whitespace collapsed so that column padding does not matter; if there is no such line,
        // it gives an empty string.
        auto row = [&err](const QString& address) {
            for (const QString& line : err)
                if (line.startsWith(address + u' '))
                    return line.simplified();
            return QString();
        };
        QCOMPARE(row("1"), QStringLiteral("1 успешно"));
        QCOMPARE(row("2"), QStringLiteral("2 ошибка Button26Click: Ошибка обмена 1!"));
        QCOMPARE(row("3"), QStringLiteral("3 успешно"));
        QVERIFY(err.contains(QStringLiteral("Счётчиков: 3, успешно: 2, с ошибками: 1")));
    }

    // A meter that never answers: nothing of what the pages hold after start-up (the PC clock,
    // "Нет", the typed address) is printed as read, in the JSON and the text alike.
    // The tables of a page as a spreadsheet opens them: the UTF-8 mark, a header row,
    // semicolons, a decimal comma, a row per record of every meter, CR LF.
    void csvOpensInASpreadsheet() {
        Cli cli;
        const Result result = cli.run(
            {"read", "maxima", "--csv", "--port", "virtual:1,2:instant", "--address", "1,2"});
        QCOMPARE(result.exitCode, 0);
        // The output starts with the UTF-8 mark, and every line ends with CR LF.
        QVERIFY(result.outBytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(result.outBytes.endsWith("\r\n"));
        QCOMPARE(result.outBytes.count('\n'), result.outBytes.count("\r\n"));
        // The three mark bytes and all CRs are removed before splitting.
        const QStringList lines = QString::fromUtf8(result.outBytes.mid(3))
                                      .remove(u'\r')
                                      .split(u'\n', Qt::SkipEmptyParts);
        // A header row plus six maxima records for each of the two meters.
        QCOMPARE(lines.size(), 1 + 2 * 6);
        QCOMPARE(lines.first(),
                 QStringLiteral("address;table;date;quantity;resettable;time;unit;value"));
        static const QRegularExpression decimal(QStringLiteral("^\\d+,\\d+$"));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QStringList cells = lines[i].split(u';');
            QCOMPARE(cells.size(), 8);
            // Rows come meter by meter, so the first six belong to address 1.
            QCOMPARE(cells[0], i <= 6 ? QStringLiteral("1") : QStringLiteral("2"));
            QCOMPARE(cells[1], QStringLiteral("maxima"));
            // The value column must use a decimal comma, as in "12,5".
            QVERIFY2(decimal.match(cells[7]).hasMatch(), qPrintable(lines[i]));
            // The resettable column holds "да" or "нет".
            QVERIFY(cells[4] == QStringLiteral("да") || cells[4] == QStringLiteral("нет"));
        }
        // Two pages in one CSV run are refused with exit code 2 and nothing on stdout.
        const Result twoPages = cli.run({"read", "maxima", "time", "--csv", "--port", Instant});
        QCOMPARE(twoPages.exitCode, 2);
        QVERIFY(twoPages.out.isEmpty());
    }

    void silentMeterShowsNoValues() {
        Cli cli;
        const QStringList read = {"read",
                                  "time",
                                  "address",
                                  "limits",
                                  "schedule",
                                  "--port",
                                  "virtual:1,2:silent=2:instant",
                                  "--address",
                                  "2"};
        const Result json = cli.run(read + QStringList{"--json"});
        // Exit code 1, because the meter failed while the arguments were valid.
        QCOMPARE(json.exitCode, 1);
        const QStringList lines = json.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        for (const QString& line : lines) {
            const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
            // toBool(true) makes a missing "ok" count as true, so the key must be present and
            // false.
            QCOMPARE(object["ok"].toBool(true), false);
            QVERIFY(!object["failures"].toArray().isEmpty());
            QCOMPARE(object["values"].toObject(), QJsonObject());
        }
        const Result text = cli.run(read);
        // The text output holds only the four page headers.
        QCOMPARE(text.out.split(u'\n', Qt::SkipEmptyParts),
                 QStringList({"[2] Время", "[2] Доступ", "[2] Импульсный выход и лимиты",
                              "[2] Тарифное расписание"}));
    }

    void fileNamesPerMeter() {
        Cli cli;
        const Result result =
            cli.run({"report", cli.path("r{address}.txt"), "--groups", "Сетевой адрес", "--port",
                     "virtual:7,8:instant", "--address", "7,8"});
        QCOMPARE(result.exitCode, 0);
        // Each meter's file must contain "=" followed by its own address, so {address} was
        // replaced for each meter.
        for (const char* address : {"7", "8"})
            QVERIFY(fileBytes(cli.path(QStringLiteral("r%1.txt").arg(QLatin1String(address))))
                        .contains(QByteArray("=") + address));
    }

    void badArgumentsLeaveTheLineAlone_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown page") << QStringList{"read", "clock"} << "нет страницы «clock»";
        // A range whose end is not a number.
        QTest::newRow("bad address list")
            << QStringList{"read", "time", "--address", "1-x"} << "неверный список адресов";
        QTest::newRow("missing file")
            << QStringList{"write-settings", "/nonexistent/Nastr.txt", "--address", "1"}
            << "нет файла";
        QTest::newRow("a folder for a file")
            << QStringList{"write-schedule", "FOLDER", "--address", "1"} << "не обычный файл";
        // h1.txt exists and h2.txt does not, so the message must name the missing one.
        QTest::newRow("missing file of one meter")
            << QStringList{"write-holidays", "FOLDER/h{address}.txt", "--address", "1,2"}
            << "h2.txt";
        QTest::newRow("unknown option")
            << QStringList{"read", "time", "--fats"} << "неизвестный параметр";
        QTest::newRow("unknown command") << QStringList{"reed", "time"} << "неизвестная команда";
        QTest::newRow("no command") << QStringList{} << "не указана команда";
        // 1000 is not one of the speeds the option accepts.
        QTest::newRow("speed not in the list")
            << QStringList{"read", "time", "--speed", "1000"} << "--speed";
        QTest::newRow("unknown report group")
            << QStringList{"report", "FOLDER/r.txt", "--groups", "Время,Погода"} << "«Погода»";
        QTest::newRow("meter type")
            << QStringList{"set-time", "--meter-type", "514"} << "--meter-type";
        // silent=5 names an address that is not on the line "1,2".
        QTest::newRow("silent meter not on the line")
            << QStringList{"read", "time", "--port", "virtual:1,2:silent=5"} << "молчащего";
    }
    void badArgumentsLeaveTheLineAlone() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        Cli cli;
        // A file that exists for the first meter only.
        saveLines(cli.path("h1.txt"), {});
        arguments.replaceInStrings(QStringLiteral("FOLDER"), cli.folder());
        const QString trace = cli.path(QStringLiteral("trace.txt"));
        arguments << QStringLiteral("--trace") << trace;
        // Rows with their own --port keep it, and the rest get the instant virtual line.
        if (!arguments.contains(QStringLiteral("--port")))
            arguments << QStringLiteral("--port") << Instant;
        const Result result = cli.run(arguments);
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.out, QString());
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        // The line was never opened: not even the trace file was started.
        QVERIFY(!QFileInfo::exists(trace));
    }

    void runsWithoutADisplay() {
        Cli cli;
        cli.removeDisplay();
        const Result result = cli.run({"read", "tariffs", "--port", Instant});
        QCOMPARE(result.exitCode, 0);
        // stderr is printed on failure, since a problem with the missing display would show there.
        QVERIFY2(result.out.contains(QStringLiteral("tariff_count: ")), qPrintable(result.err));
    }

    void helpInTheWindowsWords_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("program") << QStringList{"--help"}
                                 << QStringList{"read СТРАНИЦА", "write-settings ФАЙЛ",
                                                "Чтение из счётчика", "--retries"};
        QTest::newRow("read") << QStringList{"read", "--help"}
                              << QStringList{"Профиль мощности", "journals", "--json"};
        QTest::newRow("report") << QStringList{"report", "-h"}
                                << QStringList{"Сохранение в файл", "--groups"};
        QTest::newRow("write-settings") << QStringList{"write-settings", "--help"}
                                        << QStringList{"Загрузка из файла", "Запись в счётчик"};
        QTest::newRow("set-time") << QStringList{"set-time", "--help"}
                                  << QStringList{"Из компьютера", "--address"};
    }
    void helpInTheWindowsWords() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, words);
        const Result result = Cli().run(arguments);
        QCOMPARE(result.exitCode, 0);
        // Help goes to stdout alone, and stderr stays empty.
        QCOMPARE(result.err, QString());
        for (const QString& word : words)
            QVERIFY2(result.out.contains(word), qPrintable(word));
    }

    // set-time --if-drift-over N on a virtual meter in process: the clock and the season flag
    // are read as the page reads them, and the PC's time goes out only when the meter is more
    // than N seconds off under the season rule; a failed read writes nothing.
    void setTimeOnlyWhenDrifted_data() {
        QTest::addColumn<QDateTime>("pc");
        QTest::addColumn<QDateTime>("meterClock"); // invalid: the record below instead
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<int>("season");
        QTest::addColumn<int>("over");
        QTest::addColumn<int>("spare"); // requests answered before the meter falls silent
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<QStringList>("failures");
        // A zone without daylight-saving time, and Berlin on summer time.
        const QDateTime plain(QDate(2024, 7, 15), QTime(12, 0), QTimeZone(3 * 3600));
        const QDateTime berlin(QDate(2024, 7, 15), QTime(12, 0), QTimeZone("Europe/Berlin"));
        // Request 21 reads the clock, 24 reads the season flag and 02 writes the time, as the
        // handlers named in the failing rows show.
        const QStringList readOnly{"21", "24"};
        const QStringList readAndSet{"21", "24", "02"};
        // spare −1 keeps the meter answering throughout.
        QTest::newRow("2 s ahead, over 10")
            << plain << plain.addSecs(2) << QByteArray() << 0 << 10 << -1 << readOnly
            << QStringList{"2 set: no"} << QStringList();
        QTest::newRow("75 s behind, over 10")
            << plain << plain.addSecs(-75) << QByteArray() << 0 << 10 << -1 << readAndSet
            << QStringList{"-75 set: yes"} << QStringList();
        // A drift equal to the limit is not over it, so nothing is written.
        QTest::newRow("10 s ahead, over 10: not over")
            << plain << plain.addSecs(10) << QByteArray() << 0 << 10 << -1 << readOnly
            << QStringList{"10 set: no"} << QStringList();
        // With a limit of 0, any drift sets the time; season switching is on in this row.
        QTest::newRow("1 s ahead, over 0")
            << plain << plain.addSecs(1) << QByteArray() << 1 << 0 << -1 << readAndSet
            << QStringList{"1 set: yes"} << QStringList();
        // The zone is on summer time, but the meter does not switch season and should keep winter
        // time, an hour behind the PC, so the drift counts as 0.
        QTest::newRow("summer, no switching, meter on winter time")
            << berlin << berlin.addSecs(-3600) << QByteArray() << 0 << 60 << -1 << readOnly
            << QStringList{"0 set: no"} << QStringList();
        // With switching on, the same hour behind is a drift of −3600 s, and the time is set.
        QTest::newRow("summer, switching, meter on winter time")
            << berlin << berlin.addSecs(-3600) << QByteArray() << 1 << 60 << -1 << readAndSet
            << QStringList{"-3600 set: yes"} << QStringList();
        // spare 0: the clock read gets no answer, so no season read, no note and no write follow.
        QTest::newRow("clock read failed")
            << plain << plain.addSecs(-75) << QByteArray() << 0 << 10 << 0 << QStringList{"21"}
            << QStringList() << QStringList{"Button7Click: Ошибка обмена 1!"};
        // spare 1: the clock read is answered but the season read is not, so no note is made and
        // nothing is written.
        QTest::newRow("season read failed")
            << plain << plain.addSecs(-75) << QByteArray() << 0 << 10 << 1 << readOnly
            << QStringList() << QStringList{"Button9Click: Ошибка обмена 1!"};
        // A clock record given as raw bytes instead of a time; it reads as no date, and nothing is
        // sent after the clock read.
        QTest::newRow("no date") << plain << QDateTime() << QByteArray::fromHex("04083000290201")
                                 << 0 << 10 << -1 << QStringList{"21"} << QStringList()
                                 << QStringList{"Button7Click: TimeDateError!"};
    }
    void setTimeOnlyWhenDrifted() {
        QFETCH(QDateTime, pc);
        QFETCH(QDateTime, meterClock);
        QFETCH(QByteArray, record);
        QFETCH(int, season);
        QFETCH(int, over);
        QFETCH(int, spare);
        QFETCH(QStringList, commands);
        QFETCH(QStringList, notes);
        QFETCH(QStringList, failures);
        // Without zone data the named zone is invalid, and the row cannot be built.
        if (!pc.timeZone().isValid())
            QSKIP("no time-zone data on this system");
        TestClock clock(pc);
        VirtualMeter meter(clock);
        VirtualMeterPort port(meter, clock);
        MeterLink link(port, clock);
        port.open(VirtualMeterPort::DeviceName);
        link.setWiring({[] { return QStringLiteral("0"); },
                        [] { return 0; },
                        [] { return false; },
                        [] { return 5; },
                        {}});
        // The meter gets the date and time alone, without the zone.
        if (meterClock.isValid())
            meter.setClockTime(QDateTime(meterClock.date(), meterClock.time()));
        else
            meter.setClockRecordOverride(record);
        meter.setSeasonSwitching(std::uint8_t(season));
        // With spare n, the meter answers n requests and then falls silent.
        if (spare >= 0)
            port.setOptions({.fault = VirtualMeterPort::Fault::Silent, .spareRequests = spare});

        QStringList heard;
        // The callback records each drift and decision as "drift set: yes|no" for comparison with
        // the notes column.
        const auto steps = cli::clockWriteIfDrift(over, [&heard](qint64 drift, bool set) {
            heard << QStringLiteral("%1 set: %2").arg(drift).arg(set ? "yes" : "no");
        });
        // Meter type 513 is fixed for every row.
        ReadContext context{link, clock, 513, {}};
        QStringList failed;
        // A failing step's handler name and message are collected, and the later steps still run.
        for (const cli::WriteStep& step : steps)
            if (const StepResult result = step.run(context); !result.ok)
                failed << QString::fromLatin1(step.handler) + QStringLiteral(": ") + result.message;
        QStringList sent;
        // Byte 4 of each request is its command, kept as two hex digits.
        for (const QByteArray& frame : meter.requests())
            sent << QString::fromLatin1(frame.mid(4, 1).toHex());
        QCOMPARE(sent, commands);
        QCOMPARE(heard, notes);
        QCOMPARE(failed, failures);
        // What goes out is the PC's time at the write, as plain set-time sends it.
        if (commands.contains(QStringLiteral("02"))) {
            const QDateTime now = clock.localNow();
            // Bytes 6 to 8 of the write are hours, minutes and seconds in BCD, whose hex equals
            // the "hhmmss" text, so 12:00:05 gives "120005".
            QCOMPARE(meter.requests().back().mid(6, 3).toHex(),
                     QTime(now.time().hour(), now.time().minute(), now.time().second())
                         .toString(QStringLiteral("hhmmss"))
                         .toLatin1());
        }
    }

    // The same from the command line: the demo meter's clock runs from the PC's wall clock and
    // does not switch season, so on a PC whose zone is on summer time it is an hour ahead of the
    // winter time it should keep, and in a zone without summer time it is right.
    void driftFromTheCommandLine_data() {
        QTest::addColumn<bool>("summer");
        QTest::addColumn<int>("over");
        QTest::addColumn<bool>("set");
        QTest::newRow("no summer time, over 5") << false << 5 << false;
        QTest::newRow("summer time, over 60") << true << 60 << true;
        QTest::newRow("summer time, over 4000") << true << 4000 << false;
    }
    void driftFromTheCommandLine() {
        QFETCH(bool, summer);
        QFETCH(int, over);
        QFETCH(bool, set);
        // UTC has no summer time, so the demo meter's clock should match the PC.
        QByteArray zone = "UTC";
        if (summer) {
#ifdef Q_OS_WIN
            QSKIP("the zone of a Windows process is not chosen by TZ");
#endif
            // One of the two is on summer time on any day of the year.
            zone = QTimeZone("Europe/Berlin").isDaylightTime(QDateTime::currentDateTime())
                       ? "Europe/Berlin"
                       : "Australia/Sydney";
            if (!QTimeZone(zone).isValid())
                QSKIP("no time-zone data on this system");
        }
        // The old TZ value, or its absence, is kept so that the guard can restore it when the slot
        // ends.
        const QByteArray savedZone = qgetenv("TZ");
        const bool hadZone = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", zone);
        const auto restore = qScopeGuard([&] {
            if (hadZone)
                qputenv("TZ", savedZone);
            else
                qunsetenv("TZ");
        });
        // Cli takes the system environment when it is constructed, so it must be made after TZ is
        // set for the child to inherit the zone.
        Cli cli;
        // The meter's reading of its clock and the reply's arrival may fall a second apart.
        const auto expectDrift = [summer](qint64 drift) {
            const qint64 expected = summer ? 3600 : 0;
            // With summer time, 3600 or 3599 passes; without it, 0 or −1.
            return drift == expected || drift == expected - 1;
        };

        const Result read = cli.run({"read", "time", "--json", "--port", Instant});
        QCOMPARE(read.exitCode, 0);
        const QJsonValue drift =
            QJsonDocument::fromJson(read.out.toUtf8()).object()["values"].toObject()["drift_s"];
        // drift_s must be a JSON number within that one-second window.
        QVERIFY2(drift.isDouble() && expectDrift(drift.toInteger()), qPrintable(read.out));

        const QString trace = cli.path(QStringLiteral("trace.txt"));
        const Result result = cli.run({"set-time", "--if-drift-over", QString::number(over),
                                       "--port", Instant, "--address", "0", "--trace", trace});
        QCOMPARE(result.exitCode, 0);
        // Two reads, plus the write when the drift is over the limit.
        QCOMPARE(requestBodies(trace).size(), set ? 3 : 2);
        // The clock read, then the season read with its one data byte.
        QCOMPARE(requestBodies(trace).mid(0, 2), QStringList({"21", "24 00"}));
        static const QRegularExpression line(QStringLiteral(
            "^адрес 0: часы расходятся на ([+-]?\\d+) с, (устанавливается время компьютера|"
            "не больше (\\d+) с — не установлено)$"));
        const auto match = line.match(result.err.trimmed());
        QVERIFY2(match.hasMatch(), qPrintable(result.err));
        QVERIFY2(expectDrift(match.captured(1).toLongLong()), qPrintable(result.err));
        // The third capture exists only in the "not set" wording, so whether it is empty must
        // match set.
        QCOMPARE(match.captured(3).isEmpty(), set);
        if (!set)
            QCOMPARE(match.captured(3).toInt(), over);
    }

    void ifDriftOverArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("not set-time")
            << QStringList{"read", "time", "--if-drift-over", "5"} << "только для команды set-time";
        // A negative limit is refused like text, with the same message.
        QTest::newRow("negative") << QStringList{"set-time", "--address", "0", "--if-drift-over",
                                                 "-1"}
                                  << "--if-drift-over: нужно целое число";
        QTest::newRow("no number")
            << QStringList{"set-time", "--address", "0", "--if-drift-over=5s"}
            << "--if-drift-over: нужно целое число";
    }
    void ifDriftOverArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        Cli cli;
        const QString trace = cli.path(QStringLiteral("trace.txt"));
        const Result result = cli.run(arguments + QStringList{"--port", Instant, "--trace", trace});
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QVERIFY(!QFileInfo::exists(trace));
        const Result help = cli.run({"set-time", "--help"});
        // Whatever the error, the set-time help shows the option and mentions winter time.
        QVERIFY(help.out.contains(QStringLiteral("set-time [--if-drift-over N]")));
        QVERIFY(help.out.contains(QStringLiteral("зимним")));
    }

    // Without --meter-type the command line works with the window's type: the key of
    // "Nastr.txt" in the data folder, here the folder of a copy of the program; --meter-type
    // wins over it.
    void meterTypeFromTheWindowsSettingsFile_data() {
        QTest::addColumn<QByteArray>("stored"); // null: no "Nastr.txt"
        QTest::addColumn<QStringList>("option");
        QTest::addColumn<QStringList>("requests");
        // Request bodies of a limits-page read; a 512 and a 513 send different requests.
        const QStringList read512{"2d", "22", "23", "68"};
        const QStringList read513{"2d", "22", "68", "6e 00", "6d"};
        QTest::newRow("512 in the file") << QByteArray("512") << QStringList() << read512;
        QTest::newRow("513 in the file") << QByteArray("513") << QStringList() << read513;
        // Without the file, the type is 513.
        QTest::newRow("no file") << QByteArray() << QStringList() << read513;
        QTest::newRow("option over 512")
            << QByteArray("512") << QStringList{"--meter-type", "513"} << read513;
        QTest::newRow("option over 513")
            << QByteArray("513") << QStringList{"--meter-type", "512"} << read512;
    }
    void meterTypeFromTheWindowsSettingsFile() {
        QFETCH(QByteArray, stored);
        QFETCH(QStringList, option);
        QFETCH(QStringList, requests);
        QTemporaryDir programFolder;
        QTemporaryDir config;
        const QDir folder(programFolder.path());
        // A copy of the program in its own folder, so the Nastr.txt placed beside it is the one
        // that gets read.
        const QString program = folder.filePath(QFileInfo(QStringLiteral(ORVITAL_CLI)).fileName());
        QVERIFY(QFile::copy(QStringLiteral(ORVITAL_CLI), program));
        if (!stored.isNull()) {
            QFile settings(folder.filePath(QStringLiteral("Nastr.txt")));
            QVERIFY(settings.open(QIODevice::WriteOnly));
            // The settings file in cp1251 with CR LF, one section holding the meter-type key.
            settings.write(
                cp1251::encode(QStringLiteral("[Настройки программы]\r\nТип счётчика=")) + stored +
                "\r\n");
        }
        const QString trace = folder.filePath(QStringLiteral("trace.txt"));
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A fresh config folder, so no saved port settings from another run apply.
        useConfigFolder(env, config.path());
        process.setProcessEnvironment(env);
        process.start(program,
                      QStringList{"read", "limits", "--port", Instant, "--trace", trace} + option);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(requestBodies(trace), requests);
        // The command line only reads the window's file.
        QCOMPARE(QFileInfo::exists(folder.filePath(QStringLiteral("Nastr.txt"))), !stored.isNull());

        const Result help = Cli().run({"--help"});
        QVERIFY2(help.out.contains(QStringLiteral("без него тип окна: ключ «Тип счётчика»")),
                 qPrintable(help.out));
    }

    void portsEndWithTheVirtualMeter() {
        const Result result = Cli().run({"ports"});
        QCOMPARE(result.exitCode, 0);
        // The last line is "virtual", after any real ports.
        QCOMPARE(result.out.split(u'\n', Qt::SkipEmptyParts).last(), QStringLiteral("virtual"));
    }
};

QTEST_MAIN(TestCli)
#include "tst_cli.moc"
