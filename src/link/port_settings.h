#pragma once

#include <QString>
#include <QStringList>

namespace orvital {

// Entries of the port selector and the speed selector; the position in the speed list is the
// speed index the exchange timing uses.
struct SpeedEntry {
    const char* text; // entry of the selector (the ninth is blank)
    const char* reportText;
    int baud;
};
inline constexpr SpeedEntry Speeds[9] = {
    {"300", "300", 300},       {"600", "600", 600},       {"1200", "1200", 1200},
    {"2400", "2400", 2400},    {"4800", "4800", 4800},    {"9600", "9600", 9600},
    {"19200", "19200", 19200}, {"38400", "38400", 38400}, {"", "57600", 57600},
};
// The eight standard items of the port selector, whose positions "Brenvik.ini" stores: "COM1" ..
// "COM8" on Windows; elsewhere the same ports by the same index, "/dev/ttyS0" .. "/dev/ttyS7".
QStringList portNames();
QStringList speedTexts(); // the nine entries of the speed selector
// Baud of a speed index; 0 for an index outside the list.
int baudOfSpeedIndex(int index);

// Where the port-settings file is read from and where it is written. The program always kept it
// in the Windows folder, which a standard user may not write (and a 64-bit program gets no file
// virtualisation there), so it writes its copy into a folder of the user's and, once that copy
// exists, reads it first. A file still in the old place is read until then, and the first write
// carries its lines over, so the layout and the hand-set keys survive the move.
struct PortSettingsPaths {
    QString systemPath; // the old place; empty where there is none
    QString userPath;   // the user's copy, the only one ever written

    // The file's paths in the two folders; an empty system folder means there is no old place.
    static PortSettingsPaths in(const QString& systemFolder, const QString& userFolder);

    // The user's copy when it exists, else the file in the old place when that exists, else the
    // user's copy (which then reads as the defaults).
    QString readPath() const;
    QString writePath() const { return userPath; }
};

// The port-settings file "Brenvik.ini". On Windows the user's copy lives in the per-user
// application data folder (roaming: %APPDATA%\Орвиталь, one folder for the window and the command
// line), the old place is the Windows folder; on other systems there is only the user's
// configuration folder (XDG_CONFIG_HOME, else ~/.config).
class PortSettings {
public:
    static constexpr const char* FileName = "Brenvik.ini";
    static constexpr const char* UserFolderName = "Орвиталь"; // in %APPDATA% on Windows
    static constexpr int DefaultPortIndex = 1;                // COM2 (/dev/ttyS1)
    static constexpr int DefaultSpeedIndex = 1;               // 600 baud

    struct Values {
        int portIndex = DefaultPortIndex;
        int speedIndex = DefaultSpeedIndex;
        bool echo = false;
        // A port that is none of the standard items (an USB adapter, "virtual"), kept beside the
        // index, which is then -1. The other program that reads this file ignores the key.
        QString portName;
        // The session log of every exchange ("SessionLog" key, on unless it is 0). Set by hand
        // in the file to turn the log off; the program never writes it.
        bool sessionLog = true;
    };

    explicit PortSettings(const QString& userFolder, const QString& systemFolder = QString());
    // The folder of the user's copy.
    static QString defaultFolder();
    // The folder the file was always kept in: the Windows folder; empty on other systems.
    static QString systemFolder();

    const PortSettingsPaths& paths() const { return paths_; }
    QString path() const { return paths_.writePath(); }
    Values read() const;
    // Only the selections are written back; the echo key is read but never written. A port
    // outside the standard items (portIndex -1) also writes its name, so the next start opens it
    // again; a standard port leaves a stored name alone, the index wins over it. Throws
    // FileError("Unable to write to <path>") when the user's copy cannot be written.
    void write(int portIndex, int speedIndex, const QString& portName = QString()) const;

private:
    PortSettingsPaths paths_;
};

} // namespace orvital
