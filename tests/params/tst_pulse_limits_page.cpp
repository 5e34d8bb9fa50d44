/*
 * Checks the page that reads and writes a meter's pulse-output function, power and monthly limits,
 * power-limit mode, per-tariff energy limits and relay mode. Each read handler sends one command
 * and decodes the reply into its controls, leaving them as they were when the exchange fails; each
 * write handler encodes its controls and sends one command, or sets DataError and sends nothing
 * when a field cannot be encoded. Encoders and decoders are tested without widgets first, then the
 * handlers on the virtual meter, the tariff grid's menu whose three items change meaning with the
 * selected column, and the layouts and page-wide step tables for meter types 512 and 513. The
 * meter type goes into the bench's context before the page is built, and applyMeterType lays the
 * page out again after it changes.
 */
#include "params/pulse_limits_page.h"
#include "support/line_bytes.h"
#include "support/page_area.h"
#include "support/page_bench.h"

#include "widgets/radio_group.h"
#include "widgets/spin_edit.h"
#include "widgets/string_grid.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

#include <memory>

using namespace orvital;

namespace {

// Status texts after a completed exchange, after an unanswered request, and after a write whose
// field could not be encoded.
const QString Success = QStringLiteral("Обмен состоялся");
const QString NoReply = QStringLiteral("Ошибка обмена 1!");
const QString DataError = QStringLiteral("DataError!");
// Write-switch texts of grid column 3, leading blanks included; only an exact SwitchOff in row 1
// keeps the tariff write back.
const QString SwitchOn = QStringLiteral("    Да");
const QString SwitchOff = QStringLiteral("    Нет");

// The page on a virtual meter at address 0, for one meter type.
struct Bench : test::PageBench {
    std::unique_ptr<PulseLimitsPage> page;

    // The type goes into the context before the page exists, since the page lays itself out for it
    // when built; 513, the default, shows the tariff grid and relay.
    explicit Bench(int meterType = 513) {
        ctx.meterType = meterType;
        page = std::make_unique<PulseLimitsPage>(ctx);
    }

    // Requests since the bench was built or since the last clearRequests.
    std::size_t sent() const { return meter.requests().size(); }
    // Empty when nothing was sent, so a comparison with an expected frame fails instead of reading
    // past the end.
    QByteArray lastRequest() const {
        return meter.requests().empty() ? QByteArray() : meter.requests().back();
    }
    StringGrid& grid() const { return *page->StringGrid8; }
    // Handlers and menu items act on the grid's current selection, so selecting is enough to aim
    // them.
    void selectCell(int col, int row) const { grid().setSelection({col, row, col, row}); }
    // The write switch as the operator sets it: select a cell of column 3, then the menu item.
    void switchWrite(bool on) const {
        selectCell(3, 1);
        page->StringGrid8Click();
        on ? page->M31Click() : page->M32Click();
    }
    // Rows 1 to 4 are tariffs 1 to 4; column 1 is energy, column 2 mode.
    void setTariffCells(const QStringList& energies, const QStringList& modes) const {
        for (int row = 1; row <= 4; ++row) {
            grid().setCell(1, row, energies[row - 1]);
            grid().setCell(2, row, modes[row - 1]);
        }
    }
    // Rows 1 to 4 of one column, for comparing a whole column at once.
    QStringList column(int col) const {
        QStringList cells;
        for (int row = 1; row <= 4; ++row)
            cells.append(grid().cell(col, row));
        return cells;
    }
};

QByteArray bytes(const char* hex) {
    return QByteArray::fromHex(hex);
}

// The request frame the virtual meter records for this command and data, built by the same helper
// as the other page tests use.
QByteArray frame(std::uint8_t command, const QByteArray& data) {
    return test::requestFrame(command, data);
}

// Copies the encoder's N bytes in order, for comparison with the hex rows.
template <std::size_t N> QByteArray toBytes(const std::array<std::uint8_t, N>& array) {
    return QByteArray(reinterpret_cast<const char*>(array.data()), qsizetype(N));
}

using Handler = void (PulseLimitsPage::*)();

} // namespace

// Lets member-function pointers be QTest columns and be fetched with QFETCH; the macro has to
// stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Handler)

class TstPulseLimitsPage : public QObject {
    Q_OBJECT

private slots:
    // Encodings, without widgets.
    void fourDigitLimitEncoding_data();
    void fourDigitLimitEncoding();
    void fourDigitLimitDecoding_data();
    void fourDigitLimitDecoding();
    void powerLimitModeEncoding_data();
    void powerLimitModeEncoding();
    void powerLimitModeDecoding_data();
    void powerLimitModeDecoding();
    void tariffLimitEncoding_data();
    void tariffLimitEncoding();
    void tariffLimitDecoding_data();
    void tariffLimitDecoding();

    // Controls at start-up.
    void controlTexts_data();
    void controlTexts();
    void startUpState();
    void checkBoxCaptionsFollowState();

    // Handlers on the line.
    void readPulseFunction_data();
    void readPulseFunction();
    void writePulseFunction_data();
    void writePulseFunction();
    void readFourDigitLimit_data();
    void readFourDigitLimit();
    void writeFourDigitLimit_data();
    void writeFourDigitLimit();
    void readPowerLimitMode_data();
    void readPowerLimitMode();
    void writePowerLimitMode();
    void readTariffLimits();
    void tariffReadSendsZeroFiller();
    void writeTariffLimits_data();
    void writeTariffLimits();
    void writeBackWhatWasRead();
    void readRelayMode_data();
    void readRelayMode();
    void writeRelayMode_data();
    void writeRelayMode();
    void failedReadLeavesControls_data();
    void failedReadLeavesControls();
    void roundTripThroughTheMeter();

    // Grid menu.
    void menuByColumn_data();
    void menuByColumn();
    void menuActions_data();
    void menuActions();
    void clickPreparesMenu();

    // Meter type and page-wide steps.
    void meterTypeLayout_data();
    void meterTypeLayout();
    void stepTables();
    void pageWideExchanges_data();
    void pageWideExchanges();

    void fileValues();
    void fitsThePageArea_data();
    void fitsThePageArea();
};

