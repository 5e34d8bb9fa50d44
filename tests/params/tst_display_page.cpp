/*
 * Checks the display page of the parameters window: first the encoders and decoders for the
 * display masks, update delay, display times and battery flag, then the page's widgets at
 * start-up, then each read and write handler against a virtual meter. Bench builds one DisplayPage
 * on a test::PageBench context for a chosen meter type. It gives helpers to tick boxes, set the
 * four times and see the requests the meter received. Handler tests start the controls opposite to
 * the expected result and the meter at values unlike those written, so any decode or write shows
 * as a change. Step tables, meter-type layout, file values and page fit come last.
 */
#include "params/display_page.h"
#include "support/line_bytes.h"
#include "support/page_area.h"
#include "support/page_bench.h"

#include "base/error.h"
#include "widgets/spin_edit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace orvital;

namespace {

// Statuses the bench records after an exchange: Success after a good one, NoReply after a silent
// port and BadCrc after a corrupted byte, as failedReadLeavesControls checks.
const QString Success = QStringLiteral("Обмен состоялся");
const QString NoReply = QStringLiteral("Ошибка обмена 1!");
const QString BadCrc = QStringLiteral("Ошибка обмена 2!");

// The page on a virtual meter at address 0, for one meter type.
struct Bench : test::PageBench {
    std::unique_ptr<DisplayPage> page;

    // The type goes into the context before the page is built; meterTypeLayout later changes it
    // only together with applyMeterType. The default 513 keeps the battery step, so full read and
    // write runs send four requests.
    explicit Bench(int meterType = 513) {
        ctx.meterType = meterType;
        page = std::make_unique<DisplayPage>(ctx);
    }

    // Count of request frames the virtual meter has received; startUpState needs it to be zero
    // right after construction.
    std::size_t sent() const { return meter.requests().size(); }
    // Last request frame, or an empty array when nothing was sent, so a comparison fails rather
    // than reading from an empty vector.
    QByteArray lastRequest() const {
        return meter.requests().empty() ? QByteArray() : meter.requests().back();
    }
    // Every box of both masks, main mask first, each by bit.
    std::vector<QCheckBox*> maskBoxes() const {
        std::vector<QCheckBox*> boxes;
        // Main mask first, then additional, each already in bit order, so element i is bit i of
        // the main mask for i below 8 and bit i-8 of the additional mask from 8 on.
        for (const auto& mask : {page->mainMaskBoxes(), page->additionalMaskBoxes()})
            boxes.insert(boxes.end(), mask.begin(), mask.end());
        return boxes;
    }
    // The form names of the ticked mask boxes.
    QStringList ticked() const {
        QStringList names;
        for (const QCheckBox* box : maskBoxes())
            if (box->isChecked())
                names.append(box->objectName());
        return names;
    }
    // Ticks exactly the named mask boxes.
    void tickOnly(const QStringList& names) const {
        // Every box not named is cleared, so the call sets the whole state of both masks rather
        // than adding ticks; an empty list clears all sixteen.
        for (QCheckBox* box : maskBoxes())
            box->setChecked(names.contains(box->objectName()));
    }
    // The four display times in record order: SpinEdit9, 11, 12 and 13 match bytes 0 to 3 of the
    // 0x67 reply and of the 0x0D request, as readDisplayTimes and writeDisplayTimes check.
    QList<int> times() const {
        return {page->SpinEdit9->value(), page->SpinEdit11->value(), page->SpinEdit12->value(),
                page->SpinEdit13->value()};
    }
    // Takes exactly four values in the order times() returns them; a shorter list would index past
    // its end.
    void setTimes(const QList<int>& values) const {
        page->SpinEdit9->setValue(values[0]);
        page->SpinEdit11->setValue(values[1]);
        page->SpinEdit12->setValue(values[2]);
        page->SpinEdit13->setValue(values[3]);
    }
};

// Hex text to bytes, e.g. "0407" gives the two bytes 0x04 and 0x07.
QByteArray bytes(const char* hex) {
    return QByteArray::fromHex(hex);
}

// Expected request frame for a command byte and its data, built by the shared test support so the
// page's whole framing is compared.
QByteArray frame(std::uint8_t command, const QByteArray& data) {
    return test::requestFrame(command, data);
}

// Copies an encoder's fixed-size byte array into a QByteArray so it compares directly with
// bytes(...) rows.
template <std::size_t N> QByteArray toBytes(const std::array<std::uint8_t, N>& array) {
    return QByteArray(reinterpret_cast<const char*>(array.data()), qsizetype(N));
}

// "10010000" (bit 0 first) <-> the bits of a mask.
MaskBits bitsOf(const QString& text) {
    // Character i sets bit i, so the text reads bit 0 first: "10001111" sets bits 0 and 4 to 7,
    // which encodeMask turns into 0x01+0x10+0x20+0x40+0x80 = 0xF1. The text must have at least as
    // many characters as MaskBits has bits.
    MaskBits bits{};
    for (std::size_t i = 0; i < bits.size(); ++i)
        bits[i] = text.at(qsizetype(i)) == u'1';
    return bits;
}

// Inverse of bitsOf, so decodeMask output compares with the same bit-0-first text.
QString textOf(const MaskBits& bits) {
    QString text;
    for (const bool bit : bits)
        text.append(bit ? u'1' : u'0');
    return text;
}

// Main mask boxes in bit order, bit 0 first, as boxesByBit checks against mainMaskBoxes().
const QStringList AllMain{"CheckBox3", "CheckBox4", "CheckBox5", "CheckBox6",
                          "CheckBox7", "CheckBox8", "CheckBox9", "CheckBox10"};
// Additional mask boxes in bit order; CheckBox29 holds bit 2, which the page never shows but still
// reads and writes.
const QStringList AllAdditional{"CheckBox27", "CheckBox28", "CheckBox29", "CheckBox30",
                                "CheckBox31", "CheckBox32", "CheckBox33", "CheckBox34"};

using Handler = void (DisplayPage::*)();

} // namespace

