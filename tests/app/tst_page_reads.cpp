// The read steps without the window against the window's own page-wide reads: for every page,
// meter type and line (answering or silent), the same frames on the line in the same order, so
// the command line reads a meter exactly as the operator's "Чтение из счётчика" does.

#include "base/cp1251.h"
#include "params/access_page.h"
#include "params/connection_page.h"
#include "params/schedule_page.h"
#include "protocol/page_set.h"
#include "widgets/drop_down_combo_box.h"
#include "widgets/spin_edit.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using namespace orvital;
using namespace orvital::test;

namespace {

constexpr int SchedulePageIndex = 4;

QStringList hexFrames(const std::vector<QByteArray>& frames) {
    QStringList out;
    for (const QByteArray& frame : frames)
        out << QString::fromLatin1(frame.toHex(' '));
    return out;
}

} // namespace

class TstPageReads : public QObject {
    Q_OBJECT

private slots:
    void sameFramesAsTheWindow_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("meterType");
        QTest::addColumn<bool>("silent");
        for (int index = 0; index < int(pageSet().size()); ++index) {
            if (pageSet()[index].reads == nullptr)
                continue;
            for (const int type : {512, 513})
                for (const bool silent : {false, true})
                    QTest::addRow("%s %d%s", pageSet()[index].cliName, type,
                                  silent ? " silent" : "")
                        << index << type << silent;
        }
    }
    void sameFramesAsTheWindow() {
        QFETCH(int, page);
        QFETCH(int, meterType);
        QFETCH(bool, silent);
        const VirtualMeterPort::Options line{.fault = silent ? VirtualMeterPort::Fault::Silent
                                                             : VirtualMeterPort::Fault::None};

        Window w;
        w.writeFile(
            QStringLiteral("Nastr.txt"),
            cp1251::encode(
                QStringLiteral("[Настройки программы]\r\nТип счётчика=%1\r\n").arg(meterType)));
        w.start();
        QCOMPARE(w.form->MeterType, meterType);
        w.showPage(page);
        w.port.setOptions(line);
        w.meter.clearRequests();
        if (page == SchedulePageIndex) {
            // The window reads the month shown; the command line reads them all in turn.
            auto* schedule = w.form->findChild<SchedulePage*>();
            for (int month = 0; month < SchedulePage::Months; ++month) {
                schedule->ComboBox6->setCurrentIndex(month);
                schedule->ComboBox6Change();
                w.form->BitBtn1Click();
            }
        } else {
            w.form->BitBtn1Click();
        }
        const QStringList window = hexFrames(w.meter.requests());
        QVERIFY(!window.isEmpty());

        // The same line settings as the window's, on a meter of its own in the same state.
        TestClock clock{w.clock.localNow()};
        VirtualMeter meter{clock};
        VirtualMeterPort port{meter, clock};
        port.open(VirtualMeterPort::DeviceName);
        port.setOptions(line);
        auto* connection = w.form->findChild<ConnectionPage*>();
        const QString address = w.form->findChild<AccessPage*>()->Edit5->text();
        const int timeout = connection->SpinEdit14->value();
        const int speed = connection->SpeedIndex;
        MeterLink link(port, clock);
        link.setWiring({[&] { return address; },
                        [&] { return timeout; },
                        [] { return false; },
                        [&] { return speed; },
                        {}});
        ReadContext context{link, clock, meterType, {}};
        int failed = 0;
        for (const ReadStep& step : pageSet()[page].reads()) {
            if (!step.runsFor(meterType))
                continue;
            QJsonObject values;
            const StepResult result = step.run(context, values);
            failed += result.ok ? 0 : 1;
            if (!result.ok)
                QVERIFY2(!result.message.isEmpty(), step.handler);
            if (silent)
                QVERIFY2(values.isEmpty(), step.handler);
        }
        QCOMPARE(hexFrames(meter.requests()), window);
        QCOMPARE(failed > 0, silent);
    }
};

QTEST_MAIN(TstPageReads)
#include "tst_page_reads.moc"
