/*
 * Checks a meter service page on a simulated line: the free text-encoding functions on raw bytes,
 * the page's start-up control texts, what each button handler sends and how the page shows the
 * decoded replies, what a lost or corrupt exchange leaves on screen, the waits the page puts on
 * the test clock, its step tables and whether it fits the page area. Bench builds a ServicePage on
 * the PageBench context, whose simulated meter, port, clock and status the tests drive. A test
 * first sets replies, meter values or port faults. It then calls a handler or runs the page's read
 * steps, and finally inspects control texts, the recorded requests, the recorded sleeps and the
 * status.
 */
#include "params/service_page.h"
#include "protocol/journal_model.h"
#include "support/line_bytes.h"
#include "support/page_area.h"
#include "support/page_bench.h"

#include "sim/service_data.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace orvital;

namespace {

// Status texts the bench reports after a read: the first is expected when the final exchange is
// answered, the second after a silent line, the third after a corrupt byte.
const QString Success = QStringLiteral("Обмен состоялся");
const QString NoReply = QStringLiteral("Ошибка обмена 1!");
const QString BadCrc = QStringLiteral("Ошибка обмена 2!");

// The commands of the page-wide read, in the order they must go out.
const QByteArray PageWideCommands = QByteArray::fromHex("282F2C2B616281636629696B");

// One page under test per bench, so each test row starts from fresh controls and an empty request
// log.
struct Bench : test::PageBench {
    std::unique_ptr<ServicePage> page;

    // Built in the body so the PageBench base, and with it ctx, already exists when the page is
    // made.
    Bench() { page = std::make_unique<ServicePage>(ctx); }

    // The simulated meter's service values, which tests set to choose what the meter answers and
    // read back to build expected texts.
    ServiceData& service() const { return meter.group<ServiceData>(); }
    // The shown text of a label or an edit box of the page.
    QString text(const QString& name) const {
        // Looks up by object name anywhere below the page. A missing control or one of another
        // class yields a placeholder naming it, so a comparison fails with the name in its
        // message.
        const QWidget* control = page->findChild<QWidget*>(name);
        if (const auto* label = qobject_cast<const QLabel*>(control))
            return label->text();
        if (const auto* edit = qobject_cast<const QLineEdit*>(control))
            return edit->text();
        if (const auto* group = qobject_cast<const QGroupBox*>(control))
            return group->title();
        return QStringLiteral("<no control %1>").arg(name);
    }
    // Lets tests preload a value control, for example with "before", to tell a kept text from a
    // freshly written one; group boxes are not settable here and fail the test.
    void setText(const QString& name, const QString& text) const {
        QWidget* control = page->findChild<QWidget*>(name);
        if (auto* label = qobject_cast<QLabel*>(control))
            label->setText(text);
        else if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->setText(text);
        else
            QFAIL(qPrintable(name));
    }
    // The pre-wait of an exchange at 9600 baud with timeout 0.
    static int preWait(int replyLength) { return replyLength * 2 + 30; }
};

// Turns the hex strings of the test tables into raw bytes; lower-case digits are accepted too.
QByteArray bytes(const char* hex) {
    return QByteArray::fromHex(hex);
}

// Copies the first N bytes into the fixed array the encoders take; data must hold at least N
// bytes, since at() is checked.
template <std::size_t N> std::array<std::uint8_t, N> arrayOf(const QByteArray& data) {
    std::array<std::uint8_t, N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = std::uint8_t(data.at(qsizetype(i)));
    return out;
}

using Handler = void (ServicePage::*)();

// Every value control of the page: what a reader fills.
const QStringList ValueControls{"Label21", "Label14", "Edit8",   "Label16", "Label17", "Label19",
                                "Label24", "Label63", "Label64", "Label65", "Label62", "Edit1",
                                "Edit16",  "Edit24",  "Edit23",  "Label55"};

} // namespace

// Registers the member-function pointer type so handlers can be carried in QTest data columns and
// fetched with QFETCH.
Q_DECLARE_METATYPE(Handler)

class TstServicePage : public QObject {
    Q_OBJECT

private slots:
    // Encodings, without widgets.
    void texts_data();
    void texts();
    void serialNumber_data();
    void serialNumber();
    void latinUnitLetters();

