#pragma once

#include "params/meter_page.h"

#include <QWidget>

#include <array>

class QCheckBox;

namespace orvital {

// The page "Отчёт": which groups of the meter's parameters go into the parameter report. The
// header button "Сохранение в файл" writes the report; nothing on this page talks to the meter
// by itself.
class ReportPage : public MeterPage {
    Q_OBJECT

public:
    static constexpr int Groups = 28;

    explicit ReportPage(PageContext& ctx, QWidget* parent = nullptr);

    // The check box of a group by its form name ("CheckBox36" .. "CheckBox71").
    QCheckBox* box(const char* name) const;
    // Every check box, in the order the page shows them.
    const std::array<QCheckBox*, Groups>& boxes() const { return boxes_; }

private:
    std::array<QCheckBox*, Groups> boxes_{};
};

} // namespace orvital
