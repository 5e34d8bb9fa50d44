/*
 * Exercises the maxima page and its free helpers against a virtual meter. Pure checks cover how
 * two reply bytes become a maximum's text and how a reset request is encoded. The other tests
 * build a Bench, which owns a MaximaPage over the bench context. They drive the page through its
 * button handlers or its read and write step tables, then compare the six edit boxes, the three
 * reset check boxes, the requests the meter logged and the status text. Faults injected on the
 * virtual port show which boxes survive a lost exchange and that a reset carries on past one.
 */
#include "params/maxima_page.h"
#include "support/line_bytes.h"
#include "support/page_area.h"
#include "support/page_bench.h"

#include "base/error.h"
#include "sim/maxima_data.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <memory>

using namespace orvital;

namespace {

// Status texts the bench records after an exchange: Success follows a completed exchange, NoReply
// one the meter left unanswered.
const QString Success = QStringLiteral("Обмен состоялся");
const QString NoReply = QStringLiteral("Ошибка обмена 1!");

// Each test builds its own Bench, so meter state, logged requests and status start over; the page
// is made in the constructor body, after the base has set up ctx.
struct Bench : test::PageBench {
    std::unique_ptr<MaximaPage> page;

    Bench() { page = std::make_unique<MaximaPage>(ctx); }

    // The meter's maxima group: tests write into it before a read, or inspect it after a reset.
    MaximaData& maxima() const { return meter.group<MaximaData>(); }
    // The six edit boxes: voltage, current, power, each non-resettable then resettable.
    QStringList shown() const {
        return {page->Edit11->text(), page->Edit18->text(), page->Edit19->text(),
                page->Edit20->text(), page->Edit21->text(), page->Edit22->text()};
    }
    // Takes six texts in the same order shown returns them; the list must hold at least six
    // entries.
    void show(const QStringList& texts) const {
        QLineEdit* edits[] = {page->Edit11, page->Edit18, page->Edit19,
                              page->Edit20, page->Edit21, page->Edit22};
        for (int i = 0; i < 6; ++i)
            edits[i]->setText(texts[i]);
    }
    // Ticks exactly the boxes whose object names are listed and unticks the rest, so no earlier
    // tick carries over.
    void tick(const QStringList& names) const {
        for (QCheckBox* box : {page->CheckBox24, page->CheckBox25, page->CheckBox26})
            box->setChecked(names.contains(box->objectName()));
    }
};

QByteArray bytes(const char* hex) {
    return QByteArray::fromHex(hex);
}

// Placeholder texts put into the boxes before a read or reset, so a box the page leaves alone can
// be told apart from one it overwrites.
const QStringList Before{"b11", "b18", "b19", "b20", "b21", "b22"};

} // namespace

// Lets MaximumQuantity be used as a QTest data column and be read back through QFETCH.
Q_DECLARE_METATYPE(MaximumQuantity)

class TstMaximaPage : public QObject {
    Q_OBJECT

private slots:
    void maximumValueText_data();
    void maximumValueText();
    void unknownQuantityIsARangeError();
    void resetEncoding_data();
    void resetEncoding();

    void controlTexts_data();
    void controlTexts();
    void startUpState();

    void readRawReplies_data();
    void readRawReplies();
    void readFromTheMeter();
    void failedQuantityKeepsItsBoxes_data();
    void failedQuantityKeepsItsBoxes();
    void reset_data();
    void reset();
    void resetGoesOnAfterAFailure();
    void resetAsksFirst_data();
    void resetAsksFirst();
    void stepTables();
    void fitsThePageArea();
};

void TstMaximaPage::maximumValueText_data() {
    QTest::addColumn<MaximumQuantity>("quantity");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");
    // Each byte is printed as two hex nibbles; voltage puts the comma before the last nibble, so
    // 23 45 gives 234,5.
    QTest::newRow("voltage 23 45")
        << MaximumQuantity::Voltage << bytes("2345") << QStringLiteral("234,5");
    QTest::newRow("voltage 22 01")
        << MaximumQuantity::Voltage << bytes("2201") << QStringLiteral("220,1");
    // Nibbles above 9 are printed as they stand rather than rejected, so 0A 00 gives 0A0,0.
    QTest::newRow("voltage 0A 00")
        << MaximumQuantity::Voltage << bytes("0A00") << QStringLiteral("0A0,0");
    QTest::newRow("voltage 00 00")
        << MaximumQuantity::Voltage << bytes("0000") << QStringLiteral("000,0");
    // Current and power put the comma between the two bytes, so 05 12 gives 05,12.
    QTest::newRow("current 05 12")
        << MaximumQuantity::Current << bytes("0512") << QStringLiteral("05,12");
    QTest::newRow("current 0A 00")
        << MaximumQuantity::Current << bytes("0A00") << QStringLiteral("0A,00");
    QTest::newRow("power 12 34") << MaximumQuantity::Power << bytes("1234")
                                 << QStringLiteral("12,34");
    QTest::newRow("power ff 0b") << MaximumQuantity::Power << bytes("FF0B")
                                 << QStringLiteral("FF,0B");
}

