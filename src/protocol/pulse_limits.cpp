/*
 * Converts the pulse-output function, the power and monthly limits, the power-limit mode, the
 * per-tariff energy limits and the relay mode between the meter's bytes and the page's items or
 * typed texts. Each exchange is sent as one request over a MeterLink. Decoders read fixed offsets
 * of a Reply. Encoders check typed text with typedInteger and return nothing when it cannot be
 * sent; encodePowerLimitMode instead throws a range error. Two-digit fields go out as bytes from
 * IntToHex and are read back with HexToInt. writePowerLimitMode encodes its mode itself, while the
 * other writes take bytes the caller has already encoded.
 */
#include "protocol/pulse_limits.h"

#include "base/error.h"
#include "link/frame.h"

#include <QRegularExpression>

#include <span>

namespace orvital {

namespace {

// Commands of the group.
constexpr std::uint8_t ReadPulseFunction = 0x2D;
constexpr std::uint8_t WritePulseFunction = 0x07;
constexpr std::uint8_t ReadPowerLimit = 0x22;
constexpr std::uint8_t WritePowerLimit = 0x03;
constexpr std::uint8_t ReadMonthlyLimit = 0x23;
constexpr std::uint8_t WriteMonthlyLimit = 0x04;
constexpr std::uint8_t ReadPowerLimitMode = 0x68;
constexpr std::uint8_t WritePowerLimitMode = 0x0F;
constexpr std::uint8_t ReadTariffLimits = 0x6E;
constexpr std::uint8_t WriteTariffLimits = 0x72;
constexpr std::uint8_t ReadRelayMode = 0x6D;
constexpr std::uint8_t WriteRelayMode = 0x71;

// The per-tariff read carries one data byte whose meaning for the meter is not known. We always
// send 0 there, never what an earlier request left in the buffer, so the same read always puts
// the same bytes on the line.
constexpr std::uint8_t TariffReadFiller = 0x00;

// Bytes per tariff record: three energy pairs and one mode/state byte. It is also the stride of
// each tariff in both the read reply and the write buffer.
constexpr int RecordBytes = 4;
// The largest values that four and six decimal digits can carry.
constexpr int FourDigitMax = 9999;
constexpr int SixDigitMax = 999999;

// Layout of the power-limit flag byte: the low four bits hold the cycles, bit 6 is no-wait and bit
// 7 is subtract. Bits 4 and 5 are never set by the encoder and never reported by the decoder.
constexpr std::uint8_t CyclesMask = 0x0F;
constexpr std::uint8_t NoWaitBit = 0x40;
constexpr std::uint8_t SubtractBit = 0x80;

// A limit cell may hold this text instead of a number. encodeFourDigitLimit sends it as the limit
// 0, the same as an empty text.
const QString EmptyLimitMark = QStringLiteral("*");

// Pairs a meter code with the radio-group item that shows it. Item -1 marks a code with no item,
// and lookups take the first match in table order.
struct CodeItem {
    std::uint8_t code;
    int item;
};

// Pulse-output function: clock calibration has no item of its own.
constexpr CodeItem PulseFunctions[] = {{0x00, 0}, {0x01, 1}, {0x03, 2}, {0x02, -1}};
// Relay mode; every code not listed reads as "Включено".
constexpr CodeItem RelayModes[] = {{0x00, 0}, {0xAA, 1}, {0x55, 2}};
// relayModeItem selects this item for any code not in RelayModes. Item 0 is code 0x00, so it
// matches decodeRelayMode reading such codes as On.
constexpr int RelayDefaultItem = 0;

// Mode byte written for the text of the mode cell; every other text writes "off".
struct ModeText {
    const char* text;
    std::uint8_t code;
};
// The mode cell's whole text is compared exactly; a text with no match leaves ModeOff.
constexpr ModeText WrittenModes[] = {{"Суммир.", 0xA5}, {"Запись", 0x5A}};
constexpr std::uint8_t ModeOff = 0x55;

// Any other value in a record's last byte decodes as On. StateOff has the same value as ModeOff,
// so a record written off reads back off.
constexpr std::uint8_t StateOff = 0x55;
constexpr std::uint8_t StateExceeded = 0xAA;

// True when both nibbles are decimal digits: 0x59 passes, 0x5A does not.
bool isBcd(std::uint8_t byte) {
    return (byte >> 4) <= 9 && (byte & 0x0F) <= 9;
}

// Callers split numbers into two-digit pieces before calling, e.g. 1234 / 100 = 12.
std::uint8_t bcd(long long value) {
    return IntToHex(int(value));
}

// Views a fixed array as the byte span that request takes, so a write sends exactly N data bytes.
template <std::size_t N>
std::span<const std::uint8_t> bytesOf(const std::array<std::uint8_t, N>& a) {
    return {a.data(), N};
}

} // namespace

// The pattern rejects spaces, decimal points and empty text before toLongLong runs. toLongLong
// then fails only for a value beyond long long, such as twenty nines.
std::optional<long long> typedInteger(const QString& text) {
    // Anchored at both ends: "$" alone would also match before a trailing line break.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    // Too many digits for any integer: no number the page could send either.
    if (!ok)
        return std::nullopt;
    return value;
}

// Only the first data byte is kept, even when function() does not list it.
PulseOutput PulseOutput::decode(const Reply& reply) {
    return {reply[0]};
}

// Clock calibration (0x02) counts as listed here, although it has no item.
std::optional<PulseFunction> PulseOutput::function() const {
    for (const CodeItem& entry : PulseFunctions)
        if (entry.code == code)
            return PulseFunction(code);
    return std::nullopt;
}

// The item >= 0 check stops item -1 from matching 0x02, so clock calibration is never written from
// the page. Items 0, 1 and 2 give 0x00, 0x01 and 0x03.
std::optional<std::uint8_t> pulseFunctionCode(int item) {
    for (const CodeItem& entry : PulseFunctions)
        if (entry.item == item && item >= 0)
            return entry.code;
    return std::nullopt;
}

// Gives -1 for 0x02 and nothing for an unlisted code.
std::optional<int> pulseFunctionItem(std::uint8_t code) {
    for (const CodeItem& entry : PulseFunctions)
        if (entry.code == code)
            return entry.item;
    return std::nullopt;
}

FourDigitLimit FourDigitLimit::decode(const Reply& reply) {
    return {reply[0], reply[1]};
}

// Bytes 0x01 and 0x50 give 100 * 1 + 50 = 150.
std::optional<int> FourDigitLimit::value() const {
    if (!isBcd(high) || !isBcd(low))
        return std::nullopt;
    return 100 * HexToInt(high) + HexToInt(low);
}

// Shows the raw bytes, so high 0x01 and low 0x50 give "0150" whether or not value() succeeds.
QString FourDigitLimit::digits() const {
    return QStringLiteral("%1%2")
        .arg(high, 2, 16, QLatin1Char('0'))
        .arg(low, 2, 16, QLatin1Char('0'))
        .toUpper();
}

std::optional<std::array<std::uint8_t, 2>> encodeFourDigitLimit(const QString& text) {
    // The empty text and "*" are checked before parsing, so they clear the limit instead of
    // failing.
    if (text.isEmpty() || text == EmptyLimitMark)
        return std::array<std::uint8_t, 2>{0x00, 0x00};
    const std::optional<long long> value = typedInteger(text);
    if (!value || *value < 0 || *value > FourDigitMax)
        return std::nullopt;
    // For 1234: 1234 / 100 = 12 and 1234 % 100 = 34, giving the bytes 0x12 then 0x34.
    return std::array<std::uint8_t, 2>{bcd(*value / 100), bcd(*value % 100)};
}

std::array<std::uint8_t, 2> encodePowerLimitMode(const PowerLimitMode& mode) {
    // Only the threshold is range-checked. A cycles value of 17 is sent as 17 & 0x0F = 1.
    if (mode.threshold < 0 || mode.threshold > 0xFF)
        throw rangeCheckError();
    // For example, cycles 3 with subtract and noWait set gives 0x03 | 0x80 | 0x40 = 0xC3.
    std::uint8_t flags = std::uint8_t(mode.cycles) & CyclesMask;
    if (mode.subtract)
        flags |= SubtractBit;
    if (mode.noWait)
        flags |= NoWaitBit;
    return {std::uint8_t(mode.threshold), flags};
}

PowerLimitMode decodePowerLimitMode(std::uint8_t threshold, std::uint8_t flags) {
    return {threshold, flags & CyclesMask, (flags & SubtractBit) != 0, (flags & NoWaitBit) != 0};
}

// The threshold is the first reply byte and the flags the second, the order encodePowerLimitMode
// writes them.
PowerLimitMode decodePowerLimitMode(const Reply& reply) {
    return decodePowerLimitMode(reply[0], reply[1]);
}

TariffLimit TariffLimit::decode(const TariffLimitRecord& record) {
    // Bytes 0x01 0x23 0x45 give 10000 + 2300 + 45 = 12345 kWh.
    const int value = 10000 * HexToInt(record[0]) + 100 * HexToInt(record[1]) + HexToInt(record[2]);
    TariffLimitState state = TariffLimitState::On;
    if (record[3] == StateOff)
        state = TariffLimitState::Off;
    else if (record[3] == StateExceeded)
        state = TariffLimitState::Exceeded;
    return {value, state};
}

// Reads four consecutive four-byte records from offset 0, tariff 1 first, so the reply needs at
// least 16 data bytes.
std::array<TariffLimit, LimitTariffs> decodeTariffLimits(const Reply& reply) {
    std::array<TariffLimit, LimitTariffs> limits{};
    for (int t = 0; t < LimitTariffs; ++t) {
        const int at = RecordBytes * t;
        limits[std::size_t(t)] =
            TariffLimit::decode({reply[at], reply[at + 1], reply[at + 2], reply[at + 3]});
    }
    return limits;
}

std::optional<TariffLimitRecord> encodeTariffLimit(const QString& energy, const QString& mode) {
    const std::optional<long long> value = typedInteger(energy);
    if (!value || *value < 0 || *value > SixDigitMax)
        return std::nullopt;
    // Starts as off; a matching WrittenModes entry replaces it.
    std::uint8_t modeByte = ModeOff;
    for (const ModeText& written : WrittenModes)
        if (mode == QString::fromUtf8(written.text))
            modeByte = written.code;
    const long long v = *value;
    // For 123456: 123456 / 10000 = 12, 123456 % 10000 / 100 = 34 and 123456 % 100 = 56. That gives
    // 0x12 0x34 0x56, then the mode byte.
    return TariffLimitRecord{bcd(v / 10000), bcd(v % 10000 / 100), bcd(v % 100), modeByte};
}

// Only the first reply byte counts.
RelayMode decodeRelayMode(const Reply& reply) {
    for (const CodeItem& entry : RelayModes)
        if (entry.code == reply[0])
            return RelayMode(entry.code);
    return RelayMode::On;
}

std::optional<std::uint8_t> relayModeCode(int item) {
    for (const CodeItem& entry : RelayModes)
        if (entry.item == item)
            return entry.code;
    return std::nullopt;
}

int relayModeItem(std::uint8_t code) {
    for (const CodeItem& entry : RelayModes)
        if (entry.code == code)
            return entry.item;
    return RelayDefaultItem;
}

Reply readPulseFunction(MeterLink& link) {
    return request(link, ReadPulseFunction);
}

Reply writePulseFunction(MeterLink& link, std::uint8_t code) {
    return request(link, WritePulseFunction, {code});
}

Reply readPowerLimit(MeterLink& link) {
    return request(link, ReadPowerLimit);
}

Reply writePowerLimit(MeterLink& link, const std::array<std::uint8_t, 2>& limit) {
    return request(link, WritePowerLimit, bytesOf(limit));
}

Reply readMonthlyLimit(MeterLink& link) {
    return request(link, ReadMonthlyLimit);
}

Reply writeMonthlyLimit(MeterLink& link, const std::array<std::uint8_t, 2>& limit) {
    return request(link, WriteMonthlyLimit, bytesOf(limit));
}

Reply readPowerLimitMode(MeterLink& link) {
    return request(link, ReadPowerLimitMode);
}

Reply writePowerLimitMode(MeterLink& link, const PowerLimitMode& mode) {
    return request(link, WritePowerLimitMode, bytesOf(encodePowerLimitMode(mode)));
}

Reply readTariffLimits(MeterLink& link) {
    return request(link, ReadTariffLimits, {TariffReadFiller});
}

// Lays the four records out tariff by tariff in one 16-byte block, the same layout that
// decodeTariffLimits reads.
Reply writeTariffLimits(MeterLink& link, const TariffLimitRecords& records) {
    std::array<std::uint8_t, LimitTariffs * RecordBytes> data{};
    for (int t = 0; t < LimitTariffs; ++t)
        for (int i = 0; i < RecordBytes; ++i)
            data[std::size_t(RecordBytes * t + i)] = records[std::size_t(t)][std::size_t(i)];
    return request(link, WriteTariffLimits, bytesOf(data));
}

Reply readRelayMode(MeterLink& link) {
    return request(link, ReadRelayMode);
}

Reply writeRelayMode(MeterLink& link, std::uint8_t code) {
    return request(link, WriteRelayMode, {code});
}

} // namespace orvital