// Registers the member-function pointer type so failedReadLeavesControls can carry a handler in a
// data column.
Q_DECLARE_METATYPE(Handler)

class TstDisplayPage : public QObject {
    Q_OBJECT

private slots:
    // Encodings, without widgets.
    void maskBits_data();
    void maskBits();
    void additionalEncoding_data();
    void additionalEncoding();
    void updateDelayDecoding_data();
    void updateDelayDecoding();
    void displayTimesEncoding_data();
    void displayTimesEncoding();
    void displayTimesDecoding();
    void batteryFlag_data();
    void batteryFlag();

    // Controls at start-up.
    void controlTexts_data();
    void controlTexts();
    void startUpState();
    void boxesByBit();
    void additionalColumnOrder();

    // Handlers on the line.
    void readMainMask_data();
    void readMainMask();
    void writeMainMask_data();
    void writeMainMask();
    void readDisplayTimes_data();
    void readDisplayTimes();
    void writeDisplayTimes_data();
    void writeDisplayTimes();
    void readAdditional_data();
    void readAdditional();
    void writeAdditional_data();
    void writeAdditional();
    // Bit 2 of the additional mask is kept from the last read and sent back on the next write.
    void hiddenBitCarriedFromReadToWrite();
    void readBatteryFlag_data();
    void readBatteryFlag();
    void writeBatteryFlag_data();
    void writeBatteryFlag();
    void failedReadLeavesControls_data();
    void failedReadLeavesControls();
    void roundTripThroughTheMeter();

    // Meter type and page-wide steps.
    void meterTypeLayout_data();
    void meterTypeLayout();
    void stepTables();
    void pageWideExchanges_data();
    void pageWideExchanges();

    void fileValues_data();
    void fileValues();
    void missingKeysReadAsDefaults();
    void fitsThePageArea_data();
    void fitsThePageArea();
};

// Each row pairs bit-0-first text with its mask byte: "00000001" is bit 7 alone, 0x80; "01011010"
// is bits 1, 3, 4 and 6, 0x02+0x08+0x10+0x40 = 0x5A.
void TstDisplayPage::maskBits_data() {
    QTest::addColumn<QString>("bits"); // bit 0 first
    QTest::addColumn<int>("mask");
    QTest::newRow("none") << "00000000" << 0x00;
    QTest::newRow("all") << "11111111" << 0xFF;
    QTest::newRow("bit 7 only") << "00000001" << 0x80;
    QTest::newRow("bit 0 only") << "10000000" << 0x01;
    QTest::newRow("F1") << "10001111" << 0xF1;
    QTest::newRow("bit 2 only") << "00100000" << 0x04;
    QTest::newRow("88") << "00010001" << 0x88;
    QTest::newRow("5A") << "01011010" << 0x5A;
}

void TstDisplayPage::maskBits() {
    QFETCH(QString, bits);
    QFETCH(int, mask);
    // Both directions are checked on each row, so encodeMask and decodeMask must be exact inverses
    // over these bytes.
    QCOMPARE(int(encodeMask(bitsOf(bits))), mask);
    QCOMPARE(textOf(decodeMask(std::uint8_t(mask))), bits);
}

// The record is the mask byte followed by the update-delay byte; the delay must lie in 0 to 15,
// and 16 or -1 must throw RangeError instead of producing bytes.
void TstDisplayPage::additionalEncoding_data() {
    QTest::addColumn<QString>("bits");
    QTest::addColumn<int>("delay");
    QTest::addColumn<QByteArray>("expected"); // empty: range error
    QTest::newRow("bit 2, delay 7") << "00100000" << 7 << bytes("0407");
    QTest::newRow("all, delay 15") << "11111111" << 15 << bytes("FF0F");
    QTest::newRow("none, delay 0") << "00000000" << 0 << bytes("0000");
    QTest::newRow("bits 3 and 7") << "00010001" << 1 << bytes("8801");
    QTest::newRow("delay 16") << "00000000" << 16 << QByteArray();
    QTest::newRow("delay -1") << "00000000" << -1 << QByteArray();
}

void TstDisplayPage::additionalEncoding() {
    QFETCH(QString, bits);
    QFETCH(int, delay);
    QFETCH(QByteArray, expected);
    // An empty expected array marks a row where encoding must throw; the return keeps the byte
    // comparison from running on it.
    if (expected.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(RangeError, encodeAdditional(bitsOf(bits), delay));
        return;
    }
    QCOMPARE(toBytes(encodeAdditional(bitsOf(bits), delay)), expected);
}

// Only the low four bits of the byte carry the delay: 0x37 gives 7, 0xA5 gives 5, and 0xF0 gives 0
// because all its set bits are in the high half.
void TstDisplayPage::updateDelayDecoding_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("delay");
    QTest::newRow("37") << 0x37 << 7;
    QTest::newRow("00") << 0x00 << 0;
    QTest::newRow("0F") << 0x0F << 15;
    QTest::newRow("F0") << 0xF0 << 0;
    QTest::newRow("A5") << 0xA5 << 5;
}

