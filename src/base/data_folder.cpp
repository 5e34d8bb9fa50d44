#include "base/data_folder.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace orvital {

bool canCreateFilesIn(const QString& folder) {
    if (!QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".orvital-XXXXXX")));
    return probe.open(); // removed again when it goes out of scope
}

QString chooseDataFolder(const QString& programFolder, const QString& userFolder,
                         const std::function<bool(const QString&)>& canCreateFiles) {
    if (canCreateFiles(programFolder))
        return programFolder;
    // The start-up creates the missing files in whichever folder it is given, but not the
    // folder itself.
    QDir().mkpath(userFolder);
    return QDir(userFolder).absolutePath();
}

QString chooseDataFolder(const QString& programFolder, const QString& userFolder) {
    return chooseDataFolder(programFolder, userFolder, canCreateFilesIn);
}

QString userDataFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("Орвиталь"));
}

} // namespace orvital
