/*
 * Reads and writes text files as lists of lines while keeping the encoding a file already has.
 * loadLines reads the whole file and takes the encoding from its bytes, mark included. It then
 * strips the mark, splits with splitLines and decodes each line. saveLines refuses lines holding a
 * break, then encodes the lines in the old file's encoding. It switches to UTF-8 when a cp1251
 * body would read back as UTF-8, prepends the mark when the encoding has one, and hands the bytes
 * to writeFileAtomically.
 */
#include "base/line_file.h"

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/text_encoding.h"

#include <QDir>
#include <QFile>

namespace orvital {

namespace {

// A file the operator keeps in UTF-8 (with its mark or without) stays so when it is saved over; a
// new file, or one that cannot be read, is written in cp1251.
TextEncoding encodingOfExisting(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return TextEncoding::Cp1251;
    return encodingOf(file.readAll());
}

QByteArray body(const QStringList& lines, TextEncoding encoding) {
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes.append(encodeText(line, encoding));
        bytes.append("\r\n");
    }
    return bytes;
}

} // namespace

// Example: "a\r\n\nb" gives "a" at the CR, then "" at the lone LF, then "b" after the loop; "a\n"
// gives only "a", since start then equals the size.
QList<QByteArray> splitLines(const QByteArray& bytes) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines.append(bytes.mid(start, i - start));
        ++i;
        // CR LF is one line end; without this step the LF would close a second, empty line.
        if (c == '\r' && i < bytes.size() && bytes.at(i) == '\n')
            ++i;
        start = i;
    }
    if (start < bytes.size())
        lines.append(bytes.mid(start));
    return lines;
}

QStringList loadLines(const QString& path) {
    const QString message =
        QStringLiteral("Cannot open file %1").arg(QDir::toNativeSeparators(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(message);
    const QByteArray bytes = file.readAll();
    // readAll reports a failed read only through error(), so without this check a file cut short
    // would come back as its lines.
    if (file.error() != QFileDevice::NoError)
        throw FileError(message);

    const TextEncoding encoding = encodingOf(bytes);
    QStringList lines;
    // The mark is dropped before splitting so that it does not become the start of the first line.
    for (const QByteArray& line : splitLines(withoutByteOrderMark(bytes)))
        lines.append(decodeText(line, encoding));
    return lines;
}

void saveLines(const QString& path, const QStringList& lines) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(QLatin1Char('\r')) || lines[i].contains(QLatin1Char('\n')))
            throw FileError(QStringLiteral("Cannot write file %1: line %2 holds a line break")
                                .arg(QDir::toNativeSeparators(path))
                                .arg(i + 1));
    }
    const TextEncoding old = encodingOfExisting(path);
    // The body is built first in the old encoding; only a cp1251 file that encodingToWrite moves
    // to UTF-8 is encoded a second time.
    QByteArray bytes = body(lines, old);
    const TextEncoding encoding = encodingToWrite(old, bytes);
    if (encoding != old)
        bytes = body(lines, encoding);
    // Only UTF-8 with mark gets bytes here; for the other encodings the mark is empty.
    bytes.prepend(byteOrderMark(encoding));
    writeFileAtomically(
        path, bytes, QStringLiteral("Cannot create file %1").arg(QDir::toNativeSeparators(path)));
}

} // namespace orvital