void TstDisplayPage::updateDelayDecoding() {
    QFETCH(int, byte);
    QFETCH(int, delay);
    QCOMPARE(decodeUpdateDelay(std::uint8_t(byte)), delay);
}

// Each time is one plain binary byte, kept in input order; any value outside 0 to 255, such as 256
// or -1, must throw RangeError.
void TstDisplayPage::displayTimesEncoding_data() {
    QTest::addColumn<QList<int>>("times");
    QTest::addColumn<QByteArray>("expected"); // empty: range error
    QTest::newRow("plain numbers") << QList<int>{10, 20, 255, 0} << bytes("0A14FF00");
    QTest::newRow("order kept") << QList<int>{1, 2, 3, 4} << bytes("01020304");
    QTest::newRow("256") << QList<int>{10, 10, 256, 10} << QByteArray();
    QTest::newRow("negative") << QList<int>{10, 10, 10, -1} << QByteArray();
}

void TstDisplayPage::displayTimesEncoding() {
    QFETCH(QList<int>, times);
    QFETCH(QByteArray, expected);
    const DisplayTimes given{times[0], times[1], times[2], times[3]};
    if (expected.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(RangeError, encodeDisplayTimes(given));
        return;
    }
    QCOMPARE(toBytes(encodeDisplayTimes(given)), expected);
}

void TstDisplayPage::displayTimesDecoding() {
    // Plain numbers: 0x14 is 20, not 14.
    QVERIFY((decodeDisplayTimes({0x0A, 0x14, 0xFF, 0x00}) == DisplayTimes{10, 20, 255, 0}));
    // 0x99 decodes as 153 and 0x80 as 128, so the high bit gives values above 127 rather than
    // negative ones.
    QVERIFY((decodeDisplayTimes({0x99, 0x01, 0x80, 0x7F}) == DisplayTimes{153, 1, 128, 127}));
}

// Only 0x55 means the battery display is on; every other byte reads as off, including 0x54, one
// bit away, and 0xAA, its bitwise complement.
void TstDisplayPage::batteryFlag_data() {
    QTest::addColumn<int>("flag");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("55") << 0x55 << true;
    QTest::newRow("01") << 0x01 << false;
    QTest::newRow("00") << 0x00 << false;
    QTest::newRow("AA") << 0xAA << false;
    QTest::newRow("FF") << 0xFF << false;
    QTest::newRow("54") << 0x54 << false;
}

void TstDisplayPage::batteryFlag() {
    QFETCH(int, flag);
    QFETCH(bool, enabled);
    QCOMPARE(decodeBatteryFlag(std::uint8_t(flag)), enabled);
    // What the page writes is always one of the two codes.
    QCOMPARE(int(encodeBatteryFlag(enabled)), enabled ? 0x55 : 0x00);
}

// One row per widget: the object name the form gives it and the text it must show, which is the
// title for group boxes and the label or button text otherwise.
void TstDisplayPage::controlTexts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    const auto row = [](const char* name, const char* text) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(text);
    };
    row("GroupBox16", "Параметры");
    row("CheckBox3", "Тариф 1");
    row("CheckBox4", "Тариф 2");
    row("CheckBox5", "Тариф 3");
    row("CheckBox6", "Тариф 4");
    row("CheckBox7", "Сумма");
    row("CheckBox8", "Мощность");
    row("CheckBox9", "Время");
    row("CheckBox10", "Дата");
    row("CheckBox27", "Т. распис.");
    row("CheckBox28", "Напр., ток");
    row("CheckBox29", "Максимумы");
    row("CheckBox30", "Максимумы");
    row("CheckBox31", "Нар. счётчика");
    row("CheckBox32", "Нар. батареи");
    row("CheckBox33", "Лим. мощн.");
    row("CheckBox34", "Лим. эн.");
    row("GroupBox27", "Время индикации");
    row("nonCurrentTariffLabel", "Нетекущий тариф");
    row("currentTariffLabel", "Текущий тариф");
    row("powerTimeDateLabel", "Мощность время и дата");
    row("additionalLabel", "Дополнит. параметры");
    row("updateDelayLabel", "Задержка обновления");
    row("CheckBox35", "Индикация под батарейкой");
}

void TstDisplayPage::controlTexts() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    const Bench bench;
    // findChild searches all descendants by object name; a null result fails the row before any
    // text is read.
    auto* control = bench.page->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QString shown;
    // Tries QLabel, then QGroupBox, then any button; a widget of none of these kinds leaves shown
    // empty and fails unless its expected text is empty too.
    if (auto* label = qobject_cast<QLabel*>(control))
        shown = label->text();
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        shown = group->title();
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        shown = button->text();
    QCOMPARE(shown, text);
    // No listed control carries a tooltip.
    QCOMPARE(control->toolTip(), QString());
}