// Up to four decimal digits become two BCD bytes, 1234 as 12 34 and 7 as 00 07; a star or an empty
// text means zero. A plus sign and leading zeros pass, while a blank, a line break, a minus, a hex
// prefix, five or more digits or a number beyond any integer make the encoder refuse.
void TstPulseLimitsPage::fourDigitLimitEncoding_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected"); // empty: refused
    QTest::newRow("star") << "*" << bytes("0000");
    QTest::newRow("empty") << "" << bytes("0000");
    QTest::newRow("7") << "7" << bytes("0007");
    QTest::newRow("50") << "50" << bytes("0050");
    QTest::newRow("1234") << "1234" << bytes("1234");
    QTest::newRow("9999") << "9999" << bytes("9999");
    QTest::newRow("plus sign") << "+12" << bytes("0012");
    QTest::newRow("leading zeros") << "0150" << bytes("0150");
    QTest::newRow("12a") << "12a" << QByteArray();
    QTest::newRow("10000") << "10000" << QByteArray();
    QTest::newRow("negative") << "-1" << QByteArray();
    QTest::newRow("blank") << " 7" << QByteArray();
    QTest::newRow("trailing line break") << "7\n" << QByteArray();
    QTest::newRow("two stars") << "**" << QByteArray();
    QTest::newRow("hex") << "$10" << QByteArray();
    QTest::newRow("sign only") << "-" << QByteArray();
    QTest::newRow("beyond any integer") << "99999999999999999999999" << QByteArray();
}

// An empty expected array marks a refused row, so has_value must be its opposite.
void TstPulseLimitsPage::fourDigitLimitEncoding() {
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    const auto encoded = encodeFourDigitLimit(text);
    QCOMPARE(encoded.has_value(), !expected.isEmpty());
    if (encoded)
        QCOMPARE(toBytes(*encoded), expected);
}

// Each nibble is written as a hex digit, so BCD bytes read as their decimal digits with leading
// zeros kept, and bytes that are not BCD show their letters, 1A 00 as 1A00.
void TstPulseLimitsPage::fourDigitLimitDecoding_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("text");
    QTest::newRow("9999") << bytes("9999") << "9999";
    QTest::newRow("0005") << bytes("0005") << "0005";
    QTest::newRow("0150") << bytes("0150") << "0150";
    QTest::newRow("not BCD") << bytes("1A00") << "1A00";
    QTest::newRow("FF FF") << bytes("FFFF") << "FFFF";
}

void TstPulseLimitsPage::fourDigitLimitDecoding() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, text);
    // The first reply byte holds the two high digits.
    QCOMPARE(decodeFourDigitLimit(std::uint8_t(reply[0]), std::uint8_t(reply[1])), text);
}

// The first byte is the threshold; the second holds cycles in its low nibble, 0x80 for subtract
// and 0x40 for no wait: 200, 5 and both boxes give C8 and 0x80 + 0x40 + 5 = C5.
void TstPulseLimitsPage::powerLimitModeEncoding_data() {
    QTest::addColumn<int>("threshold");
    QTest::addColumn<int>("cycles");
    QTest::addColumn<bool>("subtract");
    QTest::addColumn<bool>("noWait");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("both boxes") << 200 << 5 << true << true << bytes("C8C5");
    QTest::newRow("no boxes") << 0 << 15 << false << false << bytes("000F");
    QTest::newRow("subtract only") << 255 << 0 << true << false << bytes("FF80");
    QTest::newRow("no wait only") << 1 << 0 << false << true << bytes("0140");
}

void TstPulseLimitsPage::powerLimitModeEncoding() {
    QFETCH(int, threshold);
    QFETCH(int, cycles);
    QFETCH(bool, subtract);
    QFETCH(bool, noWait);
    QFETCH(QByteArray, expected);
    QCOMPARE(toBytes(encodePowerLimitMode({threshold, cycles, subtract, noWait})), expected);
}

// Only the low nibble counts for cycles, so 3F gives 15 and bits 4 and 5 of 30 are dropped.
void TstPulseLimitsPage::powerLimitModeDecoding_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<int>("cycles");
    QTest::addColumn<bool>("subtract");
    QTest::addColumn<bool>("noWait");
    QTest::newRow("00 3F") << bytes("003F") << 0 << 15 << false << false;
    QTest::newRow("FF C0") << bytes("FFC0") << 255 << 0 << true << true;
    QTest::newRow("C8 C5") << bytes("C8C5") << 200 << 5 << true << true;
    QTest::newRow("bits 4 and 5 ignored") << bytes("0730") << 7 << 0 << false << false;
}

void TstPulseLimitsPage::powerLimitModeDecoding() {
    QFETCH(QByteArray, reply);
    QFETCH(int, threshold);
    QFETCH(int, cycles);
    QFETCH(bool, subtract);
    QFETCH(bool, noWait);
    const PowerLimitMode expected{threshold, cycles, subtract, noWait};
    QVERIFY(decodePowerLimitMode(std::uint8_t(reply[0]), std::uint8_t(reply[1])) == expected);
}

// Energy is six digits in three BCD bytes, then a mode byte: A5 only for the exact summing text,
// 5A only for the exact recording text, 55 for anything else, read states, case or spacing
// variants and an empty mode included. Empty, non-numeric, negative or seven-digit energy is
// refused.
void TstPulseLimitsPage::tariffLimitEncoding_data() {
    QTest::addColumn<QString>("energy");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("expected"); // empty: refused
    QTest::newRow("summing") << "123456"
                             << "Суммир." << bytes("123456A5");
    QTest::newRow("recording") << "7"
                               << "Запись" << bytes("0000075A");
    QTest::newRow("off") << "1000"
                         << "Выкл." << bytes("00100055");
    QTest::newRow("state on is no mode") << "1"
                                         << "Вкл." << bytes("00000155");
    QTest::newRow("state exceeded is no mode") << "1"
                                               << "Превыш." << bytes("00000155");
    QTest::newRow("empty mode") << "0"
                                << "" << bytes("00000055");
    QTest::newRow("lower case") << "999999"
                                << "суммир." << bytes("99999955");
    QTest::newRow("no full stop") << "5"
                                  << "Суммир" << bytes("00000555");
    QTest::newRow("trailing blank") << "5"
                                    << "Запись " << bytes("00000555");
    QTest::newRow("empty energy") << ""
                                  << "Суммир." << QByteArray();
    QTest::newRow("not a number") << "12a"
                                  << "Суммир." << QByteArray();
    QTest::newRow("seven digits") << "1000000"
                                  << "Запись" << QByteArray();
    QTest::newRow("negative") << "-1"
                              << "Запись" << QByteArray();
}

void TstPulseLimitsPage::tariffLimitEncoding() {
    QFETCH(QString, energy);
    QFETCH(QString, mode);
    QFETCH(QByteArray, expected);
    const auto encoded = encodeTariffLimit(energy, mode);
    QCOMPARE(encoded.has_value(), !expected.isEmpty());
    if (encoded)
        QCOMPARE(toBytes(*encoded), expected);
}

