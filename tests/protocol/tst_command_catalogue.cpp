// The command catalogue against the meter's reply-length table, and the one request helper
// against the bytes it must put on the line.

#include "link/fake_port.h"
#include "link/meter_link.h"
#include "link/test_clock.h"
#include "protocol/command_catalogue.h"
#include "protocol/command_names.h"
#include "protocol/request.h"
#include "support/line_bytes.h"

#include <QTest>

using namespace orvital;

using test::withCrc;

class TstCommandCatalogue : public QObject {
    Q_OBJECT

private slots:
    // The rows run from 0x00 to 0xFF without gaps or overlaps, so every command byte is checked
    // exactly once. Each length counts 4 address bytes, the command and a 2-byte CRC around the
    // data. For example, 0x21 is 14 = 7 + 7 record bytes, 0x24/0x25 are 8 = 7 + 1, and 0x30..0x33
    // are 23 = 7 + 16.
    void replyLengths_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("length");
        // The meter's table, range by range; every byte it does not list expects 7.
        const int rows[][3] = {
            {0x00, 0x1A, 7},  {0x1B, 0x1B, 23}, {0x1C, 0x1C, 13}, {0x1D, 0x1F, 7},
            {0x20, 0x20, 11}, {0x21, 0x21, 14}, {0x22, 0x23, 9},  {0x24, 0x25, 8},
            {0x26, 0x26, 9},  {0x27, 0x27, 23}, {0x28, 0x28, 13}, {0x29, 0x29, 9},
            {0x2A, 0x2A, 8},  {0x2B, 0x2C, 14}, {0x2D, 0x2E, 8},  {0x2F, 0x2F, 11},
            {0x30, 0x33, 23}, {0x34, 0x35, 14}, {0x36, 0x36, 15}, {0x37, 0x37, 31},
            {0x38, 0x4F, 7},  {0x50, 0x50, 9},  {0x51, 0x51, 11}, {0x52, 0x52, 10},
            {0x53, 0x53, 11}, {0x54, 0x54, 8},  {0x55, 0x55, 9},  {0x56, 0x5F, 7},
            {0x60, 0x60, 8},  {0x61, 0x63, 14}, {0x64, 0x64, 10}, {0x65, 0x65, 9},
            {0x66, 0x66, 10}, {0x67, 0x67, 11}, {0x68, 0x68, 9},  {0x69, 0x69, 13},
            {0x6A, 0x6A, 9},  {0x6B, 0x6B, 14}, {0x6C, 0x6C, 10}, {0x6D, 0x6D, 8},
            {0x6E, 0x6E, 23}, {0x6F, 0x6F, 8},  {0x70, 0x80, 7},  {0x81, 0x81, 17},
            {0x82, 0x82, 8},  {0x83, 0xFF, 7},
        };
        // Row names show the range in hex, for example "22..23", so a failure points at the table
        // entry.
        for (const auto& row : rows)
            QTest::addRow("%02X..%02X", row[0], row[1]) << row[0] << row[1] << row[2];
    }
    void replyLengths() {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, length);
        for (int code = first; code <= last; ++code) {
            QCOMPARE(replyLengthOf(std::uint8_t(code)), length);
            // replyLengthOf and ReplyLength are separate entry points. The test requires them to
            // give the same value for every code.
            QCOMPARE(ReplyLength(std::uint8_t(code)), length);
        }
    }

    // Every command the program sends has a name for the trace, and every bit of the command
    // journal's masks a name from the catalogue.
    void everySentCommandIsNamed() {
        // Rows marked CommandUse::Known are exempt. Every other catalogue row needs a non-empty
        // label, and a failure prints the code in hex.
        for (const CommandInfo& row : commandCatalogue()) {
            if (row.use == CommandUse::Known)
                continue;
            QVERIFY2(!commandLabel(row.code).isEmpty(), qPrintable(QString::number(row.code, 16)));
        }
        // The names table has exactly 40 entries, and each must be a non-empty C string.
        QCOMPARE(commandNames().size(), std::size_t(40));
        for (const CommandName& name : commandNames())
            QVERIFY2(*name.name != '\0', qPrintable(QString::number(name.command, 16)));
        // commandLabel and commandName are separate sources. For 0x75 they give different texts,
        // and for 0x0C the label is the name with its trailing space trimmed. 0x50 has no label at
        // all, and the refusal test shows a request with it never reaches the line.
        QCOMPARE(commandLabel(0x75), QStringLiteral("Установка тайм-аута"));
        QCOMPARE(commandName(0x75).value(), QStringLiteral("Неопознана"));
        QCOMPARE(commandLabel(0x0C), QStringLiteral("Сброс защёлки")); // trimmed for the trace
        QCOMPARE(commandName(0x0C).value(), QStringLiteral("Сброс защёлки "));
        QVERIFY(commandLabel(0x50).isEmpty());
    }

    void requestPutsTheFrameOnTheLine_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("frame");
        // The requirements' own frame: address 0, command 0x21, no data.
        QTest::newRow("0x21 at 0")
            << "0" << 0x21 << QByteArray() << QByteArray::fromHex("00000000 21 E418");
        QTest::newRow("season read at 5")
            << "5" << 0x24 << QByteArray(1, '\0') << withCrc(QByteArray::fromHex("0000000524 00"));
        // A "$" prefix makes the address hexadecimal, so "$1A" becomes the address bytes 00 00 00
        // 1A. "5" becomes 00 00 00 05.
        QTest::newRow("holiday block at $1A") << "$1A" << 0x30 << QByteArray(1, '\1')
                                              << withCrc(QByteArray::fromHex("0000001A30 01"));
    }
    void requestPutsTheFrameOnTheLine() {
        QFETCH(QString, address);
        QFETCH(int, command);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, frame);
        TestClock clock;
        test::FakePort port(clock);
        port.open({});
        MeterLink link(port, clock);
        link.setWiring({[&] { return address; }, {}, {}, {}, {}});
        // The span views the QByteArray's bytes in place, so data must stay alive until request()
        // returns.
        const auto bytes = std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size()));
        const Reply reply = request(link, std::uint8_t(command), bytes);
        QCOMPARE(port.written.size(), std::size_t(1));
        QCOMPARE(port.written.front().toHex(' '), frame.toHex(' '));
        // With no answer, the Reply keeps the expected data size, which is the reply length minus
        // 7. That is 7 for 0x21, 1 for 0x24 and 16 for 0x30.
        QCOMPARE(reply.verdict(), Verdict::WrongLength); // nobody answered
        QCOMPARE(reply.size(), replyLengthOf(std::uint8_t(command)) - 7);
    }

    void replyCarriesTheDataAndTheVerdict() {
        TestClock clock;
        test::FakePort port(clock);
        port.open({});
        MeterLink link(port, clock);
        link.setWiring({[] { return QStringLiteral("7"); }, {}, {}, {}, {}});
        port.answerNextWrite(withCrc(QByteArray::fromHex("0000000724 01")));
        const Reply season = request(link, 0x24, {0x00});
        QVERIFY(season.ok());
        QCOMPARE(season.verdict(), Verdict::Ok);
        QCOMPARE(season.size(), 1);
        QCOMPARE(season[0], std::uint8_t(0x01));
        // Indexing past the reply's data throws RangeError instead of reading beyond it.
        QVERIFY_THROWS_EXCEPTION(RangeError, season[1]);

        QByteArray spoilt = withCrc(QByteArray::fromHex("0000000721 02 10 20 30 13 12 26"));
        // Byte 5 is the first data byte, changed from 02 to 03 after the CRC was computed. The CRC
        // check fails, but the seven data bytes are still kept, so bcd(1) decodes 0x10 as 10.
        spoilt[5] = char(0x03);
        port.answerNextWrite(spoilt);
        const Reply clockReply = request(link, 0x21);
        QCOMPARE(clockReply.verdict(), Verdict::BadCrc);
        QVERIFY(!clockReply);
        QCOMPARE(clockReply.bcd(1), 10); // the buffer as it came, for whoever decodes it anyway
        // The link also records the verdict of the last exchange, and it matches the Reply's own
        // verdict.
        QCOMPARE(link.lastVerdict(), Verdict::BadCrc);
        QCOMPARE(verdictText(Verdict::BadCrc), QStringLiteral("Ошибка обмена 2!"));
    }

    // A request whose data does not fit the command never reaches the line.
    void wrongDataLengthIsRefused_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("dataBytes");
        QTest::newRow("read with data") << 0x21 << 1;
        QTest::newRow("season read without its byte") << 0x24 << 0;
        QTest::newRow("holiday write short") << 0x10 << 16;
        QTest::newRow("byte nobody sends") << 0x50 << 0;
        QTest::newRow("byte nobody names") << 0x90 << 0;
    }
    // No wiring is set and the port answers nothing. The data-length check must throw before any
    // byte is written. The rows cover data on a read, a missing filler, a short write, an unsent
    // byte and a byte from the unnamed 0x83..0xFF range.
    void wrongDataLengthIsRefused() {
        QFETCH(int, command);
        QFETCH(int, dataBytes);
        TestClock clock;
        test::FakePort port(clock);
        port.open({});
        MeterLink link(port, clock);
        const std::vector<std::uint8_t> data(std::size_t(dataBytes), 0);
        QVERIFY_THROWS_EXCEPTION(RangeError, request(link, std::uint8_t(command), data));
        QVERIFY(port.written.empty());
    }
};

QTEST_GUILESS_MAIN(TstCommandCatalogue)
#include "tst_command_catalogue.moc"