    // Controls.
    void controlTexts_data();
    void controlTexts();
    void startUpState();

    // Handlers on the line.
    void decodedOnThePage_data();
    void decodedOnThePage();
    void readerRequests_data();
    void readerRequests();
    void pageWideRead_data();
    void pageWideRead();
    void failedReadsShowTheResetTexts_data();
    void failedReadsShowTheResetTexts();
    void eventPausesOnTheClock_data();
    void eventPausesOnTheClock();
    void demoMeter();
    void stepTables();
    void fitsThePageArea();
};

// Each row names an encoder, its input bytes in hex and the exact text it must produce.
void TstServicePage::texts_data() {
    QTest::addColumn<QString>("function");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");
    const auto row = [](const char* name, const char* function, const char* data,
                        const char* text) {
        QTest::newRow(name) << QString::fromLatin1(function) << bytes(data)
                            << QString::fromUtf8(text);
    };
    // Version bytes appear to be read as high nibble times ten plus low nibble: 0x02 gives 2 and
    // 0x15 gives 1*10+5=15, so "Версия 2.15".
    row("version 02 15", "version", "0215", "Версия 2.15");
    row("version 01 05", "version", "0105", "Версия 1.5");
    row("version 00 00", "version", "0000", "Версия 0.0");
    row("version 10 01", "version", "1001", "Версия 10.1");
    // Same rule on non-decimal nibbles: 0x0A gives 0*10+10=10 and 0x1F gives 1*10+15=25, hence
    // 10.25.
    row("version not BCD", "version", "0A1F", "Версия 10.25");
    row("firmware date", "firmwareDate", "15030500", "Дата  15030500");
    // The lower-case b in the input still comes out upper case, since the date is the four bytes
    // printed as upper-case hex.
    row("firmware date letters", "firmwareDate", "0AFFb000", "Дата  0AFFB000");
    row("release date", "releaseDate", "211207", "211207");
    row("release date zeros", "releaseDate", "000000", "000000");
    // Six bytes become hh:mm:ss dd.MM.yy, each byte printed as two hex digits, so 0x14 0x25 0x36
    // reads 14:25:36.
    row("time stamp", "timeStamp", "142536211207", "14:25:36 21.12.07");
    row("time stamp zeros", "timeStamp", "000000000000", "00:00:00 00.00.00");
    row("time stamp letters", "timeStamp", "FF0A0B0C0D0E", "FF:0A:0B 0C.0D.0E");
    row("battery 03 12", "battery", "0312", "3,12");
    // Only the low nibble of the first byte is kept: 0x13 shows as 3, and 0x05 as the two decimals
    // 05.
    row("battery 13 05 drops the 1", "battery", "1305", "3,05");
    row("battery letters", "battery", "0ABC", "A,BC");
    row("frequency 50 00", "frequency", "5000", "50,00 Гц");
    row("frequency 49 98", "frequency", "4998", "49,98 Гц");
    row("voltage 22 05", "voltage", "2205", "220,5 В");
    row("voltage 00 00", "voltage", "0000", "000,0 В");
    row("current 05 12", "current", "0512", "05,12 A");
    row("current 10 00", "current", "1000", "10,00 A");
    // Power prints its three bytes as hex digits with leading zeros dropped: 00 12 34 gives 1234
    // and 00 00 00 gives a single 0.
    row("power 00 12 34", "power", "001234", "1234 Bт");
    row("power 00 00 00", "power", "000000", "0 Bт");
    row("power 00 00 05", "power", "000005", "5 Bт");
    row("power 10 00 00", "power", "100000", "100000 Bт");
    row("power 00 01 00", "power", "000100", "100 Bт");
    row("power 0A 00 00", "power", "0A0000", "A0000 Bт");
    // Hours keep all six digits, leading zeros included.
    row("hours 01 23 45", "hours", "012345", "012345");
    row("hours 00 67 89", "hours", "006789", "006789");
    row("hours 00 00 00", "hours", "000000", "000000");
}

