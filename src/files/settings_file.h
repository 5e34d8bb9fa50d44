#pragma once

#include <QString>
#include <QVariantList>

namespace orvital {

// The meter-settings file "Nastr.txt" (INI layout): the meter type and the values the operator
// prepares once for the pulse-output, cyclic-display and tariff-control pages.
class SettingsFile {
public:
    static constexpr const char* DefaultName = "Nastr.txt";
    static constexpr const char* Filter = "Файл настроек(*.txt)|*.TXT";
    static constexpr int DefaultMeterType = 513;

    enum class Kind { Integer, String, Boolean };
    struct Key {
        const char* section;
        const char* key;
        Kind kind;
        const char* newFileValue; // what a newly created file holds
        const char* readDefault;  // what a missing key reads as
        const char* page;         // form name of the page whose control holds it; null: none
    };
    static const Key Keys[17];

    explicit SettingsFile(QString path) : path_(std::move(path)) {}
    const QString& path() const { return path_; }

    // Writes every key with its default, in table order, when no file exists at the path.
    void createIfMissing() const;
    // 513 selects the type 513; any other number the type 512 (reported as 512).
    int readMeterType() const;
    // Stores the type under its key, every other line of the file kept as it was; a new file
    // holds only that key. Raises "Unable to write to <path>" when the file cannot be written,
    // and the file is then left as it was.
    void writeMeterType(int meterType) const;
    // True when the file has the key in its section, whatever the value.
    bool holds(const char* section, const char* key) const;

    // The keys of one page in table order, with their reading defaults: integers and booleans
    // as int, strings as QString.
    QVariantList readPage(const QString& pageName) const;
    // Writes the keys of one page in table order, in one replace of the file; values as
    // readPage gives them. Raises "Unable to write to <path>" when the file cannot be written,
    // and the file is then left as it was.
    void writePage(const QString& pageName, const QVariantList& values) const;

private:
    QString path_;
};

// Before a file chosen by the operator is loaded into the settings pages (or written into a
// meter from the command line): raises FileError when the file is no settings file, with the
// message "Файл «<path>» не является файлом настроек." and, on a second line, what is wrong:
// empty, too large, not text (file_check.h), or holding no key of the key table in its section.
// A missing or unreadable file gives "Cannot open file <path>": there are no values to take.
// Reads the file only. A file holding one key of the table, in that key's section, is a settings
// file; the keys it lacks read as their defaults.
void checkSettingsFile(const QString& path);

} // namespace orvital