void TstDisplayPage::startUpState() {
    const Bench bench;
    DisplayPage& page = *bench.page;
    QCOMPARE(page.objectName(), QStringLiteral("TabSheet11"));
    QCOMPARE(bench.ticked(), QStringList());
    QVERIFY(!page.CheckBox35->isChecked());

    // One row per spin box with its label, maximum and starting value. The four times run 0 to 255
    // and start at 10; SpinEdit18, the update delay, runs 0 to 15 and starts at 0, the same range
    // encodeAdditional accepts.
    struct Spin {
        const SpinEdit* edit;
        const QLabel* label;
        int maximum;
        int value;
    };
    const Spin spins[] = {
        {page.SpinEdit9, page.nonCurrentTariffLabel, 255, 10},
        {page.SpinEdit11, page.currentTariffLabel, 255, 10},
        {page.SpinEdit12, page.powerTimeDateLabel, 255, 10},
        {page.SpinEdit13, page.additionalLabel, 255, 10},
        {page.SpinEdit18, page.updateDelayLabel, 15, 0},
    };
    for (const Spin& spin : spins) {
        const QString name = spin.edit->objectName();
        QVERIFY2(spin.edit->minimum() == 0, qPrintable(name));
        QVERIFY2(spin.edit->maximum() == spin.maximum, qPrintable(name));
        QVERIFY2(spin.edit->value() == spin.value, qPrintable(name));
        QVERIFY2(spin.label->buddy() == spin.edit, qPrintable(name));
    }
    QCOMPARE(page.SpinEdit9->objectName(), QStringLiteral("SpinEdit9"));
    QCOMPARE(page.SpinEdit18->objectName(), QStringLiteral("SpinEdit18"));
    // Nothing is sent while the page is made.
    QCOMPARE(bench.sent(), std::size_t(0));
}

// The order of mainMaskBoxes and additionalMaskBoxes is the bit order the encoders use, so it must
// match AllMain and AllAdditional item by item.
void TstDisplayPage::boxesByBit() {
    const Bench bench;
    QStringList main;
    for (const QCheckBox* box : bench.page->mainMaskBoxes())
        main.append(box->objectName());
    QCOMPARE(main, AllMain);
    QStringList additional;
    for (const QCheckBox* box : bench.page->additionalMaskBoxes())
        additional.append(box->objectName());
    QCOMPARE(additional, AllAdditional);
}

void TstDisplayPage::additionalColumnOrder() {
    // The shown additional boxes stand in one column right of the main values, top to bottom in
    // this order; the main values in theirs, bit 0 on top.
    Bench bench;
    // Same fixed size as meterTypeLayout uses, so positions are measured on one page size.
    bench.page->resize(505, 285);
    bench.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(bench.page.get()));
    // Stable-sorts names by their widget's y, so widgets at the same height keep their input
    // order. The inputs are given bottom-up, so a page that does not lay them out top to bottom
    // fails.
    const auto byHeight = [](QStringList names, const DisplayPage& page) {
        std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
            return page.findChild<QWidget*>(a)->y() < page.findChild<QWidget*>(b)->y();
        });
        return names;
    };
    // CheckBox29 is absent: it is never shown, so it has no place in the column.
    const QStringList column{"CheckBox27", "CheckBox28", "CheckBox30", "CheckBox33",
                             "CheckBox34", "CheckBox31", "CheckBox32"};
    QCOMPARE(byHeight({"CheckBox32", "CheckBox31", "CheckBox34", "CheckBox33", "CheckBox30",
                       "CheckBox28", "CheckBox27"},
                      *bench.page),
             column);
    QStringList reversedMain = AllMain;
    std::reverse(reversedMain.begin(), reversedMain.end());
    QCOMPARE(byHeight(reversedMain, *bench.page), AllMain);
    // The additional column stands right of the main one, and every box in it shares CheckBox27's
    // x.
    QVERIFY(bench.page->CheckBox27->x() > bench.page->CheckBox3->x());
    for (const QString& name : column)
        QCOMPARE(bench.page->findChild<QWidget*>(name)->x(), bench.page->CheckBox27->x());
}

// With bit 0 on CheckBox3, 0xF1 ticks CheckBox3 and CheckBox7 to CheckBox10; 0x0E sets bits 1 to
// 3, ticking CheckBox4 to CheckBox6; 0x80 ticks CheckBox10 alone.
void TstDisplayPage::readMainMask_data() {
    QTest::addColumn<int>("mask");
    QTest::addColumn<QStringList>("ticked");
    QTest::newRow("00 clears all") << 0x00 << QStringList();
    QTest::newRow("F1") << 0xF1
                        << QStringList{"CheckBox3", "CheckBox7", "CheckBox8", "CheckBox9",
                                       "CheckBox10"};
    QTest::newRow("FF") << 0xFF << AllMain;
    QTest::newRow("80: Дата") << 0x80 << QStringList{"CheckBox10"};
    QTest::newRow("0E") << 0x0E << QStringList{"CheckBox4", "CheckBox5", "CheckBox6"};
}

void TstDisplayPage::readMainMask() {
    QFETCH(int, mask);
    QFETCH(QStringList, ticked);
    Bench bench;
    // Every box starts opposite to what the read must leave, the additional ones ticked.
    QStringList start = AllAdditional;
    for (const QString& name : AllMain)
        if (!ticked.contains(name))
            start.append(name);
    bench.tickOnly(start);
    // The next reply to command 0x2A is one byte, the mask itself.
    bench.meter.setRawReply(0x2A, QByteArray(1, char(mask)));
    bench.page->Button35Click();
    // The read request carries no data bytes.
    QCOMPARE(bench.lastRequest(), frame(0x2A, {}));
    QCOMPARE(bench.status, Success);
    QCOMPARE(bench.ticked(), ticked + AllAdditional);
}

