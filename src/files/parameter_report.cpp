/*
 * Drives the parameter report. WriteOrder gives the file's order, each group gated by its tick box
 * and split by a presence check. A Run gathers a group's keys in one batch, and commit hands a
 * non-empty batch to GroupWriter. GroupWriter commits batches in order on its own thread while the
 * next group talks to the meter. A failed commit is raised by the next write or finish and drops
 * the batches still queued.
 */
#include "files/parameter_report.h"

#include "files/report_run.h"
#include "link/meter_link.h"

#include <utility>

namespace orvital {

namespace {

// A page read is tried at most this many times, with its before step each time.
constexpr int PageReadRuns = 3;

struct WrittenGroup {
    const char* box; // null: the presence check, which always runs
    void (*write)(report::Run& run);
};

using namespace report;

// Entries after the one with a null box run only once the meter has answered the presence check.
const WrittenGroup WriteOrder[] = {
    {"CheckBox36", portName},
    {"CheckBox37", lineSpeed},
    {"CheckBox38", networkAddress},
    {"CheckBox39", groupAddress},
    {nullptr, nullptr},
    {"CheckBox40", meterTime},
    {"CheckBox41", meterDate},
    {"CheckBox43", season},
    {"CheckBox42", currentReadings},
    {"CheckBox44", monthStartReadings},
    {"CheckBox45", tariffSchedule},
    {"CheckBox46", holidays},
    {"CheckBox47", maxima},
    {"CheckBox49", powerJournal},
    {"CheckBox48", coverJournal},
    {"CheckBox50", commandJournal},
    {"CheckBox52", pulseOutput},
    {"CheckBox53", limits},
    {"CheckBox54", powerLimitMode},
    {"CheckBox71", relayMode},
    {"CheckBox70", displaySettings},
    {"CheckBox69", tariffCount},
    {"CheckBox68", versionAndSerial},
    {"CheckBox67", manufactureDate},
    {"CheckBox66", meterHours},
    {"CheckBox65", batteryHours},
    {"CheckBox64", batteryVoltage},
    {"CheckBox63", networkValues},
    {"CheckBox62", currentTariff},
};

} // namespace

namespace report {

// The worker thread starts here and sleeps on wake_ until a batch is queued or closing_ is set.
GroupWriter::GroupWriter() : worker_([this] { work(); }) {}

// Batches still queued are committed before the worker returns, because work leaves only on an
// empty queue.
GroupWriter::~GroupWriter() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void GroupWriter::write(IniFile::Batch&& batch) {
    std::lock_guard lock(mutex_);
    // An earlier commit's failure is raised before this batch is queued, so the caller learns of
    // it at its next group.
    raiseFailure();
    queue_.push_back(std::move(batch));
    wake_.notify_all();
}

void GroupWriter::finish() {
    std::unique_lock lock(mutex_);
    // writing_ covers the span where the queue is already empty but the last batch is still being
    // committed.
    done_.wait(lock, [this] { return queue_.empty() && !writing_; });
    raiseFailure();
}

void GroupWriter::raiseFailure() {
    // exchange clears failure_, so each failure is raised once.
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
}

void GroupWriter::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
        if (queue_.empty())
            return;
        IniFile::Batch batch = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        // The lock is released during the commit, so write can queue more batches meanwhile.
        lock.unlock();
        std::exception_ptr failure;
        try {
            batch.commit();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        writing_ = false;
        if (failure) {
            failure_ = failure;
            // Batches behind a failed one are dropped; groups committed earlier stay in the file.
            queue_.clear();
        }
        done_.notify_all();
    }
}

Run::Run(const ReportSettings& settings, MeterLink& link, ReportTraces& traces, const QString& path)
    : settings(settings), link(link), traces(traces), path_(path), batch_(path) {}

bool Run::ticked(const char* box) const {
    return settings.boxes.contains(QLatin1String(box));
}

void Run::put(const char* section, const QString& key, const QString& value) {
    batch_.writeString(QString::fromUtf8(section), key, value);
}

void Run::put(const char* section, const char* key, const QString& value) {
    put(section, QString::fromUtf8(key), value);
}

void Run::commit() {
    if (batch_.size() == 0)
        return;
    // Moves the filled batch out and leaves a fresh one for the same path; an empty batch queues
    // nothing.
    writer_.write(std::exchange(batch_, IniFile::Batch(path_)));
}

void Run::finish() {
    writer_.finish();
}

// The name is the caption of the box's report group, with the detail in brackets, for example
// "Журнал команд (записи 12–63)".
void Run::missing(const char* box, const QString& detail) {
    QString name;
    for (const ReportGroup& group : reportGroups())
        if (qstrcmp(group.box, box) == 0)
            name = QString::fromUtf8(group.caption).trimmed();
    if (!detail.isEmpty())
        name += QStringLiteral(" (") + detail + u')';
    outcome.missing << name;
}

Reply Run::pageRead(const std::function<Reply()>& read, const std::function<void()>& before) {
    Reply reply;
    // Stops at the first ok reply; after three failures the last failed reply is returned.
    for (int run = 0; run < PageReadRuns && !reply.ok(); ++run) {
        if (before)
            before();
        reply = read();
    }
    return reply;
}

Reply Run::exchange(const std::function<Reply()>& read, int attempts) {
    Reply reply;
    for (int attempt = 0; attempt < attempts && !reply.ok(); ++attempt)
        reply = read();
    return reply;
}

} // namespace report

QString ReportOutcome::message() const {
    // When the presence check failed, the groups already missed are still named after the abort
    // notice.
    if (!meterAnswered)
        return QStringLiteral("Счётчик не ответил: отчёт прерван.") +
               (missing.isEmpty()
                    ? QString()
                    : QStringLiteral(" Не прочитано: ") + missing.join(QStringLiteral(", ")));
    if (missing.isEmpty())
        return QString();
    return QStringLiteral("Не прочитано: ") + missing.join(QStringLiteral(", "));
}

ReportOutcome writeParameterReport(const ReportSettings& settings, MeterLink& link,
                                   ReportTraces& traces, const QString& path) {
    Run run(settings, link, traces, path);
    for (const WrittenGroup& group : WriteOrder) {
        if (group.box == nullptr) {
            // The meter must answer before anything of its own is asked; what was written of the
            // program's settings stays in the file. A file that cannot be written ends the
            // report here, before the meter is kept busy for nothing.
            run.commit();
            run.finish();
            if (!meterAnswers(run)) {
                run.outcome.meterAnswered = false;
                run.finish();
                return run.outcome;
            }
            continue;
        }
        // An unticked group reads nothing and writes nothing.
        if (!run.ticked(group.box))
            continue;
        group.write(run);
        // Each group goes to the writer as soon as it is written, so the file gets it in one
        // batch.
        run.commit();
    }
    // Waits for the last batch and raises any write failure before the outcome is returned.
    run.finish();
    return run.outcome;
}

} // namespace orvital
