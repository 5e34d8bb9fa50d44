#pragma once

#include "base/text_encoding.h"

#include <QString>
#include <QStringList>

namespace orvital {

// The common part of the checks of a file the operator chose for loading: whether it is a text
// file at all. What makes it a file of its kind is up to the caller, which refuses it with
// refuseFile().
struct TextToCheck {
    QString path; // as given
    QString kindName; // what the file should be, in the words of the refusal: "файлом настроек"
    TextEncoding encoding = TextEncoding::Cp1251;
    QStringList lines; // as loadLines gives them
};

// No data file of the program comes anywhere near this size; a larger file is refused before it
// is read.
constexpr qsizetype MaxCheckedFileSize = 1024 * 1024;

// Reads the file once. Raises FileError("Cannot open file <path>") when it cannot be opened or
// read, as loading it would, and refuses a file that is empty (0 bytes, or the UTF-8 mark alone),
// larger than MaxCheckedFileSize, or holds a byte no text file holds: NUL and the other control
// characters but tab, CR and LF (a binary file, or text in UTF-16).
TextToCheck readTextToCheck(const QString& path, const QString& kindName);

// Raises FileError with two lines: the first names the file (in the system's separators) and the
// kind it is not, the second is the reason.
[[noreturn]] void refuseFile(const TextToCheck& text, const QString& reason);

// A line quoted in a reason: shortened to a few words, so the box stays readable.
QString quotedLine(const QString& line);
// Empty, or blanks (spaces and tabs) only.
bool isBlankLine(const QString& line);
// The lines without the blank ones at the end, which editors leave and which mean nothing.
qsizetype linesBeforeTrailingBlanks(const QStringList& lines);

} // namespace orvital
