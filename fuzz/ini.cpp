// The settings file: arbitrary file bytes, then reads and writes of keys named by the input. The
// private-profile rules must hold whatever the file holds: a key written reads back as written,
// and every other line of the file stays as it was.
//
// Input: the length of the file text (two bytes), the file bytes, then section, key and value
// choices for one write and a batch of up to four.
#include "fuzz_input.h"

#include "base/cp1251.h"
#include "base/error.h"
#include "base/ini_file.h"
#include "base/line_file.h"
#include "base/text_encoding.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace {

using namespace orvital;

// Names and values from a small alphabet: letters of both cases and scripts (the names match
// without regard to case), digits and blanks, but none of the characters that give a line its
// meaning ("[", "]", "=", ";") and no quotes, which the reader strips.
QString pickText(fuzz::Input& in, int maxLength) {
    static const QString alphabet = QStringLiteral("aAbBzZ0123456789 \tжЖяЯ._-");
    const int length = in.byte() % (maxLength + 1);
    QString text;
    for (int i = 0; i < length; ++i)
        text.append(alphabet.at(in.byte() % alphabet.size()));
    return text;
}

QString pickName(fuzz::Input& in) {
    QString name = pickText(in, 6);
    if (name.trimmed().isEmpty())
        name = QStringLiteral("k");
    return name;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What the reader gives back for a value written: without surrounding blanks.
QString asRead(const QString& value) {
    return value.trimmed();
}

template <typename Line> void checkOtherLinesKept(const QList<Line>& old, const QList<Line>& now) {
    const qsizetype grown = now.size() - old.size();
    fuzz::check(grown >= 0 && grown <= 2, "a write removed lines or added more than two");
    qsizetype prefix = 0;
    while (prefix < old.size() && prefix < now.size() && old.at(prefix) == now.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < old.size() - prefix && suffix < now.size() - prefix &&
           old.at(old.size() - 1 - suffix) == now.at(now.size() - 1 - suffix))
        ++suffix;
    const qsizetype oldChanged = old.size() - prefix - suffix;
    const qsizetype newChanged = now.size() - prefix - suffix;
    if (grown == 2)
        fuzz::check(oldChanged == 0 && newChanged == 2, "a new section went elsewhere");
    else
        fuzz::check(oldChanged <= 1 && newChanged <= 1, "a write changed more than one line");
}

// The lines of a file as the reader takes them.
QList<QString> decodedLines(const QByteArray& bytes) {
    QList<QString> lines;
    const TextEncoding encoding = encodingOf(bytes);
    for (const QByteArray& line : splitLines(withoutByteOrderMark(bytes)))
        lines.append(decodeText(line, encoding));
    return lines;
}

// The lines after a write are the lines before it with one line changed or added, or with a new
// section and its key appended at the end; nothing else moves. A file that keeps its encoding
// keeps every other line byte for byte; one whose encoding changed (a cp1251 file that would
// have read as UTF-8 after the write, a UTF-8 file left with ASCII alone) keeps what every other
// line says.
void checkOtherLinesKept(const QByteArray& before, const QByteArray& after) {
    // A file that starts with the UTF-8 mark keeps it; the mark is no part of the first line.
    const bool marked = encodingOf(before) == TextEncoding::Utf8WithMark;
    fuzz::check((encodingOf(after) == TextEncoding::Utf8WithMark) == marked,
                "a write added or dropped the UTF-8 mark");
    if (encodingOf(after) != encodingOf(before)) {
        const bool ascii =
            std::all_of(after.begin(), after.end(), [](char c) { return (c & 0x80) == 0; });
        fuzz::check(encodingOf(after) == TextEncoding::Utf8 || ascii,
                    "a write turned a UTF-8 file to cp1251 that holds more than ASCII");
        checkOtherLinesKept(decodedLines(before), decodedLines(after));
        return;
    }
    checkOtherLinesKept(splitLines(withoutByteOrderMark(before)),
                        splitLines(withoutByteOrderMark(after)));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const QByteArray original = in.bytes(in.word());

    QTemporaryDir dir(fuzz::scratchFolderTemplate());
    if (!dir.isValid())
        return 0;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    if (!writeFile(path, original))
        return 0;
    IniFile ini(path);

    const QString section = pickName(in);
    const QString key = pickName(in);
    const QString value = pickText(in, 20);

    // Reads of anything the file holds: a default comes back when the key is missing, and no
    // value is ever longer than the reader's limit.
    const QString read = ini.readString(section, key, QStringLiteral("\x01"));
    fuzz::check(read.size() <= IniFile::kMaxValueLength, "a value longer than the limit");
    ini.readInteger(section, key, 7);

    try {
        ini.writeString(section, key, value);
    } catch (const AppError&) {
        return 0;
    }
    const QByteArray afterWrite = fileBytes(path);
    checkOtherLinesKept(original, afterWrite);
    fuzz::check(ini.readString(section, key, QStringLiteral("\x01")) == asRead(value),
                "the key written does not read back");
    ini.writeInteger(section, key, -123);
    fuzz::check(ini.readInteger(section, key, 0) == -123, "an integer does not read back");
    checkOtherLinesKept(afterWrite, fileBytes(path));

    // A batch applies its keys as the same per-key writes would: the last value of a key wins.
    IniFile::Batch batch = ini.batch();
    const int count = 1 + in.byte() % 4;
    QList<std::pair<QString, QString>> keys;
    QList<QString> values;
    for (int i = 0; i < count; ++i) {
        const QString s = (in.byte() & 1) ? section : pickName(in);
        const QString k = pickName(in);
        const QString v = pickText(in, 12);
        batch.writeString(s, k, v);
        keys.append({s, k});
        values.append(v);
    }
    try {
        batch.commit();
    } catch (const AppError&) {
        return 0;
    }
    fuzz::check(batch.size() == 0, "a committed batch kept its keys");
    for (int i = 0; i < count; ++i) {
        QString expected = values.at(i);
        for (int j = i + 1; j < count; ++j)
            if (QString::compare(keys.at(j).first.trimmed(), keys.at(i).first.trimmed(),
                                 Qt::CaseInsensitive) == 0 &&
                QString::compare(keys.at(j).second.trimmed(), keys.at(i).second.trimmed(),
                                 Qt::CaseInsensitive) == 0)
                expected = values.at(j);
        fuzz::check(ini.readString(keys.at(i).first, keys.at(i).second, QStringLiteral("\x01")) ==
                        asRead(expected),
                    "a key of the batch does not read back");
    }
    return 0;
}
