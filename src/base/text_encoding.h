#pragma once

#include <QByteArray>
#include <QString>

namespace orvital {

// The encodings of the program's text files. A file is cp1251, as the program always wrote them,
// unless its bytes say otherwise:
// - a file that starts with the UTF-8 byte-order mark (as Notepad offers to save) is UTF-8, and
//   stays UTF-8 with its mark when the program writes it;
// - a file without the mark whose bytes are all valid UTF-8 and hold at least one byte beyond
//   ASCII (as Linux editors and most tools write) is UTF-8, and stays UTF-8 without a mark.
// A cp1251 text holding a Russian word is never valid UTF-8: every Cyrillic letter but "Ё" and
// "ё" is a byte a UTF-8 sequence cannot hold right after another letter. Only texts of isolated
// capitals followed by signs such as "»", "№" or "ё" can be both; there UTF-8 wins, since far
// more files come from editors that write UTF-8 than hold such texts. Pure ASCII reads the same
// either way and counts as cp1251, so the program's own Cyrillic goes into it in cp1251.
enum class TextEncoding { Cp1251, Utf8, Utf8WithMark };

// The encoding a file's bytes announce, as above.
TextEncoding encodingOf(const QByteArray& bytes);
// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing beyond
// U+10FFFF, no sequence cut short) and at least one of them is beyond ASCII.
bool isUtf8BeyondAscii(const QByteArray& bytes);
// The bytes a file of the encoding starts with: the mark for UTF-8 with mark, else nothing.
QByteArray byteOrderMark(TextEncoding encoding);
// The bytes after the mark, if there is one.
QByteArray withoutByteOrderMark(const QByteArray& bytes);

// In UTF-8, a byte sequence that is no character decodes as U+FFFD; in cp1251 every byte is a
// character (see cp1251.h). Characters that cp1251 lacks encode as "?".
QString decodeText(const QByteArray& bytes, TextEncoding encoding);
QByteArray encodeText(const QString& text, TextEncoding encoding);

// The encoding to write a file's new contents in, given the encoding its old contents had (cp1251
// for a new file) and the lines about to be written in it. A cp1251 file whose new bytes would
// read as UTF-8 (a rare text such as "Р»" alone, see above) would not read back as written; it
// is then written in UTF-8 without a mark, which reads back as written. Every other file keeps
// its encoding.
TextEncoding encodingToWrite(TextEncoding old, const QByteArray& cp1251Body);

} // namespace orvital
