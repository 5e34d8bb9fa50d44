#include "app/main_form.h"
#include "app/routing_port.h"
#include "app/translations.h"
#include "base/data_folder.h"
#include "link/clock.h"
#include "link/port_settings.h"
#include "link/qt_serial_port.h"
#include "sim/virtual_meter.h"
#include "sim/virtual_meter_port.h"
#include "widgets/qt_dialogs.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPointer>

using namespace orvital;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(TMainForm::ApplicationTitle));
    installQtTranslations(app, QApplication::applicationDirPath());

    QCommandLineParser parser;
    parser.setApplicationDescription(QApplication::applicationName());
    parser.addHelpOption();
    const QCommandLineOption portOption(
        QStringLiteral("port"),
        QStringLiteral(
            "Порт на этот запуск: имя устройства или \"virtual\" (виртуальный счётчик)."),
        QStringLiteral("NAME"));
    parser.addOption(portOption);
    parser.process(app);

    SystemClock clock;
    QtDialogs dialogs(QApplication::applicationName());
    QtSerialPort device;
    VirtualMeter meter(clock);
    VirtualMeterPort virtualPort(meter, clock);
    virtualPort.setOptions({.echo = false, .lineTiming = true});
    RoutingPort port(device, virtualPort);

    // Beside the program while it can write there; an installed copy uses the user's folder.
    AppContext context{
        chooseDataFolder(QDir(QApplication::applicationDirPath()).absolutePath(), userDataFolder()),
        PortSettings::defaultFolder(),
        port,
        clock,
        dialogs,
        parser.value(portOption),
        PortSettings::systemFolder()};
    TMainForm window(context);
    // The demo line echoes exactly when "Эхо" is ticked, as an optical head would.
    virtualPort.setEchoSource(
        [form = QPointer<TMainForm>(&window)] { return form && form->echoTicked(); });
    dialogs.setParentWidget(&window);
    // A logout, a kill or a closed terminal closes the window as its close button does, so the
    // shut-down steps still run and the port settings are saved.
    closeOnTerminationSignals(window);
    window.show();
    return app.exec();
}
