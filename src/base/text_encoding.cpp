#include "base/text_encoding.h"

#include "base/cp1251.h"

#include <QStringDecoder>

namespace orvital {

namespace {

const QByteArray Utf8Mark("\xEF\xBB\xBF");

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

} // namespace

bool isUtf8BeyondAscii(const QByteArray& bytes) {
    bool beyondAscii = false;
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const auto lead = static_cast<unsigned char>(bytes.at(i));
        if (lead < 0x80) {
            ++i;
            continue;
        }
        beyondAscii = true;
        // The length of the sequence and the range its second byte must lie in (RFC 3629): the
        // narrower ranges after E0, ED, F0 and F4 shut out overlong forms, surrogates and
        // values beyond U+10FFFF.
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (i + length > size)
            return false;
        const auto second = static_cast<unsigned char>(bytes.at(i + 1));
        if (second < low || second > high)
            return false;
        for (int k = 2; k < length; ++k)
            if (!isContinuation(static_cast<unsigned char>(bytes.at(i + k))))
                return false;
        i += length;
    }
    return beyondAscii;
}

TextEncoding encodingOf(const QByteArray& bytes) {
    if (bytes.startsWith(Utf8Mark))
        return TextEncoding::Utf8WithMark;
    return isUtf8BeyondAscii(bytes) ? TextEncoding::Utf8 : TextEncoding::Cp1251;
}

QByteArray byteOrderMark(TextEncoding encoding) {
    return encoding == TextEncoding::Utf8WithMark ? Utf8Mark : QByteArray();
}

QByteArray withoutByteOrderMark(const QByteArray& bytes) {
    return bytes.startsWith(Utf8Mark) ? bytes.mid(Utf8Mark.size()) : bytes;
}

QString decodeText(const QByteArray& bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Cp1251)
        return cp1251::decode(bytes);
    // QString::fromUtf8 drops a U+FEFF at the start of what it is given; here that is the start
    // of a line, where the character is text and must come back when the line is written.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QByteArray encodeText(const QString& text, TextEncoding encoding) {
    return encoding == TextEncoding::Cp1251 ? cp1251::encode(text) : text.toUtf8();
}

TextEncoding encodingToWrite(TextEncoding old, const QByteArray& cp1251Body) {
    if (old != TextEncoding::Cp1251)
        return old;
    return encodingOf(cp1251Body) == TextEncoding::Cp1251 ? TextEncoding::Cp1251
                                                          : TextEncoding::Utf8;
}

} // namespace orvital
