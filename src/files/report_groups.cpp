// The groups of the parameter report: each reads its values through the meter's operations and
// writes them in the report's own texts, which differ from the pages' in places (BCD read where a
// page shows a plain number, longer event names, the version's layout).
#include "files/report_run.h"
#include "files/report_texts.h"

#include "link/meter_link.h"
#include "protocol/display.h"
#include "protocol/holiday_block.h"
#include "protocol/journal_model.h"
#include "protocol/maxima.h"
#include "protocol/pulse_limits.h"
#include "protocol/service_values.h"
#include "protocol/tariff_count.h"

#include <QLocale>

#include <algorithm>

namespace orvital::report {

namespace {

constexpr int OwnAttempts = 5;
constexpr int MonthAttempts = 3;
constexpr int KeyWidth = 9; // month names are padded to this before the tariff or day type

// The clock page's year field holds these years; a date is written as that page shows it.
constexpr int FirstShownYear = 1998;
constexpr int LastShownYear = 2097;

const QString TimeDateErrorText = QStringLiteral("TimeDateError!");
const QString WrongWeekdayText = QStringLiteral("Неверный день недели!");

const QString SpeedTexts[] = {
    QStringLiteral("300"),   QStringLiteral("600"),   QStringLiteral("1200"),
    QStringLiteral("2400"),  QStringLiteral("4800"),  QStringLiteral("9600"),
    QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"),
};

// The month titles of the readings grid, which the month-start keys start with.
const QString ReadingMonthTitles[ReadingMonths] = {
    QStringLiteral(" Январь"),  QStringLiteral(" Февраль"), QStringLiteral(" Март"),
    QStringLiteral(" Апрель"),  QStringLiteral(" Май"),     QStringLiteral(" Июнь"),
    QStringLiteral(" Июль"),    QStringLiteral(" Август"),  QStringLiteral(" Сентябрь"),
    QStringLiteral(" Октябрь"), QStringLiteral(" Ноябрь"),  QStringLiteral(" Декабрь"),
};

// The items of the schedule's month selector, which the schedule keys start with.
const QString ScheduleMonthNames[ScheduleModel::Months] = {
    QStringLiteral("январь"),  QStringLiteral("февраль"), QStringLiteral("март"),
    QStringLiteral("апрель"),  QStringLiteral("май"),     QStringLiteral("июнь"),
    QStringLiteral("июль"),    QStringLiteral("август"),  QStringLiteral("сентябрь"),
    QStringLiteral("октябрь"), QStringLiteral("ноябрь"),  QStringLiteral("декабрь"),
};

// The day-type titles of the schedule grid's rows, which end the schedule keys: the system's
// two-letter weekday names, Sunday first, or the Russian ones where the system has none that
// short; holidays are always "Пр".
QStringList dayTypeTitles() {
    const QLocale locale = QLocale::system();
    QStringList names;
    // Qt counts Monday = 1 .. Sunday = 7.
    for (int day : {7, 1, 2, 3, 4, 5, 6}) {
        QString name = locale.standaloneDayName(day, QLocale::ShortFormat);
        if (name.isEmpty() || name.size() > 2) {
            names.clear();
            for (int dayType = 0; dayType < ScheduleModel::DayTypes - 1; ++dayType)
                names.append(dayTypeAbbreviation(dayType));
            break;
        }
        name[0] = name[0].toUpper();
        names.append(name);
    }
    names.append(dayTypeAbbreviation(ScheduleModel::DayTypes - 1));
    return names;
}

// The clock read of the clock page, as a page read: what came goes to the page, and a broken
// date or a weekday that is not the date's is said in the status as the page says it.
std::optional<ClockRecord> clockRead(Run& run) {
    const Reply reply = run.pageRead([&run] { return readClock(run.link); });
    if (!reply)
        return std::nullopt;
    const ClockRecord record = ClockRecord::decode(reply);
    run.traces.clock(record);
    if (!record.date().isValid())
        run.link.setStatus(TimeDateErrorText);
    else if (!record.weekdayMatches())
        run.link.setStatus(WrongWeekdayText);
    return record;
}

} // namespace

// --- The groups, in the order the report is written ---

void portName(Run& run) {
    run.put("Связь", "Порт", run.settings.port);
}

void lineSpeed(Run& run) {
    const int item = run.settings.speedIndex;
    const bool known = item >= 0 && item < int(std::size(SpeedTexts));
    run.put("Связь", "Скорость", known ? SpeedTexts[item] : QString());
}

void networkAddress(Run& run) {
    run.put("Доступ", "Адрес", run.settings.address);
}

void groupAddress(Run& run) {
    // As the access page's read, which clears the field before each run.
    const Reply reply = run.pageRead([&run] { return readGroupAddress(run.link); },
                                     [&run] { run.traces.groupAddress(std::nullopt); });
    if (!reply)
        return run.missing("CheckBox39");
    const MeterAddress address = MeterAddress::decode(reply);
    run.traces.groupAddress(address);
    run.put("Доступ", "Групповой адрес", QString::number(address.value));
}

bool meterAnswers(Run& run) {
    return run.exchange([&run] { return readOperatingHours(run.link); }, OwnAttempts).ok();
}

void meterTime(Run& run) {
    const auto record = clockRead(run);
    if (!record)
        return run.missing("CheckBox40");
    // The numbers as the bytes give them, whether they make a time of day or not.
    QStringList parts;
    for (int n : {record->hours, record->minutes, record->seconds})
        parts << QString::number(n).rightJustified(2, u'0');
    run.put("Время", "Время", parts.join(u':'));
}

void meterDate(Run& run) {
    const auto record = clockRead(run);
    if (!record)
        return run.missing("CheckBox41");
    std::optional<ShownDate> shown;
    if (record->date().isValid()) {
        // As the clock page shows it: the year within its field, the day within that month.
        const int year = std::clamp(record->year, FirstShownYear, LastShownYear);
        const int day = std::clamp(record->day, 1, QDate(year, record->month, 1).daysInMonth());
        shown = ShownDate{day, record->month, year};
    } else {
        // The page keeps the date it showed before, and that is what it has for the date.
        shown = run.traces.clockPageDate();
    }
    if (!shown)
        return run.missing("CheckBox41");
    run.put("Время", "Дата",
            QString::number(shown->day).rightJustified(2, u'0') + u'.' +
                QString::number(shown->month).rightJustified(2, u'0') + u'.' +
                QString::number(shown->year));
}

void season(Run& run) {
    const Reply reply = run.pageRead([&run] { return readSeason(run.link); });
    if (!reply)
        return run.missing("CheckBox43");
    const SeasonSwitching season = SeasonSwitching::decode(reply);
    run.traces.season(season);
    run.put("Время", "Сезон",
            season.automatic() ? QStringLiteral("Автоматически") : QStringLiteral("Нет"));
}

void currentReadings(Run& run) {
    const Reply reply = run.pageRead([&run] { return readCurrentReadings(run.link); });
    if (!reply)
        return run.missing("CheckBox42");
    const TariffReadings readings = TariffReadings::decode(reply);
    run.traces.currentReadings(readings);
    for (int k = 1; k <= ReadingTariffs; ++k)
        run.put("Показания", QStringLiteral("Всего Т%1").arg(k),
                readingText(readings.tensOfWh[std::size_t(k - 1)]));
}

void monthStartReadings(Run& run) {
    QStringList failed;
    for (int m = 0; m < ReadingMonths; ++m) {
        const Reply reply =
            run.exchange([&run, m] { return readMonthStartReadings(run.link, m); }, MonthAttempts);
        if (!reply) {
            failed << ReadingMonthTitles[m].trimmed();
            continue;
        }
        const TariffReadings readings = TariffReadings::decode(reply);
        run.traces.monthStartReadings(m, readings);
        for (int k = 1; k <= ReadingTariffs; ++k)
            run.put("Показания",
                    padded(ReadingMonthTitles[m], KeyWidth) + QStringLiteral(" Т%1").arg(k),
                    readingText(readings.tensOfWh[std::size_t(k - 1)]));
    }
    if (!failed.isEmpty())
        run.missing("CheckBox44", failed.join(QStringLiteral(", ")));
}

void tariffSchedule(Run& run) {
    const QStringList titles = dayTypeTitles();
    QStringList failed;
    for (int m = 0; m < ScheduleModel::Months; ++m) {
        // Day types the meter does not answer keep what the model holds for this month.
        run.traces.scheduleMonth(m);
        bool whole = true;
        for (int d = 0; d < ScheduleModel::DayTypes; ++d) {
            const Reply reply =
                run.exchange([&run, m, d] { return readScheduleDay(run.link, m, d); }, OwnAttempts);
            if (!reply) {
                whole = false;
                continue;
            }
            const DayCells cells = cellsOfScheduleDay(ScheduleDay::decode(reply));
            QString line;
            for (const PointCells& point : cells)
                line += point.time == QLatin1String("*") ? QStringLiteral(" **:** *")
                                                         : u' ' + point.time + u' ' + point.tariff;
            // The operator watches the year go by in the grid.
            run.traces.scheduleDay(d, cells);
            run.put("Тарифное расписание",
                    padded(ScheduleMonthNames[m], KeyWidth) + titles.value(d), line);
        }
        // Only a month read whole replaces the model's month.
        if (whole)
            run.traces.scheduleMonthRead(m);
        else
            failed << ScheduleMonthNames[m];
    }
    if (!failed.isEmpty())
        run.missing("CheckBox45", failed.join(QStringLiteral(", ")));
}

void holidays(Run& run) {
    QList<int> failed;
    for (int block = 0; block < HolidayDates::Blocks; ++block) {
        const Reply reply =
            run.exchange([&run, block] { return readHolidayBlock(run.link, block); }, OwnAttempts);
        if (!reply) {
            for (int p = 1; p <= HolidayDates::Places; ++p)
                failed << HolidayDates::Places * block + p;
            continue;
        }
        const HolidayDates dates = HolidayDates::decode(reply);
        for (int p = 0; p < HolidayDates::Places; ++p) {
            const auto& date = dates.places[std::size_t(p)];
            run.put("Праздники", QString::number(HolidayDates::Places * block + p),
                    date ? twoDigits(date->day) + u'.' + twoDigits(date->month)
                         : QStringLiteral("**.**"));
        }
    }
    if (!failed.isEmpty())
        run.missing("CheckBox46", QStringLiteral("места ") + ranges(failed));
}

void maxima(Run& run) {
    const char* const quantities[] = {"напряжение", "ток", "мощность"};
    QStringList failed;
    for (int q = 0; q < MaximumQuantities; ++q) {
        const MaximumQuantity quantity = MaximumQuantityOrder[q];
        const Reply reply =
            run.exchange([&run, quantity] { return readMaxima(run.link, quantity); }, OwnAttempts);
        if (!reply) {
            failed << QString::fromUtf8(quantities[q]);
            continue;
        }
        const MaximaRecords records = MaximaRecords::decode(reply);
        run.put("Максимумы", MaximumKinds[q].key,
                maximumText(MaximumKinds[q], records.nonResettable));
        run.put("Максимумы", MaximumKinds[q].resettableKey,
                maximumText(MaximumKinds[q], records.resettable));
    }
    if (!failed.isEmpty())
        run.missing("CheckBox47", partsMissing(failed, MaximumQuantities));
}

namespace {

void eventJournal(Run& run, JournalKind journal, const char* box, const char* section,
                  QString (*event)(std::uint8_t)) {
    QList<int> failed;
    for (int n = 0; n < JournalRecords; ++n) {
        const Reply reply = run.exchange(
            [&run, journal, n] { return readJournalRecord(run.link, journal, n); }, OwnAttempts);
        if (!reply) {
            failed << n;
            continue;
        }
        const JournalEventRecord record = JournalEventRecord::decode(reply);
        run.put(section, twoDigits(n),
                u' ' + event(record.code) + u' ' + journalStampText(record.stamp));
    }
    if (!failed.isEmpty())
        run.missing(box, QStringLiteral("записи ") + ranges(failed));
}

} // namespace

void powerJournal(Run& run) {
    eventJournal(run, JournalKind::Power, "CheckBox49", "Журнал включения/выключения",
                 powerEventName);
}

void coverJournal(Run& run) {
    eventJournal(run, JournalKind::Cover, "CheckBox48", "Журнал открытия/закрытия", coverEventName);
}

// The command journal: the record masks go to the journal page (its detail list then shows this
// reading), the names of the accepted commands into the file.
void commandJournal(Run& run) {
    QList<int> failed;
    for (int n = 0; n < JournalRecords; ++n) {
        const Reply reply = run.exchange(
            [&run, n] { return readJournalRecord(run.link, JournalKind::Commands, n); },
            OwnAttempts);
        if (!reply) {
            failed << n;
            continue;
        }
        const JournalCommandRecord record = JournalCommandRecord::decode(reply);
        run.traces.commandRecord(n, record.masks);
        const int year = HexToInt(record.year);
        QString value = u' ' + bcdTwoDigits(record.day) + u'.' + bcdTwoDigits(record.month) + u'.' +
                        twoDigits(year) + u' ';
        // A record of year 0 was never written: its mask bits mean nothing.
        if (year != 0)
            for (const QString& name : acceptedCommandNames(record.masks))
                value += u' ' + name;
        run.put("Журнал команд", twoDigits(n), value);
    }
    if (!failed.isEmpty())
        run.missing("CheckBox50", QStringLiteral("записи ") + ranges(failed));
}

void pulseOutput(Run& run) {
    const Reply reply = run.exchange([&run] { return readPulseFunction(run.link); }, OwnAttempts);
    if (!reply)
        return run.missing("CheckBox52");
    run.put("Импульсный выход", "Функция", u' ' + pulseFunctionName(PulseOutput::decode(reply)));
}

void limits(Run& run) {
    QStringList failed;
    if (const Reply reply =
            run.exchange([&run] { return readPowerLimit(run.link); }, OwnAttempts)) {
        const FourDigitLimit limit = FourDigitLimit::decode(reply);
        run.put("Лимиты", "Лимит мощности",
                u' ' + bcdTwoDigits(limit.high) + u',' + bcdTwoDigits(limit.low) +
                    QStringLiteral(" кВт"));
    } else {
        failed << QStringLiteral("лимит мощности");
    }
    if (const Reply reply =
            run.exchange([&run] { return readTariffLimits(run.link); }, OwnAttempts)) {
        const auto tariffLimits = decodeTariffLimits(reply);
        for (int k = 1; k <= LimitTariffs; ++k)
            run.put("Лимиты", QStringLiteral("Лимит энергии Т%1").arg(k),
                    tariffLimitText(tariffLimits[std::size_t(k - 1)]));
    } else {
        failed << QStringLiteral("лимиты энергии");
    }
    if (!failed.isEmpty())
        run.missing("CheckBox53", partsMissing(failed, 2));
}

void powerLimitMode(Run& run) {
    const Reply reply = run.exchange([&run] { return readPowerLimitMode(run.link); }, OwnAttempts);
    if (!reply)
        return run.missing("CheckBox54");
    const PowerLimitMode mode = decodePowerLimitMode(reply);
    // The report reads the threshold as BCD, and the flag the page calls "no wait" as waiting.
    run.put("Режим лимита мощности", "Порог", bcdTwoDigits(std::uint8_t(mode.threshold)));
    run.put("Режим лимита мощности", "Циклы", twoDigits(mode.cycles));
    run.put("Режим лимита мощности", "Режим",
            QString(mode.subtract ? QStringLiteral("Вычитание") : QStringLiteral("Сброс")) +
                (mode.noWait ? QStringLiteral(" Ожидание") : QStringLiteral(" Нет ожидания")));
}

void relayMode(Run& run) {
    const Reply reply = run.exchange([&run] { return readRelayMode(run.link); }, OwnAttempts);
    if (!reply)
        return run.missing("CheckBox71");
    const RelayMode mode = decodeRelayMode(reply);
    run.put("Режим реле", "Режим",
            mode == RelayMode::ByLimits ? QStringLiteral("Управление по лимитам")
            : mode == RelayMode::Off    ? QStringLiteral("Выключено")
                                        : QStringLiteral("Включено"));
}

void displaySettings(Run& run) {
    QStringList failed;
    const Reply mainReply =
        run.exchange([&run] { return readMainDisplayMask(run.link); }, OwnAttempts);
    if (!mainReply)
        failed << QStringLiteral("параметры");
    if (const Reply reply =
            run.exchange([&run] { return readAdditionalDisplay(run.link); }, OwnAttempts)) {
        const AdditionalDisplay additional = AdditionalDisplay::decode(reply);
        // The names need both masks; the update delay only this one.
        if (mainReply)
            run.put("Индикация", "Параметры",
                    displayNames(decodeMainMask(mainReply), additional.shown));
        run.put("Индикация", "Заморозка", QString::number(additional.updateDelay));
    } else {
        failed << QStringLiteral("дополнительные параметры");
    }
    if (const Reply reply =
            run.exchange([&run] { return readDisplayTimes(run.link); }, OwnAttempts)) {
        // The report reads the four times as BCD; the display page shows them as plain numbers.
        const DisplayTimes times = decodeDisplayTimes(reply);
        const char* const keys[] = {"Нетекущий тариф", "Tекущий тариф", "Мощн. время и дата",
                                    "Доп. параметры"};
        for (std::size_t i = 0; i < times.size(); ++i)
            run.put("Индикация", keys[i], bcdTwoDigits(std::uint8_t(times[i])));
    } else {
        failed << QStringLiteral("время индикации");
    }
    if (!failed.isEmpty())
        run.missing("CheckBox70", partsMissing(failed, 3));
}

void tariffCount(Run& run) {
    const Reply reply = run.exchange([&run] { return readTariffCount(run.link); }, OwnAttempts);
    if (!reply)
        return run.missing("CheckBox69");
    run.put("Тарифы", "Кол-во", QString::number(TariffCount::decode(reply).count));
}

void versionAndSerial(Run& run) {
    QStringList failed;
    if (const Reply reply = run.exchange([&run] { return readVersion(run.link); }, OwnAttempts)) {
        const FirmwareVersion version = FirmwareVersion::decode(reply);
        const auto& d = version.date;
        run.put("Сервис", "Версия",
                hex2(version.major) + u'.' + hex2(version.minor) + u' ' + hex2(d[0]) + u'.' +
                    hex2(d[1]) + u'.' + hex2(d[2]) + u'.' + hex2(d[3]));
    } else {
        failed << QStringLiteral("версия");
    }
    if (const Reply reply = run.exchange([&run] { return readSerial(run.link); }, OwnAttempts))
        run.put("Сервис", "Серийный номер", QString::number(decodeSerialNumber(reply)));
    else
        failed << QStringLiteral("серийный номер");
    if (!failed.isEmpty())
        run.missing("CheckBox68", partsMissing(failed, 2));
}

void manufactureDate(Run& run) {
    const Reply reply = run.exchange([&run] { return readReleaseDate(run.link); }, OwnAttempts);
    if (!reply)
        return run.missing("CheckBox67");
    const auto& b = ReleaseDate::decode(reply).bytes;
    run.put("Сервис", "Дата выпуска", hex2(b[0]) + u'.' + hex2(b[1]) + u'.' + hex2(b[2]));
}

namespace {

QString hoursText(const std::array<std::uint8_t, 3>& b) {
    return hex2(b[0]) + hex2(b[1]) + hex2(b[2]) + QStringLiteral(" ч");
}

} // namespace

void meterHours(Run& run) {
    const Reply reply = run.exchange([&run] { return readOperatingHours(run.link); }, OwnAttempts);
    if (!reply)
        return run.missing("CheckBox66");
    run.put("Сервис", "Наработка счётчика", hoursText(OperatingHours::decode(reply).meter));
}

void batteryHours(Run& run) {
    const Reply reply = run.exchange([&run] { return readOperatingHours(run.link); }, OwnAttempts);
    if (!reply)
        return run.missing("CheckBox65");
    run.put("Сервис", "Наработка батареи", hoursText(OperatingHours::decode(reply).battery));
}

void batteryVoltage(Run& run) {
    const Reply reply = run.exchange([&run] { return readBatteryVoltage(run.link); }, OwnAttempts);
    if (!reply)
        return run.missing("CheckBox64");
    // The first of the four digits is dropped; the B of the unit is Latin.
    const BatteryVoltage voltage = BatteryVoltage::decode(reply);
    const QString digits = hex2(voltage.high) + hex2(voltage.low);
    run.put("Сервис", "Напряжение батареи",
            digits.mid(1, 1) + u',' + digits.mid(2) + QStringLiteral(" B"));
}

void networkValues(Run& run) {
    QStringList failed;
    if (const Reply reply = run.exchange([&run] { return readFrequency(run.link); }, OwnAttempts)) {
        const auto& b = FrequencyReply::decode(reply).bytes;
        run.put("Сервис", "Частота", hex2(b[0]) + u',' + hex2(b[1]) + QStringLiteral(" Гц"));
    } else {
        failed << QStringLiteral("частота");
    }
    if (const Reply reply = run.exchange([&run] { return readMains(run.link); }, OwnAttempts)) {
        const MainsValues mains = MainsValues::decode(reply);
        const QString volts = hex2(mains.voltage[0]) + hex2(mains.voltage[1]);
        const QString amps = hex2(mains.current[0]) + hex2(mains.current[1]);
        run.put("Сервис", "Напряжение", volts.left(3) + u',' + volts.mid(3) + QStringLiteral(" В"));
        run.put("Сервис", "Ток", amps.left(2) + u',' + amps.mid(2) + QStringLiteral(" А"));
        run.put("Сервис", "Мощность",
                hex2(mains.power[0]) + hex2(mains.power[1]) + hex2(mains.power[2]) +
                    QStringLiteral(" Вт"));
    } else {
        failed << QStringLiteral("напряжение, ток, мощность");
    }
    if (!failed.isEmpty())
        run.missing("CheckBox63", partsMissing(failed, 2));
}

void currentTariff(Run& run) {
    const Reply reply = run.exchange([&run] { return readFrequency(run.link); }, OwnAttempts);
    if (!reply)
        return run.missing("CheckBox62");
    // The first two bytes are the mains frequency; the meter puts the tariff in use (0 = tariff
    // 1) after them.
    run.put("Сервис", "Тариф", QString::number(FrequencyReply::decode(reply).bytes[2] + 1));
}

} // namespace orvital::report