// Dispatches on the row's function name; an unknown name leaves made empty, so the comparison
// fails.
void TstServicePage::texts() {
    QFETCH(QString, function);
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    // Reads byte i as unsigned so values such as 0xFF are passed unchanged.
    const auto b = [&](int i) { return std::uint8_t(data.at(i)); };
    QString made;
    if (function == u"version")
        made = versionText(b(0), b(1));
    else if (function == u"firmwareDate")
        made = firmwareDateText(arrayOf<4>(data));
    else if (function == u"releaseDate")
        made = releaseDateText(arrayOf<3>(data));
    else if (function == u"timeStamp")
        made = journalStampText(arrayOf<6>(data));
    else if (function == u"battery")
        made = batteryText(b(0), b(1));
    else if (function == u"frequency")
        made = mainsFrequencyText(b(0), b(1));
    else if (function == u"voltage")
        made = mainsVoltageText(b(0), b(1));
    else if (function == u"current")
        made = mainsCurrentText(b(0), b(1));
    else if (function == u"power")
        made = mainsPowerText(arrayOf<3>(data));
    else if (function == u"hours")
        made = hoursText(arrayOf<3>(data));
    QCOMPARE(made, text);
}

// Four bytes, most significant first, read as a signed 32-bit number: 00 BC 61 4E is 12345678.
void TstServicePage::serialNumber_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("number");
    QTest::newRow("00 BC 61 4E") << bytes("00BC614E") << 12345678;
    // Two's complement: all ones is -1 and 80 00 00 00 the lowest int, written as -2147483647 - 1
    // because the positive literal 2147483648 does not fit an int.
    QTest::newRow("FF FF FF FF") << bytes("FFFFFFFF") << -1;
    QTest::newRow("80 00 00 00") << bytes("80000000") << int(-2147483647 - 1);
    QTest::newRow("7F FF FF FF") << bytes("7FFFFFFF") << 2147483647;
    QTest::newRow("zero") << bytes("00000000") << 0;
    QTest::newRow("most significant first") << bytes("00000001") << 1;
    QTest::newRow("FF FF FF FE") << bytes("FFFFFFFE") << -2;
}

void TstServicePage::serialNumber() {
    QFETCH(QByteArray, data);
    QFETCH(int, number);
    QCOMPARE(decodeSerialNumber(arrayOf<4>(data)), number);
}

void TstServicePage::latinUnitLetters() {
    // The current's unit is a Latin A and the power's a Latin B before a Cyrillic т; the voltage's
    // is the Cyrillic В.
    QCOMPARE(mainsCurrentText(0x05, 0x12).back(), QChar(u'\u0041'));
    const QString power = mainsPowerText({0x00, 0x12, 0x34});
    QCOMPARE(power.right(2), QString::fromUtf16(u"\u0042\u0442"));
    QCOMPARE(mainsVoltageText(0x22, 0x05).back(), QChar(u'\u0412'));
}

// The texts the controls show before any read; rows are named by the control's object name.
void TstServicePage::controlTexts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    const auto row = [](const char* name, const char* text) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(text);
    };
    row("GroupBox18", "Версия и серийный номер");
    row("Label21", "Версия ***");
    row("Label14", "Дата ***");
    row("serialLabel", "Серийный № ");
    row("Edit8", "");
    row("GroupBox26", "Дата выпуска");
    row("Edit1", "");
    row("GroupBox14", "Время");
    row("Label16", "Вкл.   ");
    row("Label17", "Выкл. ");
    row("Label19", "Откр.  ");
    row("Label24", "Закр.  ");
    row("GroupBox17", "Напряжение батареи");
    row("Edit16", "");
    row("batteryUnitLabel", "V");
    row("GroupBox24", "Параметры сети");
    row("powerCaption", "P = ");
    row("frequencyCaption", "F = ");
    row("voltageCaption", "U = ");
    row("currentCaption", "I = ");
    row("Label62", "");
    row("Label63", "");
    row("Label64", "");
    row("Label65", "");
    row("GroupBox34", "Наработка счётчика");
    // Unlike the other edits, the two hours edits start with six zeros rather than empty.
    row("Edit24", "000000");
    row("meterHoursUnitLabel", "ч");
    row("GroupBox32", "Наработка батареи");
    row("Edit23", "000000");
    row("batteryHoursUnitLabel", "ч");
    row("GroupBox33", "Дата параметризации.");
    row("Label55", "");
}

