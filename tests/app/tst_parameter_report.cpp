// The parameter report, written from the window's report page against the virtual meter: the
// texts of every layout, the retries on the line, the traces on the other pages, and that a value
// the meter did not send never reaches the file.
#include "base/cp1251.h"
#include "params/access_page.h"
#include "params/connection_page.h"
#include "params/journal_page.h"
#include "params/readings_page.h"
#include "params/report_page.h"
#include "params/schedule_page.h"
#include "params/time_page.h"
#include "widgets/drop_down_combo_box.h"
#include "widgets/spin_edit.h"
#include "widgets/string_grid.h"
#include "window_fixture.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

using namespace orvital;
using test::Window;

namespace {

const QString ReportName = QStringLiteral("Отчёт.txt");

// A window on the report page with only the named boxes ticked.
ReportPage& onlyTicked(Window& w, const QStringList& boxes) {
    w.start();
    w.showPage(13);
    auto* page = w.form->findChild<ReportPage*>(QStringLiteral("TabSheet2"));
    for (QCheckBox* box : page->boxes())
        box->setChecked(boxes.contains(box->objectName()));
    return *page;
}

void writeReport(Window& w) {
    w.meter.clearRequests();
    w.dialogs.queueFileAnswer(w.path(ReportName));
    // As the operator presses it: under the window's error guard.
    w.form->SpeedButton2->click();
}

// The value of a key as it stands in the file, blanks included (an INI reader would trim them).
QString value(const Window& w, const QString& section, const QString& key) {
    QString current;
    for (const QString& line :
         cp1251::decode(w.readFile(ReportName)).split(QStringLiteral("\r\n"))) {
        if (line.startsWith(u'['))
            current = line.mid(1, line.size() - 2);
        else if (current == section && line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    }
    return QStringLiteral("<absent>");
}

// Command bytes of the frames the meter received.
QStringList commands(const Window& w) {
    QStringList out;
    for (const QString& frame : w.requests())
        out << frame.section(u' ', 4, 4);
    return out;
}

QStringList messages(const Window& w) {
    QStringList texts;
    for (const auto& box : w.dialogs.boxes)
        if (box.kind == ScriptedDialogs::BoxKind::Warning)
            texts << box.text;
    return texts;
}

// What the report and the pages' reads leave in the controls of the pages the report reads
// through.
QStringList shownValues(const Window& w) {
    auto* access = w.form->findChild<AccessPage*>(QStringLiteral("ControlPanel"));
    auto* time = w.form->findChild<TimePage*>(QStringLiteral("TabSheet8"));
    auto* readings = w.form->findChild<ReadingsPage*>(QStringLiteral("TabSheet5"));
    auto* schedule = w.form->findChild<SchedulePage*>(QStringLiteral("TabSheet1"));
    auto* journal = w.form->findChild<JournalPage*>(QStringLiteral("TabSheet12"));
    QStringList out{access->Edit12->text(),
                    QString::number(time->SpinEdit5->value()),
                    QString::number(time->SpinEdit4->value()),
                    QString::number(time->SpinEdit3->value()),
                    time->Calendar1->selectedDate().toString(Qt::ISODate),
                    QString::number(time->SpinEdit1->value()),
                    QString::number(time->SpinEdit2->value()),
                    time->ComboBox1->currentText(),
                    schedule->ComboBox6->currentText()};
    for (int row = 1; row <= 12; ++row)
        for (int col = 1; col <= 4; ++col)
            out << readings->StringGrid4->cell(col, row);
    for (int col = 1; col <= 4; ++col)
        out << readings->StringGrid3->cell(col, 1);
    for (int row = 1; row <= 8; ++row)
        for (int col = 1; col <= 16; ++col)
            out << schedule->StringGrid1->cell(col, row);
    out << schedule->TarRas.lines();
    for (int record = 0; record < JournalRecords; ++record)
        for (std::uint8_t byte : journal->masks.record(record))
            out << QString::number(byte);
    return out;
}

} // namespace

class TestParameterReport : public QObject {
    Q_OBJECT

private slots:
    void pageAndDialog() {
        Window w;
        auto& page = onlyTicked(w, {});
        QCOMPARE(page.box("CheckBox39")->text(), QStringLiteral("Груповой адрес"));
        QCOMPARE(page.box("CheckBox42")->text(), QStringLiteral("Показания "));
        QCOMPARE(page.box("CheckBox52")->text(), QStringLiteral("Ипульсный выход"));
        QCOMPARE(page.box("CheckBox69")->text(), QStringLiteral("Колличество тарифов"));
        Window fresh;
        fresh.start();
        for (QCheckBox* box :
             fresh.form->findChild<ReportPage*>(QStringLiteral("TabSheet2"))->boxes())
            QVERIFY2(box->isChecked(), qPrintable(box->objectName()));

        // Cancelled: nothing on the line, no file.
        w.meter.clearRequests();
        w.form->SpeedButton2Click();
        QCOMPARE(w.dialogs.fileCalls.back().request.filter,
                 QStringLiteral("Файл отчёта(*.txt)|*.TXT"));
        QCOMPARE(w.dialogs.fileCalls.back().request.fileName, ReportName);
        QCOMPARE(w.dialogs.fileCalls.back().request.folder, w.form->programFolder());
        QVERIFY(w.meter.requests().empty());

        // Every box cleared: only the presence check, and no file is created.
        writeReport(w);
        QCOMPARE(commands(w), QStringList{"69"});
        QVERIFY(!QFile::exists(w.path(ReportName)));
        QVERIFY(messages(w).isEmpty());
    }