void TstDisplayPage::writeMainMask_data() {
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<int>("mask");
    QTest::newRow("all") << AllMain << 0xFF;
    QTest::newRow("only Дата") << QStringList{"CheckBox10"} << 0x80;
    QTest::newRow("none") << QStringList() << 0x00;
    QTest::newRow("settings-file default")
        << QStringList{"CheckBox3", "CheckBox7", "CheckBox8", "CheckBox9", "CheckBox10"} << 0xF1;
    // CheckBox4 is bit 1 and CheckBox7 bit 4: 0x02 + 0x10 = 0x12.
    QTest::newRow("Тариф 2, Сумма") << QStringList{"CheckBox4", "CheckBox7"} << 0x12;
    // The additional boxes are not part of this mask.
    QTest::newRow("additional only") << AllAdditional << 0x00;
}

void TstDisplayPage::writeMainMask() {
    QFETCH(QStringList, ticked);
    QFETCH(int, mask);
    Bench bench;
    // The meter starts with the complement of the expected mask, e.g. 0x0E when 0xF1 is written,
    // so the final check proves the write reached it.
    bench.meter.setMainDisplayMask(std::uint8_t(~mask));
    bench.tickOnly(ticked);
    bench.page->Button36Click();
    QCOMPARE(bench.lastRequest(), frame(0x09, QByteArray(1, char(mask))));
    QCOMPARE(bench.status, Success);
    QCOMPARE(int(bench.meter.mainDisplayMask()), mask);
}

void TstDisplayPage::readDisplayTimes_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QList<int>>("times");
    QTest::newRow("0A 14 FF 00") << bytes("0A14FF00") << QList<int>{10, 20, 255, 0};
    QTest::newRow("order") << bytes("01020304") << QList<int>{1, 2, 3, 4};
}

void TstDisplayPage::readDisplayTimes() {
    QFETCH(QByteArray, reply);
    QFETCH(QList<int>, times);
    Bench bench;
    // A value no row expects, to show that reading the times leaves the update delay alone.
    bench.page->SpinEdit18->setValue(9);
    bench.meter.setRawReply(0x67, reply);
    bench.page->Button51Click();
    QCOMPARE(bench.lastRequest(), frame(0x67, {}));
    QCOMPARE(bench.status, Success);
    QCOMPARE(bench.times(), times);
    // The update delay is not in this record.
    QCOMPARE(bench.page->SpinEdit18->value(), 9);
}

void TstDisplayPage::writeDisplayTimes_data() {
    QTest::addColumn<QList<int>>("times");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("plain numbers") << QList<int>{10, 20, 255, 0} << bytes("0A14FF00");
    QTest::newRow("order") << QList<int>{1, 2, 3, 4} << bytes("01020304");
    QTest::newRow("zeros") << QList<int>{0, 0, 0, 0} << bytes("00000000");
}

void TstDisplayPage::writeDisplayTimes() {
    QFETCH(QList<int>, times);
    QFETCH(QByteArray, data);
    Bench bench;
    bench.setTimes(times);
    // The delay is set to its maximum, yet the request must hold only the four time bytes.
    bench.page->SpinEdit18->setValue(15);
    bench.page->Button50Click();
    QCOMPARE(bench.lastRequest(), frame(0x0D, data));
    QCOMPARE(bench.status, Success);
    // The virtual meter stores the bytes it was sent, so the record is checked at both ends.
    QCOMPARE(bench.meter.displayTimeBytes(), data);
}

// The high four bits of the second byte are dropped: 0x37 gives delay 7 and 0xF5 gives 5. First
// byte 0x04 ticks only bit 2, the hidden CheckBox29.
void TstDisplayPage::readAdditional_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<int>("delay");
    QTest::newRow("04 37: only the hidden box") << bytes("0437") << QStringList{"CheckBox29"} << 7;
    QTest::newRow("88 00") << bytes("8800") << QStringList{"CheckBox30", "CheckBox34"} << 0;
    QTest::newRow("FF 0F") << bytes("FF0F") << AllAdditional << 15;
    QTest::newRow("00 F5") << bytes("00F5") << QStringList() << 5;
    QTest::newRow("bits 4..6") << bytes("7001")
                               << QStringList{"CheckBox31", "CheckBox32", "CheckBox33"} << 1;
    QTest::newRow("bits 0, 1") << bytes("0300") << QStringList{"CheckBox27", "CheckBox28"} << 0;
}

void TstDisplayPage::readAdditional() {
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, ticked);
    QFETCH(int, delay);
    Bench bench;
    // Start from the opposite boxes, every main box ticked.
    QStringList start = AllMain;
    for (const QString& name : AllAdditional)
        if (!ticked.contains(name))
            start.append(name);
    bench.tickOnly(start);
    // Starts the delay at 9, or at 8 when 9 is expected, so the read always has to change it.
    bench.page->SpinEdit18->setValue(delay == 9 ? 8 : 9);
    bench.meter.setRawReply(0x6A, reply);
    bench.page->Button62Click();
    QCOMPARE(bench.lastRequest(), frame(0x6A, {}));
    QCOMPARE(bench.status, Success);
    // All main boxes stay ticked: the additional read touches only its own eight boxes and the
    // delay.
    QCOMPARE(bench.ticked(), AllMain + ticked);
    QCOMPARE(bench.page->SpinEdit18->value(), delay);
}

