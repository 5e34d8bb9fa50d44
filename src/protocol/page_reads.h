#pragma once

#include "protocol/meter_types.h"

#include <QDate>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <span>
#include <vector>

namespace orvital {

class Clock;
class MeterLink;

// What a read step works with: the link (address, timing and verdicts as the window's), the
// clock, and what the operator chose for the read.
struct ReadContext {
    MeterLink& link;
    Clock& clock;
    int meterType = 513;
    QDate profileDate; // the day of the power profile; invalid: today by the clock
};

// How one read step ended: ok, or the text that says why not (the exchange's verdict text or a
// page's own message such as "TimeDateError!").
struct StepResult {
    bool ok = true;
    QString message;

    static StepResult failed(const QString& text) { return {false, text}; }
};

// One step of a page's "Чтение из счётчика" without the window: the handler whose exchanges it
// makes (the same bytes on the line, in the same order), the meter types it runs for, and what it
// puts into the page's values under their documented names. A step that fails leaves out the
// values it could not read.
struct ReadStep {
    const char* handler;
    MeterTypes types;
    std::function<StepResult(ReadContext&, QJsonObject& values)> run;

    bool runsFor(int meterType) const { return runsForType(types, meterType); }
};

// The read steps of each page, in the order of the page's own readSteps().
std::vector<ReadStep> connectionReads();
std::vector<ReadStep> accessReads();
std::vector<ReadStep> timeReads();
std::vector<ReadStep> readingsReads();
std::vector<ReadStep> scheduleReads(); // all twelve months, January first
std::vector<ReadStep> holidayReads();
std::vector<ReadStep> limitsReads();
std::vector<ReadStep> displayReads();
std::vector<ReadStep> tariffReads();
std::vector<ReadStep> serviceReads();
std::vector<ReadStep> maximaReads();
std::vector<ReadStep> journalReads();
std::vector<ReadStep> profileReads();

} // namespace orvital