// State byte 55 reads as off, AA as exceeded, and any other byte, A5, 5A or 00 alike, as on;
// energy drops leading zeros, 00 10 00 reading 1000.
void TstPulseLimitsPage::tariffLimitDecoding_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("energy");
    QTest::addColumn<QString>("state");
    QTest::newRow("off") << bytes("12345655") << "123456"
                         << "Выкл.";
    QTest::newRow("exceeded") << bytes("000007AA") << "7"
                              << "Превыш.";
    QTest::newRow("summing reads on") << bytes("001000A5") << "1000"
                                      << "Вкл.";
    QTest::newRow("zero") << bytes("0000005A") << "0"
                          << "Вкл.";
    // Bytes that are not BCD decode nibble by nibble: 165 * 10000 + 165 * 100 + 165.
    QTest::newRow("FF FF FF") << bytes("FFFFFF00") << "1666665"
                              << "Вкл.";
}

void TstPulseLimitsPage::tariffLimitDecoding() {
    QFETCH(QByteArray, record);
    QFETCH(QString, energy);
    QFETCH(QString, state);
    // Record bytes in order: three energy bytes, then the state byte.
    const std::array<std::uint8_t, 4> raw{std::uint8_t(record[0]), std::uint8_t(record[1]),
                                          std::uint8_t(record[2]), std::uint8_t(record[3])};
    const TariffLimitShown shown = decodeTariffLimit(raw);
    QCOMPARE(shown.energy, energy);
    QCOMPARE(shown.state, state);
}

// Each row gives a control's object name, the text it shows and its tooltip; radio items are named
// after their group with _item and their index.
void TstPulseLimitsPage::controlTexts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    // The tooltip defaults to empty, as most controls have none.
    const auto row = [](const char* name, const char* text, const char* tip = "") {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(text)
                            << QString::fromUtf8(tip);
    };
    row("RadioGroup2", "Функция выхода");
    row("RadioGroup2_item0", "5000 имп./кВт");
    row("RadioGroup2_item1", "10000 имп./кВт");
    row("RadioGroup2_item2", "Управление нагрузкой");
    row("GroupBox15", "Лимит мощности");
    row("powerUnitLabel", "* 10 Вт");
    row("GroupBox13", "Лимит энергии за месяц");
    row("energyUnitLabel", "кВт*ч");
    row("GroupBox31", "Режим лимита мощности");
    row("thresholdLabel", "Порог");
    row("SpinEdit16", "", "Счётчик превышения");
    row("cyclesLabel", "Циклы", "Циклы индикации");
    row("SpinEdit17", "", "Циклы индикации");
    row("CheckBox22", "Сброс", "Режим счётчик превышения");
    row("CheckBox23", "Ожидание", "Ожидание начала потребления");
    row("GroupBox36", "Лимиты энергии");
    row("StringGrid8", "", "Выделите ячейку и вызовите меню");
    row("RadioGroup1", "Режим функционирования реле");
    row("RadioGroup1_item0", "Включено");
    row("RadioGroup1_item1", "Выключено");
    row("RadioGroup1_item2", "Управление по лимитам");
}

// The shown text is a label's text, a group box's title or a button's text; spin edits and the
// grid show none, so their expected text stays empty.
void TstPulseLimitsPage::controlTexts() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    const Bench bench;
    auto* control = bench.page->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QString shown;
    if (auto* label = qobject_cast<QLabel*>(control))
        shown = label->text();
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        shown = group->title();
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        shown = button->text();
    QCOMPARE(shown, text);
    QCOMPARE(control->toolTip(), toolTip);
}

// Spin ranges 0..255 and 0..15 match the threshold byte and the cycles nibble of the mode
// encoding. Column 3 starts as SwitchOff on every tariff, so a tariff write sends nothing until it
// is switched on, and the menu items stay hidden until a cell click prepares them.
void TstPulseLimitsPage::startUpState() {
    const Bench bench;
    PulseLimitsPage& page = *bench.page;
    QCOMPARE(page.objectName(), QStringLiteral("TabSheet9"));
    QCOMPARE(page.RadioGroup2->itemIndex(), 0);
    QCOMPARE(page.RadioGroup1->itemIndex(), -1);
    QCOMPARE(page.SpinEdit16->minimum(), 0);
    QCOMPARE(page.SpinEdit16->maximum(), 255);
    QCOMPARE(page.SpinEdit16->value(), 0);
    QCOMPARE(page.SpinEdit17->minimum(), 0);
    QCOMPARE(page.SpinEdit17->maximum(), 15);
    QCOMPARE(page.SpinEdit17->value(), 0);
    QVERIFY(!page.CheckBox22->isChecked());
    QVERIFY(!page.CheckBox23->isChecked());

    StringGrid& grid = bench.grid();
    QCOMPARE(grid.colCount(), 4);
    QCOMPARE(grid.rowCount(), 5);
    QCOMPARE(grid.fixedCols(), 1);
    QCOMPARE(grid.fixedRows(), 1);
    QCOMPARE(grid.colWidth(0), 60);
    for (int col = 1; col <= 3; ++col)
        QCOMPARE(grid.colWidth(col), 50);
    for (int row = 0; row <= 4; ++row)
        QCOMPARE(grid.rowHeight(row), 18);
    QVERIFY(grid.editing());
    QVERIFY(grid.rangeSelect());
    QCOMPARE(grid.cell(0, 0), QString());
    QCOMPARE(grid.cell(1, 0), QStringLiteral("Энергия "));
    QCOMPARE(grid.cell(2, 0), QStringLiteral("  Режим "));
    QCOMPARE(grid.cell(3, 0), QStringLiteral("  Запись "));
    for (int row = 1; row <= 4; ++row) {
        QCOMPARE(grid.cell(0, row), QStringLiteral("   Тариф %1").arg(row));
        QCOMPARE(grid.cell(1, row), QString());
        QCOMPARE(grid.cell(2, row), QString());
        QCOMPARE(grid.cell(3, row), SwitchOff);
    }
    // The grid carries PopupMenu3 as its own popup, whose three items StringGrid8Click prepares
    // per column.
    QCOMPARE(grid.popupMenu(), page.PopupMenu3);
    for (QAction* item : {page.M31, page.M32, page.M33})
        QVERIFY2(!item->isVisible(), qPrintable(item->objectName()));
    QCOMPARE(page.M31->objectName(), QStringLiteral("M31"));
    QCOMPARE(page.M33->objectName(), QStringLiteral("M33"));
}

// Each box's caption follows its checked state, whether set by a click or by setChecked, and
// returns when the box is cleared again.
void TstPulseLimitsPage::checkBoxCaptionsFollowState() {
    const Bench bench;
    PulseLimitsPage& page = *bench.page;
    page.CheckBox22->click();
    QCOMPARE(page.CheckBox22->text(), QStringLiteral("Вычитание"));
    page.CheckBox23->setChecked(true);
    QCOMPARE(page.CheckBox23->text(), QStringLiteral("Нет ожидания"));
    page.CheckBox22->click();
    QCOMPARE(page.CheckBox22->text(), QStringLiteral("Сброс"));
    page.CheckBox23->setChecked(false);
    QCOMPARE(page.CheckBox23->text(), QStringLiteral("Ожидание"));
}

