#pragma once

#include <QDir>
#include <QProcessEnvironment>
#include <QString>

namespace orvital::test {

// Points a started program's port settings at a folder of the test's: XDG_CONFIG_HOME on Linux,
// APPDATA on Windows. Returns the folder "Brenvik.ini" then lives in.
inline QString useConfigFolder(QProcessEnvironment& env, const QString& folder) {
#ifdef Q_OS_WIN
    env.insert(QStringLiteral("APPDATA"), QDir::toNativeSeparators(folder));
    return QDir(folder).filePath(QStringLiteral("Орвиталь"));
#else
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder);
    return folder;
#endif
}

} // namespace orvital::test
