#pragma once

#include "params/meter_page.h"
#include "protocol/addresses.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QGroupBox;
class QLineEdit;

namespace orvital {

// Page "Доступ": the address every exchange goes to, the new network address and the group
// address.
class AccessPage : public MeterPage {
    Q_OBJECT

public:
    explicit AccessPage(PageContext& ctx, QWidget* parent = nullptr);

    std::vector<PageStep> readSteps() override;
    std::vector<PageStep> writeSteps() override;

    QGroupBox* GroupBox8;
    QLineEdit* Edit5; // current address: where every request goes
    QLineEdit* Edit7; // new network address
    QCheckBox* CheckBox18;
    QGroupBox* GroupBox9;
    QLineEdit* Edit12; // group address
    QCheckBox* CheckBox20;

    void Button6Click();  // write the network address (after the operator's yes)
    void Button26Click(); // read the group address
    void Button25Click(); // write the group address

    // Asked before the network address is written: the meter's address now and the new one.
    static QString addressQuestion(MeterAddress current, MeterAddress next);

    // The group address field: empty for none.
    void showGroupAddress(const std::optional<MeterAddress>& address);

    // Blanks and control characters cannot stand at either end of an address.
    static void cleanUp(QLineEdit* edit);
};

} // namespace orvital
