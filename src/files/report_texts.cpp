// The value texts of the parameter report, its own where they differ from the pages'.
#include "files/report_texts.h"

#include "link/frame.h"

namespace orvital::report {

QString hex2(std::uint8_t b) {
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString bcdTwoDigits(std::uint8_t b) {
    return twoDigits(HexToInt(b));
}

QString padded(QString text, int width) {
    while (text.size() < width)
        text += u' ';
    return text;
}

// A reading in units of 10 Wh as the report writes it: Wh, eight digits and more.
QString readingText(long long tensOfWh) {
    return QStringLiteral(" %1").arg(tensOfWh, 8, 10, QLatin1Char('0')) + QStringLiteral("0 Вт*ч");
}

const MaximumKind MaximumKinds[MaximumQuantities] = {
    {"Максимум напряжения", "Максимум напряжения сбрасываемый", 3, " В "},
    {"Максимум тока", "Максимум тока сбрасываемый", 2, " А "},
    {"Максимум мощности", "Максимум мощности сбрасываемый", 2, " кВт "},
};

// The value's four digits as sent, the comma where the quantity's unit puts it, then the stamp.
QString maximumText(const MaximumKind& kind, const MaximumRecord& record) {
    const QString digits = hex2(record.high) + hex2(record.low);
    const auto& at = record.at.bytes;
    return u' ' + digits.left(kind.integerDigits) + u',' + digits.mid(kind.integerDigits) +
           QString::fromUtf8(kind.unit) + bcdTwoDigits(at[0]) + u':' + bcdTwoDigits(at[1]) + u':' +
           bcdTwoDigits(at[2]) + u' ' + bcdTwoDigits(at[3]) + u'.' + bcdTwoDigits(at[4]) + u'.' +
           bcdTwoDigits(at[5]);
}

// The report's own event names; the journal page's are shorter.
const char* const CoverEvents[] = {
    "Открытие крышки счётчика",
    "Закрытие крышки счётчика",
    "Открытие крышки клеммной колодки",
    "Закрытие крышки клеммной колодки",
};

QString powerEventName(std::uint8_t code) {
    return powerEvent(code) == PowerEvent::On ? QStringLiteral("Вкл. ") : QStringLiteral("Выкл.");
}

QString coverEventName(std::uint8_t code) {
    const CoverEvent event = coverEvent(code);
    return event == CoverEvent::Error ? QStringLiteral("Ошибка")
                                      : QString::fromUtf8(CoverEvents[int(event)]);
}

QString pulseFunctionName(const PulseOutput& output) {
    const auto function = output.function();
    if (!function)
        return QString();
    switch (*function) {
    case PulseFunction::Pulses5000:
        return QStringLiteral("5000 имп./кВт*ч");
    case PulseFunction::Pulses10000:
        return QStringLiteral("10000 имп./кВт");
    case PulseFunction::ClockCalibration:
        return QStringLiteral("Калибровка часов");
    case PulseFunction::LoadControl:
        return QStringLiteral("Управление нагрузкой");
    }
    return QString();
}

QString tariffLimitText(const TariffLimit& limit) {
    const QString state = limit.state == TariffLimitState::Off        ? QStringLiteral("Выкл.")
                          : limit.state == TariffLimitState::Exceeded ? QStringLiteral("Превыш.")
                                                                      : QStringLiteral("Вкл.");
    return QStringLiteral(" %1 кВт*ч ").arg(limit.energyKwh, 6, 10, QLatin1Char('0')) + state;
}

// Names of the display bits as the report writes them (the T of the tariffs is Latin).
const char* const MainDisplayNames[] = {"T1",     " T2",       " T3",    " T4",
                                        " Сумма", " Мощность", " Время", " Дата"};
const char* const AdditionalDisplayNames[] = {" T. расписание", " Напр., ток",   " Максимумы",
                                              " Лим. мощности", " Лим. энергии", " Нар. счётчика",
                                              " Нар. батареи"};

QString displayNames(const MaskBits& main, const MaskBits& additional) {
    QString text;
    for (int bit = 0; bit < 8; ++bit)
        if (main[std::size_t(bit)])
            text += QString::fromUtf8(MainDisplayNames[bit]);
    // Bit 0 of the additional byte joins the names collected so far; bit 7 names nothing.
    for (int bit = 0; bit < 7; ++bit)
        if (additional[std::size_t(bit)])
            text += QString::fromUtf8(AdditionalDisplayNames[bit]);
    return text;
}

// Places of a loop that failed, as ranges: "3, 12–63".
QString ranges(const QList<int>& places) {
    QStringList parts;
    for (qsizetype i = 0; i < places.size();) {
        qsizetype j = i;
        while (j + 1 < places.size() && places[j + 1] == places[j] + 1)
            ++j;
        parts << (i == j ? QString::number(places[i])
                         : QStringLiteral("%1–%2").arg(places[i]).arg(places[j]));
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

// The part of a group that was not read, or nothing to add when the whole group failed.
QString partsMissing(const QStringList& failed, int parts) {
    return failed.size() == parts ? QString() : failed.join(QStringLiteral(", "));
}

} // namespace orvital::report
