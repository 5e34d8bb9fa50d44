/*
 * Gives range-checked access to frame bytes, parses the address field's text into a 32-bit value,
 * and converts between a number and a byte holding its tens in the high nibble and its units in
 * the low one.
 */
#include "link/frame.h"

#include "base/error.h"

#include <cstdint>
#include <limits>

namespace orvital {

namespace {

void checkIndex(int index) {
    if (index < 0 || index >= FrameBuffer::Size)
        throw rangeCheckError();
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

std::uint8_t& FrameBuffer::operator[](int index) {
    checkIndex(index);
    return bytes_[static_cast<std::size_t>(index)];
}

std::uint8_t FrameBuffer::operator[](int index) const {
    checkIndex(index);
    return bytes_[static_cast<std::size_t>(index)];
}

// Leading blanks are skipped. "$" starts 1 to 8 hex digits taken as raw bits, so "$FFFFFFFF" gives
// -1. Otherwise an optional sign and decimal digits follow. Empty text, any other character
// (trailing blanks too) or a value outside int32 gives 0.
std::int32_t addressFromText(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    if (i == n)
        return 0;
    if (text[i] == QLatin1Char('$')) {
        ++i;
        const qsizetype digits = n - i;
        if (digits < 1 || digits > 8)
            return 0;
        std::uint32_t value = 0;
        for (; i < n; ++i) {
            const int d = hexDigit(text[i]);
            if (d < 0)
                return 0;
            value = (value << 4) | std::uint32_t(d);
        }
        return static_cast<std::int32_t>(value);
    }
    bool negative = false;
    if (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == n)
        return 0;
    std::int64_t value = 0;
    for (; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < '0' || u > '9')
            return 0;
        value = value * 10 + (u - '0');
        // The bound lets the magnitude reach 2147483648, so "-2147483648" parses. The positive
        // case is rejected below.
        if (value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
            return 0;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(value);
}

std::uint8_t IntToHex(int n) {
    if (n < 0 || n > 159)
        throw rangeCheckError();
    // 47 gives 4*16+7 = 0x47, and 159 gives 15*16+9 = 0xF9, the largest value both nibbles can
    // hold.
    return static_cast<std::uint8_t>((n / 10) * 16 + n % 10);
}

int HexToInt(std::uint8_t b) {
    // This reverses IntToHex, so 0x47 gives 4*10+7 = 47.
    return (b >> 4) * 10 + (b & 0x0F);
}

} // namespace orvital