void TstDisplayPage::writeAdditional_data() {
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<int>("delay");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("none") << QStringList() << 0 << bytes("0000");
    QTest::newRow("all") << AllAdditional << 15 << bytes("FF0F");
    // CheckBox30 is bit 3 and CheckBox34 bit 7, 0x08 + 0x80 = 0x88, followed by delay 3.
    QTest::newRow("Максимумы, Лим. эн.")
        << QStringList{"CheckBox30", "CheckBox34"} << 3 << bytes("8803");
    QTest::newRow("Т. распис., Напр., ток")
        << QStringList{"CheckBox27", "CheckBox28"} << 1 << bytes("0301");
    QTest::newRow("Нар. счётчика, Нар. батареи, Лим. мощн.")
        << QStringList{"CheckBox31", "CheckBox32", "CheckBox33"} << 7 << bytes("7007");
    // CheckBox29 is written like the others though the page hides it: ticked alone it gives mask
    // 0x04.
    QTest::newRow("the hidden box counts") << QStringList{"CheckBox29"} << 0 << bytes("0400");
    // The main boxes are not part of this mask.
    QTest::newRow("main only") << AllMain << 2 << bytes("0002");
}

void TstDisplayPage::writeAdditional() {
    QFETCH(QStringList, ticked);
    QFETCH(int, delay);
    QFETCH(QByteArray, data);
    Bench bench;
    bench.tickOnly(ticked);
    bench.page->SpinEdit18->setValue(delay);
    bench.page->Button63Click();
    QCOMPARE(bench.lastRequest(), frame(0x70, data));
    QCOMPARE(bench.status, Success);
    QCOMPARE(bench.meter.additionalDisplayBytes(), data);
}

void TstDisplayPage::hiddenBitCarriedFromReadToWrite() {
    Bench bench;
    // Before any read the hidden bit is 0.
    bench.page->Button63Click();
    QCOMPARE(bench.lastRequest(), frame(0x70, bytes("0000")));

    bench.meter.setRawReply(0x6A, bytes("0437"));
    bench.page->Button62Click();
    // The read mask 0x04 goes back unchanged, while only the low four bits of 0x37 become the
    // delay 7.
    bench.page->Button63Click();
    QCOMPARE(bench.lastRequest(), frame(0x70, bytes("0407")));

    // The operator ticks a box he can see: the hidden bit goes along.
    bench.page->CheckBox27->setChecked(true);
    bench.page->Button63Click();
    // Bit 0 from CheckBox27 joins bit 2: 0x01 | 0x04 = 0x05.
    QCOMPARE(bench.lastRequest(), frame(0x70, bytes("0507")));

    // A read without bit 2 clears it again.
    bench.meter.setRawReply(0x6A, bytes("0100"));
    bench.page->Button62Click();
    bench.page->Button63Click();
    // Now mask 0x01, delay 0 and CheckBox29 unticked, so reads drive the hidden bit both ways.
    QCOMPARE(bench.lastRequest(), frame(0x70, bytes("0100")));
    QVERIFY(!bench.page->CheckBox29->isChecked());
}

void TstDisplayPage::readBatteryFlag_data() {
    QTest::addColumn<int>("flag");
    QTest::addColumn<bool>("checked");
    QTest::newRow("55") << 0x55 << true;
    QTest::newRow("01") << 0x01 << false;
    QTest::newRow("00") << 0x00 << false;
    QTest::newRow("AA") << 0xAA << false;
}

void TstDisplayPage::readBatteryFlag() {
    QFETCH(int, flag);
    QFETCH(bool, checked);
    Bench bench;
    // Starts opposite to what the read must leave.
    bench.page->CheckBox35->setChecked(!checked);
    bench.meter.setRawReply(0x6F, QByteArray(1, char(flag)));
    bench.page->Button71Click();
    QCOMPARE(bench.lastRequest(), frame(0x6F, {}));
    QCOMPARE(bench.status, Success);
    QCOMPARE(bench.page->CheckBox35->isChecked(), checked);
}

void TstDisplayPage::writeBatteryFlag_data() {
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("flag");
    QTest::newRow("ticked") << true << 0x55;
    QTest::newRow("cleared") << false << 0x00;
}

void TstDisplayPage::writeBatteryFlag() {
    QFETCH(bool, checked);
    QFETCH(int, flag);
    Bench bench;
    // Preset to a byte that is neither 0x55 nor 0x00, so the stored flag can match only if the
    // write landed.
    bench.meter.setBatteryDisplayFlag(0x12);
    bench.page->CheckBox35->setChecked(checked);
    bench.page->Button72Click();
    QCOMPARE(bench.lastRequest(), frame(0x73, QByteArray(1, char(flag))));
    QCOMPARE(bench.status, Success);
    QCOMPARE(int(bench.meter.batteryDisplayFlag()), flag);
}

void TstDisplayPage::failedReadLeavesControls_data() {
    // A pointer to each read handler, called on the page through the Handler metatype.
    QTest::addColumn<Handler>("handler");
    QTest::newRow("main mask") << &DisplayPage::Button35Click;
    QTest::newRow("display times") << &DisplayPage::Button51Click;
    QTest::newRow("additional") << &DisplayPage::Button62Click;
    QTest::newRow("battery flag") << &DisplayPage::Button71Click;
}

