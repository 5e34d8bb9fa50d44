#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace orvital {

// Splits text into lines without their ends. A line ends at CR LF, at a lone CR or at a lone LF;
// a final line end adds no empty line, but empty lines before it are lines of their own.
QList<QByteArray> splitLines(const QByteArray& bytes);

// Reads a text file as its lines (split as splitLines does): cp1251, or UTF-8 after a byte-order
// mark or when the whole file is UTF-8 (see text_encoding.h). Throws FileError("Cannot open file
// <path>") when the file cannot be opened or read.
QStringList loadLines(const QString& path);

// Replaces the file by the lines, each one ended by CR LF, the last one included: in the encoding
// of the file being replaced (UTF-8 with or without the mark, else cp1251), cp1251 for a new
// file, unless cp1251 would not read back as written (encodingToWrite). The file is
// written atomically; throws FileError("Cannot create file <path>") when it cannot be.
// A line holding a CR or an LF would come back as two lines and shift every line after it, so
// such a list is refused with FileError("Cannot write file <path>: line <n> holds a line break")
// before anything is written; the old file stays as it was.
void saveLines(const QString& path, const QStringList& lines);

} // namespace orvital