void TstPulseLimitsPage::readPulseFunction_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("item");
    // The page starts with item 1 selected, so "unchanged" shows as 1.
    QTest::newRow("5000") << 0 << 0;
    QTest::newRow("10000") << 1 << 1;
    QTest::newRow("load control") << 3 << 2;
    // Code 2 clears the selection to -1; codes with no item, 7 or FF, leave item 1 as it was.
    QTest::newRow("clock calibration: no item") << 2 << -1;
    QTest::newRow("unknown code keeps the selection") << 7 << 1;
    QTest::newRow("FF keeps the selection") << 0xFF << 1;
}

void TstPulseLimitsPage::readPulseFunction() {
    QFETCH(int, code);
    QFETCH(int, item);
    Bench bench;
    // Item 1 first, so codes that keep the selection can be told from the one that sets item 0.
    bench.page->RadioGroup2->setItemIndex(1);
    bench.meter.setRawReply(0x2D, QByteArray(1, char(code)));
    bench.page->Button22Click();
    QCOMPARE(bench.lastRequest(), frame(0x2D, {}));
    QCOMPARE(bench.status, Success);
    QCOMPARE(bench.page->RadioGroup2->itemIndex(), item);

    // With no item selected, the write that follows sends nothing.
    bench.meter.clearRequests();
    bench.page->Button23Click();
    QCOMPARE(bench.sent(), std::size_t(item < 0 ? 0 : 1));
}

// Items 0, 1 and 2 send codes 0, 1 and 3; code 2 has no item, so the page never writes it.
void TstPulseLimitsPage::writePulseFunction_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("code");
    QTest::newRow("5000") << 0 << 0;
    QTest::newRow("10000") << 1 << 1;
    QTest::newRow("load control") << 2 << 3;
}

void TstPulseLimitsPage::writePulseFunction() {
    QFETCH(int, item);
    QFETCH(int, code);
    Bench bench;
    bench.page->RadioGroup2->setItemIndex(item);
    bench.page->Button23Click();
    QCOMPARE(bench.lastRequest(), frame(0x07, QByteArray(1, char(code))));
    QCOMPARE(bench.status, Success);
    // The meter keeps the code written, so a later read returns it.
    QCOMPARE(int(bench.meter.pulseFunction()), code);
}

// The power limit comes with 0x22 into Edit14, the monthly limit with 0x23 into Edit15; reply
// bytes are shown digit by digit, letters included.
void TstPulseLimitsPage::readFourDigitLimit_data() {
    QTest::addColumn<Handler>("handler");
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("monthly");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("text");
    const Handler power = &PulseLimitsPage::Button28Click;
    const Handler monthly = &PulseLimitsPage::Button30Click;
    QTest::newRow("power 9999") << power << 0x22 << false << bytes("9999") << "9999";
    QTest::newRow("power 0005") << power << 0x22 << false << bytes("0005") << "0005";
    QTest::newRow("power not BCD") << power << 0x22 << false << bytes("001A") << "001A";
    QTest::newRow("monthly 0150") << monthly << 0x23 << true << bytes("0150") << "0150";
    QTest::newRow("monthly 9999") << monthly << 0x23 << true << bytes("9999") << "9999";
}

void TstPulseLimitsPage::readFourDigitLimit() {
    QFETCH(Handler, handler);
    QFETCH(int, command);
    QFETCH(bool, monthly);
    QFETCH(QByteArray, reply);
    QFETCH(QString, text);
    // Meter type 512, the type whose read steps include the monthly limit.
    Bench bench(512);
    QLineEdit* edit = monthly ? bench.page->Edit15 : bench.page->Edit14;
    QLineEdit* other = monthly ? bench.page->Edit14 : bench.page->Edit15;
    // The field the handler does not own must keep its text.
    other->setText(QStringLiteral("untouched"));
    bench.meter.setRawReply(std::uint8_t(command), reply);
    (bench.page.get()->*handler)();
    QCOMPARE(bench.lastRequest(), frame(std::uint8_t(command), {}));
    QCOMPARE(edit->text(), text);
    QCOMPARE(other->text(), QStringLiteral("untouched"));
}

// Power writes 0x03 from Edit14, monthly 0x04 from Edit15, with the encoding of
// fourDigitLimitEncoding; a refused text sends nothing.
void TstPulseLimitsPage::writeFourDigitLimit_data() {
    QTest::addColumn<Handler>("handler");
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("monthly");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("data"); // empty: "DataError!" and nothing sent
    const Handler power = &PulseLimitsPage::Button29Click;
    const Handler monthly = &PulseLimitsPage::Button31Click;
    QTest::newRow("power *") << power << 0x03 << false << "*" << bytes("0000");
    QTest::newRow("power empty") << power << 0x03 << false << "" << bytes("0000");
    QTest::newRow("power 7") << power << 0x03 << false << "7" << bytes("0007");
    QTest::newRow("power 1234") << power << 0x03 << false << "1234" << bytes("1234");
    QTest::newRow("power 12a") << power << 0x03 << false << "12a" << QByteArray();
    QTest::newRow("power 10000") << power << 0x03 << false << "10000" << QByteArray();
    QTest::newRow("power -5") << power << 0x03 << false << "-5" << QByteArray();
    QTest::newRow("monthly 50") << monthly << 0x04 << true << "50" << bytes("0050");
    QTest::newRow("monthly *") << monthly << 0x04 << true << "*" << bytes("0000");
    QTest::newRow("monthly 12a") << monthly << 0x04 << true << "12a" << QByteArray();
    QTest::newRow("monthly 99999") << monthly << 0x04 << true << "99999" << QByteArray();
}

void TstPulseLimitsPage::writeFourDigitLimit() {
    QFETCH(Handler, handler);
    QFETCH(int, command);
    QFETCH(bool, monthly);
    QFETCH(QString, text);
    QFETCH(QByteArray, data);
    Bench bench(512);
    (monthly ? bench.page->Edit15 : bench.page->Edit14)->setText(text);
    // The other field holds something that cannot be sent: only the handler's own field counts.
    (monthly ? bench.page->Edit14 : bench.page->Edit15)->setText(QStringLiteral("x"));
    (bench.page.get()->*handler)();
    // A refused text leaves DataError and no request at all.
    if (data.isEmpty()) {
        QCOMPARE(bench.status, DataError);
        QCOMPARE(bench.sent(), std::size_t(0));
        return;
    }
    QCOMPARE(bench.lastRequest(), frame(std::uint8_t(command), data));
    QCOMPARE(bench.status, Success);
    // The meter keeps the two bytes as its power or monthly limit.
    QCOMPARE(monthly ? bench.meter.monthlyLimitBytes() : bench.meter.powerLimitBytes(), data);
}

