/*
 * Reads a file chosen for loading once, refuses it as not text when it is empty, too large or
 * holds control bytes, and otherwise decodes it into lines. The refusal helper and the small line
 * helpers serve callers that check the file's kind afterwards.
 */
#include "base/file_check.h"

#include "base/error.h"
#include "base/line_file.h"

#include <QDir>
#include <QFile>

namespace orvital {

namespace {

bool isControlByte(unsigned char byte) {
    // DEL (0x7F) counts as a control byte too; tab, CR and LF are the only bytes below 0x20 a text
    // may hold.
    return (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7F;
}

// The number of the line (from 1, lines split as splitLines does) the byte at index lies in.
qsizetype lineNumberAt(const QByteArray& bytes, qsizetype index) {
    qsizetype line = 1;
    for (qsizetype i = 0; i < index; ++i) {
        const char c = bytes.at(i);
        if (c == '\n' || (c == '\r' && (i + 1 >= bytes.size() || bytes.at(i + 1) != '\n')))
            ++line;
    }
    return line;
}

} // namespace

TextToCheck readTextToCheck(const QString& path, const QString& kindName) {
    TextToCheck text{path, kindName, TextEncoding::Cp1251, {}};
    const QString cannotOpen =
        QStringLiteral("Cannot open file %1").arg(QDir::toNativeSeparators(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(cannotOpen);
    if (file.size() > MaxCheckedFileSize)
        refuseFile(text, QStringLiteral("Он слишком велик: %1 байт.").arg(file.size()));
    // One byte more than allowed tells a file that grew meanwhile, or a device without a size.
    const QByteArray bytes = file.read(MaxCheckedFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw FileError(cannotOpen);
    if (bytes.size() > MaxCheckedFileSize)
        refuseFile(text, QStringLiteral("Он слишком велик."));

    const QByteArray body = withoutByteOrderMark(bytes);
    if (body.isEmpty())
        refuseFile(text, QStringLiteral("Он пуст."));
    for (qsizetype i = 0; i < body.size(); ++i) {
        const auto byte = static_cast<unsigned char>(body.at(i));
        if (isControlByte(byte))
            refuseFile(text,
                       QStringLiteral("Это не текст: в строке %1 байт %2.")
                           .arg(lineNumberAt(body, i))
                           .arg(QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper()));
    }
    // The encoding is judged from all the bytes, mark included, while the lines come from the body
    // without it.
    text.encoding = encodingOf(bytes);
    for (const QByteArray& line : splitLines(body))
        text.lines.append(decodeText(line, text.encoding));
    return text;
}

void refuseFile(const TextToCheck& text, const QString& reason) {
    throw FileError(QStringLiteral("Файл «%1» не является %2.\n%3")
                        .arg(QDir::toNativeSeparators(text.path), text.kindName, reason));
}

QString quotedLine(const QString& line) {
    constexpr qsizetype Longest = 40;
    // A line of 50 characters becomes its first 40 plus an ellipsis; one of 40 or fewer stays
    // whole.
    const QString shown = line.size() > Longest ? line.left(Longest) + u'…' : line;
    return u'«' + shown + u'»';
}

bool isBlankLine(const QString& line) {
    for (const QChar c : line)
        if (c != u' ' && c != u'\t')
            return false;
    return true;
}

qsizetype linesBeforeTrailingBlanks(const QStringList& lines) {
    qsizetype count = lines.size();
    // Stops at the last non-blank line; a list of blank lines only gives 0.
    while (count > 0 && isBlankLine(lines.at(count - 1)))
        --count;
    return count;
}

} // namespace orvital