    // One group at a time, the meter answering the given data bytes: the keys as the report
    // writes them.
    void valueTexts_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("keysAndValues");
        auto hex = [](const char* text) { return QByteArray::fromHex(text); };
        QTest::newRow("holidays") << "CheckBox46" << 0x30 << hex("2302FFFF011300000101010101010101")
                                  << "Праздники"
                                  << QStringList{"0",     "23.02", "1",     "**.**", "2",
                                                 "**.**", "3",     "00.00", "15",    "01.01"};
        QTest::newRow("schedule with unused points")
            << "CheckBox45" << 0x31 << hex("07006200FFFFFFFFFFFFFFFFFFFFFFFF")
            << "Тарифное расписание"
            << QStringList{"январь   Вс",
                           " 07:00 1 22:00 2" + QStringLiteral(" **:** *").repeated(6)};
        QTest::newRow("maxima") << "CheckBox47" << 0x33 << hex("23541230050703060000000000000000")
                                << "Максимумы"
                                << QStringList{"Максимум напряжения", " 235,4 В 12:30:05 07.03.06",
                                               "Максимум тока сбрасываемый",
                                               " 00,00 А 00:00:00 00.00.00"};
        QTest::newRow("power journal on")
            << "CheckBox49" << 0x34 << hex("00083000150607") << "Журнал включения/выключения"
            << QStringList{"00", " Вкл.  08:30:00 15.06.07", "63", " Вкл.  08:30:00 15.06.07"};
        QTest::newRow("power journal off")
            << "CheckBox49" << 0x34 << hex("01083000150607") << "Журнал включения/выключения"
            << QStringList{"00", " Выкл. 08:30:00 15.06.07"};
        QTest::newRow("cover journal unknown event")
            << "CheckBox48" << 0x35 << hex("04083000150607") << "Журнал открытия/закрытия"
            << QStringList{"00", " Ошибка 08:30:00 15.06.07"};
        QTest::newRow("cover journal terminal cover")
            << "CheckBox48" << 0x35 << hex("02083000150607") << "Журнал открытия/закрытия"
            << QStringList{"00", " Открытие крышки клеммной колодки 08:30:00 15.06.07"};
        QTest::newRow("command journal")
            << "CheckBox50" << 0x36 << hex("0000010004070306") << "Журнал команд"
            << QStringList{"00", " 07.03.06  Установка времени-даты Установка праздничных дней"};
        QTest::newRow("command journal, year 0")
            << "CheckBox50" << 0x36 << hex("0000010004070300") << "Журнал команд"
            << QStringList{"63", " 07.03.00 "};
        QTest::newRow("pulse output") << "CheckBox52" << 0x2D << hex("02") << "Импульсный выход"
                                      << QStringList{"Функция", " Калибровка часов"};
        QTest::newRow("pulse output unknown") << "CheckBox52" << 0x2D << hex("07")
                                              << "Импульсный выход" << QStringList{"Функция", " "};
        QTest::newRow("power limit") << "CheckBox53" << 0x22 << hex("1234") << "Лимиты"
                                     << QStringList{"Лимит мощности", " 12,34 кВт"};
        QTest::newRow("tariff limits")
            << "CheckBox53" << 0x6E << hex("00150000000800AA0012345500000000") << "Лимиты"
            << QStringList{"Лимит энергии Т1",      " 001500 кВт*ч Вкл.", "Лимит энергии Т2",
                           " 000800 кВт*ч Превыш.", "Лимит энергии Т3",   " 001234 кВт*ч Выкл."};
        QTest::newRow("power-limit mode")
            << "CheckBox54" << 0x68 << hex("25C3") << "Режим лимита мощности"
            << QStringList{"Порог", "25", "Циклы", "03", "Режим", "Вычитание Ожидание"};
        QTest::newRow("power-limit mode reset")
            << "CheckBox54" << 0x68 << hex("0A05") << "Режим лимита мощности"
            << QStringList{"Порог", "10", "Режим", "Сброс Нет ожидания"};
        QTest::newRow("relay 00") << "CheckBox71" << 0x6D << hex("00") << "Режим реле"
                                  << QStringList{"Режим", "Включено"};
        QTest::newRow("relay 55") << "CheckBox71" << 0x6D << hex("55") << "Режим реле"
                                  << QStringList{"Режим", "Управление по лимитам"};
        QTest::newRow("relay AA") << "CheckBox71" << 0x6D << hex("AA") << "Режим реле"
                                  << QStringList{"Режим", "Выключено"};
        QTest::newRow("display times as BCD")
            << "CheckBox70" << 0x67 << hex("0A14FF00") << "Индикация"
            << QStringList{"Нетекущий тариф",    "10",  "Tекущий тариф",  "14",
                           "Мощн. время и дата", "165", "Доп. параметры", "00"};
        QTest::newRow("tariff count")
            << "CheckBox69" << 0x2E << hex("03") << "Тарифы" << QStringList{"Кол-во", "3"};
        QTest::newRow("version") << "CheckBox68" << 0x28 << hex("010515030600") << "Сервис"
                                 << QStringList{"Версия", "01.05 15.03.06.00"};
        QTest::newRow("serial") << "CheckBox68" << 0x2F << hex("00BC614E") << "Сервис"
                                << QStringList{"Серийный номер", "12345678"};
        QTest::newRow("serial negative") << "CheckBox68" << 0x2F << hex("FFFFFFFF") << "Сервис"
                                         << QStringList{"Серийный номер", "-1"};
        QTest::newRow("manufacture date") << "CheckBox67" << 0x66 << hex("150306") << "Сервис"
                                          << QStringList{"Дата выпуска", "15.03.06"};
        QTest::newRow("battery voltage") << "CheckBox64" << 0x29 << hex("1345") << "Сервис"
                                         << QStringList{"Напряжение батареи", "3,45 B"};
        QTest::newRow("current tariff after the frequency")
            << "CheckBox62" << 0x81 << hex("50000300000000000000") << "Сервис"
            << QStringList{"Тариф", "4"};
        QTest::newRow("mains") << "CheckBox63" << 0x63 << hex("22050512001234") << "Сервис"
                               << QStringList{"Напряжение", "220,5 В",  "Ток",
                                              "05,12 А",    "Мощность", "001234 Вт"};
    }
    void valueTexts() {
        QFETCH(QString, box);
        QFETCH(int, command);
        QFETCH(QByteArray, reply);
        QFETCH(QString, section);
        QFETCH(QStringList, keysAndValues);
        Window w;
        onlyTicked(w, {box});
        w.meter.setRawReply(std::uint8_t(command), reply);
        writeReport(w);
        for (int i = 0; i + 1 < keysAndValues.size(); i += 2)
            QCOMPARE(value(w, section, keysAndValues[i]), keysAndValues[i + 1]);
        QVERIFY(w.errors().isEmpty());
        QVERIFY(messages(w).isEmpty());
    }

