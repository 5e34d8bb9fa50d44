// The reads of the pages "Связь", "Доступ" and "Время" without the window: the same exchanges
// as the pages' read handlers, their values under the names docs/cli-json describes.

#include "link/meter_link.h"
#include "protocol/addresses.h"
#include "protocol/clock.h"
#include "protocol/page_reads.h"

#include <QString>

namespace orvital {

namespace {

// The clock page's own messages, as the page shows them.
const QString TimeDateErrorText = QStringLiteral("TimeDateError!");
const QString WrongWeekdayText = QStringLiteral("Неверный день недели!");

StepResult failedExchange(const Reply& reply) {
    return StepResult::failed(verdictText(reply.verdict()));
}

StepResult readTimeoutStep(ReadContext& ctx, QJsonObject& values) {
    const Reply reply = readTimeout(ctx.link);
    if (!reply)
        return failedExchange(reply);
    values.insert(QStringLiteral("timeout"), int(TimeoutSetting::decode(reply).value));
    return {};
}

StepResult readGroupAddressStep(ReadContext& ctx, QJsonObject& values) {
    const Reply reply = readGroupAddress(ctx.link);
    if (!reply)
        return failedExchange(reply);
    values.insert(QStringLiteral("group_address"), MeterAddress::decode(reply).value);
    return {};
}

// Time and date go in as far as they are sound: a time of day that the bytes do not make is left
// out (the page shows it clamped to its fields without a word), a date that they do not make is
// left out with "TimeDateError!", and the day of the week only when it is the date's.
StepResult readClockStep(ReadContext& ctx, QJsonObject& values) {
    const Reply reply = readClock(ctx.link);
    if (!reply)
        return failedExchange(reply);
    const ClockRecord record = ClockRecord::decode(reply);
    if (const QTime time = record.time(); time.isValid())
        values.insert(QStringLiteral("time"), time.toString(QStringLiteral("hh:mm:ss")));
    const QDate date = record.date();
    if (!date.isValid())
        return StepResult::failed(TimeDateErrorText);
    values.insert(QStringLiteral("date"), date.toString(Qt::ISODate));
    if (!record.weekdayMatches())
        return StepResult::failed(WrongWeekdayText);
    values.insert(QStringLiteral("weekday"), record.weekday);
    return {};
}

QString correctionState(const CorrectionLimit& limit) {
    if (limit.forbidden())
        return QStringLiteral("forbidden");
    return limit.valid() ? QStringLiteral("allowed") : QStringLiteral("invalid");
}

StepResult readCorrectionStep(ReadContext& ctx, QJsonObject& values) {
    const Reply reply = readCorrectionLimit(ctx.link);
    if (!reply)
        return failedExchange(reply);
    const CorrectionLimit limit = CorrectionLimit::decode(reply);
    values.insert(QStringLiteral("correction"), correctionState(limit));
    values.insert(QStringLiteral("correction_limit"), int(limit.value));
    return {};
}

StepResult readSeasonStep(ReadContext& ctx, QJsonObject& values) {
    const Reply reply = readSeason(ctx.link);
    if (!reply)
        return failedExchange(reply);
    values.insert(QStringLiteral("season"), SeasonSwitching::decode(reply).automatic()
                                                ? QStringLiteral("auto")
                                                : QStringLiteral("none"));
    return {};
}

} // namespace

std::vector<ReadStep> connectionReads() {
    return {{"Button75Click", MeterTypes::Both, readTimeoutStep}};
}

std::vector<ReadStep> accessReads() {
    return {{"Button26Click", MeterTypes::Both, readGroupAddressStep}};
}

std::vector<ReadStep> timeReads() {
    return {
        {"Button7Click", MeterTypes::Both, readClockStep},
        {"Button32Click", MeterTypes::Both, readCorrectionStep},
        {"Button9Click", MeterTypes::Both, readSeasonStep},
    };
}

} // namespace orvital