void TstMaximaPage::maximumValueText() {
    QFETCH(MaximumQuantity, quantity);
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    QCOMPARE(orvital::maximumValueText(quantity, std::uint8_t(data[0]), std::uint8_t(data[1])),
             text);
}

void TstMaximaPage::unknownQuantityIsARangeError() {
    // A quantity value past the three known ones has no format and must throw rather than return a
    // text.
    QVERIFY_THROWS_EXCEPTION(RangeError, orvital::maximumValueText(MaximumQuantity(3), 0x12, 0x34));
}

void TstMaximaPage::resetEncoding_data() {
    QTest::addColumn<MaximumQuantity>("quantity");
    QTest::addColumn<QByteArray>("data");
    // Nine bytes: eight zeros, then the quantity's selector, 0 for voltage, 1 for current and 2
    // for power.
    QTest::newRow("voltage") << MaximumQuantity::Voltage << bytes("000000000000000000");
    QTest::newRow("current") << MaximumQuantity::Current << bytes("000000000000000001");
    QTest::newRow("power") << MaximumQuantity::Power << bytes("000000000000000002");
}

void TstMaximaPage::resetEncoding() {
    QFETCH(MaximumQuantity, quantity);
    QFETCH(QByteArray, data);
    const auto encoded = encodeMaximumReset(quantity);
    // The encoder returns raw bytes; wrapping them in a QByteArray lets QCOMPARE print both sides
    // on a mismatch.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(encoded.data()), qsizetype(encoded.size())),
             data);
}

void TstMaximaPage::controlTexts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // The row tag and the object name are the same string, so a failing row names its control.
    const auto row = [](const char* name, const char* text) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(text);
    };
    row("nonResettableHeading", "Несбрасываемые");
    row("resettableHeading", "Сбрасываемые");
    row("voltageLabel", "Напряжение, В");
    row("Edit11", "000,0");
    row("Edit18", "000,0");
    row("CheckBox24", "Сброс");
    row("currentLabel", "Ток, А");
    row("Edit19", "00,00");
    row("Edit20", "00,00");
    row("CheckBox25", "Сброс");
    row("powerLabel", "Мощность, кВт");
    row("Edit21", "00,00");
    row("Edit22", "00,00");
    row("CheckBox26", "Сброс");
}

void TstMaximaPage::controlTexts() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    const Bench bench;
    const QWidget* control = bench.page->findChild<QWidget*>(name);
    QVERIFY2(control != nullptr, qPrintable(name));
    QString shown;
    // A control of none of the three kinds leaves shown empty, and the comparison then fails.
    if (const auto* label = qobject_cast<const QLabel*>(control))
        shown = label->text();
    else if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        shown = edit->text();
    else if (const auto* box = qobject_cast<const QCheckBox*>(control))
        shown = box->text();
    QCOMPARE(shown, text);
}

void TstMaximaPage::startUpState() {
    const Bench bench;
    QCOMPARE(bench.page->objectName(), QStringLiteral("TabSheet13"));
    // No reset box starts ticked.
    for (const QCheckBox* box :
         {bench.page->CheckBox24, bench.page->CheckBox25, bench.page->CheckBox26})
        QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
    // Constructing the page sends no request to the meter.
    QCOMPARE(bench.meter.requests().size(), std::size_t(0));
}

