/*
 * Checks that loadLines and saveLines turn a file's bytes into a list of lines and back, using
 * real files in a fresh temporary folder for each row. Reading splits at CR LF, LF or a lone CR
 * and picks UTF-8 behind the mark, plain UTF-8 or cp1251. Writing ends every line with CR LF and
 * chooses the encoding from the old file and the new text. Each _data slot fills a table that the
 * slot of the same name runs row by row: putFile lays down the starting bytes, the call under test
 * runs, and fileBytes, entries or fileErrorOf check the outcome. The failure tests also require
 * that a refused save leaves the old file and no other entry behind.
 */
#include "base/error.h"
#include "base/line_file.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace orvital;
using namespace orvital::test;

namespace {} // namespace

// QTEST_GUILESS_MAIN runs every private slot in order, and each _data slot first supplies the rows
// for the slot of the same name.
class TestLineFile : public QObject {
    Q_OBJECT

private slots:
    void load_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        // An empty file gives no lines, not one empty line; compare the row with CR LF alone,
        // which gives one empty line.
        QTest::newRow("empty file") << QByteArray() << QStringList();
        QTest::newRow("CR LF, final end adds nothing")
            << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        QTest::newRow("no final end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
        QTest::newRow("lone LF") << QByteArray("a\nb\n") << QStringList{"a", "b"};
        QTest::newRow("lone CR") << QByteArray("a\rb\r") << QStringList{"a", "b"};
        QTest::newRow("mixed ends")
            << QByteArray("a\r\nb\nc\rd") << QStringList{"a", "b", "c", "d"};
        // CR LF counts as one end only when the two bytes are adjacent: here the first CR ends "a"
        // and the CR LF that follows ends an empty line.
        QTest::newRow("CR before CR LF is an empty line")
            << QByteArray("a\r\r\nb") << QStringList{"a", "", "b"};
        // The reverse pair is not folded into one end: LF ends "a", then CR ends an empty line.
        QTest::newRow("LF CR is two ends") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
        QTest::newRow("only a line end") << QByteArray("\r\n") << QStringList{""};
        // Five CR LF pairs give five lines, because a final end closes the last line and adds no
        // empty line after it.
        QTest::newRow("empty lines in the middle and at the end")
            << QByteArray("x\r\n\r\ny\r\n\r\n\r\n") << QStringList{"x", "", "y", "", ""};
        QTest::newRow("blanks kept") << QByteArray("  a \t\r\n") << QStringList{"  a \t"};
        // These bytes are not well-formed UTF-8, so the whole file is read as cp1251, and both
        // kinds of line end still split it.
        QTest::newRow("cp1251") << QByteArray("\xcf\xf0 07:00 1\r\n\xb9\xa8\xb8\n")
                                << QStringList{"Пр 07:00 1", "№Ёё"};
        QTest::newRow("UTF-8 behind the mark") << QByteArray("\xEF\xBB\xBFПр 07:00 1\r\n№Ёё\nΩ")
                                               << QStringList{"Пр 07:00 1", "№Ёё", "Ω"};
        // The mark is dropped before splitting, which leaves nothing, so the result is no lines,
        // as for an empty file.
        QTest::newRow("nothing but the mark") << QByteArray("\xEF\xBB\xBF") << QStringList();
        QTest::newRow("the mark, then an empty line")
            << QByteArray("\xEF\xBB\xBF\r\n") << QStringList{""};
        // With the mark the file is UTF-8 whatever follows; the two bytes that are not UTF-8 each
        // become U+FFFD instead of being read as cp1251.
        QTest::newRow("cp1251 behind the mark is no text")
            << QByteArray("\xEF\xBB\xBF\xCF\xF0\r\n") << QStringList{"\uFFFD\uFFFD"};
        // Without the mark at the start the file is UTF-8 text, and the mark there a character.
        QTest::newRow("a mark further on is a character")
            << QByteArray("a\r\n\xEF\xBB\xBF") << QStringList{"a", QString(QChar(0xFEFF))};
        QTest::newRow("UTF-8 without the mark")
            << QByteArray("Пр 07:00 1\n№Ёё\r\nΩ") << QStringList{"Пр 07:00 1", "№Ёё", "Ω"};
        // One line that is no UTF-8 makes the whole file cp1251, its UTF-8 lines too.
        QTest::newRow("UTF-8 and a cp1251 line")
            << QByteArray("Ж\r\n\xC6\r\n") << QStringList{"Р–", "Ж"};
        // cp1251 that happens to be UTF-8: UTF-8 wins.
        QTest::newRow("cp1251 that is UTF-8 too") << QByteArray("\xD0\xBB\r\n") << QStringList{"л"};
    }

