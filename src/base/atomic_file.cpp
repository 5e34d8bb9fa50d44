#include "base/atomic_file.h"

#include "base/error.h"
#include "base/file_system.h"

#include <QFileInfo>

#include <memory>

namespace orvital {

void writeFileAtomically(const QString& path, const QByteArray& bytes,
                         const QString& errorMessage) {
    FileSystem& fs = fileSystem();
    const QFileInfo target(path);
    // The file the path finally names is replaced, which for a symbolic link is the link's
    // target; the temporary file goes beside it, since a rename cannot cross file systems.
    QString finalPath = path;
    if (target.exists()) {
        if (!target.isFile() || fs.isReadOnlyFile(path))
            throw FileError(errorMessage);
        finalPath = target.canonicalFilePath();
    }
    const QString folder = QFileInfo(finalPath).absolutePath();
    if (!QFileInfo(folder).isDir() || fs.isReadOnlyFolder(folder))
        throw FileError(errorMessage);

    // Writing in place when no temporary file can be made would give up the whole point.
    const std::unique_ptr<FileSystem::File> file = fs.createTemporary(finalPath);
    if (!file)
        throw FileError(errorMessage);
    const QString temporary = file->path();
    const bool written = file->write(bytes) == bytes.size() && file->flush() && file->sync();
    // Closed whatever happened: an open file cannot be removed everywhere.
    const bool closed = file->close();
    if (!written || !closed || !fs.replace(temporary, finalPath)) {
        fs.remove(temporary);
        throw FileError(errorMessage);
    }
}

} // namespace orvital