    void displayNamesJoinBothMasks() {
        Window w;
        onlyTicked(w, {"CheckBox70"});
        w.meter.setRawReply(0x2A, QByteArray::fromHex("13"));
        w.meter.setRawReply(0x6A, QByteArray::fromHex("0635"));
        writeReport(w);
        QCOMPARE(value(w, "Индикация", "Параметры"),
                 QStringLiteral("T1 T2 Сумма Напр., ток Максимумы"));
        QCOMPARE(value(w, "Индикация", "Заморозка"), QStringLiteral("5"));
        // Bit 0 of the additional byte keeps the names before it.
        w.meter.setRawReply(0x6A, QByteArray::fromHex("0300"));
        writeReport(w);
        QCOMPARE(value(w, "Индикация", "Параметры"),
                 QStringLiteral("T1 T2 Сумма T. расписание Напр., ток"));
    }

    void programSettingsAndPageReads() {
        Window w;
        onlyTicked(w, {"CheckBox36", "CheckBox37", "CheckBox38", "CheckBox39", "CheckBox40",
                       "CheckBox41", "CheckBox43", "CheckBox42", "CheckBox62"});
        w.meter.setClockTime(QDateTime(QDate(2006, 3, 7), QTime(8, 5, 9)));
        w.form->TabSheet7->ComboBox4->setCurrentIndex(5);
        writeReport(w);
        QCOMPARE(value(w, "Связь", "Порт"), QStringLiteral("virtual"));
        QCOMPARE(value(w, "Связь", "Скорость"), QStringLiteral("9600"));
        QCOMPARE(value(w, "Доступ", "Адрес"), QStringLiteral("0"));
        QCOMPARE(value(w, "Время", "Время"), QStringLiteral("08:05:09"));
        QCOMPARE(value(w, "Время", "Дата"), QStringLiteral("07.03.2006"));
        QCOMPARE(value(w, "Время", "Сезон"), QStringLiteral("Нет"));
        QVERIFY(value(w, "Показания", "Всего Т1").endsWith(QStringLiteral("0 Вт*ч")));
        QCOMPARE(value(w, "Показания", "Всего Т1").size(), 15);
        // The page reads in their order, the presence check before the first meter value.
        QCOMPARE(commands(w), (QStringList{"20", "69", "21", "21", "24", "27", "81"}));
        QVERIFY(messages(w).isEmpty());
    }

