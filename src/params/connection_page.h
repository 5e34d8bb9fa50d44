#pragma once

#include "params/meter_page.h"

#include <QComboBox>
#include <QWidget>

#include <memory>

class QCheckBox;
class QGroupBox;

namespace orvital {

class SpinEdit;
class SystemPorts;

// The port selector: the eight standard items first, whose positions "Brenvik.ini" stores, then,
// each time the list opens, the serial ports the system has right now and the virtual meter.
// The list opens wide enough for its longest line; a port's description follows its name there.
class PortSelector : public QComboBox {
    Q_OBJECT

public:
    // The item role holding what the system says a port is.
    static constexpr int DescriptionRole = Qt::UserRole + 1;

    explicit PortSelector(QWidget* parent = nullptr);

    // Where the list takes the present ports from; nullptr lists only the standard items and the
    // virtual meter. Not owned.
    void setSystemPorts(const SystemPorts* ports) { systemPorts_ = ports; }
    // Rebuilds the items after the standard ones from the present ports; the text in the field
    // stays as it is.
    void refreshPorts();
    bool popupOpen() const { return popupOpen_; }

    void showPopup() override;
    void hidePopup() override;

private:
    const SystemPorts* systemPorts_ = nullptr;
    bool popupOpen_ = false;
};

// Page "Связь": the port, the line speed, the echo switch and the meter's timeout setting, which
// is also the T of every exchange's timing.
class ConnectionPage : public MeterPage {
    Q_OBJECT

public:
    explicit ConnectionPage(PageContext& ctx, QWidget* parent = nullptr);
    ~ConnectionPage() override;

    std::vector<PageStep> readSteps() override;
    std::vector<PageStep> writeSteps() override;
    // Shows the window's type in the selector, without asking for a switch.
    void applyMeterType() override;

    QGroupBox* GroupBox7;
    PortSelector* ComboBox3; // port (editable: any device name may be typed)
    QComboBox* ComboBox4;    // speed
    SpinEdit* SpinEdit14;    // timeout 0..255
    QCheckBox* CheckBox16;   // echo
    // "Тип счётчика": the items "512" and "513"; shows the window's type, and choosing the other
    // one asks the window to switch (meterTypeChosen).
    QComboBox* MeterTypeBox;

    // Position of the line speed in use in the speed list.
    int SpeedIndex = -1;

    void Button75Click(); // read the timeout setting
    void Button76Click(); // write the timeout setting
    // Port chosen or entered: re-open under the selector's text and pulse DTR.
    void ComboBox3Change();
    // Speed chosen: applied to the open port at once, no re-open.
    void ComboBox4Change();

    // Opens the port named by the selector at the selected speed and pulses DTR (start-up).
    // A port that does not open leaves its name in the status bar as well as in the error box.
    void openSelectedPort();
    // "Порт не открыт: /dev/ttyS1"
    static QString portNotOpenText(const QString& name);

    // The port list asks these for the ports present (the system's own unless a test says
    // otherwise). Not owned; nullptr lists none.
    void setSystemPorts(const SystemPorts* ports);

    // The port as "Brenvik.ini" keeps it: the position among the standard items, or -1 and the
    // name of any other port.
    struct PortChoice {
        int index = -1;
        QString name;
    };
    PortChoice portChoice() const;
    // Puts a stored choice into the selector without opening anything: the standard item at the
    // index, else the stored name (blank when there is none).
    void restorePortChoice(int index, const QString& name);

signals:
    // The operator chose a port from the list, or finished typing a name (Enter, or left the
    // field): the port is to be opened under the selector's text.
    void portTextEdited();
    void speedChosen();
    // The operator chose a type other than the window's: 512 or 513.
    void meterTypeChosen(int meterType);

private:
    void applySelectedSpeed();
    void openPort();
    void pulseDtr();
    void portNameEntered();

    std::unique_ptr<SystemPorts> ownSystemPorts_;
};

} // namespace orvital
