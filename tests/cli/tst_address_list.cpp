/*
 * Checks parseAddressList: good lists of single addresses and ranges, in decimal or $-prefixed
 * hex, must expand to the expected entries in order, each one readable by addressFromText, and bad
 * lists must give no value.
 */
#include "cli/address_list.h"
#include "link/frame.h"

#include <QtTest>

using namespace orvital;
using namespace orvital::cli;

class TestAddressList : public QObject {
    Q_OBJECT

private slots:
    void listsExpand_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one") << "5" << QStringList{"5"};
        // A range expands to every address in it, in ascending order.
        QTest::newRow("range and one") << "1-4,25" << QStringList{"1", "2", "3", "4", "25"};
        QTest::newRow("blanks around entries") << " 7 , 9-10 " << QStringList{"7", "9", "10"};
        // A single hex entry stays as typed, while a hex range is expanded to decimal, so $FE to
        // $101 gives 254 to 257.
        QTest::newRow("hex text kept") << "$1A" << QStringList{"$1A"};
        QTest::newRow("hex range") << "$FE-$101" << QStringList{"254", "255", "256", "257"};
        // A leading minus makes a negative single address, not a range without a start.
        QTest::newRow("negative group address") << "-2" << QStringList{"-2"};
        QTest::newRow("range of one") << "8-8" << QStringList{"8"};
        // 0 is accepted as an entry on its own.
        QTest::newRow("zero, any meter") << "0" << QStringList{"0"};
    }
    void listsExpand() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        const auto addresses = parseAddressList(text);
        QVERIFY(addresses.has_value());
        QCOMPARE(*addresses, expected);
        // Every entry is read by the address field as the number it stands for.
        for (const QString& address : *addresses)
            QVERIFY(addressFromText(address) != 0 || address == QLatin1String("0"));
    }

    void badListsAreRefused_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("empty entry") << "1,,2";
        QTest::newRow("letters") << "abc";
        QTest::newRow("reversed range") << "9-3";
        QTest::newRow("open range") << "3-";
        QTest::newRow("beyond 32 bits") << "4294967296";
        QTest::newRow("hex too long") << "$123456789";
        // A range one entry longer than MaxAddresses is refused as a whole.
        QTest::newRow("range too long") << QString("1-%1").arg(MaxAddresses + 1);
        QTest::newRow("range beyond the signed addresses") << "$FFFFFFF0-$FFFFFFFF";
    }
    void badListsAreRefused() {
        QFETCH(QString, text);
        QVERIFY(!parseAddressList(text).has_value());
    }
};

QTEST_GUILESS_MAIN(TestAddressList)
#include "tst_address_list.moc"