    // Only "Порт" ticked and the meter silent: the port is in the file, the presence check gives
    // up after five attempts, and the operator is told.
    void silentMeterEndsTheReport() {
        Window w;
        onlyTicked(w, {"CheckBox36", "CheckBox47"});
        w.port.setOptions({.fault = VirtualMeterPort::Fault::Silent});
        writeReport(w);
        QCOMPARE(commands(w), QStringList(5, QStringLiteral("69")));
        QCOMPARE(w.readFile(ReportName),
                 cp1251::encode(QStringLiteral("[Связь]\r\nПорт=virtual\r\n")));
        QCOMPARE(messages(w), QStringList{QStringLiteral("Счётчик не ответил: отчёт прерван.")});
    }

    // A value whose exchanges all fail is not in the file and changes no page; the message names
    // it. The retries on the line: five for an own exchange, three for a month, three page runs.
    void unreadValuesStayOut() {
        Window w;
        onlyTicked(w, {"CheckBox39", "CheckBox44", "CheckBox47", "CheckBox71"});
        // A reply of the wrong length fails every attempt.
        w.meter.setRawReply(0x6D, QByteArray(1, '\0') + QByteArray(1, '\0'));
        w.meter.setRawReply(0x20, QByteArray(2, '\0'));
        auto* readings = w.form->findChild<ReadingsPage*>(QStringLiteral("TabSheet5"));
        readings->StringGrid4->setCell(1, 5, QStringLiteral("before"));
        // Months from May on fail: the meter answers the first four months only.
        w.port.setOptions({.fault = VirtualMeterPort::Fault::Silent, .spareRequests = 8});
        writeReport(w);
        const QStringList sent = commands(w);
        QCOMPARE(sent.count(QStringLiteral("20")), 3);
        QCOMPARE(sent.mid(3, 2), (QStringList{"69", "32"}));
        QCOMPARE(sent.count(QStringLiteral("32")), 4 + 8 * 3);
        QCOMPARE(sent.count(QStringLiteral("33")), 3 * 5);
        QCOMPARE(sent.count(QStringLiteral("6d")), 5);
        QCOMPARE(value(w, "Доступ", "Групповой адрес"), QStringLiteral("<absent>"));
        // The INI writer drops the blank the month titles start with from the key.
        QVERIFY(value(w, "Показания", QStringLiteral("Апрель   Т1")) != QStringLiteral("<absent>"));
        QCOMPARE(value(w, "Показания", QStringLiteral("Май      Т1")), QStringLiteral("<absent>"));
        QCOMPARE(readings->StringGrid4->cell(1, 5), QStringLiteral("before"));
        QCOMPARE(value(w, "Максимумы", "Максимум тока"), QStringLiteral("<absent>"));
        QCOMPARE(value(w, "Режим реле", "Режим"), QStringLiteral("<absent>"));
        QCOMPARE(messages(w),
                 QStringList{QStringLiteral(
                     "Не прочитано: Груповой адрес, Показания на начало месяца (Май, Июнь, Июль, "
                     "Август, Сентябрь, Октябрь, Ноябрь, Декабрь), Максимумы, Режим реле")});
    }

