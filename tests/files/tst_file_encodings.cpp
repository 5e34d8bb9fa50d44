// Data files in UTF-8, with the byte-order mark as Notepad offers to save them, or without it as
// Linux editors and most tools write them: read as UTF-8, and still UTF-8, with or without the
// mark, after the program wrote them. Other files are cp1251, byte for byte.
#include "app/file_actions.h"
#include "base/cp1251.h"
#include "files/schedule_files.h"
#include "files/settings_file.h"
#include "params/holiday_page.h"
#include "params/pulse_limits_page.h"
#include "params/schedule_page.h"
#include "params/tariff_control_page.h"
#include "support/files.h"
#include "support/page_bench.h"
#include "widgets/radio_group.h"
#include "widgets/string_grid.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace orvital;

namespace {

enum class Kind { Settings, Schedule, Holidays };

// The pages that keep their data in the three files, in a program folder of their own.
struct Bench : test::PageBench {
    QTemporaryDir dir;
    PulseLimitsPage pulse{ctx};
    TariffControlPage tariffs{ctx};
    SchedulePage schedule{ctx};
    HolidayPage holidays{ctx};

    QString folder() const { return dir.path() + u'/'; }
    QString path(const QString& name) const { return folder() + name; }
    StringGrid* grid(QWidget& page, const char* name) {
        return page.findChild<StringGrid*>(QString::fromLatin1(name));
    }
};

// A line another program wrote in cp1251: in a UTF-8 file its bytes are no text at all, and a
// write must leave them as they are.
const QString Cp1251Comment = QStringLiteral("; яю");

enum class Encoding { Cp1251, Utf8, Utf8WithMark };

// The lines as a file, each line ended by CR LF: UTF-8 behind the mark (the cp1251 line left
// cp1251), UTF-8 without it (every line UTF-8, else the file would be cp1251), or cp1251.
QByteArray fileOf(const QStringList& lines, Encoding encoding) {
    QByteArray bytes =
        encoding == Encoding::Utf8WithMark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (const QString& line : lines) {
        const bool utf8 = encoding == Encoding::Utf8 ||
                          (encoding == Encoding::Utf8WithMark && line != Cp1251Comment);
        bytes += (utf8 ? line.toUtf8() : cp1251::encode(line)) + "\r\n";
    }
    return bytes;
}

// One file kind: the file before, what the pages show once it is read, and the file after the
// operator changed the page and saved over it.
struct Fixture {
    QString fileName;
    QStringList before;
    QString shown;
    QStringList after;
};

QStringList replaced(QStringList lines, int index, const QString& line) {
    lines[index] = line;
    return lines;
}

Fixture fixture(Kind kind) {
    switch (kind) {
    case Kind::Settings: {
        // The page's own section comes first, where the mark stands before it.
        const QStringList before = {
            QStringLiteral("[Импульсный выход и лимиты]"), QStringLiteral("Функция выхода=1"),
            QStringLiteral("Лимит мощности=нет"),          Cp1251Comment,
            QStringLiteral("[Управление тарифами]"),       QStringLiteral("Количество тарифов=3"),
        };
        QStringList after = before;
        after[1] = QStringLiteral("Функция выхода=2");
        after[2] = QStringLiteral("Лимит мощности=ещё");
        after.insert(3, QStringLiteral("Лимит энергии за месяц=12"));
        return {QStringLiteral("Nastr.txt"), before, QStringLiteral("1 нет 0000, 2"), after};
    }
    case Kind::Schedule: {
        const QStringList before =
            replaced(ScheduleModel::defaultLines(), 1, QStringLiteral("Вс 06:30 3"));
        return {QStringLiteral("TarRas.txt"), before, QStringLiteral("Январь, 06:30 3"),
                replaced(before, 3, QStringLiteral("Вт 07:00 1 22:00 3"))};
    }
    case Kind::Holidays: {
        QStringList before = {QStringLiteral("01.01"), QStringLiteral("как есть")};
        while (before.size() < 16)
            before << QString();
        return {QStringLiteral("Prazdn.txt"), before,
                QStringLiteral("01.01,как есть,,,,,,,,,,,,,,"),
                replaced(before, 2, QStringLiteral("08.03"))};
    }
    }
    return {};
}

// Start-up reads the file from the program folder; what the pages show then.
QString startUpAndShow(Bench& b, Kind kind) {
    switch (kind) {
    case Kind::Settings: {
        startUpSettingsPage(b.pulse, b.folder());
        startUpSettingsPage(b.tariffs, b.folder());
        const PulseLimitsFileValues values = b.pulse.fileValues();
        return QStringLiteral("%1 %2 %3, %4")
            .arg(values.pulseFunction)
            .arg(values.powerLimit, values.monthlyLimit)
            .arg(b.tariffs.RadioGroup3->itemIndex());
    }
    case Kind::Schedule: {
        startUpSchedule(b.schedule, b.folder());
        b.schedule.layoutGrid();
        StringGrid* grid = b.grid(b.schedule, "StringGrid1");
        return b.schedule.TarRas.line(0) + QStringLiteral(", ") + grid->cell(1, 1) + u' ' +
               grid->cell(2, 1);
    }
    case Kind::Holidays: {
        startUpHolidays(b.holidays, b.folder());
        QStringList places;
        for (const char* name : {"StringGrid2", "StringGrid5"})
            for (int col = 1; col <= 8; ++col)
                places << b.grid(b.holidays, name)->cell(col, 1);
        return places.join(u',');
    }
    }
    return {};
}

// The operator's change on the page, then "Сохранение в файл" over the same file.
void changeAndSave(Bench& b, Kind kind, const QString& path) {
    b.dialogs.queueFileAnswer(path);
    switch (kind) {
    case Kind::Settings:
        b.pulse.setFileValues({2, QStringLiteral("ещё"), QStringLiteral("12")});
        saveSettingsPage(b.pulse, b.dialogs, b.folder());
        break;
    case Kind::Schedule:
        b.grid(b.schedule, "StringGrid1")->setCell(4, 3, QStringLiteral("3"));
        saveScheduleFile(b.schedule, b.dialogs, b.folder());
        break;
    case Kind::Holidays:
        b.grid(b.holidays, "StringGrid2")->setCell(3, 1, QStringLiteral("08.03"));
        saveHolidayFile(b.holidays, b.dialogs, b.folder());
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Encoding)

class TestFileEncodings : public QObject {
    Q_OBJECT

private slots:
    void readAndWrite_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Encoding>("encoding");
        const std::pair<const char*, Kind> kinds[] = {
            {"settings", Kind::Settings},
            {"schedule", Kind::Schedule},
            {"holidays", Kind::Holidays},
        };
        for (const auto& [name, kind] : kinds) {
            QTest::addRow("%s, cp1251", name) << kind << Encoding::Cp1251;
            QTest::addRow("%s, UTF-8 with mark", name) << kind << Encoding::Utf8WithMark;
            QTest::addRow("%s, UTF-8 without mark", name) << kind << Encoding::Utf8;
        }
    }

    // The same values read from either encoding; the write keeps the file's encoding and mark,
    // changes only what the save writes, and finds the first section behind the mark instead of
    // adding it again.
    void readAndWrite() {
        QFETCH(Kind, kind);
        QFETCH(Encoding, encoding);
        const Fixture f = fixture(kind);
        Bench b;
        const QString path = b.path(f.fileName);
        test::putFile(path, fileOf(f.before, encoding));

        QCOMPARE(startUpAndShow(b, kind), f.shown);
        changeAndSave(b, kind, path);
        QCOMPARE(test::fileBytes(path), fileOf(f.after, encoding));
    }

    // The meter type, changed by the operator in an editor, whatever the editor saved it in;
    // the line ends of that editor too.
    void meterTypeChangedInAnEditor_data() {
        QTest::addColumn<QByteArray>("file");
        const QString text = QStringLiteral("[Настройки программы]\nТип счётчика=512\n");
        QTest::newRow("cp1251") << cp1251::encode(text);
        QTest::newRow("UTF-8 with mark") << "\xEF\xBB\xBF" + text.toUtf8();
        QTest::newRow("UTF-8 without mark") << text.toUtf8();
    }

    void meterTypeChangedInAnEditor() {
        QFETCH(QByteArray, file);
        Bench b;
        const QString path = b.path(QStringLiteral("Nastr.txt"));
        test::putFile(path, file);
        QCOMPARE(SettingsFile(path).readMeterType(), 512);
    }
};

QTEST_MAIN(TestFileEncodings)
#include "tst_file_encodings.moc"
