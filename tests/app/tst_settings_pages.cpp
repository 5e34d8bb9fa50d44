// The settings and readings pages in the whole window: what the first start shows, what the
// header buttons send on each page for each meter type, and the settings file through the
// header file buttons.
#include "base/cp1251.h"
#include "params/display_page.h"
#include "params/pulse_limits_page.h"
#include "params/tariff_control_page.h"
#include "widgets/radio_group.h"
#include "widgets/spin_edit.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace orvital;
using test::Window;

namespace {

// Command bytes of the frames the meter received, in order.
QString commands(const Window& w) {
    QStringList bytes;
    for (const QString& frame : w.requests())
        bytes << frame.section(QLatin1Char(' '), 4, 4);
    return bytes.join(QLatin1Char(' '));
}

void startAs(Window& w, int meterType) {
    w.writeFile(QStringLiteral("Nastr.txt"),
                cp1251::encode(
                    QStringLiteral("[Настройки программы]\r\nТип счётчика=%1\r\n").arg(meterType)));
    w.start();
}

template <class T> T* child(const TMainForm& form, const char* name) {
    return form.findChild<T*>(QString::fromLatin1(name));
}

} // namespace

class TestSettingsPages : public QObject {
    Q_OBJECT

private slots:
    void firstStartShowsTheNewFile() {
        Window w;
        auto& form = w.start();
        QVERIFY(w.errors().isEmpty());
        auto* pulse = child<PulseLimitsPage>(form, "TabSheet9");
        QCOMPARE(pulse->RadioGroup2->itemIndex(), 0);
        QCOMPARE(pulse->Edit14->text(), QStringLiteral("0000"));
        QCOMPARE(pulse->Edit15->text(), QStringLiteral("0000"));
        QCOMPARE(child<TariffControlPage>(form, "TabSheet6")->RadioGroup3->itemIndex(), 0);
        auto* display = child<DisplayPage>(form, "TabSheet11");
        QString ticked;
        for (const QCheckBox* box : display->mainMaskBoxes())
            if (box->isChecked())
                ticked += box->text() + u' ';
        QCOMPARE(ticked, QStringLiteral("Тариф 1 Сумма Мощность Время Дата "));
        for (const SpinEdit* time :
             {display->SpinEdit9, display->SpinEdit11, display->SpinEdit12, display->SpinEdit13})
            QCOMPARE(time->value(), 10);
    }

    void startUpReadsTheStoredValues() {
        Window w;
        w.writeFile(QStringLiteral("Nastr.txt"),
                    cp1251::encode(QStringLiteral(
                        "[Импульсный выход и лимиты]\r\nФункция выхода=2\r\nЛимит мощности=77\r\n"
                        "[Управление тарифами]\r\nКоличество тарифов=0\r\n")));
        auto& form = w.start();
        auto* pulse = child<PulseLimitsPage>(form, "TabSheet9");
        QCOMPARE(pulse->RadioGroup2->itemIndex(), 2);
        QCOMPARE(pulse->Edit14->text(), QStringLiteral("77"));
        QCOMPARE(pulse->Edit15->text(), QStringLiteral("0000"));
        QCOMPARE(child<TariffControlPage>(form, "TabSheet6")->RadioGroup3->itemIndex(), -1);
    }

    // The groups of the pulse page that depend on the meter type share one place: exactly one
    // of "Лимит энергии за месяц" and "Лимиты энергии" is shown.
    void pulsePageFollowsTheMeterType_data() {
        QTest::addColumn<int>("type");
        QTest::newRow("512") << 512;
        QTest::newRow("513") << 513;
    }
    void pulsePageFollowsTheMeterType() {
        QFETCH(int, type);
        Window w;
        startAs(w, type);
        w.showPage(6);
        w.form->show();
        auto* pulse = child<PulseLimitsPage>(*w.form, "TabSheet9");
        QStringList shown;
        for (const QGroupBox* group : pulse->findChildren<QGroupBox*>())
            if (group->isVisible() && (group->title() == QStringLiteral("Лимит энергии за месяц") ||
                                       group->title() == QStringLiteral("Лимиты энергии")))
                shown << group->title();
        QCOMPARE(shown, QStringList{type == 513 ? QStringLiteral("Лимиты энергии")
                                                : QStringLiteral("Лимит энергии за месяц")});
    }

    // The header buttons on each page: the commands on the line, by meter type. The write runs
    // after the read, so every group holds what the meter sent.
    void headerButtonsRunThePageSteps_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("write");
        const QString readings = QStringLiteral("27") + QStringLiteral(" 32").repeated(12);
        for (int type : {512, 513}) {
            QTest::addRow("readings %d", type) << type << 3 << readings << QString();
            QTest::addRow("tariffs %d", type) << type << 8 << "2e"
                                              << "0a";
        }
        QTest::newRow("display 512") << 512 << 7 << "2a 67 6a"
                                     << "09 0d 70";
        QTest::newRow("display 513") << 513 << 7 << "2a 67 6a 6f"
                                     << "09 0d 70 73";
        QTest::newRow("pulse 512") << 512 << 6 << "2d 22 23 68"
                                   << "07 03 04 0f";
        // The per-tariff limits are written only once the write switch is set.
        QTest::newRow("pulse 513") << 513 << 6 << "2d 22 68 6e 6d"
                                   << "07 03 0f 71";
    }
    void headerButtonsRunThePageSteps() {
        QFETCH(int, type);
        QFETCH(int, page);
        Window w;
        startAs(w, type);
        w.showPage(page);
        w.meter.clearRequests();
        w.form->BitBtn1Click();
        QTEST(commands(w), "read");
        QCOMPARE(w.status(), QStringLiteral("Обмен состоялся"));
        w.meter.clearRequests();
        if (w.form->BitBtn2->isEnabled())
            w.form->BitBtn2Click();
        QTEST(commands(w), "write");
        QVERIFY(w.errors().isEmpty());
    }

    // "Сохранение в файл" and "Загрузка из файла" on the pulse page go to the settings file.
    void headerFileButtonsOnThePulsePage() {
        Window w;
        auto& form = w.start();
        w.showPage(6);
        auto* pulse = child<PulseLimitsPage>(form, "TabSheet9");
        pulse->Edit14->setText(QStringLiteral("0150"));
        const QString chosen = w.path(QStringLiteral("prepared.txt"));
        w.dialogs.queueFileAnswer(chosen);
        form.SpeedButton2Click();
        QCOMPARE(w.readFile(QStringLiteral("prepared.txt")),
                 cp1251::encode(QStringLiteral("[Импульсный выход и лимиты]\r\nФункция "
                                               "выхода=0\r\nЛимит мощности=0150\r\n"
                                               "Лимит энергии за месяц=0000\r\n")));
        pulse->Edit14->setText(QStringLiteral("1"));
        w.dialogs.queueFileAnswer(chosen);
        form.SpeedButton1Click();
        QCOMPARE(pulse->Edit14->text(), QStringLiteral("0150"));
        QVERIFY(w.errors().isEmpty());
    }
};

QTEST_MAIN(TestSettingsPages)
#include "tst_settings_pages.moc"
