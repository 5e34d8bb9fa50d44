#pragma once

#include <QByteArray>
#include <QString>

namespace orvital {

// The encodings of the program's text files. Every file is cp1251, as the program always wrote
// them, unless it starts with the UTF-8 byte-order mark that Notepad offers to save with: such a
// file is UTF-8, and stays UTF-8 with its mark when the program writes it.
enum class TextEncoding { Cp1251, Utf8 };

// The encoding a file's bytes announce.
TextEncoding encodingOf(const QByteArray& bytes);
// The bytes a file of the encoding starts with: the mark for UTF-8, nothing for cp1251.
QByteArray byteOrderMark(TextEncoding encoding);
// The bytes after the mark, if there is one.
QByteArray withoutByteOrderMark(const QByteArray& bytes);

// In UTF-8, a byte sequence that is no character decodes as U+FFFD; in cp1251 every byte is a
// character (see cp1251.h). Characters that cp1251 lacks encode as "?".
QString decodeText(const QByteArray& bytes, TextEncoding encoding);
QByteArray encodeText(const QString& text, TextEncoding encoding);

} // namespace orvital
