/*
 * Keeps the report groups as a fixed table of check box names and captions in the page's order,
 * and hands the table out as a span over it.
 */
#include "protocol/report_boxes.h"

namespace orvital {

namespace {

// Box numbers skip 51 and 55 to 61. Captions are used exactly as written, including the trailing
// space of "Показания ", so a lookup by caption has to match that.
constexpr ReportGroup Groups[] = {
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

} // namespace

// The span views the static array, so it stays valid for the whole run; it has 28 entries.
std::span<const ReportGroup> reportGroups() {
    return Groups;
}

} // namespace orvital