void TstServicePage::controlTexts() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    const Bench bench;
    // Fails with the control's name when the page has no such child, before the text is compared.
    QVERIFY2(bench.page->findChild<QWidget*>(name) != nullptr, qPrintable(name));
    QCOMPARE(bench.text(name), text);
}

void TstServicePage::startUpState() {
    const Bench bench;
    // The page keeps its object name and the serial caption's buddy, so its shortcut focuses the
    // serial edit.
    QCOMPARE(bench.page->objectName(), QStringLiteral("TabSheet3"));
    QCOMPARE(bench.page->serialLabel->buddy(), bench.page->Edit8);
    // The page has no write steps, and constructing it sends nothing to the meter.
    QVERIFY(bench.page->writeSteps().empty());
    QCOMPARE(bench.meter.requests().size(), std::size_t(0));
}

// Each row gives a handler, one command it sends, the data bytes the meter returns for that
// command, and the controls whose texts the decoded reply must produce.
void TstServicePage::decodedOnThePage_data() {
    QTest::addColumn<Handler>("handler");
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("reply"); // the reply's data bytes
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("version 02 15")
        << &ServicePage::Button14Click << 0x28 << bytes("021515030500")
        << QStringList{"Label21", "Label14"} << QStringList{"Версия 2.15", "Дата  15030500"};
    QTest::newRow("version 01 05")
        << &ServicePage::Button14Click << 0x28 << bytes("010501020304")
        << QStringList{"Label21", "Label14"} << QStringList{"Версия 1.5", "Дата  01020304"};
    QTest::newRow("serial 00 BC 61 4E") << &ServicePage::Button14Click << 0x2F << bytes("00BC614E")
                                        << QStringList{"Edit8"} << QStringList{"12345678"};
    QTest::newRow("serial FF FF FF FF") << &ServicePage::Button14Click << 0x2F << bytes("FFFFFFFF")
                                        << QStringList{"Edit8"} << QStringList{"-1"};
    // Byte 5, the day of the week, is not shown.
    QTest::newRow("switch-on") << &ServicePage::Button42Click << 0x2C << bytes("03142536211207")
                               << QStringList{"Label16"} << QStringList{"Вкл.   14:25:36 21.12.07"};
    QTest::newRow("switch-on, other weekday")
        << &ServicePage::Button42Click << 0x2C << bytes("FF142536211207") << QStringList{"Label16"}
        << QStringList{"Вкл.   14:25:36 21.12.07"};
    QTest::newRow("switch-off") << &ServicePage::Button42Click << 0x2B << bytes("01020304050607")
                                << QStringList{"Label17"} << QStringList{"Выкл. 02:03:04 05.06.07"};
    QTest::newRow("cover opened") << &ServicePage::Button42Click << 0x61 << bytes("06235959311299")
                                  << QStringList{"Label19"}
                                  << QStringList{"Откр.  23:59:59 31.12.99"};
    // The expected text has one more space after the caption than the control's start-up text
    // shown in controlTexts_data.
    QTest::newRow("cover closed") << &ServicePage::Button42Click << 0x62 << bytes("00000000010100")
                                  << QStringList{"Label24"}
                                  << QStringList{"Закр.   00:00:00 01.01.00"};
    QTest::newRow("frequency") << &ServicePage::Button27Click << 0x81
                               << bytes("50000000000000000000") << QStringList{"Label63"}
                               << QStringList{"50,00 Гц"};
    // One reply carries voltage, current and power in that order: 22 05, 05 12, then 00 12 34.
    QTest::newRow("mains 22 05 05 12 00 12 34")
        << &ServicePage::Button27Click << 0x63 << bytes("22050512001234")
        << QStringList{"Label64", "Label65", "Label62"}
        << QStringList{"220,5 В", "05,12 A", "1234 Bт"};
    // Only the power bytes vary here, to see the widest and the zero power through the page.
    QTest::newRow("power 10 00 00")
        << &ServicePage::Button27Click << 0x63 << bytes("23000100100000") << QStringList{"Label62"}
        << QStringList{"100000 Bт"};
    QTest::newRow("power 00 00 00")
        << &ServicePage::Button27Click << 0x63 << bytes("23000100000000") << QStringList{"Label62"}
        << QStringList{"0 Bт"};
    QTest::newRow("release date") << &ServicePage::Button49Click << 0x66 << bytes("150307")
                                  << QStringList{"Edit1"} << QStringList{"150307"};
    QTest::newRow("battery 03 12") << &ServicePage::Button34Click << 0x29 << bytes("0312")
                                   << QStringList{"Edit16"} << QStringList{"3,12"};
    QTest::newRow("battery 13 05") << &ServicePage::Button34Click << 0x29 << bytes("1305")
                                   << QStringList{"Edit16"} << QStringList{"3,05"};
    QTest::newRow("hours") << &ServicePage::Button61Click << 0x69 << bytes("012345006789")
                           << QStringList{"Edit24", "Edit23"} << QStringList{"012345", "006789"};
    QTest::newRow("parametrisation")
        << &ServicePage::Button65Click << 0x6B << bytes("02091522100326") << QStringList{"Label55"}
        << QStringList{"09:15:22 10.03.26"};
}