void TstMaximaPage::readRawReplies_data() {
    // The same reply answers all three quantities; each row formats it its own way.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("texts");
    // Reply layout: two value bytes and six time-stamp bytes for the non-resettable maximum, then
    // the same for the resettable one, sixteen bytes in all.
    QTest::newRow("23 45 / 22 01")
        << bytes("2345 000000000000 2201 000000000000")
        << QStringList{"234,5", "220,1", "23,45", "22,01", "23,45", "22,01"};
    QTest::newRow("05 12 / 12 34")
        << bytes("0512 121212121212 1234 343434343434")
        << QStringList{"051,2", "123,4", "05,12", "12,34", "05,12", "12,34"};
    QTest::newRow("0A 00 / not BCD")
        << bytes("0A00 FFFFFFFFFFFF FFFF 000000000000")
        << QStringList{"0A0,0", "FFF,F", "0A,00", "FF,FF", "0A,00", "FF,FF"};
    // The time stamps between the values are not shown.
    QTest::newRow("zeros") << bytes("0000 235959311299 0000 235959311299")
                           << QStringList{"000,0", "000,0", "00,00", "00,00", "00,00", "00,00"};
}

void TstMaximaPage::readRawReplies() {
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, texts);
    Bench bench;
    bench.show(Before);
    // Only the reply is fixed here; the page still sends its own request for each quantity.
    bench.meter.setRawReply(0x33, reply);
    // Button59Click runs the whole read directly, outside the step table.
    bench.page->Button59Click();
    QCOMPARE(bench.shown(), texts);
    QCOMPARE(bench.status, Success);
}

void TstMaximaPage::readFromTheMeter() {
    Bench bench;
    MaximaData& maxima = bench.maxima();
    // The meter's stored numbers come back through the page's formatting: voltage 2345 shows as
    // 234,5 and current 7 as 00,07.
    const QDateTime at(QDate(2026, 1, 2), QTime(3, 4, 5));
    maxima.setNonResettable(MaximaData::Voltage, {2345, at});
    maxima.setResettable(MaximaData::Voltage, {2201, at});
    maxima.setNonResettable(MaximaData::Current, {512, at});
    maxima.setResettable(MaximaData::Current, {7, at});
    maxima.setNonResettable(MaximaData::Power, {1234, at});
    maxima.setResettable(MaximaData::Power, {9999, at});
    bench.show(Before);
    // runSteps goes through the page's read step table rather than calling the handler itself.
    bench.runSteps(bench.page->readSteps());

    QCOMPARE(bench.shown(), QStringList({"234,5", "220,1", "05,12", "00,07", "12,34", "99,99"}));
    // One request per quantity, the selector in its one data byte.
    const std::vector<QByteArray>& requests = bench.meter.requests();
    QCOMPARE(requests.size(), std::size_t(3));
    // Selectors run 0, 1, 2 in the order voltage, current, power.
    for (int s = 0; s < 3; ++s)
        QCOMPARE(requests[std::size_t(s)].toHex(' '),
                 test::requestFrame(0x33, QByteArray(1, char(s))).toHex(' '));
}

void TstMaximaPage::failedQuantityKeepsItsBoxes_data() {
    QTest::addColumn<int>("failAt");
    QTest::newRow("voltage lost") << 0;
    QTest::newRow("current lost") << 1;
    QTest::newRow("power lost") << 2;
}

void TstMaximaPage::failedQuantityKeepsItsBoxes() {
    QFETCH(int, failAt);
    Bench bench;
    // Every quantity gets this reply, so each quantity that is read fills its boxes with the texts
    // in read.
    bench.meter.setRawReply(0x33, bytes("2345 000000000000 2201 000000000000"));
    const QStringList read{"234,5", "220,1", "23,45", "22,01", "23,45", "22,01"};
    bench.show(Before);
    // spareRequests lets failAt requests through before the single Silent fault; faultOnce keeps
    // the later requests answered.
    bench.port.setOptions(
        {.fault = VirtualMeterPort::Fault::Silent, .faultOnce = true, .spareRequests = failAt});
    bench.page->Button59Click();

    // The page still asks for every quantity after one exchange is lost.
    QCOMPARE(bench.meter.requests().size(), std::size_t(3));
    QStringList expected = read;
    // Only the lost quantity's two boxes, non-resettable at 2*failAt and resettable after it, keep
    // their placeholders.
    expected[2 * failAt] = Before[2 * failAt];
    expected[2 * failAt + 1] = Before[2 * failAt + 1];
    QCOMPARE(bench.shown(), expected);
    // The status reports only the last exchange: a lost voltage or current read is followed by
    // successful ones, so only a lost power read leaves NoReply.
    QCOMPARE(bench.status, failAt == 2 ? NoReply : Success);
}

