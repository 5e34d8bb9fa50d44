// Which encoding a file's bytes are read in: the UTF-8 mark, then well-formed UTF-8 beyond ASCII,
// else cp1251; and the encoding a write takes so that it reads back as written.
#include "base/cp1251.h"
#include "base/text_encoding.h"

#include <QtTest>

using namespace orvital;

// Lets TextEncoding values go into QTest data columns and be read back by QFETCH and QTEST.
Q_DECLARE_METATYPE(TextEncoding)

class TestTextEncoding : public QObject {
    Q_OBJECT

private slots:
    void encodingOfBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TextEncoding>("encoding");
        const auto cp = TextEncoding::Cp1251;
        const auto utf8 = TextEncoding::Utf8;
        // Empty and ASCII-only bytes give cp1251, because they are the same in both encodings and
        // only bytes beyond ASCII count as evidence of UTF-8.
        QTest::newRow("empty") << QByteArray() << cp;
        QTest::newRow("ASCII") << QByteArray("[a]\r\nb=1\r\n") << cp;
        QTest::newRow("the mark") << QByteArray("\xEF\xBB\xBF") << TextEncoding::Utf8WithMark;
        // The mark decides on its own, and the bytes after it are not checked.
        QTest::newRow("the mark before bytes no UTF-8")
            << QByteArray("\xEF\xBB\xBF\xCF\xF0") << TextEncoding::Utf8WithMark;
        QTest::newRow("Cyrillic") << QByteArray("Тип счётчика=512") << utf8;
        // Each sequence is well-formed UTF-8 of two, three or four bytes, taken at the edges of
        // the range that its length allows.
        QTest::newRow("two to four bytes")
            << QByteArray("\xC2\x80 \xDF\xBF \xE0\xA0\x80 \xEF\xBF\xBF \xF0\x90\x80\x80 "
                          "\xF4\x8F\xBF\xBF")
            << utf8;
        QTest::newRow("cp1251 word") << cp1251::encode(QStringLiteral("Тип счётчика=512")) << cp;
        QTest::newRow("cp1251 month") << cp1251::encode(QStringLiteral("Май")) << cp;
        // Bytes that are valid both ways are read as UTF-8.
        QTest::newRow("cp1251 capital and sign, UTF-8 too") << QByteArray("\xD0\xBB") << utf8;
        // One invalid byte anywhere turns the whole input into cp1251, even after valid UTF-8.
        QTest::newRow("UTF-8 then a cp1251 byte") << QByteArray("Ж \xC6") << cp;
        // Sequences shaped like UTF-8 that the standard refuses all give cp1251: overlong forms,
        // surrogates, values above U+10FFFF and lead bytes from F5 up.
        QTest::newRow("overlong two bytes") << QByteArray("\xC0\xAF") << cp;
        QTest::newRow("overlong C1") << QByteArray("\xC1\xBF") << cp;
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x9F\xBF") << cp;
        QTest::newRow("overlong four bytes") << QByteArray("\xF0\x8F\xBF\xBF") << cp;
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << cp;
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << cp;
        QTest::newRow("F5 lead") << QByteArray("\xF5\x80\x80\x80") << cp;
        QTest::newRow("lone continuation") << QByteArray("a\x80") << cp;
        // A sequence must be complete: the end of the bytes, a CR or an ASCII letter where a
        // continuation byte belongs each break it.
        QTest::newRow("cut short at the end") << QByteArray("a\xE2\x82") << cp;
        QTest::newRow("cut short by a line end") << QByteArray("\xE2\x82\r\n") << cp;
        QTest::newRow("third byte no continuation") << QByteArray("\xE2\x82\x41") << cp;
    }

    void encodingOfBytes() {
        QFETCH(QByteArray, bytes);
        QTEST(encodingOf(bytes), "encoding");
    }

    // What is read as UTF-8 is written back to the same bytes.
    void utf8ReadsAndWritesBackByteForByte() {
        // Sequences at the edges of the ranges, and a character beyond the Cyrillic block, must
        // come back byte for byte after decoding and encoding, with none of them replaced.
        const QByteArray bytes("\xC2\x80 \xEF\xBF\xBF \xEF\xBF\xBE \xF4\x8F\xBF\xBF Ж\xE2\x80\xA8");
        QCOMPARE(encodingOf(bytes), TextEncoding::Utf8);
        QCOMPARE(encodeText(decodeText(bytes, TextEncoding::Utf8), TextEncoding::Utf8), bytes);
    }

    void encodingToWrite_data() {
        QTest::addColumn<TextEncoding>("old");
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextEncoding>("written");
        QTest::newRow("cp1251 stays") << TextEncoding::Cp1251 << "Январь" << TextEncoding::Cp1251;
        // cp1251 turns "Р»" into D0 BB, which is well-formed UTF-8, so the write switches to UTF-8
        // so that it loads back as "Р»".
        QTest::newRow("cp1251 that would read as UTF-8")
            << TextEncoding::Cp1251 << "Р»" << TextEncoding::Utf8;
        // Written in cp1251, this text would begin with the bytes of the UTF-8 mark, so UTF-8 is
        // chosen.
        QTest::newRow("cp1251 that would read as the mark")
            << TextEncoding::Cp1251 << "п»їa" << TextEncoding::Utf8;
        QTest::newRow("UTF-8 stays") << TextEncoding::Utf8 << "a" << TextEncoding::Utf8;
        // A file with the mark keeps it whatever the text is, since the mark already settles how
        // the file reads.
        QTest::newRow("UTF-8 with mark stays")
            << TextEncoding::Utf8WithMark << "Р»" << TextEncoding::Utf8WithMark;
    }

    void encodingToWrite() {
        QFETCH(TextEncoding, old);
        QFETCH(QString, text);
        // The text is first turned into cp1251 bytes, because encodingToWrite judges the bytes
        // that a cp1251 write would produce.
        QTEST(orvital::encodingToWrite(old, cp1251::encode(text)), "written");
    }
};

QTEST_MAIN(TestTextEncoding)
#include "tst_text_encoding.moc"