void TstServicePage::decodedOnThePage() {
    QFETCH(Handler, handler);
    QFETCH(int, command);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, names);
    QFETCH(QStringList, texts);
    Bench bench;
    // Only this command's reply is replaced; the other commands of the same handler get the
    // simulated meter's own answers.
    bench.meter.setRawReply(std::uint8_t(command), reply);
    (bench.page.get()->*handler)();
    // Checks only that the command went out; order and count are checked in readerRequests.
    QVERIFY(bench.commands().contains(char(command)));
    for (qsizetype i = 0; i < names.size(); ++i)
        QCOMPARE(bench.text(names[i]), texts[i]);
}

// The commands each handler must send, in order; Button42Click reads the four events one after
// another.
void TstServicePage::readerRequests_data() {
    QTest::addColumn<Handler>("handler");
    QTest::addColumn<QByteArray>("commands");
    QTest::newRow("Button14Click") << &ServicePage::Button14Click << bytes("282F");
    QTest::newRow("Button42Click") << &ServicePage::Button42Click << bytes("2C2B6162");
    QTest::newRow("Button27Click") << &ServicePage::Button27Click << bytes("8163");
    QTest::newRow("Button49Click") << &ServicePage::Button49Click << bytes("66");
    QTest::newRow("Button34Click") << &ServicePage::Button34Click << bytes("29");
    QTest::newRow("Button61Click") << &ServicePage::Button61Click << bytes("69");
    QTest::newRow("Button65Click") << &ServicePage::Button65Click << bytes("6B");
}

void TstServicePage::readerRequests() {
    QFETCH(Handler, handler);
    QFETCH(QByteArray, commands);
    Bench bench;
    (bench.page.get()->*handler)();
    // Every read is the bare command to the address of the address field.
    QCOMPARE(int(bench.meter.requests().size()), int(commands.size()));
    // Each request must equal the frame built from its command with no data bytes; comparing hex
    // with spaces makes a mismatch readable.
    for (qsizetype i = 0; i < commands.size(); ++i)
        QCOMPARE(bench.meter.requests()[std::size_t(i)].toHex(' '),
                 test::requestFrame(std::uint8_t(commands[i]), {}).toHex(' '));
    // With the default port every exchange is answered, so the status ends on the success text.
    QCOMPARE(bench.status, Success);
}

// The page-wide read on a meter with known values, the exchange `failAt` (0..11, or -1 for none)
// lost on the line: every exchange is still made, in order; the controls of the lost one show
// their reset text or keep what they had, all others the meter's values.
void TstServicePage::pageWideRead_data() {
    QTest::addColumn<int>("failAt");
    QTest::newRow("all answered") << -1;
    // One row per command of the page-wide read, named by the command byte in hex, with failAt its
    // index.
    for (int k = 0; k < PageWideCommands.size(); ++k)
        QTest::addRow("0x%02X lost", int(std::uint8_t(PageWideCommands[k]))) << k;
}

