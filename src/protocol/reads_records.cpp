// The read steps of the pages "Журнал событий" and "Профиль мощности" without the window: the same
// exchanges as the pages' handlers, the values as JSON (docs/cli-json/journals.md, profile.md).

#include "link/clock.h"
#include "protocol/journal_records.h"
#include "protocol/page_reads.h"
#include "protocol/profile_block.h"

#include <QJsonArray>

#include <optional>

namespace orvital {

namespace {

// An absent date becomes JSON null, so the record keeps the key.
QJsonValue dateValue(const std::optional<QDate>& date) {
    return date ? QJsonValue(date->toString(QStringLiteral("yyyy-MM-dd"))) : QJsonValue();
}

// Absent times work the same way; present ones use the 24-hour clock.
QJsonValue timeValue(const std::optional<QTime>& time) {
    return time ? QJsonValue(time->toString(QStringLiteral("HH:mm:ss"))) : QJsonValue();
}

// Upper-case hex with no separators: {0x0A, 0x1F} gives "0A1F".
template <std::size_t N> QString hexText(const std::array<std::uint8_t, N>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(N)).toHex().toUpper();
}

// Any code that powerEvent does not report as On is named "off".
QString powerEventName(std::uint8_t code) {
    return powerEvent(code) == PowerEvent::On ? QStringLiteral("on") : QStringLiteral("off");
}

// CoverEvent::Error breaks out of the switch, as does any value without a case, and both are named
// "error".
QString coverEventName(std::uint8_t code) {
    switch (coverEvent(code)) {
    case CoverEvent::Opened:
        return QStringLiteral("open");
    case CoverEvent::Closed:
        return QStringLiteral("close");
    case CoverEvent::Opened1:
        return QStringLiteral("open1");
    case CoverEvent::Closed1:
        return QStringLiteral("close1");
    case CoverEvent::Error:
        break;
    }
    return QStringLiteral("error");
}

// The journal's own function supplies the name, while "code" and "raw" keep the record's bytes so
// the name can be checked against them.
QJsonObject eventRecordJson(int record, const JournalEventRecord& event,
                            QString (*eventName)(std::uint8_t)) {
    return {
        {QStringLiteral("record"), record},
        {QStringLiteral("event"), eventName(event.code)},
        {QStringLiteral("code"), int(event.code)},
        {QStringLiteral("date"), dateValue(stampDate(event.stamp))},
        {QStringLiteral("time"), timeValue(stampTime(event.stamp))},
        {QStringLiteral("raw"), hexText(event.encode())},
    };
}

// Gives the codes the record holds alongside the names accepted by its masks, with the three mask
// values taken from those same masks.
QJsonObject commandRecordJson(int record, const JournalCommandRecord& commands) {
    QJsonArray codes;
    for (const std::uint8_t code : commands.commands())
        codes.append(int(code));
    return {
        {QStringLiteral("record"), record},
        {QStringLiteral("date"), dateValue(commands.date())},
        {QStringLiteral("mask_a"), int(commandMaskBits(commands.masks, CommandMask::A))},
        {QStringLiteral("mask_b"), int(commandMaskBits(commands.masks, CommandMask::B))},
        {QStringLiteral("mask_c"), int(commandMaskBits(commands.masks, CommandMask::C))},
        {QStringLiteral("command_codes"), codes},
        {QStringLiteral("commands"),
         QJsonArray::fromStringList(acceptedCommandNames(commands.masks))},
        {QStringLiteral("raw"), hexText(commands.encode())},
    };
}

// The records that arrived go in, even when a later one failed: each is sound on its own and
// carries its number. A journal of which nothing arrived is left out.
StepResult finish(Verdict verdict, QJsonObject& values, const char* key, const QJsonArray& read) {
    if (!read.isEmpty())
        values.insert(QLatin1String(key), read);
    if (verdict != Verdict::Ok)
        return StepResult::failed(verdictText(verdict));
    return {};
}

// Builds one event-journal step. The lambda keeps the key as a pointer, so it must outlive the
// step; every call site passes a string literal.
ReadStep eventJournalStep(const char* handler, JournalKind journal, const char* key,
                          QString (*eventName)(std::uint8_t)) {
    return {handler, MeterTypes::Both,
            [journal, key, eventName](ReadContext& ctx, QJsonObject& values) {
                QJsonArray read;
                const Verdict verdict = readEventJournal(
                    ctx.link, journal, [&](int record, const JournalEventRecord& event) {
                        read.append(eventRecordJson(record, event, eventName));
                    });
                return finish(verdict, values, key, read);
            }};
}

// Formats minutes from midnight as HH:MM. 1440 gives "24:00", the end of the last interval.
QString minutesText(int minutes) {
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Interval n starts at n * MinutesPerProfileInterval minutes. Energy and power come back in tenths
// and are divided by 10.0 to give Wh and W with one decimal place.
QJsonObject intervalJson(int interval, const ProfileRecord& record) {
    const int start = interval * MinutesPerProfileInterval;
    return {
        {QStringLiteral("index"), interval},
        {QStringLiteral("start"), minutesText(start)},
        {QStringLiteral("end"), minutesText(start + MinutesPerProfileInterval)},
        {QStringLiteral("value"), int(record.value)},
        {QStringLiteral("energy_wh"), profileEnergyDeciWh(record.value) / 10.0},
        {QStringLiteral("power_w"), profilePowerDeciW(record.value) / 10.0},
        {QStringLiteral("status"), int(record.status)},
        {QStringLiteral("flagged"), record.flagged()},
    };
}

} // namespace

std::vector<ReadStep> journalReads() {
    return {
        eventJournalStep("Button55Click", JournalKind::Power, "power", powerEventName),
        eventJournalStep("Button73Click", JournalKind::Cover, "cover", coverEventName),
        {"Button74Click", MeterTypes::Both,
         [](ReadContext& ctx, QJsonObject& values) {
             // Collects command records the same way as the event journals, so "commands" holds
             // whatever arrived before a failure.
             QJsonArray read;
             const Verdict verdict = readCommandJournal(
                 ctx.link, [&](int record, const JournalCommandRecord& commands) {
                     read.append(commandRecordJson(record, commands));
                 });
             return finish(verdict, values, "commands", read);
         }},
    };
}

std::vector<ReadStep> profileReads() {
    return {
        {"Button66Click", MeterTypes::Both,
         [](ReadContext& ctx, QJsonObject& values) {
             // The day the page's date picker would hold: the one chosen, else today.
             const QDate day =
                 ctx.profileDate.isValid() ? ctx.profileDate : ctx.clock.localNow().date();
             QJsonArray intervals;
             const Verdict verdict =
                 readProfileBlocks(ctx.link, day, [&](int block, const ProfileBlock& records) {
                     for (int r = 0; r < ProfileRecordsPerBlock; ++r)
                         intervals.append(intervalJson(block * ProfileRecordsPerBlock + r,
                                                       records[std::size_t(r)]));
                 });
             // The date goes in only together with intervals, so a profile with no data leaves out
             // both keys.
             if (!intervals.isEmpty()) {
                 values.insert(QStringLiteral("date"), day.toString(QStringLiteral("yyyy-MM-dd")));
                 values.insert(QStringLiteral("intervals"), intervals);
             }
             // Checked after the values are stored, so intervals read before a failure are kept.
             if (verdict != Verdict::Ok)
                 return StepResult::failed(verdictText(verdict));
             return StepResult{};
         }},
    };
}

} // namespace orvital