// The expected captions stand for the box states: the subtract caption means CheckBox22 is
// checked, the no-wait caption CheckBox23. C8 85 has 0x80 without 0x40: threshold 200, subtract,
// waiting, 5 cycles.
void TstPulseLimitsPage::readPowerLimitMode_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<int>("cycles");
    QTest::addColumn<QString>("caption22");
    QTest::addColumn<QString>("caption23");
    QTest::newRow("00 3F") << bytes("003F") << 0 << 15 << "Сброс"
                           << "Ожидание";
    QTest::newRow("FF C0") << bytes("FFC0") << 255 << 0 << "Вычитание"
                           << "Нет ожидания";
    QTest::newRow("C8 85") << bytes("C885") << 200 << 5 << "Вычитание"
                           << "Ожидание";
    QTest::newRow("01 4F") << bytes("014F") << 1 << 15 << "Сброс"
                           << "Нет ожидания";
}

void TstPulseLimitsPage::readPowerLimitMode() {
    QFETCH(QByteArray, reply);
    QFETCH(int, threshold);
    QFETCH(int, cycles);
    QFETCH(QString, caption22);
    QFETCH(QString, caption23);
    Bench bench;
    // Start from the opposite boxes so that every read has to change something.
    bench.page->CheckBox22->setChecked(caption22 == QStringLiteral("Сброс"));
    bench.page->CheckBox23->setChecked(caption23 == QStringLiteral("Ожидание"));
    bench.meter.setRawReply(0x68, reply);
    bench.page->Button57Click();
    QCOMPARE(bench.lastRequest(), frame(0x68, {}));
    QCOMPARE(bench.page->SpinEdit16->value(), threshold);
    QCOMPARE(bench.page->SpinEdit17->value(), cycles);
    QCOMPARE(bench.page->CheckBox22->isChecked(), caption22 == QStringLiteral("Вычитание"));
    QCOMPARE(bench.page->CheckBox23->isChecked(), caption23 == QStringLiteral("Нет ожидания"));
    QCOMPARE(bench.page->CheckBox22->text(), caption22);
    QCOMPARE(bench.page->CheckBox23->text(), caption23);
}

// 200, 5 and both boxes give C8 C5; then with subtract off and 15 cycles the second byte becomes
// 0x40 + 0x0F = 4F, while the threshold stays C8.
void TstPulseLimitsPage::writePowerLimitMode() {
    Bench bench;
    bench.page->SpinEdit16->setValue(200);
    bench.page->SpinEdit17->setValue(5);
    bench.page->CheckBox22->setChecked(true);
    bench.page->CheckBox23->setChecked(true);
    bench.page->Button58Click();
    QCOMPARE(bench.lastRequest(), frame(0x0F, bytes("C8C5")));
    QCOMPARE(bench.meter.powerLimitModeBytes(), bytes("C8C5"));

    bench.page->CheckBox22->setChecked(false);
    bench.page->SpinEdit17->setValue(15);
    bench.page->Button58Click();
    QCOMPARE(bench.lastRequest(), frame(0x0F, bytes("C84F")));
}

// One 0x6E reply carries four 4-byte records, one per tariff row; column 3 is left untouched, as
// row 2's text shows.
void TstPulseLimitsPage::readTariffLimits() {
    Bench bench;
    bench.grid().setCell(3, 2, QStringLiteral("keep"));
    bench.meter.setRawReply(0x6E, bytes("12345655"
                                        "000007AA"
                                        "001000A5"
                                        "FFFFFF00"));
    bench.page->Button67Click();
    QCOMPARE(bench.status, Success);
    QCOMPARE(bench.column(1), QStringList({"123456", "7", "1000", "1666665"}));
    QCOMPARE(bench.column(2), QStringList({"Выкл.", "Превыш.", "Вкл.", "Вкл."}));
    // The write switch is not the meter's.
    QCOMPARE(bench.column(3), QStringList({SwitchOff, "keep", SwitchOff, SwitchOff}));
}

void TstPulseLimitsPage::tariffReadSendsZeroFiller() {
    Bench bench;
    // An earlier request leaves 0x03 at byte 5 of the buffer; the read must not carry it.
    bench.page->RadioGroup2->setItemIndex(2);
    bench.page->Button23Click();
    QCOMPARE(bench.link.TxBuf[5], std::uint8_t(0x03));
    bench.page->Button67Click();
    // The read frame carries one data byte, 00.
    QCOMPARE(bench.lastRequest(), frame(0x6E, bytes("00")));
}

// Empty status and data mean the switch is off: nothing sent and no status. DataError rows refuse
// the whole write when any energy cell fails, the last row included. Only row 1 of the switch
// column counts, and only its exact SwitchOff text keeps the write back.
void TstPulseLimitsPage::writeTariffLimits_data() {
    QTest::addColumn<QStringList>("energies");
    QTest::addColumn<QStringList>("modes");
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QString>("status");  // of the write; empty: nothing shown
    QTest::addColumn<QByteArray>("data"); // empty: nothing sent
    const QStringList allOn{SwitchOn, SwitchOn, SwitchOn, SwitchOn};
    const QStringList allOff{SwitchOff, SwitchOff, SwitchOff, SwitchOff};
    const QStringList energies{"123456", "7", "1000", "0"};
    const QStringList modes{"Суммир.", "Запись", "Выкл.", ""};
    const QByteArray encoded = bytes("123456A5"
                                     "0000075A"
                                     "00100055"
                                     "00000055");
    // Column 3 as a new page leaves it, so the write stays silent.
    QTest::newRow("switch off after start-up")
        << energies << modes << allOff << QString() << QByteArray();
    QTest::newRow("switch on") << energies << modes << allOn << Success << encoded;
    QTest::newRow("only row 1 of the switch counts: on")
        << energies << modes << QStringList{SwitchOn, SwitchOff, SwitchOff, SwitchOff} << Success
        << encoded;
    QTest::newRow("only row 1 of the switch counts: off")
        << energies << modes << QStringList{SwitchOff, SwitchOn, SwitchOn, SwitchOn} << QString()
        << QByteArray();
    QTest::newRow("switch typed without its spaces is not off")
        << energies << modes << QStringList{"Нет", SwitchOff, SwitchOff, SwitchOff} << Success
        << encoded;
    QTest::newRow("empty energy cell")
        << QStringList{"", "", "", ""} << modes << allOn << DataError << QByteArray();
    QTest::newRow("bad last row keeps all back")
        << QStringList{"1", "2", "3", "4x"} << modes << allOn << DataError << QByteArray();
    QTest::newRow("seven digits") << QStringList{"1000000", "2", "3", "4"} << modes << allOn
                                  << DataError << QByteArray();
    QTest::newRow("negative") << QStringList{"1", "-2", "3", "4"} << modes << allOn << DataError
                              << QByteArray();
    // Only the exact summing and recording texts map to A5 and 5A; lower case or a missing full
    // stop fall back to 55.
    QTest::newRow("exact mode texts")
        << QStringList{"1", "2", "3", "4"} << QStringList{"Суммир.", "суммир.", "Суммир", "Запись"}
        << allOn << Success
        << bytes("000001A5"
                 "00000255"
                 "00000355"
                 "0000045A");
}

