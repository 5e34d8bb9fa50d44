#include "base/text_encoding.h"

#include "base/cp1251.h"

namespace orvital {

namespace {

const QByteArray Utf8Mark("\xEF\xBB\xBF");

} // namespace

TextEncoding encodingOf(const QByteArray& bytes) {
    return bytes.startsWith(Utf8Mark) ? TextEncoding::Utf8 : TextEncoding::Cp1251;
}

QByteArray byteOrderMark(TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? Utf8Mark : QByteArray();
}

QByteArray withoutByteOrderMark(const QByteArray& bytes) {
    return bytes.mid(byteOrderMark(encodingOf(bytes)).size());
}

QString decodeText(const QByteArray& bytes, TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? QString::fromUtf8(bytes) : cp1251::decode(bytes);
}

QByteArray encodeText(const QString& text, TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? text.toUtf8() : cp1251::encode(text);
}

} // namespace orvital