void TstMaximaPage::reset_data() {
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QList<int>>("selectors"); // of the requests sent, in order
    // With no box ticked, nothing is sent and, as checked below, no status text is set.
    QTest::newRow("none ticked") << QStringList() << QList<int>();
    QTest::newRow("current only") << QStringList{"CheckBox25"} << QList<int>{1};
    QTest::newRow("voltage only") << QStringList{"CheckBox24"} << QList<int>{0};
    QTest::newRow("power only") << QStringList{"CheckBox26"} << QList<int>{2};
    QTest::newRow("voltage and power")
        << QStringList{"CheckBox24", "CheckBox26"} << QList<int>{0, 2};
    QTest::newRow("all") << QStringList{"CheckBox24", "CheckBox25", "CheckBox26"}
                         << QList<int>{0, 1, 2};
}

void TstMaximaPage::reset() {
    QFETCH(QStringList, ticked);
    QFETCH(QList<int>, selectors);
    Bench bench;
    MaximaData& maxima = bench.maxima();
    // Copies of the resettable maxima taken before the write, used to show that unticked
    // quantities stay exactly as they were.
    std::array<MaximaData::Maximum, 3> before{};
    for (int q = 0; q < 3; ++q) {
        before[std::size_t(q)] = maxima.resettable(q);
        // Precondition: each default maximum is nonzero, otherwise clearing it could not be seen.
        QVERIFY(before[std::size_t(q)].value != 0);
    }
    bench.show(Before);
    bench.tick(ticked);
    bench.runSteps(bench.page->writeSteps());

    const std::vector<QByteArray>& requests = bench.meter.requests();
    // One request per ticked box, in voltage, current, power order whatever the order of the
    // ticked list.
    QCOMPARE(int(requests.size()), int(selectors.size()));
    for (qsizetype i = 0; i < selectors.size(); ++i) {
        // Eight zero bytes, then the selector.
        const QByteArray data = QByteArray(8, '\0') + QByteArray(1, char(selectors[i]));
        QCOMPARE(requests[std::size_t(i)].toHex(' '), test::requestFrame(0x12, data).toHex(' '));
    }
    // The meter cleared what was asked and nothing else; the page neither reads back nor
    // unticks.
    for (int q = 0; q < 3; ++q) {
        const bool cleared = selectors.contains(q);
        // A cleared maximum reads 0, while an uncleared one still compares equal to its copy.
        QCOMPARE(maxima.resettable(q).value == 0, cleared);
        QCOMPARE(maxima.resettable(q) == before[std::size_t(q)], !cleared);
    }
    QCOMPARE(bench.shown(), Before);
    QStringList stillTicked;
    for (const QCheckBox* box :
         {bench.page->CheckBox24, bench.page->CheckBox25, bench.page->CheckBox26})
        if (box->isChecked())
            stillTicked.append(box->objectName());
    QCOMPARE(stillTicked, ticked);
    // With nothing to send no exchange takes place, so the status stays empty rather than showing
    // Success.
    if (!selectors.isEmpty())
        QCOMPARE(bench.status, Success);
    else
        QVERIFY(bench.status.isEmpty());
}

void TstMaximaPage::resetGoesOnAfterAFailure() {
    Bench bench;
    bench.tick({"CheckBox24", "CheckBox25", "CheckBox26"});
    // A CorruptByte fault, applied to one exchange only.
    bench.port.setOptions({.fault = VirtualMeterPort::Fault::CorruptByte, .faultOnce = true});
    // Button60Click is the reset handler, run directly.
    bench.page->Button60Click();
    QCOMPARE(bench.meter.requests().size(), std::size_t(3));
    // The third request still goes out and carries selector 2 at offset 13, so the power reset is
    // sent after the earlier fault.
    QCOMPARE(std::uint8_t(bench.meter.requests()[2].at(13)), std::uint8_t(2));
    // The status reflects the last exchange, which succeeded.
    QCOMPARE(bench.status, Success);
}

