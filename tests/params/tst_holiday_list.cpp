// The holiday list and its encoders on their own, without a window: what a report or a command
// line uses.
#include "protocol/holiday_list.h"

#include "base/error.h"

#include <QtTest>

using namespace orvital;

namespace {

// Fills the eight places of one block from the list. QStringList::value gives an empty string past
// the end, so a shorter list leaves the remaining places empty, and items past the eighth are
// ignored.
HolidayTexts textsOf(const QStringList& texts) {
    HolidayTexts block;
    for (int place = 0; place < 8; ++place)
        block[place] = texts.value(place);
    return block;
}

// Copies the encoded block into a QByteArray so it can be compared with a hex literal.
QByteArray bytesOf(const HolidayBlock& block) {
    return QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size()));
}

} // namespace

class TstHolidayList : public QObject {
    Q_OBJECT

private slots:
    void alwaysSixteenPlaces_data();
    void alwaysSixteenPlaces();
    void placesOutsideTheList();
    void blockWithABadDateIsNotEncoded();
    void blockAsRead();
};

void TstHolidayList::alwaysSixteenPlaces_data() {
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("entries");
    QStringList sixteen = HolidayList::defaultEntries();
    QTest::newRow("the default list") << sixteen << sixteen;
    QTest::newRow("a short file leaves the rest empty")
        << QStringList({"01.01", "*"}) << QStringList({"01.01", "*"}) + QStringList(14, QString());
    QTest::newRow("lines past the 16th are no places")
        << QStringList(20, QStringLiteral("07.11")) << QStringList(16, QStringLiteral("07.11"));
    // An entry is one line of the holiday file: a line break would shift every place after it.
    QStringList broken = sixteen;
    // The expected list keeps place 3 exactly as the default list has it, so only the trailing CR
    // LF may be removed. Place 12 shows that the text after a break is dropped, not joined to the
    // text before it.
    broken[2] = QStringLiteral("23.02\r\n");
    broken[11] = QStringLiteral("ab\ncd");
    QStringList kept = sixteen;
    kept[11] = QStringLiteral("ab");
    QTest::newRow("line breaks dropped") << broken << kept;
}

void TstHolidayList::alwaysSixteenPlaces() {
    QFETCH(QStringList, given);
    QFETCH(QStringList, entries);
    HolidayList list;
    // A new list already has all sixteen places, each of them empty.
    QCOMPARE(list.entries(), QStringList(16, QString()));
    list.setEntries(given);
    QCOMPARE(list.entries(), entries);
    // setEntry counts places from 1. given.value supplies an empty text past the end of a short
    // list, so a single-place write must give the same result as the whole-list write.
    for (int place = 1; place <= 16; ++place) {
        list.setEntry(place, given.value(place - 1));
        QCOMPARE(list.entry(place), entries[place - 1]);
    }
}

void TstHolidayList::placesOutsideTheList() {
    HolidayList list;
    QVERIFY_THROWS_EXCEPTION(RangeError, list.entry(0));
    QVERIFY_THROWS_EXCEPTION(RangeError, list.entry(17));
    QVERIFY_THROWS_EXCEPTION(RangeError, list.setEntry(17, QStringLiteral("01.01")));
    // The rejected setEntry left every place unchanged.
    QCOMPARE(list.entries(), QStringList(16, QString()));
}

void TstHolidayList::blockWithABadDateIsNotEncoded() {
    QStringList texts = {"01.01", "", "*", "07.11.2006", "29.02", "31.12", "1.5", "09.05"};
    const auto block = encodeHolidayBlock(textsOf(texts), 2024);
    QVERIFY(block.has_value());
    // Each place takes two bytes, day then month, whose hex digits are the typed digits. So 31.12
    // becomes 31 12, 1.5 is padded to 01 05, the year of 07.11.2006 is dropped, and both an empty
    // place and * become FF FF.
    QCOMPARE(bytesOf(*block), QByteArray::fromHex("0101FFFFFFFF071129023112010509"
                                                  "05"));
    // 29.02 exists only in a leap PC year.
    QVERIFY(!encodeHolidayBlock(textsOf(texts), 2023).has_value());
    // A single impossible date among eight makes the whole block fail.
    texts[7] = QStringLiteral("31.02");
    QVERIFY(!encodeHolidayBlock(textsOf(texts), 2024).has_value());
}

void TstHolidayList::blockAsRead() {
    const HolidayBlock read = {0x23, 0x02, 0x31, 0x02, 0x00, 0x00, 0xFF, 0xFF,
                               0x01, 0x13, 0x32, 0x01, 0x12, 0x12, 0x1A, 0x05};
    const HolidayTexts shown = decodeHolidayBlock(read);
    // Decoding checks no calendar, so 31.02 and 00.00 are shown as they are, while month 13, day
    // 32 and FF FF show as *. The byte 1A becomes 20, that is 10 times its high digit plus its low
    // digit (10 + 10), which passes as a day.
    QCOMPARE(QStringList(shown.begin(), shown.end()),
             QStringList({"23.02", "31.02", "00.00", "*", "*", "*", "12.12", "20.05"}));
}

QTEST_GUILESS_MAIN(TstHolidayList)
#include "tst_holiday_list.moc"
