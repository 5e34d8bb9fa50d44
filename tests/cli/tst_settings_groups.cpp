// The table of which settings-file keys feed which write step agrees with the pages: every write
// step of the three settings pages has its group, for the same meter types, and every page key
// of the settings file feeds exactly one group.
#include "cli/settings_groups.h"
#include "files/settings_file.h"
#include "link/meter_link.h"
#include "link/test_clock.h"
#include "params/display_page.h"
#include "params/pulse_limits_page.h"
#include "params/tariff_control_page.h"
#include "sim/virtual_meter.h"
#include "sim/virtual_meter_port.h"
#include "widgets/scripted_dialogs.h"

#include <QtTest>

using namespace orvital;

class TestSettingsGroups : public QObject {
    Q_OBJECT

private slots:
    void tablesMatchThePages() {
        TestClock clock(QDateTime(QDate(2026, 12, 11), QTime(10, 0, 0)));
        VirtualMeter meter(clock);
        VirtualMeterPort port(meter, clock);
        MeterLink link(port, clock);
        ScriptedDialogs dialogs;
        PageContext context{link, clock, dialogs};
        PulseLimitsPage limits(context);
        DisplayPage display(context);
        TariffControlPage tariffs(context);
        int steps = 0;
        for (MeterPage* page : {static_cast<MeterPage*>(&limits), static_cast<MeterPage*>(&display),
                                static_cast<MeterPage*>(&tariffs)}) {
            for (const PageStep& step : page->writeSteps()) {
                ++steps;
                const cli::SettingsGroup* group = cli::settingsGroupOf(step.handler);
                QVERIFY2(group, step.handler);
                QCOMPARE(QString::fromLatin1(group->page), page->objectName());
                QCOMPARE(group->types, step.types);
            }
        }
        QCOMPARE(steps, int(cli::settingsGroups().size()));
        for (const SettingsFile::Key& key : SettingsFile::Keys) {
            int feeding = 0;
            for (const cli::SettingsGroup& group : cli::settingsGroups())
                if (group.section && QByteArray(group.section) == key.section &&
                    group.keys.contains(QString::fromUtf8(key.key)))
                    ++feeding;
            QCOMPARE(feeding, key.page ? 1 : 0);
        }
    }
};

QTEST_MAIN(TestSettingsGroups)
#include "tst_settings_groups.moc"
