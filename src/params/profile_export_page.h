#pragma once

#include "params/meter_page.h"

#include <QWidget>

class QCheckBox;

namespace orvital {

// The page "Отчёт по профилю мощности": whether the header button "Сохранение в файл" exports
// the power profile of the past month. Nothing here talks to the meter by itself.
class ProfileExportPage : public MeterPage {
    Q_OBJECT

public:
    explicit ProfileExportPage(PageContext& ctx, QWidget* parent = nullptr);

    QCheckBox* CheckBox51 = nullptr; // "Профиль мощности"
};

} // namespace orvital
