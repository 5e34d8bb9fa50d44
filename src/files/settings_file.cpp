#include "files/settings_file.h"

#include "base/error.h"
#include "base/file_check.h"
#include "base/ini_file.h"

#include <QDir>
#include <QFileInfo>

namespace orvital {

namespace {

constexpr const char* PulseLimits = "TabSheet9";
constexpr const char* Display = "TabSheet11";
constexpr const char* TariffControl = "TabSheet6";

} // namespace

// In the order start-up writes them into a new file; a page's keys are saved and loaded in this
// order too.
const SettingsFile::Key SettingsFile::Keys[17] = {
    {"Настройки программы", "Тип счётчика", Kind::Integer, "513", "513", nullptr},
    {"Импульсный выход и лимиты", "Функция выхода", Kind::Integer, "0", "0", PulseLimits},
    {"Импульсный выход и лимиты", "Лимит мощности", Kind::String, "0000", "0000", PulseLimits},
    {"Импульсный выход и лимиты", "Лимит энергии за месяц", Kind::String, "0000", "0000",
     PulseLimits},
    {"Циклическая индикация параметры", "Тариф 1", Kind::Boolean, "1", "0", Display},
    {"Циклическая индикация параметры", "Тариф 2", Kind::Boolean, "0", "0", Display},
    {"Циклическая индикация параметры", "Тариф 3", Kind::Boolean, "0", "0", Display},
    {"Циклическая индикация параметры", "Тариф 4", Kind::Boolean, "0", "0", Display},
    {"Циклическая индикация параметры", "Сумма", Kind::Boolean, "1", "0", Display},
    {"Циклическая индикация параметры", "Мощность", Kind::Boolean, "1", "0", Display},
    {"Циклическая индикация параметры", "Время", Kind::Boolean, "1", "0", Display},
    {"Циклическая индикация параметры", "Дата", Kind::Boolean, "1", "0", Display},
    {"Циклическая индикация время индикации", "Нетекущий тариф", Kind::Integer, "10", "0", Display},
    {"Циклическая индикация время индикации", "Текущий тариф", Kind::Integer, "10", "0", Display},
    {"Циклическая индикация время индикации", "Мощность время и дата", Kind::Integer, "10", "0",
     Display},
    {"Циклическая индикация время индикации", "После нажатия кнопки", Kind::Integer, "10", "0",
     Display},
    {"Управление тарифами", "Количество тарифов", Kind::Integer, "1", "1", TariffControl},
};

namespace {

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

bool onPage(const SettingsFile::Key& key, const QString& pageName) {
    return key.page != nullptr && pageName == QLatin1String(key.page);
}

} // namespace

void SettingsFile::createIfMissing() const {
    if (QFileInfo::exists(path_))
        return;
    // One write of the whole file: the same lines as key by key, without re-reading it 17 times.
    IniFile::Batch batch(path_);
    for (const Key& key : Keys) {
        const QString value = text(key.newFileValue);
        if (key.kind == Kind::String)
            batch.writeString(text(key.section), text(key.key), value);
        else
            batch.writeInteger(text(key.section), text(key.key), value.toInt());
    }
    batch.commit();
}

int SettingsFile::readMeterType() const {
    const Key& key = Keys[0];
    const int stored =
        IniFile(path_).readInteger(text(key.section), text(key.key), DefaultMeterType);
    return stored == 513 ? 513 : 512;
}

void SettingsFile::writeMeterType(int meterType) const {
    const Key& key = Keys[0];
    IniFile::Batch batch(path_);
    batch.writeInteger(text(key.section), text(key.key), meterType);
    batch.commit();
}

bool SettingsFile::holds(const char* section, const char* key) const {
    // No value a file can hold reads back as a line break: IniFile writes them as blanks.
    const QString absent = QStringLiteral("\n");
    return IniFile(path_).readString(text(section), text(key), absent) != absent;
}

QVariantList SettingsFile::readPage(const QString& pageName) const {
    const IniFile ini(path_);
    QVariantList values;
    for (const Key& key : Keys) {
        if (!onPage(key, pageName))
            continue;
        if (key.kind == Kind::String)
            values.append(ini.readString(text(key.section), text(key.key), text(key.readDefault)));
        else
            values.append(
                ini.readInteger(text(key.section), text(key.key), text(key.readDefault).toInt()));
    }
    return values;
}

void SettingsFile::writePage(const QString& pageName, const QVariantList& values) const {
    IniFile::Batch batch(path_);
    qsizetype next = 0;
    for (const Key& key : Keys) {
        if (!onPage(key, pageName))
            continue;
        const QVariant& value = values.at(next++);
        if (key.kind == Kind::String)
            batch.writeString(text(key.section), text(key.key), value.toString());
        else
            batch.writeInteger(text(key.section), text(key.key), value.toInt());
    }
    batch.commit();
}

void checkSettingsFile(const QString& path) {
    const TextToCheck checked = readTextToCheck(path, QStringLiteral("файлом настроек"));
    // Lines that are no section, key or comment mean nothing to the reader, as an operator's
    // note does; what makes a settings file is a key the program knows. A file that holds only
    // some of them is one: the other keys read as their defaults.
    const SettingsFile file(path);
    for (const SettingsFile::Key& key : SettingsFile::Keys)
        if (file.holds(key.section, key.key))
            return;
    refuseFile(checked,
               QStringLiteral("В нём нет ни одного ключа файла настроек, например "
                              "«%1» в разделе «%2».")
                   .arg(text(SettingsFile::Keys[0].key), text(SettingsFile::Keys[0].section)));
}

} // namespace orvital
