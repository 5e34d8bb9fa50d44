// The pure decoders and encoders of the pages and of the address field, each fed arbitrary
// bytes or text. An AppError is the program's answer to bad input; a crash, a sanitizer report or
// any other exception is a finding.
//
// Input: a selector byte, then the bytes or text of the chosen conversion.
#include "fuzz_input.h"

#include "base/cp1251.h"
#include "base/error.h"
#include "link/frame.h"
#include "params/pulse_limits_page.h"
#include "protocol/holiday_list.h"
#include "protocol/journal_model.h"
#include "protocol/profile_buffer.h"
#include "protocol/schedule_model.h"

#include <array>
#include <span>

namespace {

using namespace orvital;

// Fills the array front to back, one input byte per element, so later reads by the caller continue
// after these N bytes.
template <std::size_t N> std::array<std::uint8_t, N> pickBytes(fuzz::Input& in) {
    std::array<std::uint8_t, N> bytes{};
    for (auto& b : bytes)
        b = in.byte();
    return bytes;
}

// True only for a non-empty text of ASCII digits, with a plus or minus allowed at index 0 alone:
// "-12" passes, "1-2" and "" fail.
bool onlyDigitsAndSign(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!(c >= u'0' && c <= u'9') && !(i == 0 && (c == u'+' || c == u'-')))
            return false;
    }
    return !text.isEmpty();
}

void run(fuzz::Input& in) {
    // The selector byte modulo 12 picks the conversion; each case then draws its own text and
    // bytes from what follows.
    switch (in.byte() % 12) {
    case 0: {
        const QString text = in.text(40);
        // Any text that typedInteger turns into a number must look like a signed integer.
        if (const auto value = typedInteger(text))
            fuzz::check(onlyDigitsAndSign(text), "a number from a text that is not one");
        break;
    }
    case 1: {
        const QString text = in.text(12);
        const auto encoded = encodeFourDigitLimit(text);
        const auto value = typedInteger(text);
        // The round trip is checked only when both the encoder and the parser accept the text; the
        // expected text is the value padded with zeros to four places, so 7 must come back as
        // "0007".
        if (encoded && value)
            fuzz::check(decodeFourDigitLimit((*encoded)[0], (*encoded)[1]) ==
                            QStringLiteral("%1").arg(*value, 4, 10, QLatin1Char('0')),
                        "a four-digit limit does not decode to itself");
        // Even bytes that no encoder would produce must still show as four characters.
        const auto bytes = pickBytes<2>(in);
        fuzz::check(decodeFourDigitLimit(bytes[0], bytes[1]).size() == 4,
                    "a four-digit limit shown in other than four characters");
        break;
    }
    case 2:
        decodeTariffLimit(pickBytes<4>(in));
        break;
    case 3: {
        const QString energy = in.text(12);
        const QString mode = in.text(24);
        const auto encoded = encodeTariffLimit(energy, mode);
        // Compares against the parsed number printed again, so "007" is expected back as "7"
        // rather than as typed.
        if (encoded)
            fuzz::check(decodeTariffLimit(*encoded).energy ==
                            QString::number(*typedInteger(energy)),
                        "a tariff limit does not decode to itself");
        break;
    }
    case 4: {
        const auto bytes = pickBytes<ProfileBlockBytes>(in);
        const ProfileBlock block =
            decodeProfileBlock(std::span<const std::uint8_t, ProfileBlockBytes>(bytes));
        // Each record of the block goes through the chart conversion; the result is discarded, as
        // only a crash or a stray exception counts.
        for (const ProfileRecord& record : block)
            profileChartValue(record.value, record.status, ChartMode::Power);
        break;
    }
    case 5: {
        const auto masks = pickBytes<5>(in);
        fuzz::check(acceptedCommandNames(masks).size() == qsizetype(acceptedCommands(masks).size()),
                    "not one name per accepted command");
        break;
    }
    case 6:
        addressFromText(in.text(24));
        break;
    case 7: {
        const std::uint8_t b = in.byte();
        const int n = HexToInt(b);
        // The check allows up to 15 * 10 + 15 = 165, a high nibble taken as tens and a low one as
        // units.
        fuzz::check(n >= 0 && n <= 15 * 10 + 15, "an unpacked byte out of range");
        break;
    }
    case 8: {
        const QByteArray bytes = in.rest();
        // Arbitrary bytes must come back unchanged after decoding and encoding; case 9 runs the
        // other direction without comparing.
        fuzz::check(cp1251::encode(cp1251::decode(bytes)) == bytes,
                    "cp1251 bytes do not survive decode and encode");
        break;
    }
    case 9: {
        const QString text = QString::fromUtf8(in.rest());
        cp1251::decode(cp1251::encode(text));
        break;
    }
    case 10: {
        const QString time = in.text(8);
        const QString tariff = in.text(8);
        const auto bytes = encodeSchedulePoint(time, tariff);
        decodeSchedulePoint(bytes[0], bytes[1]);
        const auto raw = pickBytes<2>(in);
        decodeSchedulePoint(raw[0], raw[1]);
        break;
    }
    case 11: {
        const QString text = in.text(16);
        // One byte gives a year from 2000 to 2255; the count passed below runs from 1 to 64.
        encodeHoliday(text, 2000 + in.byte());
        const auto raw = pickBytes<2>(in);
        decodeHoliday(raw[0], raw[1]);
        const QString date = in.text(10);
        dateYearText(date);
        listsAcceptedCommands(1, 1 + in.byte() % 64, date);
        journalStampText(pickBytes<6>(in));
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    try {
        run(in);
    } catch (const AppError&) {
    }
    return 0;
}