void TstMaximaPage::resetAsksFirst_data() {
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("question"); // empty: none asked
    QTest::addColumn<QList<int>>("selectors");
    // This line is appended only when several quantities are named; the one-quantity question has
    // its own singular ending.
    const QString lost = QStringLiteral("\nПрежние значения будут потеряны.");
    // With nothing ticked no question is asked and no queued answer is used.
    QTest::newRow("nothing ticked: nothing to ask") << QStringList() << QString() << QList<int>();
    QTest::newRow("current") << QStringList{"CheckBox25"}
                             << QStringLiteral("Сбросить максимум тока?\nПрежнее значение будет "
                                               "потеряно.")
                             << QList<int>{1};
    QTest::newRow("voltage and power")
        << QStringList{"CheckBox24", "CheckBox26"}
        << QStringLiteral("Сбросить максимумы напряжения и мощности?") + lost << QList<int>{0, 2};
    QTest::newRow("all three") << QStringList{"CheckBox24", "CheckBox25", "CheckBox26"}
                               << QStringLiteral(
                                      "Сбросить максимумы напряжения, тока и мощности?") +
                                      lost
                               << QList<int>{0, 1, 2};
}

// A reset cannot be undone: the operator is asked, naming the ticked quantities. "Да" resets as
// before; "Нет" sends nothing, keeps every maximum and says so in the status panel.
void TstMaximaPage::resetAsksFirst() {
    QFETCH(QStringList, ticked);
    QFETCH(QString, question);
    QFETCH(QList<int>, selectors);
    // Each answer gets its own Bench, so the second pass sees none of the first pass's requests or
    // cleared maxima.
    for (const bool yes : {true, false}) {
        Bench bench;
        MaximaData& maxima = bench.maxima();
        bench.tick(ticked);
        // The queued answer is what the confirmation dialog returns when the write step asks.
        bench.dialogs.queueConfirmAnswer(yes);
        bench.runSteps(bench.page->writeSteps());

        QCOMPARE(bench.dialogs.questions,
                 question.isEmpty() ? std::vector<QString>() : std::vector<QString>{question});
        // A no answer sends no request at all.
        const QList<int> sent = yes ? selectors : QList<int>();
        QCOMPARE(int(bench.meter.requests().size()), int(sent.size()));
        for (qsizetype i = 0; i < sent.size(); ++i)
            QCOMPARE(bench.meter.requests()[std::size_t(i)].toHex(' '),
                     test::requestFrame(0x12, QByteArray(8, '\0') + char(sent[i])).toHex(' '));
        for (int q = 0; q < 3; ++q)
            QCOMPARE(maxima.resettable(q).value == 0, sent.contains(q));
        // Cancelling leaves its own status text; nothing ticked leaves the status empty.
        QCOMPARE(bench.status, question.isEmpty() ? QString()
                               : yes              ? Success
                                     : QStringLiteral("Отменено оператором"));
        // The tick stays after either answer.
        QCOMPARE(bench.page->CheckBox24->isChecked(), ticked.contains("CheckBox24"));
    }
}

void TstMaximaPage::stepTables() {
    Bench bench;
    const std::vector<PageStep> read = bench.page->readSteps();
    const std::vector<PageStep> write = bench.page->writeSteps();
    // Exactly one step each way, identified by its handler name and run for both meter types.
    QCOMPARE(read.size(), std::size_t(1));
    QCOMPARE(QString::fromLatin1(read[0].handler), QStringLiteral("Button59Click"));
    QVERIFY(read[0].types == MeterTypes::Both);
    QCOMPARE(write.size(), std::size_t(1));
    QCOMPARE(QString::fromLatin1(write[0].handler), QStringLiteral("Button60Click"));
    QVERIFY(write[0].types == MeterTypes::Both);
}

void TstMaximaPage::fitsThePageArea() {
    Bench bench;
    // checkPageArea returns a non-empty fault text when the page does not fit, and that text is
    // printed on failure.
    const test::PageAreaCheck check = test::checkPageArea(*bench.page);
    QVERIFY2(check.fault.isEmpty(), qPrintable(check.fault));
    // The rows stand in the order voltage, current, power, each value under its heading.
    QVERIFY(bench.page->Edit11->y() < bench.page->Edit19->y());
    QVERIFY(bench.page->Edit19->y() < bench.page->Edit21->y());
    // The non-resettable column lies left of the resettable one, and the check box lies right of
    // both.
    QVERIFY(bench.page->Edit11->x() < bench.page->Edit18->x());
    QVERIFY(bench.page->Edit18->x() < bench.page->CheckBox24->x());
    // Columns line up: power's non-resettable box has the same x as voltage's.
    QCOMPARE(bench.page->Edit21->x(), bench.page->Edit11->x());
}

// QTEST_MAIN supplies main and the application object; the .moc include carries the meta-object
// code for a Q_OBJECT class defined in a .cpp file.
QTEST_MAIN(TstMaximaPage)
#include "tst_maxima_page.moc"