void TstServicePage::pageWideRead() {
    QFETCH(int, failAt);
    Bench bench;
    ServiceData& service = bench.service();
    // Meter values chosen so every control's read text is known in advance.
    service.setVersion(2, 15);
    service.setFirmwareDateBytes(bytes("15030500"));
    service.setSerialNumber(-1);
    service.setEventTime(ServiceData::Event::SwitchOn,
                         QDateTime(QDate(2007, 12, 21), QTime(14, 25, 36)));
    service.setEventTime(ServiceData::Event::SwitchOff,
                         QDateTime(QDate(2007, 12, 21), QTime(14, 2, 5)));
    service.setEventTime(ServiceData::Event::CoverOpened,
                         QDateTime(QDate(2026, 3, 10), QTime(9, 1, 2)));
    service.setEventTime(ServiceData::Event::CoverClosed,
                         QDateTime(QDate(2026, 3, 10), QTime(9, 30, 0)));
    service.setEventTime(ServiceData::Event::Parametrisation,
                         QDateTime(QDate(2026, 3, 10), QTime(9, 15, 22)));
    service.setMainsVariation(false);
    service.setNominalMains({2205, 512, 1234, 5000});
    service.setReleaseDate(QDate(2026, 12, 1)); // 10 days and 10 hours before the PC clock
    service.setBatteryVoltage(312);
    service.setBatteryHours(6789);

    struct Expected {
        int exchange;
        const char* name;
        const char* read;
        const char* failed; // nullptr: keeps what it showed before
    };
    // Edit24's 000250 is the meter hours implied by the release date above: 10 days and 10 hours
    // is 10*24+10 = 250.
    const Expected expected[] = {
        {0, "Label21", "Версия 2.15", "Версия  ***"},
        {0, "Label14", "Дата  15030500", "Дата ***"},
        {1, "Edit8", "-1", ""},
        {2, "Label16", "Вкл.   14:25:36 21.12.07", "Вкл.   "},
        {3, "Label17", "Выкл. 14:02:05 21.12.07", "Выкл. "},
        {4, "Label19", "Откр.  09:01:02 10.03.26", "Откр.  "},
        {5, "Label24", "Закр.   09:30:00 10.03.26", "Закр.   "},
        {6, "Label63", "50,00 Гц", nullptr},
        {7, "Label64", "220,5 В", nullptr},
        {7, "Label65", "05,12 A", nullptr},
        {7, "Label62", "1234 Bт", nullptr},
        {8, "Edit1", "011226", nullptr},
        {9, "Edit16", "3,12", nullptr},
        {10, "Edit24", "000250", nullptr},
        {10, "Edit23", "006789", nullptr},
        {11, "Label55", "09:15:22 10.03.26", " "},
    };
    // Preloads every value control so a control that keeps its text can be told from one the read
    // rewrote.
    for (const QString& name : ValueControls)
        bench.setText(name, QStringLiteral("before"));
    if (failAt >= 0)
        bench.port.setOptions(
            {.fault = VirtualMeterPort::Fault::Silent, .faultOnce = true, .spareRequests = failAt});
    // Runs the page's read steps in table order on the bench.
    bench.runSteps(bench.page->readSteps());

    // The lost exchange does not stop the read: all twelve commands still go out in the same
    // order.
    QCOMPARE(bench.commands().toHex(' '), PageWideCommands.toHex(' '));
    for (const Expected& e : expected) {
        const QString name = QString::fromLatin1(e.name);
        // For failAt 7, Label64, Label65 and Label62 keep "before"; for failAt 2, Label16 shows
        // only its caption; every other control shows its read text.
        const QString want = e.exchange != failAt  ? QString::fromUtf8(e.read)
                             : e.failed != nullptr ? QString::fromUtf8(e.failed)
                                                   : QStringLiteral("before");
        QVERIFY2(bench.text(name) == want,
                 qPrintable(name + ": " + bench.text(name) + " instead of " + want));
    }
    // The status reflects the last exchange only: a lost earlier exchange still ends on the
    // success text, and only losing the final one ends on the no-reply text.
    QCOMPARE(bench.status, failAt == PageWideCommands.size() - 1 ? NoReply : Success);
}