// All four records go in one 0x72 frame in tariff order, and the meter keeps them as sent.
void TstPulseLimitsPage::writeTariffLimits() {
    QFETCH(QStringList, energies);
    QFETCH(QStringList, modes);
    QFETCH(QStringList, switches);
    QFETCH(QString, status);
    QFETCH(QByteArray, data);
    Bench bench;
    bench.setTariffCells(energies, modes);
    for (int row = 1; row <= 4; ++row)
        bench.grid().setCell(3, row, switches[row - 1]);
    bench.page->Button68Click();
    QCOMPARE(bench.status, status);
    if (data.isEmpty()) {
        QCOMPARE(bench.sent(), std::size_t(0));
        return;
    }
    QCOMPARE(bench.lastRequest(), frame(0x72, data));
    QCOMPARE(bench.meter.tariffLimitBytes(), data);
}

void TstPulseLimitsPage::writeBackWhatWasRead() {
    // The state texts of a read are not mode texts: "Вкл." and "Превыш." go back as "off".
    Bench bench;
    bench.page->Button67Click(); // the meter's demo state: summing, recording and exceeded, off
    QCOMPARE(bench.column(2), QStringList({"Вкл.", "Превыш.", "Выкл.", "Выкл."}));
    // The switch starts off, so it is turned on before the write.
    bench.switchWrite(true);
    bench.page->Button68Click();
    // Energies go back as read, each with mode byte 55.
    QCOMPARE(bench.lastRequest(), frame(0x72, bytes("00150055"
                                                    "00080055"
                                                    "00000055"
                                                    "00000055")));
}

// 00 and 37 select item 0, AA item 1, 55 item 2.
void TstPulseLimitsPage::readRelayMode_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("item");
    QTest::newRow("00") << 0x00 << 0;
    QTest::newRow("37 reads as on") << 0x37 << 0;
    QTest::newRow("AA") << 0xAA << 1;
    QTest::newRow("55") << 0x55 << 2;
}

void TstPulseLimitsPage::readRelayMode() {
    QFETCH(int, code);
    QFETCH(int, item);
    Bench bench;
    // Each row starts on an item other than the one expected, so the read has to change it.
    bench.page->RadioGroup1->setItemIndex(code == 0x55 ? 1 : 2);
    bench.meter.setRawReply(0x6D, QByteArray(1, char(code)));
    bench.page->Button69Click();
    QCOMPARE(bench.lastRequest(), frame(0x6D, {}));
    QCOMPARE(bench.page->RadioGroup1->itemIndex(), item);
}

void TstPulseLimitsPage::writeRelayMode_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<QByteArray>("data"); // empty: nothing sent
    QTest::newRow("on") << 0 << bytes("00");
    QTest::newRow("off") << 1 << bytes("AA");
    QTest::newRow("by limits") << 2 << bytes("55");
    QTest::newRow("no item") << -1 << QByteArray();
}

// Item -1 sends nothing and sets no status; items 0, 1 and 2 send 00, AA and 55 with 0x71, which
// the meter keeps.
void TstPulseLimitsPage::writeRelayMode() {
    QFETCH(int, item);
    QFETCH(QByteArray, data);
    Bench bench;
    bench.page->RadioGroup1->setItemIndex(item);
    bench.page->Button70Click();
    if (data.isEmpty()) {
        QCOMPARE(bench.sent(), std::size_t(0));
        QCOMPARE(bench.status, QString());
        return;
    }
    QCOMPARE(bench.lastRequest(), frame(0x71, data));
    QCOMPARE(QByteArray(1, char(bench.meter.relayMode())), data);
}

// Every read handler, each tried against a silent meter and then a corrupted reply.
void TstPulseLimitsPage::failedReadLeavesControls_data() {
    QTest::addColumn<Handler>("handler");
    QTest::newRow("pulse function") << &PulseLimitsPage::Button22Click;
    QTest::newRow("power limit") << &PulseLimitsPage::Button28Click;
    QTest::newRow("monthly limit") << &PulseLimitsPage::Button30Click;
    QTest::newRow("power-limit mode") << &PulseLimitsPage::Button57Click;
    QTest::newRow("per-tariff limits") << &PulseLimitsPage::Button67Click;
    QTest::newRow("relay") << &PulseLimitsPage::Button69Click;
}

// snapshot turns every control's state into text, grid columns 1 and 2 included, so any change
// left by a failed read shows in one comparison.
void TstPulseLimitsPage::failedReadLeavesControls() {
    QFETCH(Handler, handler);
    Bench bench;
    PulseLimitsPage& page = *bench.page;
    const auto snapshot = [&] {
        return QStringList{QString::number(page.RadioGroup2->itemIndex()),
                           page.Edit14->text(),
                           page.Edit15->text(),
                           QString::number(page.SpinEdit16->value()),
                           QString::number(page.SpinEdit17->value()),
                           page.CheckBox22->text(),
                           page.CheckBox23->text(),
                           bench.column(1).join(u'|'),
                           bench.column(2).join(u'|'),
                           QString::number(page.RadioGroup1->itemIndex())};
    };
    page.RadioGroup2->setItemIndex(2);
    page.Edit14->setText(QStringLiteral("1111"));
    page.Edit15->setText(QStringLiteral("2222"));
    page.SpinEdit16->setValue(9);
    bench.setTariffCells({"1", "2", "3", "4"}, {"a", "b", "c", "d"});
    page.RadioGroup1->setItemIndex(1);
    const QStringList before = snapshot();

    // The meter's values all differ from those above, so a decode would show.
    bench.port.setOptions({.fault = VirtualMeterPort::Fault::Silent});
    (bench.page.get()->*handler)();
    QCOMPARE(bench.status, NoReply);
    QCOMPARE(snapshot(), before);

    bench.port.setOptions({.fault = VirtualMeterPort::Fault::CorruptByte});
    (bench.page.get()->*handler)();
    // A corrupted byte gives the second exchange-error text rather than the first; the controls
    // still stay as they were.
    QCOMPARE(bench.status, QStringLiteral("Ошибка обмена 2!"));
    QCOMPARE(snapshot(), before);
}

