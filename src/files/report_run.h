#pragma once

// The parts of the parameter report that its two source files share: one run with its file and
// its outcome, and the groups, each a function of the run.

#include "base/ini_file.h"
#include "files/parameter_report.h"
#include "protocol/request.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace orvital {

class MeterLink;

namespace report {

// Puts the finished groups into the file on a thread of its own, one replace per group in the
// order they were finished, while the next group's exchanges go on: reading, merging, syncing
// and renaming the file take milliseconds (far more on a slow disk or under a virus scanner)
// that would otherwise hold up the line. A failed write is raised at the next group or at the
// end, and nothing more is written after it. Leaving the run by an exception still writes the
// groups finished before it.
class GroupWriter {
public:
    GroupWriter();
    ~GroupWriter();
    GroupWriter(const GroupWriter&) = delete;
    GroupWriter& operator=(const GroupWriter&) = delete;

    void write(IniFile::Batch&& batch);
    // Waits until every group handed over is in the file.
    void finish();

private:
    void raiseFailure();
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<IniFile::Batch> queue_;
    bool writing_ = false;
    bool closing_ = false;
    std::exception_ptr failure_;
    std::thread worker_;
};

// One run of the report.
class Run {
public:
    Run(const ReportSettings& settings, MeterLink& link, ReportTraces& traces, const QString& path);

    ReportOutcome outcome;
    const ReportSettings& settings;
    MeterLink& link;
    ReportTraces& traces;

    bool ticked(const char* box) const;

    void put(const char* section, const QString& key, const QString& value);
    void put(const char* section, const char* key, const QString& value);
    // The group's keys go into the file together once the group is done.
    void commit();
    // Returns once every finished group is in the file; raises what a write raised.
    void finish();

    // Names the group of the box as not read, with what of it was missing.
    void missing(const char* box, const QString& detail = QString());

    // A page's read, run until the exchange succeeds, three runs at most; `before` runs ahead of
    // every run, as the page's handler clears what it is about to read.
    Reply pageRead(const std::function<Reply()>& read,
                   const std::function<void()>& before = nullptr);
    // The report's own exchange, repeated while it fails: the last reply.
    Reply exchange(const std::function<Reply()>& read, int attempts);

private:
    QString path_;
    IniFile::Batch batch_;
    GroupWriter writer_;
};

// The groups, in the order the report is written.
void portName(Run& run);
void lineSpeed(Run& run);
void networkAddress(Run& run);
void groupAddress(Run& run);
void meterTime(Run& run);
void meterDate(Run& run);
void season(Run& run);
void currentReadings(Run& run);
void monthStartReadings(Run& run);
void tariffSchedule(Run& run);
void holidays(Run& run);
void maxima(Run& run);
void powerJournal(Run& run);
void coverJournal(Run& run);
void commandJournal(Run& run);
void pulseOutput(Run& run);
void limits(Run& run);
void powerLimitMode(Run& run);
void relayMode(Run& run);
void displaySettings(Run& run);
void tariffCount(Run& run);
void versionAndSerial(Run& run);
void manufactureDate(Run& run);
void meterHours(Run& run);
void batteryHours(Run& run);
void batteryVoltage(Run& run);
void networkValues(Run& run);
void currentTariff(Run& run);

// The presence check: the meter must answer before anything of its own is asked.
bool meterAnswers(Run& run);

} // namespace report
} // namespace orvital
