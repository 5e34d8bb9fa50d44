#include "cli/read_fills.h"

namespace orvital::cli {

namespace {

struct ReadFill {
    const char* handler;
    QStringList controls;
};

// Every read handler of the pages a read can name, with what it sets on success. Controls a
// handler resets before its exchange (Edit12, Edit8, the service labels) are here too: after a
// failure they hold the reset text, not a value.
const ReadFill Fills[] = {
    // "Связь", "Доступ"
    {"Button75Click", {"SpinEdit14"}},
    {"Button26Click", {"Edit12"}},
    // "Время"
    {"Button7Click",
     {"SpinEdit5", "SpinEdit4", "SpinEdit3", "SpinEdit1", "SpinEdit2", "Calendar1"}},
    {"Button32Click", {"ComboBox8"}},
    {"Button9Click", {"ComboBox1"}},
    // "Показания"
    {"Button21Click", {"StringGrid3"}},
    {"Button53Click", {"StringGrid4"}},
    // "Тарифное расписание" (the month shown), "Праздники"
    {"Button12Click", {"StringGrid1"}},
    {"Button4Click", {"StringGrid2", "StringGrid5"}},
    // "Импульсный выход и лимиты"
    {"Button22Click", {"RadioGroup2"}},
    {"Button28Click", {"Edit14"}},
    {"Button30Click", {"Edit15"}},
    {"Button57Click", {"SpinEdit16", "SpinEdit17", "CheckBox22", "CheckBox23"}},
    {"Button67Click", {"StringGrid8"}},
    {"Button69Click", {"RadioGroup1"}},
    // "Циклическая индикация"
    {"Button35Click",
     {"CheckBox3", "CheckBox4", "CheckBox5", "CheckBox6", "CheckBox7", "CheckBox8", "CheckBox9",
      "CheckBox10"}},
    {"Button51Click", {"SpinEdit9", "SpinEdit11", "SpinEdit12", "SpinEdit13"}},
    {"Button62Click",
     {"CheckBox27", "CheckBox28", "CheckBox29", "CheckBox30", "CheckBox31", "CheckBox32",
      "CheckBox33", "CheckBox34", "SpinEdit18"}},
    {"Button71Click", {"CheckBox35"}},
    // "Управление тарифами"
    {"Button39Click", {"RadioGroup3"}},
    // "Сервис"
    {"Button14Click", {"Label21", "Label14", "Edit8"}},
    {"Button42Click", {"Label16", "Label17", "Label19", "Label24"}},
    {"Button27Click", {"Label63", "Label64", "Label65", "Label62"}},
    {"Button49Click", {"Edit1"}},
    {"Button34Click", {"Edit16"}},
    {"Button61Click", {"Edit24", "Edit23"}},
    {"Button65Click", {"Label55"}},
    // "Максимумы"
    {"Button59Click", {"Edit11", "Edit18", "Edit19", "Edit20", "Edit21", "Edit22"}},
    // "Журнал событий": the command journal's dates and the list of one date's commands
    {"Button55Click", {"StringGrid6"}},
    {"Button73Click", {"StringGrid9"}},
    {"Button74Click", {"StringGrid10", "StringGrid11"}},
    // "Профиль мощности"
    {"Button66Click", {"StringGrid7"}},
};

// The form name of a shown value: a grid row "StringGrid4[ Январь]" belongs to its grid.
QString controlOf(const QString& shownName) {
    const qsizetype bracket = shownName.indexOf(u'[');
    return bracket < 0 ? shownName : shownName.left(bracket);
}

} // namespace

const QStringList* controlsFilledBy(const QString& handler) {
    for (const ReadFill& fill : Fills)
        if (handler == QLatin1String(fill.handler))
            return &fill.controls;
    return nullptr;
}

QList<ShownValue> readValues(const QList<ShownValue>& shown, const QStringList& unread,
                             bool anySucceeded) {
    if (!anySucceeded)
        return {};
    QStringList dropped;
    for (const QString& handler : unread) {
        const QStringList* controls = controlsFilledBy(handler);
        if (controls == nullptr)
            return {};
        dropped << *controls;
    }
    QList<ShownValue> kept;
    for (const ShownValue& value : shown)
        if (!dropped.contains(controlOf(value.first)))
            kept << value;
    return kept;
}

} // namespace orvital::cli
