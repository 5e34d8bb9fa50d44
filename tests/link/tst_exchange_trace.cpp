// What the link tells its observer about each exchange, the cancelled exchange, and the bounded
// trace built from those reports.
#include "fake_port.h"
#include "link/exchange_trace.h"
#include "link/meter_link.h"
#include "link/test_clock.h"
#include "support/line_bytes.h"

#include <QtTest>

using namespace orvital;

namespace {

// Builds a well-formed reply: four header bytes, the command, then filler bytes until the frame is
// two short of `length`, and withCrc brings it to full length; for 0x21 and 14 that is seven
// filler bytes.
QByteArray reply(std::uint8_t command, int length) {
    QByteArray frame = QByteArray::fromHex("00003039");
    frame.append(char(command));
    while (frame.size() < length - 2)
        frame.append(char(frame.size() * 5));
    return test::withCrc(frame);
}

// Opens the fake port and wires the link with a fixed address, zero timeout, no echo and speed
// index 5, so a 0x21 exchange pre-waits 58 ms as in the exchange tests.
struct Fixture {
    TestClock clock;
    test::FakePort port{clock};
    MeterLink link{port, clock};
    QStringList statuses;

    Fixture() {
        port.open(QStringLiteral("fake"));
        link.setWiring({[] { return QStringLiteral("12345"); }, [] { return 0; },
                        [] { return false; }, [] { return 5; },
                        [this](const QString& s) { statuses << s; }});
    }
    // The answer is queued before the request is issued, so it arrives on the write. TxCount 5
    // sends only the header and command, and the link appends the checksum.
    bool exchange(std::uint8_t command, const QByteArray& answer) {
        port.answerNextWrite(answer);
        link.beginRequest(command);
        link.TxCount = 5;
        return link.IssueCommand();
    }
};

// Puts n in the field read back as durationUs, so the bound test can tell which records survived.
ExchangeRecord numbered(int n) {
    return {QDateTime(), n, QByteArray::number(n), {}, QString(), true};
}

} // namespace

class TestExchangeTrace : public QObject {
    Q_OBJECT

private slots:
    void observerSeesTheExchange_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<bool>("ok");
        // Flipping one bit in byte 7 keeps the length right, so only the checksum check can fail.
        const QByteArray good = reply(0x21, 14);
        QByteArray corrupt = good;
        corrupt[7] = char(corrupt[7] ^ 0x40);
        QTest::newRow("complete") << good << QStringLiteral("Обмен состоялся") << true;
        QTest::newRow("bad crc") << corrupt << QStringLiteral("Ошибка обмена 2!") << false;
        QTest::newRow("short") << good.left(10) << QStringLiteral("Ошибка обмена 1!") << false;
        QTest::newRow("silent") << QByteArray() << QStringLiteral("Ошибка обмена 1!") << false;
    }
    void observerSeesTheExchange() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, verdict);
        QFETCH(bool, ok);

        // The same exchange unobserved: the observer changes nothing of it.
        Fixture plain;
        QCOMPARE(plain.exchange(0x21, answer), ok);

        Fixture f;
        std::vector<ExchangeRecord> seen;
        f.link.setObserver([&seen](const ExchangeRecord& r) { seen.push_back(r); });
        // The record's duration must equal the fake clock's advance, and its timestamp is the
        // moment the exchange began (now minus the duration).
        const std::int64_t start = f.clock.nowUs();
        QCOMPARE(f.exchange(0x21, answer), ok);
        QCOMPARE(f.clock.sleeps(), plain.clock.sleeps());
        QCOMPARE(f.statuses, plain.statuses);
        QCOMPARE(f.port.written, plain.port.written);

        QCOMPARE(int(seen.size()), 1);
        const ExchangeRecord& r = seen[0];
        QCOMPARE(r.request, f.port.written.at(0));
        QCOMPARE(r.request, test::withCrc(QByteArray::fromHex("0000303921")));
        QCOMPARE(r.reply, answer);
        QCOMPARE(r.verdict, verdict);
        QCOMPARE(f.statuses.last(), verdict);
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.durationUs, f.clock.nowUs() - start);
        QCOMPARE(r.at, f.clock.localNow().addMSecs(-r.durationUs / 1000));

        // The lookup gives a name only for 0x21; commandText puts the hex code before it.
        ExchangeTrace trace([](std::uint8_t c) {
            return c == 0x21 ? QStringLiteral("Чтение времени") : QString();
        });
        trace.add(r);
        QCOMPARE(trace.commandText(0), QStringLiteral("21 Чтение времени"));
        // A trace line is tab-separated with one column per heading: request and reply as spaced
        // uppercase hex, then the verdict.
        const QStringList columns = trace.line(0).split(u'\t');
        QCOMPARE(columns.size(), ExchangeTrace::headings().size());
        QCOMPARE(columns[2], QString::fromLatin1(r.request.toHex(' ').toUpper()));
        QCOMPARE(columns[3], QString::fromLatin1(answer.toHex(' ').toUpper()));
        QCOMPARE(columns[4], verdict);
    }

    // A cancelled link fails the exchange at once: nothing written, no wait, no report.
    void cancelledExchangeTouchesNothing() {
        // ExchangeOk is preset to true to show that a cancelled call clears it. The clock staying
        // at zero shows that no pre-wait or poll ran.
        Fixture f;
        int reports = 0;
        f.link.setObserver([&reports](const ExchangeRecord&) { ++reports; });
        f.link.ExchangeOk = true;
        f.link.setCancelled(true);
        QVERIFY(!f.exchange(0x21, reply(0x21, 14)));
        QVERIFY(!f.link.ExchangeOk);
        QVERIFY(f.port.written.empty());
        QVERIFY(f.clock.sleeps().empty());
        QCOMPARE(f.clock.nowUs(), std::int64_t(0));
        QCOMPARE(reports, 0);
        QCOMPARE(f.statuses, QStringList{QStringLiteral("Обмен отменён")});

        // Clearing the flag alone lets the next exchange run and report again.
        f.link.setCancelled(false);
        QVERIFY(f.exchange(0x21, reply(0x21, 14)));
        QCOMPARE(reports, 1);
    }

    void boundKeepsTheNewest_data() {
        QTest::addColumn<int>("added");
        QTest::newRow("below the bound") << 9999;
        QTest::newRow("at the bound") << 10000;
        QTest::newRow("beyond the bound") << 10007;
    }
    // Capacity is 10000; beyond it the oldest records go first, so after 10007 adds the first kept
    // record is number 8. The text has one newline more than it has records.
    void boundKeepsTheNewest() {
        QFETCH(int, added);
        ExchangeTrace trace;
        QCOMPARE(trace.capacity(), std::size_t(10000));
        for (int n = 1; n <= added; ++n)
            trace.add(numbered(n));
        const int kept = std::min(added, 10000);
        QCOMPARE(int(trace.size()), kept);
        QCOMPARE(trace.at(0).durationUs, std::int64_t(added - kept + 1));
        QCOMPARE(trace.at(trace.size() - 1).durationUs, std::int64_t(added));
        QCOMPARE(trace.text().count(u'\n'), kept + 1);
    }
};

QTEST_MAIN(TestExchangeTrace)
#include "tst_exchange_trace.moc"