void TstPulseLimitsPage::roundTripThroughTheMeter() {
    // What the page writes, the meter keeps and the page reads back the same.
    Bench bench;
    PulseLimitsPage& page = *bench.page;
    page.RadioGroup2->setItemIndex(2);
    page.Edit14->setText(QStringLiteral("4321"));
    page.SpinEdit16->setValue(77);
    page.SpinEdit17->setValue(9);
    page.CheckBox23->setChecked(true);
    bench.setTariffCells({"654321", "12", "0", "999999"}, {"Запись", "Выкл.", "Суммир.", ""});
    bench.switchWrite(true);
    page.RadioGroup1->setItemIndex(1);
    // Page-wide write for meter type 513: pulse function, power limit, mode, tariffs and relay.
    bench.runSteps(page.writeSteps());

    page.RadioGroup2->setItemIndex(0);
    page.Edit14->clear();
    page.SpinEdit16->setValue(0);
    page.SpinEdit17->setValue(0);
    page.CheckBox23->setChecked(false);
    bench.setTariffCells({"", "", "", ""}, {"", "", "", ""});
    // Item -1, so the relay read has to set it.
    page.RadioGroup1->setItemIndex(-1);
    bench.runSteps(page.readSteps());

    QCOMPARE(page.RadioGroup2->itemIndex(), 2);
    QCOMPARE(page.Edit14->text(), QStringLiteral("4321"));
    QCOMPARE(page.SpinEdit16->value(), 77);
    QCOMPARE(page.SpinEdit17->value(), 9);
    QVERIFY(page.CheckBox23->isChecked());
    // CheckBox22 was never set, so it reads back unchecked.
    QVERIFY(!page.CheckBox22->isChecked());
    QCOMPARE(bench.column(1), QStringList({"654321", "12", "0", "999999"}));
    // Modes come back as states: recording and summing read as on, off and empty as off, since
    // only 55 reads as off.
    QCOMPARE(bench.column(2), QStringList({"Вкл.", "Выкл.", "Вкл.", "Выкл."}));
    QCOMPARE(page.RadioGroup1->itemIndex(), 1);
}

// Column 1 hides all three items, column 2 shows the three mode items, column 3 the two switch
// items with M33 hidden; an empty caption marks a hidden item.
void TstPulseLimitsPage::menuByColumn_data() {
    QTest::addColumn<int>("col");
    QTest::addColumn<QStringList>("captions"); // empty caption: hidden
    QTest::newRow("energy") << 1 << QStringList{"", "", ""};
    QTest::newRow("mode") << 2 << QStringList{"Суммирование", "Неп. запись", "Выключение"};
    QTest::newRow("switch") << 3 << QStringList{"Да", "Нет", ""};
}

void TstPulseLimitsPage::menuByColumn() {
    QFETCH(int, col);
    QFETCH(QStringList, captions);
    Bench bench;
    // From each other column first, so the menu has to change.
    for (int from : {2, 3, 1}) {
        if (from == col)
            continue;
        bench.selectCell(from, 1);
        bench.page->StringGrid8Click();
        // Row 3 of the column under test, after a click in another column, so StringGrid8Click has
        // to recompute visibility and captions.
        bench.selectCell(col, 3);
        bench.page->StringGrid8Click();
        const QAction* items[] = {bench.page->M31, bench.page->M32, bench.page->M33};
        for (int i = 0; i < 3; ++i) {
            // Visibility is checked for each item, the caption only for shown ones.
            QCOMPARE(items[i]->isVisible(), !captions[i].isEmpty());
            if (!captions[i].isEmpty())
                QCOMPARE(items[i]->text(), captions[i]);
        }
    }
}

// With row 3 of a column selected: in column 3 M31 and M32 set all four switch rows on or off and
// M33 changes nothing; in column 2 they put the summing, recording or off text in row 3 alone; in
// column 1 nothing changes. Energy cells are never touched.
void TstPulseLimitsPage::menuActions_data() {
    QTest::addColumn<Handler>("item");
    QTest::addColumn<int>("col");
    QTest::addColumn<QStringList>("modes");    // column 2 after the item
    QTest::addColumn<QStringList>("switches"); // column 3 after the item
    const QStringList startModes{"m1", "m2", "m3", "m4"};
    const QStringList startSwitches{"s1", "s2", "s3", "s4"};
    const QStringList allOn{SwitchOn, SwitchOn, SwitchOn, SwitchOn};
    const QStringList allOff{SwitchOff, SwitchOff, SwitchOff, SwitchOff};
    QTest::newRow("M31 switch") << &PulseLimitsPage::M31Click << 3 << startModes << allOn;
    QTest::newRow("M32 switch") << &PulseLimitsPage::M32Click << 3 << startModes << allOff;
    QTest::newRow("M33 switch") << &PulseLimitsPage::M33Click << 3 << startModes << startSwitches;
    QTest::newRow("M31 mode") << &PulseLimitsPage::M31Click << 2
                              << QStringList{"m1", "m2", "Суммир.", "m4"} << startSwitches;
    QTest::newRow("M32 mode") << &PulseLimitsPage::M32Click << 2
                              << QStringList{"m1", "m2", "Запись", "m4"} << startSwitches;
    QTest::newRow("M33 mode") << &PulseLimitsPage::M33Click << 2
                              << QStringList{"m1", "m2", "Выкл.", "m4"} << startSwitches;
    QTest::newRow("M31 energy") << &PulseLimitsPage::M31Click << 1 << startModes << startSwitches;
}

void TstPulseLimitsPage::menuActions() {
    QFETCH(Handler, item);
    QFETCH(int, col);
    QFETCH(QStringList, modes);
    QFETCH(QStringList, switches);
    Bench bench;
    bench.setTariffCells({"e1", "e2", "e3", "e4"}, {"m1", "m2", "m3", "m4"});
    for (int row = 1; row <= 4; ++row)
        bench.grid().setCell(3, row, QStringLiteral("s%1").arg(row));
    // The item runs without a StringGrid8Click first, so it acts on the selection alone.
    bench.selectCell(col, 3);
    (bench.page.get()->*item)();
    QCOMPARE(bench.column(1), QStringList({"e1", "e2", "e3", "e4"}));
    QCOMPARE(bench.column(2), modes);
    QCOMPARE(bench.column(3), switches);
}