void TstDisplayPage::failedReadLeavesControls() {
    QFETCH(Handler, handler);
    Bench bench;
    DisplayPage& page = *bench.page;
    // Captures every control the four reads can change: ticked names, the four times, the delay,
    // and the battery box as "35" or an empty string.
    const auto snapshot = [&] {
        QStringList state = bench.ticked();
        for (const int time : bench.times())
            state.append(QString::number(time));
        state.append(QString::number(page.SpinEdit18->value()));
        state.append(page.CheckBox35->isChecked() ? QStringLiteral("35") : QString());
        return state;
    };
    // The meter's values all differ from these, so a decode would show.
    bench.tickOnly({"CheckBox4", "CheckBox5", "CheckBox30", "CheckBox34"});
    bench.setTimes({1, 2, 3, 4});
    page.SpinEdit18->setValue(12);
    page.CheckBox35->setChecked(false);
    // Each meter value differs from the controls: mask 0xFF ticks all main boxes, FF bytes give
    // times of 255, FF05 ticks every additional box with delay 5 against 12, and 0x55 ticks the
    // battery box.
    bench.meter.setMainDisplayMask(0xFF);
    bench.meter.setDisplayTimeBytes(bytes("FFFFFFFF"));
    bench.meter.setAdditionalDisplayBytes(bytes("FF05"));
    bench.meter.setBatteryDisplayFlag(0x55);
    const QStringList before = snapshot();

    // A silent port must end with NoReply and a corrupted byte with BadCrc, and in neither case
    // may any control change.
    bench.port.setOptions({.fault = VirtualMeterPort::Fault::Silent});
    (bench.page.get()->*handler)();
    QCOMPARE(bench.status, NoReply);
    QCOMPARE(snapshot(), before);

    bench.port.setOptions({.fault = VirtualMeterPort::Fault::CorruptByte});
    (bench.page.get()->*handler)();
    QCOMPARE(bench.status, BadCrc);
    QCOMPARE(snapshot(), before);

    // And the same read on a sound line does change them.
    bench.port.setOptions({});
    (bench.page.get()->*handler)();
    QCOMPARE(bench.status, Success);
    QVERIFY(snapshot() != before);
}

void TstDisplayPage::roundTripThroughTheMeter() {
    // What the page writes, the meter keeps and the page reads back the same.
    Bench bench;
    DisplayPage& page = *bench.page;
    // Includes CheckBox29, so the hidden bit must survive the write and the read as well.
    const QStringList ticked{"CheckBox4",  "CheckBox6",  "CheckBox9", "CheckBox28",
                             "CheckBox29", "CheckBox31", "CheckBox34"};
    bench.tickOnly(ticked);
    bench.setTimes({7, 200, 0, 99});
    page.SpinEdit18->setValue(11);
    page.CheckBox35->setChecked(false);
    // The default bench type 513 includes the battery step, so all four records reach the meter.
    bench.runSteps(page.writeSteps());

    // Every control is moved away from what was written before the read steps run.
    bench.tickOnly({});
    bench.setTimes({10, 10, 10, 10});
    page.SpinEdit18->setValue(0);
    page.CheckBox35->setChecked(true);
    bench.runSteps(page.readSteps());

    QCOMPARE(bench.ticked(), ticked);
    QCOMPARE(bench.times(), QList<int>({7, 200, 0, 99}));
    QCOMPARE(page.SpinEdit18->value(), 11);
    QVERIFY(!page.CheckBox35->isChecked());
}

void TstDisplayPage::meterTypeLayout_data() {
    QTest::addColumn<int>("meterType");
    QTest::addColumn<bool>("type513");
    QTest::newRow("513") << 513 << true;
    QTest::newRow("512") << 512 << false;
    // Any type other than 513 lays the page out as 512 does.
    QTest::newRow("any other number") << 0 << false;
}

void TstDisplayPage::meterTypeLayout() {
    QFETCH(int, meterType);
    QFETCH(bool, type513);
    Bench bench(meterType);
    bench.page->resize(505, 285);
    bench.page->show();
    // Lets the pending show events run before visibility is read.
    QCoreApplication::processEvents();
    // The battery box shows only for 513; CheckBox29 never shows; every other mask box does.
    QCOMPARE(bench.page->CheckBox35->isVisible(), type513);
    QVERIFY(!bench.page->CheckBox29->isVisible());
    for (const QCheckBox* box : bench.maskBoxes())
        if (box != bench.page->CheckBox29)
            QVERIFY2(box->isVisible(), qPrintable(box->objectName()));

    // Switches the context to the other type; applyMeterType must then redo the visibility on the
    // same page.
    bench.ctx.meterType = type513 ? 512 : 513;
    bench.page->applyMeterType();
    QCoreApplication::processEvents();
    QCOMPARE(bench.page->CheckBox35->isVisible(), !type513);
    QVERIFY(!bench.page->CheckBox29->isVisible());
}

void TstDisplayPage::stepTables() {
    Bench bench;
    // Lists each step's handler name, adding /512 or /513 when the step is limited to one type.
    const auto describe = [](const std::vector<PageStep>& steps) {
        QStringList names;
        for (const PageStep& step : steps)
            names.append(QString::fromLatin1(step.handler) +
                         (step.types == MeterTypes::Only512   ? "/512"
                          : step.types == MeterTypes::Only513 ? "/513"
                                                              : ""));
        return names;
    };
    // Reads and writes go in the same record order: main mask, times, additional, then the battery
    // flag for 513 only.
    QCOMPARE(describe(bench.page->readSteps()),
             QStringList({"Button35Click", "Button51Click", "Button62Click", "Button71Click/513"}));
    QCOMPARE(describe(bench.page->writeSteps()),
             QStringList({"Button36Click", "Button50Click", "Button63Click", "Button72Click/513"}));
}

