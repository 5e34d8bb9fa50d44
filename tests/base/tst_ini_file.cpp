/*
 * Tests reading and writing the settings file through IniFile. Each test writes a file's bytes
 * into a temporary folder, usually the cp1251 form of a string, calls readString, readInteger,
 * writeString or writeInteger, and checks the returned value or the exact bytes left on disk.
 * Writes go either straight to the file per key or into a Batch, which only reaches the file on
 * commit and must then leave the same bytes as the per-key writes. The tests cover
 * case-insensitive names, quotes, line ends of every kind, UTF-8 files with and without the
 * byte-order mark, and writes that the file system refuses.
 */
#include "base/cp1251.h"
#include "base/error.h"
#include "base/ini_file.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>

using namespace orvital;
using namespace orvital::test;

namespace {

// A default no file holds, so a row can tell a missing key from one whose value is empty.
const QString kDefault = QStringLiteral("<default>");

} // namespace

// Ways a test makes the file impossible to write: the first two rely on missing write bits, the
// other two fail whatever the user's rights.
enum class Obstacle { ReadOnlyFile, ReadOnlyFolder, ParentIsFile, TargetIsFolder };
Q_DECLARE_METATYPE(Obstacle)

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the file's text, the section and key asked for, and the expected result;
    // kDefault marks a lookup that finds nothing. Names match ignoring case, blanks around names
    // and values are trimmed, only the first matching section and its first matching key count,
    // and CR LF, LF and CR all end a line.
    void readString_data() {
        QTest::addColumn<QString>("contents");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Shared by the rows that only vary the names asked for.
        const QString options = QStringLiteral("[Options]\r\nPort=3\r\n");
        QTest::newRow("plain") << options << "Options"
                               << "Port"
                               << "3";
        QTest::newRow("names ignore case") << options << "OPTIONS"
                                           << "port"
                                           << "3";
        // Case folding covers Cyrillic letters too, Ё against ё included, as cp1251 holds both.
        QTest::newRow("Cyrillic names ignore case, Ё too")
            << QStringLiteral("[Настройки программы]\r\nТип счётчика=512\r\n")
            << QStringLiteral("НАСТРОЙКИ ПРОГРАММЫ") << QStringLiteral("тип СЧЁТЧИКА") << "512";
        // Blanks and tabs go from both ends of the line, of the section name and of the key, but
        // blanks inside the value stay.
        QTest::newRow("blanks around names and value")
            << QStringLiteral(" \t[ Options ] \r\n  Port \t=  a b \t\r\n") << " Options"
            << "Port "
            << "a b";
        // Trimming comes first, then one pair of matching quotes is removed, so blanks inside the
        // quotes survive.
        QTest::newRow("double quotes") << QStringLiteral("[A]\r\nk= \" a b \" \r\n") << "A"
                                       << "k"
                                       << " a b ";
        QTest::newRow("single quotes") << QStringLiteral("[A]\r\nk='x'\r\n") << "A"
                                       << "k"
                                       << "x";
        // Only a pair of the same quote is removed; a mismatched pair leaves the value as written.
        QTest::newRow("quotes that do not match") << QStringLiteral("[A]\r\nk=\"x'\r\n") << "A"
                                                  << "k"
                                                  << "\"x'";
        // One quote is no pair, so it stays.
        QTest::newRow("a lone quote") << QStringLiteral("[A]\r\nk=\"\r\n") << "A"
                                      << "k"
                                      << "\"";
        QTest::newRow("empty quotes") << QStringLiteral("[A]\r\nk=''\r\n") << "A"
                                      << "k"
                                      << "";
        // A key that is present with nothing after = gives the empty string, not the default.
        QTest::newRow("empty value is not the default") << QStringLiteral("[A]\r\nk=\r\n") << "A"
                                                        << "k"
                                                        << "";
        // The line is split at its first =, so later ones belong to the value.
        QTest::newRow("value holding =") << QStringLiteral("[A]\r\nk=a=b\r\n") << "A"
                                         << "k"
                                         << "a=b";
        QTest::newRow("missing key") << options << "Options"
                                     << "Speed" << kDefault;
        QTest::newRow("missing section") << options << "Other"
                                         << "Port" << kDefault;
        QTest::newRow("key of another section") << QStringLiteral("[A]\r\n[B]\r\nk=1\r\n") << "A"
                                                << "k" << kDefault;
        // Keys before the first header belong to no section.
        QTest::newRow("key before any section") << QStringLiteral("k=1\r\n[A]\r\n") << "A"
                                                << "k" << kDefault;
        // A line starting with ; is a comment, so not even a key named ";k" can be found in it.
        QTest::newRow("comment is no key") << QStringLiteral("[A]\r\n;k=1\r\n") << "A"
                                           << ";k" << kDefault;
        QTest::newRow("line without = is no key") << QStringLiteral("[A]\r\nk\r\n") << "A"
                                                  << "k" << kDefault;
        // A header without its closing bracket starts no section, so k=1 still belongs to A.
        QTest::newRow("unclosed bracket is no section")
            << QStringLiteral("[A]\r\n[B\r\nk=1\r\n") << "A"
            << "k"
            << "1";
        // The lowercase [a] also matches A, but the first of the two wins.
        QTest::newRow("first of two sections")
            << QStringLiteral("[A]\r\nk=1\r\n[a]\r\nk=2\r\nj=3\r\n") << "A"
            << "k"
            << "1";
        // The search stops at the end of the first matching section, so j in the second [a] stays
        // unseen.
        QTest::newRow("second section of a name is not searched")
            << QStringLiteral("[A]\r\nk=1\r\n[a]\r\nj=3\r\n") << "A"
            << "j" << kDefault;
        // k and K are one key; the first line with it gives the value.
        QTest::newRow("first of two keys") << QStringLiteral("[A]\r\nk=1\r\nK=2\r\n") << "A"
                                           << "k"
                                           << "1";
        QTest::newRow("lone LF ends") << QStringLiteral("[A]\nx=1\nk=2\n") << "A"
                                      << "k"
                                      << "2";
        QTest::newRow("lone CR ends") << QStringLiteral("[A]\rx=1\rk=2") << "A"
                                      << "k"
                                      << "2";
        // The asked name is turned into cp1251, where 中 becomes ?, and that matches the ? line in
        // the file.
        QTest::newRow("name outside cp1251 reads as ?")
            << QStringLiteral("[A]\r\n?=1\r\n") << "A" << QStringLiteral("中") << "1";
        // A null string encodes to no bytes at all, giving an empty file.
        QTest::newRow("empty file") << QString() << "A"
                                    << "k" << kDefault;
    }

    // The text is stored as cp1251 bytes, so the Cyrillic rows test the cp1251 reading, and each
    // row reads through a fresh IniFile.
    void readString() {
        QFETCH(QString, contents);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString path = dir.filePath("test.ini");
        putFile(path, cp1251::encode(contents));
        QCOMPARE(IniFile(path).readString(section, key, kDefault), value);
    }

    // A missing file, or a path that names a folder, gives the caller's default for strings and
    // integers alike, and reading never creates the file.
    void readWithoutFile() {
        QTemporaryDir dir;
        QCOMPARE(IniFile(dir.filePath("none.ini")).readString("A", "k", kDefault), kDefault);
        QCOMPARE(IniFile(dir.filePath("none.ini")).readInteger("A", "k", 42), 42);
        QCOMPARE(IniFile(dir.path()).readString("A", "k", kDefault), kDefault);
        QVERIFY(!QFile::exists(dir.filePath("none.ini")));
    }

    // Accepted are decimals with an optional sign and leading zeros, and hex after $, 0x or 0X;
    // the text is trimmed and unquoted as for strings. Anything else, or any number out of range,
    // gives the default 42.
    void readInteger_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("10") << "10" << 10;
        QTest::newRow("-5") << "-5" << -5;
        QTest::newRow("+5") << "+5" << 5;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("$1F") << "$1F" << 31;
        QTest::newRow("0x1f") << "0x1f" << 31;
        QTest::newRow("0X1F") << "0X1F" << 31;
        QTest::newRow("12a") << "12a" << 42;
        QTest::newRow("empty") << "" << 42;
        // Trimming runs before parsing, as for strings.
        QTest::newRow(" 7 ") << " 7 " << 7;
        // Quotes go before the digits are read.
        QTest::newRow("quoted") << "\"12\"" << 12;
        QTest::newRow("blank inside") << "1 2" << 42;
        QTest::newRow("sign alone") << "-" << 42;
        QTest::newRow("$ alone") << "$" << 42;
        QTest::newRow("0x alone") << "0x" << 42;
        QTest::newRow("not hex") << "$1G" << 42;
        // A sign is taken only before decimal digits.
        QTest::newRow("signed hex") << "-$10" << 42;
        QTest::newRow("decimal point") << "1.5" << 42;
        QTest::newRow("other script's digit") << QStringLiteral("٣") << 42;
        // The exact ends of a 32-bit int are accepted, and one step past either end is refused
        // rather than wrapped.
        QTest::newRow("largest") << "2147483647" << INT_MAX;
        QTest::newRow("smallest") << "-2147483648" << INT_MIN;
        QTest::newRow("one past largest") << "2147483648" << 42;
        QTest::newRow("one past smallest") << "-2147483649" << 42;
        // A number far past 64 bits is refused too, not cut down.
        QTest::newRow("far beyond 64 bits") << "99999999999999999999999" << 42;
        // Hex takes up to 32 bits as a bit pattern: $FFFFFFFF is 4294967295, whose pattern is -1
        // as an int.
        QTest::newRow("hex 32-bit pattern") << "$FFFFFFFF" << -1;
        QTest::newRow("hex sign bit") << "0x80000000" << INT_MIN;
        // Nine significant hex digits exceed 32 bits and are refused.
        QTest::newRow("hex beyond 32 bits") << "$100000000" << 42;
        // Leading zeros in hex do not count toward the 32 bits.
        QTest::newRow("hex leading zeros") << "$0000000000001F" << 31;
    }

    // The text goes into a Speed line under [Options] with 42 as the default, so an expected 42
    // means the text was refused.
    void readInteger() {
        QFETCH(QString, text);
        QFETCH(int, value);
        QTemporaryDir dir;
        const QString path = dir.filePath("test.ini");
        putFile(path, cp1251::encode("[Options]\r\nSpeed=" + text + "\r\n"));
        QCOMPARE(IniFile(path).readInteger("Options", "Speed", 42), value);
    }

    // A write keeps every other line byte for byte, rewrites the matching key line as key=value,
    // and turns every line end into CR LF. A new key goes right after the section's last key line,
    // or right after its header when it has none, and a new section goes at the end of the file.
    void write_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("after");
        // The matched line is rebuilt without its blanks and with the file's spelling of the key,
        // while the comment, the blank lines and the line without = stay as they were.
        QTest::newRow("replace in place keeps every other line")
            << QStringLiteral("; port settings \u0098\r\n\r\n[Options]\r\nPort=1\r\n  Speed = 3 "
                              "\r\nno equals sign\r\n\r\n[Other]\r\nSpeed=5\r\n")
            << "options"
            << "SPEED"
            << "7"
            << QStringLiteral("; port settings \u0098\r\n\r\n[Options]\r\nPort=1\r\nSpeed=7\r\n"
                              "no equals sign\r\n\r\n[Other]\r\nSpeed=5\r\n");
        // z lands after x=1, above the comment and blank line that come before [B].
        QTest::newRow("new key after the section's last key")
            << "[A]\r\nx=1\r\n; about B\r\n\r\n[B]\r\ny=2\r\n"
            << "A"
            << "z"
            << "3"
            << "[A]\r\nx=1\r\nz=3\r\n; about B\r\n\r\n[B]\r\ny=2\r\n";
        // ;k=1 is a comment, not a key, so k=v goes right under the header.
        QTest::newRow("new key in a section without keys")
            << "[A]\r\n; nothing yet\r\n;k=1\r\n[B]\r\n"
            << "A"
            << "k"
            << "v"
            << "[A]\r\nk=v\r\n; nothing yet\r\n;k=1\r\n[B]\r\n";
        // Trailing blank lines stay below the new key.
        QTest::newRow("new key before trailing blank lines") << "[A]\r\nx=1\r\n\r\n\r\n"
                                                             << "A"
                                                             << "z"
                                                             << "3"
                                                             << "[A]\r\nx=1\r\nz=3\r\n\r\n\r\n";
        // The new section follows the existing blank line; no blank line is added.
        QTest::newRow("new section at the end") << "[A]\r\nx=1\r\n\r\n"
                                                << "B"
                                                << "y"
                                                << "2"
                                                << "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n";
        // The missing final line end is supplied before the new section starts.
        QTest::newRow("file without final line end") << "[A]\r\nx=1"
                                                     << "B"
                                                     << "y"
                                                     << "2"
                                                     << "[A]\r\nx=1\r\n[B]\r\ny=2\r\n";
        QTest::newRow("empty file") << ""
                                    << "A"
                                    << "k"
                                    << "v"
                                    << "[A]\r\nk=v\r\n";
        QTest::newRow("LF and CR become CR LF") << "[A]\nx=1\ry=2\n"
                                                << "A"
                                                << "x"
                                                << "9"
                                                << "[A]\r\nx=9\r\ny=2\r\n";
        // Asked in another case, the file's spelling of both names stays and only the value
        // changes.
        QTest::newRow("Cyrillic names ignore case and keep their spelling")
            << QStringLiteral("[Настройки программы]\r\nТип счётчика=513\r\n")
            << QStringLiteral("НАСТРОЙКИ ПРОГРАММЫ") << QStringLiteral("тип СЧЁТЧИКА") << "512"
            << QStringLiteral("[Настройки программы]\r\nТип счётчика=512\r\n");
        // Section and key are trimmed for matching and writing, but the value is written exactly
        // as given, blanks included.
        QTest::newRow("names trimmed, value written as given") << "[A]\r\n"
                                                               << " A "
                                                               << "\tk "
                                                               << " v "
                                                               << "[A]\r\nk= v \r\n";
        // A header line that matches is left as written, blanks and all.
        QTest::newRow("section line with blanks") << "  [ A ]  \r\nk=1\r\n"
                                                  << "a"
                                                  << "K"
                                                  << "2"
                                                  << "  [ A ]  \r\nk=2\r\n";
        // The key goes into the first A only; the later [a] is left alone.
        QTest::newRow("first of two sections") << "[A]\r\nx=1\r\n[B]\r\n[a]\r\nx=2\r\n"
                                               << "A"
                                               << "y"
                                               << "5"
                                               << "[A]\r\nx=1\r\ny=5\r\n[B]\r\n[a]\r\nx=2\r\n";
        // k before any header is not A's, so A gets a k of its own.
        QTest::newRow("key before any section is not in the section") << "k=1\r\n[A]\r\n"
                                                                      << "A"
                                                                      << "k"
                                                                      << "2"
                                                                      << "k=1\r\n[A]\r\nk=2\r\n";
        // Each CR and each LF becomes one blank, so a CR LF pair gives two: "x\r\ny\nz" becomes "x
        // y z".
        QTest::newRow("line breaks in the value become blanks") << ""
                                                                << "A"
                                                                << "k"
                                                                << "x\r\ny\nz"
                                                                << "[A]\r\nk=x  y z\r\n";
        // 中 becomes ? in cp1251 and so updates the existing ? line instead of adding a key.
        QTest::newRow("name outside cp1251 finds its ? line") << "[A]\r\n?=1\r\n"
                                                              << "A" << QStringLiteral("中") << "2"
                                                              << "[A]\r\n?=2\r\n";
    }

    // Checks the bytes and also that no temporary file is left beside test.ini.
    void write() {
        QFETCH(QString, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, after);
        QTemporaryDir dir;
        const QString path = dir.filePath("test.ini");
        putFile(path, cp1251::encode(before));
        IniFile(path).writeString(section, key, value);
        QCOMPARE(fileBytes(path), cp1251::encode(after));
        QCOMPARE(entries(dir.path()), QStringList{"test.ini"});
    }

    void createOnFirstWrite_data() {
        QTest::addColumn<bool>("batch");
        QTest::newRow("per key") << false;
        QTest::newRow("batch") << true;
    }

    // The first write creates the file, in cp1251 with CR LF.
    void createOnFirstWrite() {
        QFETCH(bool, batch);
        QTemporaryDir dir;
        const QString path = dir.filePath("Nastr.txt");
        IniFile ini(path);
        // Taken before any write; in the per-key rows it stays empty, so its commit below changes
        // nothing.
        IniFile::Batch keys = ini.batch();
        auto writeInteger = [&](const QString& section, const QString& key, int value) {
            if (batch)
                keys.writeInteger(section, key, value);
            else
                ini.writeInteger(section, key, value);
        };
        writeInteger(QStringLiteral("Настройки программы"), QStringLiteral("Тип счётчика"), 513);
        writeInteger("Options", "Port", -5);
        // Per-key writes have created the file already, while the batch has not touched it yet.
        QCOMPARE(QFile::exists(path), !batch);
        keys.commit();
        // The Cyrillic names appear as their one-byte cp1251 forms, and each section is followed
        // by its key in the order first written.
        QCOMPARE(fileBytes(path),
                 QByteArray("[\xcd\xe0\xf1\xf2\xf0\xee\xe9\xea\xe8 \xef\xf0\xee\xe3\xf0\xe0\xec\xec"
                            "\xfb]\r\n\xd2\xe8\xef \xf1\xf7\xb8\xf2\xf7\xe8\xea\xe0=513\r\n"
                            "[Options]\r\nPort=-5\r\n"));
    }

    // The extremes must survive writeInteger and readInteger alike, so the written text stays
    // within what readInteger accepts.
    void integerRoundTrip_data() {
        QTest::addColumn<int>("value");
        QTest::newRow("0") << 0;
        QTest::newRow("-5") << -5;
        QTest::newRow("largest") << INT_MAX;
        QTest::newRow("smallest") << INT_MIN;
    }

    void integerRoundTrip() {
        QFETCH(int, value);
        QTemporaryDir dir;
        IniFile ini(dir.filePath("test.ini"));
        ini.writeInteger("A", "k", value);
        QCOMPARE(ini.readInteger("A", "k", 42), value);
    }

    // Each call goes to the file: a change made by someone else between two calls is seen by
    // the next read and kept by the next write.
    void noCachingBetweenCalls() {
        // The file is replaced behind the IniFile's back between the calls below.
        QTemporaryDir dir;
        const QString path = dir.filePath("test.ini");
        IniFile ini(path);
        ini.writeString("A", "x", "1");
        putFile(path, "[A]\r\nx=2\r\n; added meanwhile\r\n");
        QCOMPARE(ini.readString("A", "x", kDefault), QString("2"));
        // y=3 joins A after x=2 and above the comment added meanwhile, which the write keeps.
        ini.writeString("A", "y", "3");
        QCOMPARE(fileBytes(path), QByteArray("[A]\r\nx=2\r\ny=3\r\n; added meanwhile\r\n"));
    }

    // exists false means neither file is there before the writes; each entry of writes is section,
    // key and value.
    void batchEqualsPerKeyWrites_data() {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QList<QStringList>>("writes"); // section, key, value
        QTest::addColumn<QString>("after");
        QTest::newRow("missing file")
            << false << QString()
            << QList<QStringList>{{QStringLiteral("Настройки программы"),
                                   QStringLiteral("Тип счётчика"), "513"},
                                  {QStringLiteral("Импульсный выход и лимиты"),
                                   QStringLiteral("Функция выхода"), "0"},
                                  {QStringLiteral("Импульсный выход и лимиты"),
                                   QStringLiteral("Лимит мощности"), "0000"},
                                  {QStringLiteral("Управление тарифами"),
                                   QStringLiteral("Количество тарифов"), "1"}}
            << QStringLiteral("[Настройки программы]\r\nТип счётчика=513\r\n"
                              "[Импульсный выход и лимиты]\r\nФункция выхода=0\r\n"
                              "Лимит мощности=0000\r\n"
                              "[Управление тарифами]\r\nКоличество тарифов=1\r\n");
        // A returns after B in the same batch; z joins the first A instead of starting a second
        // [A].
        QTest::newRow("empty file, a section new in the batch grows")
            << true << QString()
            << QList<QStringList>{{"A", "x", "1"}, {"B", "y", "2"}, {"A", "z", "3"}}
            << QStringLiteral("[A]\r\nx=1\r\nz=3\r\n[B]\r\ny=2\r\n");
        QTest::newRow("comments and blank lines stay")
            << true
            << QStringLiteral("; head\r\n\r\n[A]\r\nx=1\r\n; about B\r\n\r\n[B]\r\ny=2\r\n\r\n")
            << QList<QStringList>{{"A", "x", "9"},
                                  {"A", "w", "4"},
                                  {"B", "v", "5"},
                                  {"C", "u", "6"}}
            << QStringLiteral("; head\r\n\r\n[A]\r\nx=9\r\nw=4\r\n; about B\r\n\r\n[B]\r\n"
                              "y=2\r\nv=5\r\n\r\n[C]\r\nu=6\r\n");
        // a matches the first [A], so y=7 goes there although the later [a] already has a y.
        QTest::newRow("duplicate sections: the first counts")
            << true << QStringLiteral("[A]\r\nx=1\r\n[B]\r\n[a]\r\nx=2\r\ny=3\r\n")
            << QList<QStringList>{{"a", "y", "7"}, {"A", "x", "8"}}
            << QStringLiteral("[A]\r\nx=8\r\ny=7\r\n[B]\r\n[a]\r\nx=2\r\ny=3\r\n");
        // SPEED is added first and speed then updates it, so the line keeps the spelling SPEED;
        // the same holds for the Cyrillic names.
        QTest::newRow("mixed case, the first spelling stays")
            << true << QStringLiteral("[Options]\r\nPort=1\r\n")
            << QList<QStringList>{{"OPTIONS", "port", "2"},
                                  {"options", "SPEED", "5"},
                                  {"OpTiOnS", "speed", "6"},
                                  {QStringLiteral("Настройки"), QStringLiteral("Тип"), "1"},
                                  {QStringLiteral("НАСТРОЙКИ"), QStringLiteral("тИП"), "2"}}
            << QStringLiteral("[Options]\r\nPort=2\r\nSPEED=6\r\n[Настройки]\r\nТип=2\r\n");
        // k ends at its last value, and N updates n, keeping the spelling n.
        QTest::newRow("a key repeated in one batch keeps its last value")
            << true << QStringLiteral("[A]\r\nk=1\r\n")
            << QList<QStringList>{{"A", "k", "2"},
                                  {"A", "n", "x"},
                                  {"A", "k", "3"},
                                  {"a", "N", "y"}}
            << QStringLiteral("[A]\r\nk=3\r\nn=y\r\n");
        // The line break in the section name becomes a blank as in values, giving [B C].
        QTest::newRow("line breaks, lone CR and LF")
            << true << QStringLiteral("[A]\nx=1\ry=2")
            << QList<QStringList>{{"A", "x", "a\r\nb"}, {"A", "z", "c\nd"}, {"B\nC", "k", "v"}}
            << QStringLiteral("[A]\r\nx=a  b\r\ny=2\r\nz=c d\r\n[B C]\r\nk=v\r\n");
    }

    // One batch leaves the file byte for byte as the same keys written one by one do.
    void batchEqualsPerKeyWrites() {
        // Both files get the same writes: the per-key file is rewritten on every call, while the
        // batch only queues them.
        QFETCH(bool, exists);
        QFETCH(QString, before);
        QFETCH(QList<QStringList>, writes);
        QFETCH(QString, after);
        QTemporaryDir dir;
        const QString perKeyPath = dir.filePath("per-key.ini");
        const QString batchPath = dir.filePath("batch.ini");
        if (exists) {
            putFile(perKeyPath, cp1251::encode(before));
            putFile(batchPath, cp1251::encode(before));
        }
        IniFile perKey(perKeyPath);
        IniFile::Batch batch = IniFile(batchPath).batch();
        for (const QStringList& write : writes) {
            perKey.writeString(write.at(0), write.at(1), write.at(2));
            batch.writeString(write.at(0), write.at(1), write.at(2));
        }
        // size counts queued writes, not distinct keys: the repeated-key row queues four writes
        // for two keys.
        QCOMPARE(batch.size(), writes.size());
        // Nothing reaches the file before the commit.
        QCOMPARE(QFile::exists(batchPath), exists);
        if (exists)
            QCOMPARE(fileBytes(batchPath), cp1251::encode(before));

        batch.commit();
        // A successful commit empties the batch.
        QCOMPARE(batch.size(), 0);
        QCOMPARE(fileBytes(batchPath), fileBytes(perKeyPath));
        QCOMPARE(fileBytes(batchPath), cp1251::encode(after));
        // Neither kind of save leaves a temporary file behind.
        QCOMPARE(entries(dir.path()), QStringList({"batch.ini", "per-key.ini"}));

        // The batch is empty now: committing again changes nothing.
        putFile(batchPath, cp1251::encode(before));
        batch.commit();
        QCOMPARE(fileBytes(batchPath), cp1251::encode(before));
    }

    // An empty batch neither creates nor rewrites the file.
    void emptyBatchTouchesNothing() {
        QTemporaryDir dir;
        IniFile::Batch missing = IniFile(dir.filePath("none.ini")).batch();
        missing.commit();
        QVERIFY(!QFile::exists(dir.filePath("none.ini")));
        const QString path = dir.filePath("lf.ini");
        putFile(path, "[A]\nk=1"); // a write would turn it into CR LF
        // A batch taken from a temporary IniFile and committed with nothing queued.
        IniFile(path).batch().commit();
        QCOMPARE(fileBytes(path), QByteArray("[A]\nk=1"));
    }

    // Reading keeps at most 1023 characters of a value.
    void valueLengthLimit_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("readLength");
        QTest::newRow("1022") << 1022 << 1022;
        QTest::newRow("1023") << 1023 << 1023;
        QTest::newRow("1024") << 1024 << 1023;
        QTest::newRow("3000") << 3000 << 1023;
    }

    // Values are cut when read, not when written: the file keeps the whole text.
    void valueLengthLimit() {
        QFETCH(int, length);
        QFETCH(int, readLength);
        QString value;
        // Half of the cycled characters are Cyrillic; in cp1251 each character is still one byte.
        for (int i = 0; i < length; ++i)
            value.append(QStringLiteral("абвгд12345").at(i % 10));
        QTemporaryDir dir;
        const QString path = dir.filePath("test.ini");
        IniFile ini(path);
        ini.writeString("A", "k", value);
        // The whole value reaches the file, even past 1023 characters.
        QCOMPARE(fileBytes(path), "[A]\r\nk=" + cp1251::encode(value) + "\r\n");
        QCOMPARE(ini.readString("A", "k", kDefault), value.left(readLength));
    }

    // A file saved as UTF-8 with a byte-order mark is read as UTF-8, and a write keeps it so: its
    // new lines in UTF-8 behind the mark, every other line byte for byte.
    void utf8WithMark_data() {
        // read is the value expected before the write, kDefault when the key is not yet there.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("read"); // before the write
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        // The UTF-8 byte-order mark.
        const QByteArray mark("\xEF\xBB\xBF");
        // The mark is not part of the first header's name, so the section is found.
        QTest::newRow("first section right behind the mark")
            << mark + "[Настройки программы]\r\nТип счётчика=512\r\n"
            << QStringLiteral("НАСТРОЙКИ ПРОГРАММЫ") << QStringLiteral("тип СЧЁТЧИКА") << "512"
            << "513" << mark + "[Настройки программы]\r\nТип счётчика=513\r\n";
        // The line holding bytes that are not UTF-8 is copied untouched, while the new line is
        // written as UTF-8.
        QTest::newRow("new key in UTF-8, a line that is no UTF-8 kept")
            << mark + "[A]\r\nx=1\r\n; \xCF\xF0 cp1251\r\n[B]\r\n"
            << "A" << QStringLiteral("Ключ") << kDefault << QStringLiteral("значение")
            << mark + "[A]\r\nx=1\r\nКлюч=значение\r\n; \xCF\xF0 cp1251\r\n[B]\r\n";
        // Names and values cp1251 cannot hold are written as UTF-8 and not as ?, and the missing
        // final line end is added.
        QTest::newRow("names and values cp1251 lacks")
            << mark + "[A]\r\nx=1" << QStringLiteral("Ω") << QStringLiteral("中") << kDefault
            << QStringLiteral("€ ✓") << mark + "[A]\r\nx=1\r\n[Ω]\r\n中=€ ✓\r\n";
        // A file holding only the mark still counts as UTF-8, so the new section follows the mark.
        QTest::newRow("nothing but the mark") << mark << "A"
                                              << "k" << kDefault << "v" << mark + "[A]\r\nk=v\r\n";
        // Mark bytes anywhere but the start are an ordinary character, U+FEFF, and belong to the
        // key name.
        QTest::newRow("a mark further on is a character")
            << QByteArray("[A]\r\n\xEF\xBB\xBFk=1\r\n") << "A" << QStringLiteral("\uFEFFk") << "1"
            << "2" << QByteArray("[A]\r\n\xEF\xBB\xBFk=2\r\n");
    }

    // Reads, writes, then reads back through the same IniFile, so the value must come back as
    // written.
    void utf8WithMark() {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString path = dir.filePath("test.ini");
        putFile(path, before);
        IniFile ini(path);
        QTEST(ini.readString(section, key, kDefault), "read");
        ini.writeString(section, key, value);
        QCOMPARE(fileBytes(path), after);
        QCOMPARE(ini.readString(section, key, kDefault), value);
    }

    // A file from an editor that writes UTF-8 without the mark is read as UTF-8, and a write keeps
    // it so, every other line byte for byte; a write whose cp1251 would read as UTF-8 turns the
    // file to UTF-8, so every line, the new one and the old ones, reads back as it did.
    void utf8WithoutMark_data() {
        // Same columns as utf8WithMark_data, since utf8WithoutMark runs the same body.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("read"); // before the write
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        // The lines stay UTF-8 without a mark, and only the line ends become CR LF.
        QTest::newRow("settings file from a Linux editor")
            << QByteArray("[Настройки программы]\nТип счётчика=512\n; ещё\n")
            << QStringLiteral("НАСТРОЙКИ ПРОГРАММЫ") << QStringLiteral("тип СЧЁТЧИКА") << "512"
            << "513" << QByteArray("[Настройки программы]\r\nТип счётчика=513\r\n; ещё\r\n");
        QTest::newRow("new key in UTF-8")
            << QByteArray("[A]\r\nx=1\r\n[Б]\r\n") << "A" << QStringLiteral("Ключ") << kDefault
            << QStringLiteral("значение") << QByteArray("[A]\r\nx=1\r\nКлюч=значение\r\n[Б]\r\n");
        // The value's cp1251 bytes would themselves read as valid UTF-8, so the line is written in
        // UTF-8 and reads back as it was written.
        QTest::newRow("ASCII file, a value whose cp1251 is UTF-8")
            << QByteArray("[A]\r\nx=1\r\n") << "A" << QStringLiteral("k") << kDefault
            << QStringLiteral("Р»") << QByteArray("[A]\r\nx=1\r\nk=Р»\r\n");
        // The file is cp1251, and written as it stands, the bytes of x would read as UTF-8. So the
        // write turns the whole file into UTF-8, and x still reads as the same text as before.
        QTest::newRow("cp1251 file that would turn UTF-8")
            << QByteArray("[A]\r\nx=\xD0\xBB\r\nk=\xFF\r\n") << "A" << QStringLiteral("k")
            << QStringLiteral("я") << "1" << QByteArray("[A]\r\nx=Р»\r\nk=1\r\n");
    }

    // QFETCH takes the current row of utf8WithoutMark_data, so the shared body runs on these rows.
    void utf8WithoutMark() { utf8WithMark(); }

    // Each obstacle runs twice, once for a per-key write and once for a batch commit.
    void writeFails_data() {
        QTest::addColumn<Obstacle>("obstacle");
        QTest::addColumn<bool>("batch");
        for (const bool batch : {false, true}) {
            const char* kind = batch ? "batch" : "per key";
            // Root may write such files and folders; they are refused for having no write bit.
            QTest::addRow("read-only file, %s", kind) << Obstacle::ReadOnlyFile << batch;
#ifndef Q_OS_WIN
            // Windows ignores the read-only attribute of a folder (see the real file system).
            QTest::addRow("read-only folder, %s", kind) << Obstacle::ReadOnlyFolder << batch;
#endif
            // These fail for every user.
            QTest::addRow("parent is a regular file, %s", kind) << Obstacle::ParentIsFile << batch;
            QTest::addRow("target is a folder, %s", kind) << Obstacle::TargetIsFolder << batch;
        }
    }

    void writeFails() {
        QFETCH(Obstacle, obstacle);
        QFETCH(bool, batch);
        QTemporaryDir dir;
        const QString folder = dir.filePath("folder");
        QVERIFY(QDir().mkpath(folder));
        const QString existing = folder + "/test.ini";
        putFile(existing, "[A]\r\nk=1\r\n");
        QString path = existing;
        switch (obstacle) {
        case Obstacle::ReadOnlyFile:
            QVERIFY(QFile::setPermissions(existing, QFile::ReadOwner | QFile::ReadGroup));
            break;
        case Obstacle::ReadOnlyFolder:
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            break;
        case Obstacle::ParentIsFile:
            path = existing + "/inner.ini";
            break;
        case Obstacle::TargetIsFolder:
            path = folder + "/sub.ini";
            QVERIFY(QDir().mkpath(path));
            break;
        }
        // The batch is filled in every row, but in the per-key rows it is never committed, so it
        // still holds two writes there too.
        IniFile::Batch keys = IniFile(path).batch();
        keys.writeString("B", "j", "3");
        keys.writeInteger("A", "k", 2);
        const QString error = fileErrorOf([&] {
            if (batch)
                keys.commit();
            else
                IniFile(path).writeInteger("A", "k", 2);
        });
        // Write rights are given back before any check, so a failed comparison still lets the
        // temporary folder be removed.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The error names the path that could not be written, with native separators.
        QCOMPARE(error, "Unable to write to " + QDir::toNativeSeparators(path));
        // A batch that failed still holds its keys, for a retry once the obstacle is gone.
        QCOMPARE(keys.size(), 2);
        QCOMPARE(fileBytes(existing), QByteArray("[A]\r\nk=1\r\n"));
        // With TargetIsFolder the folder sub.ini is the second entry; otherwise test.ini must be
        // the only entry left.
        QCOMPARE(entries(folder).size(), obstacle == Obstacle::TargetIsFolder ? 2 : 1);
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_ini_file.moc"