void TstPulseLimitsPage::clickPreparesMenu() {
    // A mouse press on a cell reaches StringGrid8Click.
    Bench bench;
    bench.page->resize(505, 285);
    bench.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(bench.page.get()));
    StringGrid& grid = bench.grid();
    // The click lands on the middle of tariff 2's mode cell.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.cellRect(2, 2).center());
    QCOMPARE(grid.currentCol(), 2);
    // The mode column shows M33 with its off caption.
    QVERIFY(bench.page->M33->isVisible());
    QCOMPARE(bench.page->M33->text(), QStringLiteral("Выключение"));
}

// 513 shows the tariff grid and relay and hides the monthly limit; 512 and any other number get
// the other layout.
void TstPulseLimitsPage::meterTypeLayout_data() {
    QTest::addColumn<int>("meterType");
    QTest::addColumn<bool>("type513");
    QTest::newRow("513") << 513 << true;
    QTest::newRow("512") << 512 << false;
    QTest::newRow("any other number") << 0 << false;
}

void TstPulseLimitsPage::meterTypeLayout() {
    QFETCH(int, meterType);
    QFETCH(bool, type513);
    Bench bench(meterType);
    bench.page->resize(505, 285);
    bench.page->show();
    QCoreApplication::processEvents();
    QCOMPARE(bench.page->GroupBox36->isVisible(), type513);
    QCOMPARE(bench.page->RadioGroup1->isVisible(), type513);
    QCOMPARE(bench.page->GroupBox13->isVisible(), !type513);
    // The two limit groups share one place: the one shown stands where the other would.
    const QWidget* shown = type513 ? bench.page->GroupBox36 : bench.page->GroupBox13;
    const QWidget* hidden = type513 ? bench.page->GroupBox13 : bench.page->GroupBox36;
    // applyMeterType picks up the changed type and swaps the groups.
    bench.ctx.meterType = type513 ? 512 : 513;
    bench.page->applyMeterType();
    QCoreApplication::processEvents();
    QVERIFY(!shown->isVisible());
    QVERIFY(hidden->isVisible());
    // The shown and hidden groups share their top-left, so the two layouts swap in place.
    QCOMPARE(hidden->geometry().topLeft(), shown->geometry().topLeft());
}

// Both tables list handlers in exchange order; /512 and /513 mark steps that run only for that
// type, the rest run for every type.
void TstPulseLimitsPage::stepTables() {
    Bench bench;
    const auto describe = [](const std::vector<PageStep>& steps) {
        QStringList names;
        for (const PageStep& step : steps)
            names.append(QString::fromLatin1(step.handler) +
                         (step.types == MeterTypes::Only512   ? "/512"
                          : step.types == MeterTypes::Only513 ? "/513"
                                                              : ""));
        return names;
    };
    QCOMPARE(describe(bench.page->readSteps()),
             QStringList({"Button22Click", "Button28Click", "Button30Click/512", "Button57Click",
                          "Button67Click/513", "Button69Click/513"}));
    QCOMPARE(describe(bench.page->writeSteps()),
             QStringList({"Button23Click", "Button29Click", "Button31Click/512", "Button58Click",
                          "Button68Click/513", "Button70Click/513"}));
}

// Command bytes in the order sent: 512 reads 2D 22 23 68 and 513 reads 2D 22 68 6E 6D; writes are
// 07 03 04 0F and 07 03 0F 72 71.
void TstPulseLimitsPage::pageWideExchanges_data() {
    QTest::addColumn<int>("meterType");
    QTest::addColumn<bool>("write");
    QTest::addColumn<QByteArray>("commands");
    QTest::newRow("read 512") << 512 << false << bytes("2D222368");
    QTest::newRow("read 513") << 513 << false << bytes("2D22686E6D");
    QTest::newRow("write 512") << 512 << true << bytes("0703040F");
    QTest::newRow("write 513") << 513 << true << bytes("07030F7271");
}

// Tariff cells, the write switch and a relay item are set so every 513 write step has something to
// send; 513 then sends five exchanges and 512 four.
void TstPulseLimitsPage::pageWideExchanges() {
    QFETCH(int, meterType);
    QFETCH(bool, write);
    QFETCH(QByteArray, commands);
    Bench bench(meterType);
    // Everything a write could send is set, so only the meter type decides.
    bench.setTariffCells({"1", "2", "3", "4"}, {"", "", "", ""});
    bench.switchWrite(true);
    bench.page->RadioGroup1->setItemIndex(0);
    bench.runSteps(write ? bench.page->writeSteps() : bench.page->readSteps());
    QCOMPARE(bench.commands(), commands);
    QCOMPARE(bench.sent(), std::size_t(meterType == 513 ? 5 : 4));
}

// Missing values read as item 0 and 0000 in both fields; texts are kept as given, encodable or
// not; an index past the last item selects item 2 and a negative one clears the selection, saved
// back as -1.
void TstPulseLimitsPage::fileValues() {
    Bench bench;
    PulseLimitsPage& page = *bench.page;
    // What a missing key reads as.
    page.RadioGroup2->setItemIndex(2);
    page.setFileValues({});
    QCOMPARE(page.RadioGroup2->itemIndex(), 0);
    QCOMPARE(page.Edit14->text(), QStringLiteral("0000"));
    QCOMPARE(page.Edit15->text(), QStringLiteral("0000"));

    // The three values go to RadioGroup2, Edit14 and Edit15 in that order.
    page.setFileValues({1, QStringLiteral("12a"), QStringLiteral("*")});
    QCOMPARE(page.RadioGroup2->itemIndex(), 1);
    QCOMPARE(page.Edit14->text(), QStringLiteral("12a"));
    QCOMPARE(page.Edit15->text(), QStringLiteral("*"));
    QVERIFY((page.fileValues() == PulseLimitsFileValues{1, "12a", "*"}));

    // An index beyond the items selects the last, a negative one none, saved as -1.
    page.setFileValues({7, QString(), QString()});
    QCOMPARE(page.RadioGroup2->itemIndex(), 2);
    page.setFileValues({-3, QString(), QString()});
    QCOMPARE(page.RadioGroup2->itemIndex(), -1);
    QCOMPARE(page.fileValues().pulseFunction, -1);
}

void TstPulseLimitsPage::fitsThePageArea_data() {
    QTest::addColumn<int>("meterType");
    QTest::newRow("513") << 513;
    QTest::newRow("512") << 512;
}

// checkPageArea reports an empty fault when the page fits its area, checked for each layout.
void TstPulseLimitsPage::fitsThePageArea() {
    QFETCH(int, meterType);
    Bench bench(meterType);
    const test::PageAreaCheck check = test::checkPageArea(*bench.page);
    QVERIFY2(check.fault.isEmpty(), qPrintable(check.fault));
}

// QTEST_MAIN supplies main with the application object; the moc output is included because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstPulseLimitsPage)
#include "tst_pulse_limits_page.moc"