void TstServicePage::failedReadsShowTheResetTexts_data() {
    QTest::addColumn<int>("fault");
    QTest::newRow("silent meter") << int(VirtualMeterPort::Fault::Silent);
    QTest::newRow("corrupt byte") << int(VirtualMeterPort::Fault::CorruptByte);
}

void TstServicePage::failedReadsShowTheResetTexts() {
    QFETCH(int, fault);
    Bench bench;
    // A first read fills every control with the meter's values.
    bench.runSteps(bench.page->readSteps());
    QStringList before;
    for (const QString& name : ValueControls)
        before.append(bench.text(name));
    // Guards the later comparison: a control left empty by the first read could not be told from
    // one cleared by the failed read.
    QVERIFY(!before.contains(QString()));

    // Clears the log so the command check below sees only the second read.
    bench.meter.clearRequests();
    // This fault has no once flag, unlike pageWideRead, so every exchange of the second read
    // fails.
    bench.port.setOptions({.fault = VirtualMeterPort::Fault(fault)});
    bench.runSteps(bench.page->readSteps());
    // A silent line ends on the no-reply text, a corrupt byte on the other error text.
    QCOMPARE(bench.status, fault == int(VirtualMeterPort::Fault::Silent) ? NoReply : BadCrc);
    // Every exchange is still made.
    QCOMPARE(bench.commands().toHex(' '), PageWideCommands.toHex(' '));

    // The controls that fall back to a reset text on failure; reset and resetTexts must stay
    // aligned index by index.
    const QStringList reset{"Label21", "Label14", "Edit8",   "Label16",
                            "Label17", "Label19", "Label24", "Label55"};
    const QStringList resetTexts{"Версия  ***", "Дата ***", "",         "Вкл.   ",
                                 "Выкл. ",      "Откр.  ",  "Закр.   ", " "};
    // Controls outside the reset list keep what the first read showed.
    for (qsizetype i = 0; i < ValueControls.size(); ++i) {
        const QString& name = ValueControls[i];
        const qsizetype at = reset.indexOf(name);
        QCOMPARE(bench.text(name), at >= 0 ? resetTexts[at] : before[i]);
    }
}

void TstServicePage::eventPausesOnTheClock_data() {
    QTest::addColumn<bool>("silent");
    QTest::newRow("answered") << false;
    QTest::newRow("silent meter") << true;
}

void TstServicePage::eventPausesOnTheClock() {
    QFETCH(bool, silent);
    Bench bench;
    if (silent)
        bench.port.setOptions({.fault = VirtualMeterPort::Fault::Silent});
    // Drops the waits of page construction so only Button42Click's sleeps are counted.
    bench.clock.clearSleeps();
    bench.page->Button42Click();
    // All four event reads go out even when the line is silent.
    QCOMPARE(bench.meter.requests().size(), std::size_t(4));
    const std::vector<int>& sleeps = bench.clock.sleeps();
    // Each exchange begins with its pre-wait; a 50 ms pause separates the four and none follows
    // the last.
    const int w = Bench::preWait(14);
    std::vector<std::size_t> preWaits;
    // Pre-waits are found by value, which relies on the pause never being 58 ms.
    for (std::size_t i = 0; i < sleeps.size(); ++i)
        if (sleeps[i] == w)
            preWaits.push_back(i);
    QCOMPARE(preWaits.size(), std::size_t(4));
    QCOMPARE(preWaits.front(), std::size_t(0));
    // Each later pre-wait must come right after a pause, so the pause lies between exchanges and
    // not inside one.
    for (std::size_t k = 1; k < preWaits.size(); ++k)
        QCOMPARE(sleeps[preWaits[k] - 1], ServicePage::EventPauseMs);
    QCOMPARE(std::count(sleeps.begin(), sleeps.end(), ServicePage::EventPauseMs), 3);
    QVERIFY(sleeps.back() != ServicePage::EventPauseMs);
    if (!silent)
        QCOMPARE(sleeps, std::vector<int>({w, 50, w, 50, w, 50, w}));

    // The whole page on an answered line: each exchange's pre-wait, and the pauses only between
    // the event reads.
    if (silent)
        return;
    bench.clock.clearSleeps();
    bench.runSteps(bench.page->readSteps());
    std::vector<int> expected;
    for (const char command : PageWideCommands) {
        // Each command's pre-wait follows from its own reply length.
        expected.push_back(Bench::preWait(ReplyLength(std::uint8_t(command))));
        // A pause follows the first three event reads but not the fourth, so the page's other
        // commands run without one.
        if (QByteArray::fromHex("2C2B61").contains(command))
            expected.push_back(ServicePage::EventPauseMs);
    }
    // Any extra sleep, or one in the wrong place, breaks this exact comparison.
    QCOMPARE(bench.clock.sleeps(), expected);
}

