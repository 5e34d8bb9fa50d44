#include "base/ini_file.h"

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/line_file.h"
#include "base/text_encoding.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <cstdint>
#include <optional>
#include <utility>

namespace orvital {

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// The name as the file would hold it once written: characters outside cp1251 become "?" in a
// cp1251 file, so a key written under such a name is found again under the same name.
QString normalizedName(const QString& name, TextEncoding encoding) {
    return trimBlanks(decodeText(encodeText(name, encoding), encoding));
}

QString withoutLineBreaks(QString text) {
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

bool sameName(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

struct Line {
    enum class Kind { Other, Section, Key };
    Kind kind = Kind::Other;
    QString name;
    QString value; // keys only, without surrounding blanks
};

Line parseLine(const QByteArray& raw, TextEncoding encoding) {
    const QString text = trimBlanks(decodeText(raw, encoding));
    if (text.startsWith(u'[')) {
        const qsizetype close = text.lastIndexOf(u']');
        if (close < 0)
            return {};
        return {Line::Kind::Section, trimBlanks(text.mid(1, close - 1)), {}};
    }
    if (text.startsWith(u';'))
        return {};
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return {};
    return {Line::Kind::Key, trimBlanks(text.left(equals)), trimBlanks(text.mid(equals + 1))};
}

// Where a key is, or would go, in the parsed lines of a file.
struct Place {
    qsizetype section = -1; // the section line, -1 when there is no such section
    qsizetype key = -1;     // the key line, -1 when the section has no such key
    qsizetype lastKey = -1; // the section's last key line, -1 when it has none
};

Place findKey(const QList<Line>& lines, const QString& section, const QString& key) {
    Place place;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line& line = lines.at(i);
        if (place.section < 0) {
            if (line.kind == Line::Kind::Section && sameName(line.name, section))
                place.section = i;
            continue;
        }
        if (line.kind == Line::Kind::Section)
            break;
        if (line.kind != Line::Kind::Key)
            continue;
        place.lastKey = i;
        if (place.key < 0 && sameName(line.name, key))
            place.key = i;
    }
    return place;
}

// A file's lines as they are written back, the byte-order mark aside, and their meaning.
struct Contents {
    TextEncoding encoding = TextEncoding::Cp1251;
    QList<QByteArray> raw;
    QList<Line> lines; // in step with raw
};

Contents parseContents(const QByteArray& bytes) {
    Contents contents;
    contents.encoding = encodingOf(bytes);
    contents.raw = splitLines(withoutByteOrderMark(bytes));
    contents.lines.reserve(contents.raw.size());
    for (const QByteArray& line : std::as_const(contents.raw))
        contents.lines.append(parseLine(line, contents.encoding));
    return contents;
}

// The file's bytes; nullopt when it exists but cannot be read.
std::optional<QByteArray> readBytes(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

QString stripQuotes(const QString& value) {
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

int hexDigit(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

std::optional<int> parseHex(QStringView digits) {
    if (digits.isEmpty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const QChar c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return static_cast<int>(static_cast<std::uint32_t>(value));
}

std::optional<int> parseDecimal(QStringView text) {
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    std::uint64_t value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > limit)
            return std::nullopt;
    }
    const auto magnitude = static_cast<std::int64_t>(value);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

std::optional<int> parseInteger(const QString& text) {
    if (text.startsWith(u'$'))
        return parseHex(QStringView(text).mid(1));
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return parseHex(QStringView(text).mid(2));
    return parseDecimal(text);
}

// One key written into the lines of a file, in the file's encoding, so that the next key of a
// batch finds what this one left, just as a separate write would after reading the file again.
void applyWrite(Contents& contents, const QString& section, const QString& key,
                const QString& value) {
    QList<QByteArray>& raw = contents.raw;
    QList<Line>& lines = contents.lines;
    const TextEncoding encoding = contents.encoding;
    const QString sectionName = withoutLineBreaks(normalizedName(section, encoding));
    const QString keyName = withoutLineBreaks(normalizedName(key, encoding));
    const QString text = withoutLineBreaks(value);
    const Place place = findKey(lines, sectionName, keyName);

    auto put = [&](qsizetype at, const QString& line, bool insert) {
        const QByteArray encoded = encodeText(line, encoding);
        if (insert) {
            raw.insert(at, encoded);
            lines.insert(at, parseLine(encoded, encoding));
        } else {
            raw[at] = encoded;
            lines[at] = parseLine(encoded, encoding);
        }
    };
    if (place.key >= 0) {
        // The key keeps the spelling it has in the file; only its value changes.
        put(place.key, lines.at(place.key).name + u'=' + text, false);
    } else if (place.section >= 0) {
        const qsizetype at = (place.lastKey >= 0 ? place.lastKey : place.section) + 1;
        put(at, keyName + u'=' + text, true);
    } else {
        put(raw.size(), u'[' + sectionName + u']', true);
        put(raw.size(), keyName + u'=' + text, true);
    }
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    // A file that cannot be read is as good as an empty one: every key takes its default.
    const Contents contents = parseContents(readBytes(path_).value_or(QByteArray()));
    const Place place = findKey(contents.lines, normalizedName(section, contents.encoding),
                                normalizedName(key, contents.encoding));
    if (place.key < 0)
        return defaultValue;
    return stripQuotes(contents.lines.at(place.key).value).left(kMaxValueLength);
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
    const QString text = readString(section, key, QString());
    return parseInteger(text).value_or(defaultValue);
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    Batch single(path_);
    single.writeString(section, key, value);
    single.commit();
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

IniFile::Batch::Batch(QString path) : path_(std::move(path)) {}

void IniFile::Batch::writeString(const QString& section, const QString& key, const QString& value) {
    entries_.append({section, key, value});
}

void IniFile::Batch::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

QString IniFile::Batch::errorMessage() const {
    return QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path_));
}

void IniFile::Batch::commit() {
    // No write, no file: as many per-key writes would do.
    if (entries_.isEmpty())
        return;
    // A file we cannot read must not be replaced by one holding only the new keys.
    const std::optional<QByteArray> bytes = readBytes(path_);
    if (!bytes)
        throw FileError(errorMessage());
    commitOnto(*bytes);
}

void IniFile::Batch::commitOnto(const QByteArray& base) {
    if (entries_.isEmpty())
        return;
    Contents contents = parseContents(base);
    for (const Entry& entry : std::as_const(entries_))
        applyWrite(contents, entry.section, entry.key, entry.value);

    QByteArray out;
    for (const QByteArray& line : std::as_const(contents.raw)) {
        out.append(line);
        out.append("\r\n");
    }
    // Every line keeps its meaning: a cp1251 file that would now read as UTF-8 is written in
    // UTF-8, every line of it carried over as the file read it.
    const TextEncoding encoding = encodingToWrite(contents.encoding, out);
    if (encoding != contents.encoding) {
        out.clear();
        for (const QByteArray& line : std::as_const(contents.raw)) {
            out.append(encodeText(decodeText(line, contents.encoding), encoding));
            out.append("\r\n");
        }
    }
    out.prepend(byteOrderMark(encoding));
    writeFileAtomically(path_, out, errorMessage());
    entries_.clear();
}

} // namespace orvital