    void scheduleGoesIntoGridAndModel() {
        Window w;
        onlyTicked(w, {"CheckBox45"});
        auto* schedule = w.form->findChild<SchedulePage*>(QStringLiteral("TabSheet1"));
        w.meter.setSchedulePoint(5, 1, 0, SchedulePoint::at(6, 30, 3));
        writeReport(w);
        QCOMPARE(commands(w).count(QStringLiteral("31")), 96);
        QCOMPARE(schedule->ComboBox6->currentIndex(), 11);
        QCOMPARE(value(w, "Тарифное расписание", QStringLiteral("июнь     Пн")).left(8),
                 QStringLiteral(" 06:30 3"));
        QVERIFY(schedule->TarRas.dayLine(5, 1).startsWith(QStringLiteral("Пн 06:30 3")));
        QVERIFY(messages(w).isEmpty());
    }

    // Every group of the demo meter as it leaves the works, on the test clock: the whole file,
    // byte for byte. ORVITAL_UPDATE_EXPECTED=1 writes the expected file anew, to be read over
    // before it is committed.
    void fullReportOfTheDefaultMeter() {
        Window w;
        w.start();
        w.showPage(13);
        writeReport(w);
        QVERIFY(w.errors().isEmpty());
        QVERIFY(messages(w).isEmpty());
        QCOMPARE(commands(w).size(), 329);
        const QString expected = QStringLiteral(ORVITAL_TEST_DATA "/full_report.txt");
        if (qEnvironmentVariableIntValue("ORVITAL_UPDATE_EXPECTED") == 1) {
            QFile out(expected);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(w.readFile(ReportName));
            QSKIP("expected file written");
        }
        QFile in(expected);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(w.readFile(ReportName), in.readAll());
    }