// Command bytes in sending order: reads 0x2A, 0x67, 0x6A and 0x6F; writes 0x09, 0x0D, 0x70 and
// 0x73; the last of each only for 513.
void TstDisplayPage::pageWideExchanges_data() {
    QTest::addColumn<int>("meterType");
    QTest::addColumn<bool>("write");
    QTest::addColumn<QByteArray>("commands");
    QTest::newRow("read 512") << 512 << false << bytes("2A676A");
    QTest::newRow("read 513") << 513 << false << bytes("2A676A6F");
    QTest::newRow("write 512") << 512 << true << bytes("090D70");
    QTest::newRow("write 513") << 513 << true << bytes("090D7073");
}

void TstDisplayPage::pageWideExchanges() {
    QFETCH(int, meterType);
    QFETCH(bool, write);
    QFETCH(QByteArray, commands);
    Bench bench(meterType);
    bench.runSteps(write ? bench.page->writeSteps() : bench.page->readSteps());
    QCOMPARE(bench.commands(), commands);
    // One request per step that runs for this type: four for 513, three otherwise.
    QCOMPARE(bench.sent(), std::size_t(meterType == 513 ? 4 : 3));
    QCOMPARE(bench.status, Success);
}

// Stored values hold eight main-box values, then four times. An odd value ticks its box and an
// even one clears it, so 3 and -1 tick while 2 and -2 clear; times outside 0 to 255 go to the
// nearest bound, 300 to 255 and -5 to 0.
void TstDisplayPage::fileValues_data() {
    QTest::addColumn<QList<int>>("stored"); // 8 main values, then the 4 times
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QList<int>>("times");
    QTest::newRow("new-file defaults")
        << QList<int>{1, 0, 0, 0, 1, 1, 1, 1, 10, 10, 10, 10}
        << QStringList{"CheckBox3", "CheckBox7", "CheckBox8", "CheckBox9", "CheckBox10"}
        << QList<int>{10, 10, 10, 10};
    QTest::newRow("odd ticks, even clears")
        << QList<int>{3, 2, 5, 4, 7, 6, -1, -2, 1, 2, 3, 4}
        << QStringList{"CheckBox3", "CheckBox5", "CheckBox7", "CheckBox9"}
        << QList<int>{1, 2, 3, 4};
    QTest::newRow("times to the nearest bound")
        << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 300, -5, 255, 256} << QStringList()
        << QList<int>{255, 0, 255, 255};
}

void TstDisplayPage::fileValues() {
    QFETCH(QList<int>, stored);
    QFETCH(QStringList, ticked);
    QFETCH(QList<int>, times);
    Bench bench;
    DisplayPage& page = *bench.page;
    // Start from the opposite of what the values give.
    QStringList start;
    for (const QString& name : AllMain)
        if (!ticked.contains(name))
            start.append(name);
    // Main boxes start opposite to the expected ticks, all additional boxes ticked and times at
    // 99, so each applied value shows.
    bench.tickOnly(start + AllAdditional);
    bench.setTimes({99, 99, 99, 99});

    DisplayFileValues values;
    for (int i = 0; i < 8; ++i)
        values.mainValues[std::size_t(i)] = stored[i];
    for (int i = 0; i < 4; ++i)
        values.displayTimes[std::size_t(i)] = stored[8 + i];
    page.setFileValues(values);

    // Only the main boxes and the four times come from the file.
    QCOMPARE(bench.ticked(), ticked + AllAdditional);
    QCOMPARE(bench.times(), times);

    // Saving gives 1 for a ticked box and 0 for a cleared one, and the times as clamped, not the
    // numbers first stored.
    const DisplayFileValues saved = page.fileValues();
    for (int i = 0; i < 8; ++i)
        QCOMPARE(saved.mainValues[std::size_t(i)], ticked.contains(AllMain[i]) ? 1 : 0);
    QCOMPARE(QList<int>(saved.displayTimes.begin(), saved.displayTimes.end()), times);
}

void TstDisplayPage::missingKeysReadAsDefaults() {
    // A file without the page's keys (only "Управление тарифами", say) clears the eight boxes and
    // sets the four times to 0; the rest of the page stays.
    Bench bench;
    bench.tickOnly(AllMain + QStringList{"CheckBox30"});
    bench.page->SpinEdit18->setValue(4);
    bench.page->setFileValues({});
    QCOMPARE(bench.ticked(), QStringList{"CheckBox30"});
    QCOMPARE(bench.times(), QList<int>({0, 0, 0, 0}));
    // The update delay is not among the file values, so 4 remains.
    QCOMPARE(bench.page->SpinEdit18->value(), 4);
}

void TstDisplayPage::fitsThePageArea_data() {
    QTest::addColumn<int>("meterType");
    QTest::newRow("513") << 513;
    QTest::newRow("512") << 512;
}

void TstDisplayPage::fitsThePageArea() {
    QFETCH(int, meterType);
    Bench bench(meterType);
    // The shared check reports in fault why the page does not fit its area, empty when it fits;
    // both types are checked because the battery box shows only for 513.
    const test::PageAreaCheck check = test::checkPageArea(*bench.page);
    QVERIFY2(check.fault.isEmpty(), qPrintable(check.fault));
}

QTEST_MAIN(TstDisplayPage)
#include "tst_display_page.moc"
