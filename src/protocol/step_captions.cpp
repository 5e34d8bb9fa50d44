/*
 * Maps the handler name of each step of a page-wide read or write to the caption of the group that
 * step touches. This lets a step be named to the operator the way the page labels it. The table is
 * searched by exact name, and a name missing from it is shown as the name itself.
 */
#include "protocol/page_set.h"

#include <cstring>

namespace orvital {

namespace {

// One table row holds a handler name and its caption as narrow string literals; the captions are
// UTF-8 text and are decoded as UTF-8.
struct StepCaption {
    const char* handler;
    const char* caption;
};

// The caption of the group each handler of a page-wide read or write reads or writes, as the
// operator sees it on the page (a group box, a radio group, a check box, a tab).
constexpr StepCaption StepCaptions[] = {
    {"Button75Click", "Тайм-аут"},
    {"Button76Click", "Тайм-аут"},
    {"Button6Click", "Сетевой адрес"},
    {"Button26Click", "Груповой адрес"},
    {"Button25Click", "Груповой адрес"},
    {"Button7Click", "Часы - календарь"},
    {"Button8Click", "Часы - календарь"},
    {"Button32Click", "Коррекция времени"},
    {"Button33Click", "Коррекция времени"},
    {"Button9Click", "Сезонное время"},
    {"Button10Click", "Сезонное время"},
    {"Button21Click", "Показания тарифных аккумуляторов"},
    {"Button53Click", "Показания на начало месяца"},
    {"Button12Click", "Тарифное расписание"},
    {"Button11Click", "Тарифное расписание"},
    {"Button4Click", "Праздники"},
    {"Button13Click", "Праздники"},
    {"Button22Click", "Функция выхода"},
    {"Button23Click", "Функция выхода"},
    {"Button28Click", "Лимит мощности"},
    {"Button29Click", "Лимит мощности"},
    {"Button30Click", "Лимит энергии за месяц"},
    {"Button31Click", "Лимит энергии за месяц"},
    {"Button57Click", "Режим лимита мощности"},
    {"Button58Click", "Режим лимита мощности"},
    {"Button67Click", "Лимиты энергии"},
    {"Button68Click", "Лимиты энергии"},
    {"Button69Click", "Режим функционирования реле"},
    {"Button70Click", "Режим функционирования реле"},
    // One group box "Параметры" holds both masks.
    {"Button35Click", "Параметры (основные)"},
    {"Button36Click", "Параметры (основные)"},
    {"Button51Click", "Время индикации"},
    {"Button50Click", "Время индикации"},
    {"Button62Click", "Параметры (дополнительные)"},
    {"Button63Click", "Параметры (дополнительные)"},
    {"Button71Click", "Индикация под батарейкой"},
    {"Button72Click", "Индикация под батарейкой"},
    {"Button39Click", "Кол-во тарифов"},
    {"Button40Click", "Кол-во тарифов"},
    {"Button14Click", "Версия и серийный номер"},
    {"Button42Click", "Время вкл./выкл. и крышки"},
    {"Button27Click", "Параметры сети"},
    {"Button49Click", "Дата выпуска"},
    {"Button34Click", "Напряжение батареи"},
    {"Button61Click", "Наработка"},
    {"Button65Click", "Дата параметризации"},
    {"Button59Click", "Максимумы"},
    {"Button60Click", "Сброс максимумов"},
    {"Button55Click", "Журнал включения/выключения"},
    {"Button73Click", "Журнал открытия/закрытия крышки"},
    {"Button74Click", "Журнал команд"},
    {"Button66Click", "Профиль мощности"},
};

} // namespace

// Does a linear strcmp search over the table. Every handler name in the table appears once, so the
// first match is the only match. Several handlers share one caption, so a caption does not
// identify its handler. handler must be a null-terminated string.
QString stepCaption(const char* handler) {
    for (const StepCaption& row : StepCaptions)
        if (std::strcmp(row.handler, handler) == 0)
            return QString::fromUtf8(row.caption);
    // An unknown handler falls back to its own name, read as Latin-1, so the step still gets a
    // label instead of a blank.
    return QString::fromLatin1(handler);
}

} // namespace orvital
