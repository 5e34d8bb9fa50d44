#include "link/port_settings.h"

#include "base/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace orvital {

namespace {
const QString Section = QStringLiteral("Options");
const QString PortKey = QStringLiteral("Port");
const QString SpeedKey = QStringLiteral("Speed");
const QString EchoKey = QStringLiteral("Эхо");
const QString PortNameKey = QStringLiteral("PortName");
const QString SessionLogKey = QStringLiteral("SessionLog");

bool hasKey(const QString& path, const QString& key) {
    // A value no file can hold tells a missing key from an empty one.
    const QString missing = QStringLiteral("\n");
    return IniFile(path).readString(Section, key, missing) != missing;
}
} // namespace

QStringList portNames() {
    QStringList names;
    for (int i = 0; i < 8; ++i)
#ifdef Q_OS_WIN
        names << QStringLiteral("COM%1").arg(i + 1);
#else
        // "COM2" exists nowhere here; the second serial port of a PC is /dev/ttyS1.
        names << QStringLiteral("/dev/ttyS%1").arg(i);
#endif
    return names;
}

QStringList speedTexts() {
    QStringList texts;
    for (const auto& speed : Speeds)
        texts << QString::fromLatin1(speed.text);
    return texts;
}

int baudOfSpeedIndex(int index) {
    return index >= 0 && index < 9 ? Speeds[index].baud : 0;
}

PortSettingsPaths PortSettingsPaths::in(const QString& systemFolder, const QString& userFolder) {
    const QString name = QString::fromLatin1(PortSettings::FileName);
    return {systemFolder.isEmpty() ? QString() : QDir(systemFolder).filePath(name),
            QDir(userFolder).filePath(name)};
}

QString PortSettingsPaths::readPath() const {
    if (QFileInfo::exists(userPath) || systemPath.isEmpty() || !QFileInfo::exists(systemPath))
        return userPath;
    return systemPath;
}

PortSettings::PortSettings(const QString& userFolder, const QString& systemFolder)
    : paths_(PortSettingsPaths::in(systemFolder, userFolder)) {}

QString PortSettings::defaultFolder() {
#ifdef Q_OS_WIN
    // One folder for the window and orvital-cli, so the command line finds the port the window
    // saved: Qt's application-data folder would follow each program's own name.
    QString roaming = qEnvironmentVariable("APPDATA");
    if (roaming.isEmpty())
        roaming = QDir::home().filePath(QStringLiteral("AppData/Roaming"));
    return QDir(QDir::fromNativeSeparators(roaming)).filePath(QString::fromUtf8(UserFolderName));
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#endif
}

QString PortSettings::systemFolder() {
#ifdef Q_OS_WIN
    wchar_t buffer[MAX_PATH] = {};
    const UINT n = GetWindowsDirectoryW(buffer, MAX_PATH);
    if (n > 0 && n < MAX_PATH)
        return QString::fromWCharArray(buffer, int(n));
#endif
    return QString();
}

PortSettings::Values PortSettings::read() const {
    const IniFile ini(paths_.readPath());
    Values values;
    values.portIndex = ini.readInteger(Section, PortKey, DefaultPortIndex);
    values.speedIndex = ini.readInteger(Section, SpeedKey, DefaultSpeedIndex);
    values.echo = (ini.readInteger(Section, EchoKey, 0) & 1) != 0;
    values.portName = ini.readString(Section, PortNameKey, QString());
    values.sessionLog = ini.readInteger(Section, SessionLogKey, 1) != 0;
    return values;
}

void PortSettings::write(int portIndex, int speedIndex, const QString& portName) const {
    const QString target = paths_.writePath();
    const QString source = paths_.readPath();
    QDir().mkpath(QFileInfo(target).absolutePath());
    IniFile::Batch selections = IniFile(target).batch();
    selections.writeInteger(Section, PortKey, portIndex);
    selections.writeInteger(Section, SpeedKey, speedIndex);
    // Without a named port the file stays as the other program writes it; a blank selector
    // clears a name stored before, so the next start finds it blank as well.
    if (portIndex < 0 && (!portName.isEmpty() || hasKey(source, PortNameKey)))
        selections.writeString(Section, PortNameKey, portName);
    if (source == target) {
        selections.commit();
        return;
    }
    // The first write of the user's copy starts from the file in the old place, so the echo key
    // and whatever else the operator keeps there stay as they were; lines and selections go in
    // together, so no copy with the old lines but without the selections is ever left behind. A
    // file there that cannot be read is left behind; the copy then holds the selections only.
    QFile old(source);
    selections.commitOnto(old.open(QIODevice::ReadOnly) ? old.readAll() : QByteArray());
}

} // namespace orvital
