#pragma once

#include "params/page_context.h"
#include "protocol/exchange_plan.h"
#include "protocol/meter_types.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace orvital {

// One handler of a page-wide read or write: the handler's form name (for the tests and the
// exchange trace), the meter types it runs for, for the steps that depend on a tick box
// (CheckBox18, CheckBox20), the condition, and the exchanges it makes when they all succeed
// (for the progress box's time left; a test holds it against the line).
struct PageStep {
    const char* handler;
    MeterTypes types;
    std::function<void()> run;
    std::function<bool()> when = {};
    std::vector<ExchangePlan> plan = {};

    bool runsFor(int meterType) const { return runsForType(types, meterType); }
};

// A page of the window: its controls and handlers, and what the header buttons "Чтение из
// счётчика" and "Запись в счётчик" run on it, in order. The window iterates these; it knows no
// page's handlers.
class MeterPage : public QWidget {
    Q_OBJECT

public:
    explicit MeterPage(PageContext& ctx, QWidget* parent = nullptr) : QWidget(parent), ctx_(ctx) {}

    virtual std::vector<PageStep> readSteps() { return {}; }
    virtual std::vector<PageStep> writeSteps() { return {}; }
    // Shows and hides what the meter type decides (ctx().meterType); run at start-up, after
    // the meter type is read, and again whenever the operator switches the type.
    virtual void applyMeterType() {}

    PageContext& ctx() const { return ctx_; }

protected:
    PageContext& ctx_;
};

} // namespace orvital