    // A report leaves the pages it reads through as their own reads leave them: the clock page's
    // fields, the readings grids, the schedule grid on December and the model's twelve months, the
    // command journal's masks.
    void tracesAsThePageReadsLeave_data() {
        QTest::addColumn<QByteArray>("clock");
        QTest::newRow("sound clock") << QByteArray::fromHex("02080509070306");
        // The date is broken: the clock page keeps the date it had, the time fields take the
        // record.
        QTest::newRow("broken date") << QByteArray::fromHex("02230000310206");
    }
    void tracesAsThePageReadsLeave() {
        QFETCH(QByteArray, clock);
        const auto prepare = [&clock](Window& w) {
            w.start();
            w.meter.setRawReply(0x21, clock);
            w.meter.setRawReply(0x36, QByteArray::fromHex("0102030405070306"));
            w.meter.setSchedulePoint(5, 1, 0, SchedulePoint::at(6, 30, 3));
        };
        Window byReport;
        prepare(byReport);
        const QStringList before = shownValues(byReport);
        byReport.showPage(13);
        writeReport(byReport);

        Window byPages;
        prepare(byPages);
        auto* form = byPages.form.get();
        form->findChild<AccessPage*>(QStringLiteral("ControlPanel"))->Button26Click();
        auto* time = form->findChild<TimePage*>(QStringLiteral("TabSheet8"));
        time->Button7Click();
        time->Button9Click();
        auto* readings = form->findChild<ReadingsPage*>(QStringLiteral("TabSheet5"));
        readings->Button21Click();
        readings->Button53Click();
        auto* schedule = form->findChild<SchedulePage*>(QStringLiteral("TabSheet1"));
        for (int month = 0; month < 12; ++month) {
            schedule->ComboBox6->setCurrentIndex(month);
            schedule->Button12Click();
        }
        form->findChild<JournalPage*>(QStringLiteral("TabSheet12"))->Button74Click();

        const QStringList after = shownValues(byReport);
        QCOMPARE(after, shownValues(byPages));
        QVERIFY(after != before);
        // The date the file holds is the one the clock page shows.
        auto* shown = byReport.form->findChild<TimePage*>(QStringLiteral("TabSheet8"));
        QCOMPARE(value(byReport, "Время", "Дата"),
                 shown->Calendar1->selectedDate().toString(QStringLiteral("dd.MM.yyyy")));
    }

    // The command journal's masks go to the journal page, whose detail list then shows them.
    void commandJournalFillsThePageMasks() {
        Window w;
        onlyTicked(w, {"CheckBox50"});
        auto* journal = w.form->findChild<JournalPage*>(QStringLiteral("TabSheet12"));
        w.meter.setRawReply(0x36, QByteArray::fromHex("0102030405070306"));
        writeReport(w);
        for (int record : {0, 63})
            QCOMPARE(journal->masks.record(record), (RecordMasks{1, 2, 3, 4, 5}));
    }

    void fileThatCannotBeWritten() {
        Window w;
        onlyTicked(w, {"CheckBox36", "CheckBox69"});
        w.writeFile(ReportName, "old");
        QVERIFY(QFile::setPermissions(w.path(ReportName), QFile::ReadOwner));
        writeReport(w);
        QCOMPARE(w.errors(), QStringList{QStringLiteral("Unable to write to ") +
                                         QDir::toNativeSeparators(w.path(ReportName))});
        QCOMPARE(w.readFile(ReportName), QByteArray("old"));
        // The report ended there: nothing after the first group was asked.
        QVERIFY(w.meter.requests().empty());
    }

    // A silent meter ends the report; the box says so and names what was missing before it.
    void silentMeterAfterAFailedPageRead() {
        Window w;
        onlyTicked(w, {"CheckBox39"});
        w.port.setOptions({.fault = VirtualMeterPort::Fault::Silent});
        writeReport(w);
        QCOMPARE(commands(w), (QStringList{"20", "20", "20", "69", "69", "69", "69", "69"}));
        QCOMPARE(messages(w), QStringList{QStringLiteral("Счётчик не ответил: отчёт прерван. Не "
                                                         "прочитано: Груповой адрес")});
    }

    // A report over an older one replaces only the keys it writes.
    void overAnOlderReport() {
        Window w;
        onlyTicked(w, {"CheckBox69"});
        w.writeFile(ReportName, cp1251::encode(QStringLiteral(
                                    "[Тарифы]\r\nКол-во=4\r\n[Сервис]\r\nТариф=2\r\n")));
        writeReport(w);
        QCOMPARE(w.readFile(ReportName),
                 cp1251::encode(QStringLiteral("[Тарифы]\r\nКол-во=%1\r\n[Сервис]\r\nТариф=2\r\n")
                                    .arg(w.meter.tariffCount())));
    }
};

QTEST_MAIN(TestParameterReport)
#include "tst_parameter_report.moc"