    // Each row gets its own QTemporaryDir, which is removed when the slot returns, so no row sees
    // another row's file.
    void load() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        const QString path = dir.filePath("lines.txt");
        putFile(path, bytes);
        QCOMPARE(loadLines(path), lines);
    }

    void save_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("bytes");
        // No lines give a zero-byte file, and one empty line gives exactly CR LF, so each reads
        // back as the list it came from.
        QTest::newRow("no lines") << QStringList() << QByteArray();
        QTest::newRow("one empty line") << QStringList{""} << QByteArray("\r\n");
        QTest::newRow("every line ended, the last too")
            << QStringList{"a", "b"} << QByteArray("a\r\nb\r\n");
        QTest::newRow("empty trailing lines")
            << QStringList{"01.01", "", ""} << QByteArray("01.01\r\n\r\n\r\n");
        QTest::newRow("cp1251") << QStringList{"Январь", "Пр 07:00 1 22:00 2"}
                                << QByteArray("\xdf\xed\xe2\xe0\xf0\xfc\r\n"
                                              "\xcf\xf0 07:00 1 22:00 2\r\n");
        // A character that cp1251 has no byte for is written as '?', so this row is one that does
        // not load back as it was written.
        QTest::newRow("outside cp1251") << QStringList{"a中"} << QByteArray("a?\r\n");
    }

    void save() {
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("lines.txt");
        // The old contents are longer than the output of any row, so a save that left any of them
        // behind would fail the byte comparison.
        putFile(path, "older and longer contents\r\n");
        saveLines(path, lines);
        QCOMPARE(fileBytes(path), bytes);
        // Afterwards the folder must hold only the target, so no side file of the save may remain.
        QCOMPARE(entries(dir.path()), QStringList{"lines.txt"});
    }

    // Saving over a file keeps its encoding: UTF-8 behind the mark when it has one, UTF-8 when it
    // is UTF-8 text, otherwise cp1251.
    void saveKeepsTheEncoding_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        const QByteArray mark("\xEF\xBB\xBF");
        // Январь, Ω and an empty line in UTF-8 behind the mark, each ended with CR LF, the empty
        // line too.
        const QByteArray utf8 = mark + "Январь\r\nΩ\r\n\r\n";
        // The same lines in cp1251, where Ω has no byte and becomes '?'.
        const QByteArray cp1251 = "\xdf\xed\xe2\xe0\xf0\xfc\r\n?\r\n\r\n";
        QTest::newRow("UTF-8 with the mark") << mark + "старое\r\n" << utf8;
        QTest::newRow("nothing but the mark") << mark << utf8;
        QTest::newRow("cp1251") << QByteArray("\xf1\xf2\xe0\xf0\xee\xe5\r\n") << cp1251;
        // An empty old file shows neither the mark nor UTF-8 beyond ASCII, so the lines go out in
        // cp1251.
        QTest::newRow("empty") << QByteArray() << cp1251;
        // Two of the three mark bytes are neither the mark nor complete UTF-8, so they count as
        // cp1251.
        QTest::newRow("half a mark") << QByteArray("\xEF\xBB") << cp1251;
        // The UTF-8 bytes with the mark's three leading bytes removed, because a file without the
        // mark does not gain one.
        QTest::newRow("UTF-8 without the mark")
            << QByteArray("старое\r\n") << utf8.mid(mark.size());
        // ASCII alone is no sign of UTF-8, so an ASCII file is treated as cp1251.
        QTest::newRow("ASCII") << QByteArray("old\r\n") << cp1251;
    }

    void saveKeepsTheEncoding() {
        QFETCH(QByteArray, before);
        QTemporaryDir dir;
        const QString path = dir.filePath("lines.txt");
        putFile(path, before);
        saveLines(path, {QStringLiteral("Январь"), QStringLiteral("Ω"), QString()});
        QTEST(fileBytes(path), "after");
    }

    // Lines whose cp1251 bytes would read as other text in UTF-8 go into the file in UTF-8, so
    // that they read back as they were written; the operator's UTF-8 file stays UTF-8 however
    // little of it is beyond ASCII.
    void saveReadsBackAsWritten_data() {
        QTest::addColumn<QByteArray>("before"); // "<none>": no file
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("after");
        // In cp1251 "Р»" would be the bytes D0 BB, which load as the UTF-8 "л", so the new file is
        // written in UTF-8; "01.01" has the same bytes in either encoding.
        QTest::newRow("new file, cp1251 would be UTF-8")
            << QByteArray("<none>") << QStringList{"01.01", "Р»"}
            << QByteArray("01.01\r\n\xD0\xA0\xC2\xBB\r\n");
        QTest::newRow("cp1251 file, cp1251 would be UTF-8")
            << QByteArray("\xCF\xF0\r\n") << QStringList{"Р»"}
            << QByteArray("\xD0\xA0\xC2\xBB\r\n");
        // With " мир" after it, the cp1251 bytes are no longer well-formed UTF-8, so cp1251 reads
        // back correctly and the file stays cp1251.
        QTest::newRow("cp1251 file, a Russian word")
            << QByteArray("\xCF\xF0\r\n") << QStringList{"Р» мир"}
            << QByteArray("\xD0\xBB \xEC\xE8\xF0\r\n");
        QTest::newRow("UTF-8 file, now ASCII")
            << QByteArray("Ж\r\n") << QStringList{"a"} << QByteArray("a\r\n");
    }

    void saveReadsBackAsWritten() {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        const QString path = dir.filePath("lines.txt");
        if (before != "<none>")
            putFile(path, before);
        saveLines(path, lines);
        QTEST(fileBytes(path), "after");
        // Besides matching the expected bytes, the saved file must load back to exactly the lines
        // given.
        QCOMPARE(loadLines(path), lines);
    }

    // A holiday list with empty places at the end survives a save and a load unchanged.
    void roundTrip() {
        // Eleven dates, then three empty entries, "*" and a final empty entry: sixteen entries in
        // all.
        const QStringList holidays{"01.01", "02.01", "23.02", "08.03", "01.05", "02.05",
                                   "09.05", "12.06", "05.10", "07.11", "12.12", "",
                                   "",      "",      "*",     ""};
        QTemporaryDir dir;
        const QString path = dir.filePath("Prazdn.txt");
        saveLines(path, holidays);
        // Sixteen CR LF pairs, one per entry, show that the trailing empty entries are written and
        // not dropped.
        QCOMPARE(fileBytes(path).count("\r\n"), 16);
        QCOMPARE(loadLines(path), holidays);
    }

    void loadFails_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing file") << "missing.txt";
        QTest::newRow("folder") << "folder";
        // The path runs below a regular file, so no open can succeed there.
        QTest::newRow("below a regular file") << "plain.txt/inner.txt";
    }

    void loadFails() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        // The folder and plain.txt exist in every row, so each row's name meets the case that the
        // row names.
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        putFile(dir.filePath("plain.txt"), "x\r\n");
        const QString path = dir.filePath(name);
        // The message gives the path in the platform's separators, as QDir::toNativeSeparators
        // writes it.
        QCOMPARE(fileErrorOf([&] { loadLines(path); }),
                 "Cannot open file " + QDir::toNativeSeparators(path));
    }

    // Failures that hold as root; a read-only target is refused as well.
    void saveFails_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("target is a folder") << "folder";
        QTest::newRow("parent is a regular file") << "plain.txt/inner.txt";
        QTest::newRow("read-only file") << "readonly.txt";
    }

    void saveFails() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        putFile(dir.filePath("plain.txt"), "x\r\n");
        putFile(dir.filePath("readonly.txt"), "kept\r\n");
        // Only the owner's read bit is left, so the file cannot be opened for writing; the checks
        // below require its bytes to be unchanged.
        QVERIFY(QFile::setPermissions(dir.filePath("readonly.txt"), QFile::ReadOwner));
        const QString path = dir.filePath(name);
        QCOMPARE(fileErrorOf([&] { saveLines(path, {"new"}); }),
                 "Cannot create file " + QDir::toNativeSeparators(path));
        QCOMPARE(fileBytes(dir.filePath("plain.txt")), QByteArray("x\r\n"));
        QCOMPARE(fileBytes(dir.filePath("readonly.txt")), QByteArray("kept\r\n"));
        // Exactly the three entries made above remain, so a refused save leaves no new file.
        QCOMPARE(entries(dir.path()), (QStringList{"folder", "plain.txt", "readonly.txt"}));
    }

    // A line break inside a line would read back as two lines and shift every line after it:
    // the list is refused as a whole and the old file stays.
    void lineBreakRefused_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("badLine");
        QTest::newRow("CR LF at the end of a line") << QStringList{"01.01", "23.02\r\n", ""} << 2;
        QTest::newRow("LF inside a line") << QStringList{"ab\ncd"} << 1;
        QTest::newRow("lone CR, last line") << QStringList{"a", "b", "c\r"} << 3;
        // Only the first offending line is named; the lone CR in the third line is not reported.
        QTest::newRow("first of two bad lines") << QStringList{"x", "\n", "y\r"} << 2;
    }

    void lineBreakRefused() {
        QFETCH(QStringList, lines);
        QFETCH(int, badLine);
        QTemporaryDir dir;
        const QString path = dir.filePath("lines.txt");
        putFile(path, "old\r\n");
        // The error gives the file in native separators and the 1-based number of the bad line.
        QCOMPARE(fileErrorOf([&] { saveLines(path, lines); }),
                 QStringLiteral("Cannot write file %1: line %2 holds a line break")
                     .arg(QDir::toNativeSeparators(path))
                     .arg(badLine));
        // The old bytes stay and no other entry appears, so nothing is written once a line is
        // refused.
        QCOMPARE(fileBytes(path), QByteArray("old\r\n"));
        QCOMPARE(entries(dir.path()), QStringList{"lines.txt"});
    }
};

QTEST_GUILESS_MAIN(TestLineFile)
#include "tst_line_file.moc"
