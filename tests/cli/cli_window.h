#pragma once

#include "app/main_form.h"
#include "link/test_clock.h"
#include "sim/virtual_meter.h"
#include "sim/virtual_meter_port.h"
#include "widgets/page_control.h"
#include "widgets/scripted_dialogs.h"

#include <QDir>
#include <QPointer>
#include <QTemporaryDir>

#include <memory>

namespace orvital::test {

// The window on its own virtual meter, for what the command line must match: the meter starts
// from the same state as the one behind "virtual" in orvital-cli, and its clock from the moment
// given (the command line runs on the real clock).
struct CliWindow {
    explicit CliWindow(const QDateTime& start) : clock(start), meter(clock), port(meter, clock) {}

    QTemporaryDir folder;
    TestClock clock;
    VirtualMeter meter;
    VirtualMeterPort port;
    ScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> form;

    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }

    TMainForm& start() {
        form = std::make_unique<TMainForm>(AppContext{
            folder.path(), path("config"), port, clock, dialogs, QStringLiteral("virtual"), {}});
        port.setEchoSource(
            [window = QPointer<TMainForm>(form.get())] { return window && window->echoTicked(); });
        return *form;
    }
    void showPage(int index) { form->PageControl1->setActivePageIndex(index); }
    // The frames the meter received since the last call, as hex.
    QStringList takeRequests() {
        QStringList frames;
        for (const QByteArray& frame : meter.requests())
            frames << QString::fromLatin1(frame.toHex(' '));
        meter.clearRequests();
        return frames;
    }
};

} // namespace orvital::test
