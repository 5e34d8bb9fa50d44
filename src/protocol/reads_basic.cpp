// The reads of the pages "Связь", "Доступ" and "Время" without the window: the same exchanges
// as the pages' read handlers, their values under the names docs/cli-json describes.

#include "link/clock.h"
#include "link/meter_link.h"
#include "protocol/addresses.h"
#include "protocol/clock.h"
#include "protocol/page_reads.h"

#include <QString>

#include <memory>
#include <optional>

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

// The meter's clock as the clock step read it, with the PC's time as its reply came in. The
// drift needs the season flag as well, which the page reads last; the season step works it out
// from this.
struct ClockSample {
    ClockRecord record;
    QDateTime pcAt;
};
using SharedSample = std::shared_ptr<std::optional<ClockSample>>;

// Time and date go in as far as they are sound: a time of day that the bytes do not make is left
// out (the page shows it clamped to its fields without a word), a date that they do not make is
// left out with "TimeDateError!", and the day of the week only when it is the date's.
StepResult readClockStep(ReadContext& ctx, QJsonObject& values,
                         std::optional<ClockSample>& sample) {
    sample.reset();
    const Reply reply = readClock(ctx.link);
    if (!reply)
        return failedExchange(reply);
    const QDateTime pcAt = ctx.clock.localNow();
    const ClockRecord record = ClockRecord::decode(reply);
    // A wrong day of the week does not make the date and time less sound for the drift.
    if (record.date().isValid() && record.time().isValid())
        sample = ClockSample{record, pcAt};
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

StepResult readSeasonStep(ReadContext& ctx, QJsonObject& values,
                          const std::optional<ClockSample>& sample) {
    const Reply reply = readSeason(ctx.link);
    if (!reply)
        return failedExchange(reply);
    const bool automatic = SeasonSwitching::decode(reply).automatic();
    values.insert(QStringLiteral("season"),
                  automatic ? QStringLiteral("auto") : QStringLiteral("none"));
    if (sample)
        if (const auto drift = ClockDrift::of(sample->record, automatic, sample->pcAt))
            values.insert(QStringLiteral("drift_s"), QJsonValue(*drift));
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
    // One sample per set of steps: each meter's page read takes a set of its own.
    const SharedSample sample = std::make_shared<std::optional<ClockSample>>();
    return {
        {"Button7Click", MeterTypes::Both,
         [sample](ReadContext& ctx, QJsonObject& values) {
             return readClockStep(ctx, values, *sample);
         }},
        {"Button32Click", MeterTypes::Both, readCorrectionStep},
        {"Button9Click", MeterTypes::Both,
         [sample](ReadContext& ctx, QJsonObject& values) {
             return readSeasonStep(ctx, values, *sample);
         }},
    };
}

} // namespace orvital