void TstServicePage::demoMeter() {
    // The demo meter's own values reach the page: what the meter keeps, the page shows.
    Bench bench;
    const ServiceData& service = bench.service();
    // No reply is overridden, so the page shows the simulated meter's default values.
    bench.runSteps(bench.page->readSteps());
    QCOMPARE(bench.status, Success);
    QCOMPARE(
        bench.text("Label21"),
        QStringLiteral("Версия %1.%2").arg(service.versionMajor()).arg(service.versionMinor()));
    QCOMPARE(bench.text("Edit8"), QString::number(service.serialNumber()));
    QCOMPARE(bench.text("Edit1"), service.releaseDate().toString(QStringLiteral("ddMMyy")));
    QCOMPARE(bench.text("Label55"), service.eventTime(ServiceData::Event::Parametrisation)
                                        .toString(QStringLiteral("hh:mm:ss dd.MM.yy")));
    QCOMPARE(bench.text("Label16"),
             QStringLiteral("Вкл.   ") + service.eventTime(ServiceData::Event::SwitchOn)
                                             .toString(QStringLiteral("hh:mm:ss dd.MM.yy")));
    // Hours are zero-padded to six decimal digits.
    QCOMPARE(bench.text("Edit24"),
             QStringLiteral("%1").arg(service.meterHours(), 6, 10, QLatin1Char('0')));
    QCOMPARE(bench.text("Edit23"),
             QStringLiteral("%1").arg(service.batteryHours(), 6, 10, QLatin1Char('0')));
    const ServiceData::Mains mains = service.lastMains();
    QCOMPARE(bench.text("Label62"), QStringLiteral("%1 Bт").arg(mains.power));
    // Voltage is kept in tenths: 2205 gives 220 padded to three digits, a comma, then 5, so "220,5
    // В".
    QCOMPARE(bench.text("Label64"), QStringLiteral("%1,%2 В")
                                        .arg(mains.voltage / 10, 3, 10, QLatin1Char('0'))
                                        .arg(mains.voltage % 10));
}

void TstServicePage::stepTables() {
    Bench bench;
    QStringList names;
    // The read steps are named by handler, in the order a page-wide read calls them.
    for (const PageStep& step : bench.page->readSteps()) {
        names.append(QString::fromLatin1(step.handler));
        // None of the steps depends on the meter type or has a condition.
        QVERIFY(step.types == MeterTypes::Both);
        QVERIFY(!step.when);
    }
    QCOMPARE(names, QStringList({"Button14Click", "Button42Click", "Button27Click", "Button49Click",
                                 "Button34Click", "Button61Click", "Button65Click"}));
    QVERIFY(bench.page->writeSteps().empty());
}

void TstServicePage::fitsThePageArea() {
    Bench bench;
    // The widest texts the page shows, so nothing is measured at its design text only.
    bench.meter.setRawReply(0x28, bytes("999988888888"));
    // 80 00 00 00 decodes to -2147483648, the longest serial number text.
    bench.meter.setRawReply(0x2F, bytes("80000000"));
    bench.meter.setRawReply(0x63, bytes("88888888888888"));
    bench.runSteps(bench.page->readSteps());
    // An empty fault text means every control fits inside the page area.
    const test::PageAreaCheck check = test::checkPageArea(*bench.page);
    QVERIFY2(check.fault.isEmpty(), qPrintable(check.fault));
}

// The moc include is needed because TstServicePage is declared with Q_OBJECT in this file.
QTEST_MAIN(TstServicePage)
#include "tst_service_page.moc"
