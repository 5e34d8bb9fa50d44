#include "params/report_page.h"

#include <QCheckBox>
#include <QGridLayout>

namespace orvital {

namespace {

struct GroupBox {
    const char* name;
    const char* caption; // the operators' own texts, spelling included
};

// In the order of the page, which is not the order the report is written in.
constexpr GroupBox GroupBoxes[ReportPage::Groups] = {
    {"CheckBox36", "Порт"},
    {"CheckBox37", "Скорость"},
    {"CheckBox38", "Сетевой адрес"},
    {"CheckBox39", "Груповой адрес"},
    {"CheckBox40", "Время"},
    {"CheckBox41", "Дата"},
    {"CheckBox42", "Показания "},
    {"CheckBox43", "Сезонное время"},
    {"CheckBox44", "Показания на начало месяца"},
    {"CheckBox45", "Тарифное расписание"},
    {"CheckBox46", "Праздники"},
    {"CheckBox47", "Максимумы"},
    {"CheckBox48", "Журнал отк./закр."},
    {"CheckBox49", "Журнал вкл. /выкл."},
    {"CheckBox50", "Журнал команд"},
    {"CheckBox52", "Ипульсный выход"},
    {"CheckBox53", "Лимиты"},
    {"CheckBox54", "Режим лимита мощности"},
    {"CheckBox62", "Действующий тариф"},
    {"CheckBox63", "Параметры сети"},
    {"CheckBox64", "Напряжение батареи"},
    {"CheckBox65", "Наработка батареи"},
    {"CheckBox66", "Наработка счётчика"},
    {"CheckBox67", "Дата выпуска"},
    {"CheckBox68", "Версия и серийный номер"},
    {"CheckBox69", "Колличество тарифов"},
    {"CheckBox70", "Циклическая индикация"},
    {"CheckBox71", "Режим реле"},
};

// Two columns hold the longest captions side by side; fourteen rows fill the page's height.
constexpr int Rows = 14;

} // namespace

ReportPage::ReportPage(PageContext& ctx, QWidget* parent) : MeterPage(ctx, parent) {
    setObjectName(QStringLiteral("TabSheet2"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(0);
    for (int i = 0; i < Groups; ++i) {
        auto* check = new QCheckBox(QString::fromUtf8(GroupBoxes[i].caption), this);
        check->setObjectName(QString::fromLatin1(GroupBoxes[i].name));
        check->setChecked(true);
        grid->addWidget(check, i % Rows, i / Rows);
        boxes_[std::size_t(i)] = check;
    }
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(Rows, 1);
}

QCheckBox* ReportPage::box(const char* name) const {
    for (QCheckBox* check : boxes_)
        if (check->objectName() == QLatin1String(name))
            return check;
    return nullptr;
}

} // namespace orvital
