#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace orvital {

// The file-system steps of replacing a file, as writeFileAtomically takes them: create a
// temporary file beside the target, write, flush, sync, close, rename it over the target, and
// remove it when anything failed; before that, the checks for a read-only file or folder. Every
// save of the program goes through the current FileSystem, so a test can make any single step
// fail the way a full disk, a refused rename or a crash does and look at what is left on disk.
class FileSystem {
public:
    // A temporary file, open for writing.
    class File {
    public:
        virtual ~File() = default;
        virtual QString path() const = 0;
        // The number of bytes taken, -1 on an error; fewer than given when the disk is full.
        virtual qint64 write(const QByteArray& bytes) = 0;
        // From the program's buffer to the system.
        virtual bool flush() = 0;
        // From the system's cache to the disk, so a power cut after the rename cannot leave the
        // new name on a file whose contents never reached the disk.
        virtual bool sync() = 0;
        virtual bool close() = 0;
    };

    virtual ~FileSystem() = default;

    // An existing file the program must not replace.
    virtual bool isReadOnlyFile(const QString& path) const = 0;
    // A folder the program must not create files in.
    virtual bool isReadOnlyFolder(const QString& path) const = 0;
    // A new file with a name of its own in the folder of target, open for writing; when target
    // exists, the new file gets its permissions. nullptr when no such file can be made.
    virtual std::unique_ptr<File> createTemporary(const QString& target) = 0;
    // Renames from over to in one step: to names either its old file or the new one.
    virtual bool replace(const QString& from, const QString& to) = 0;
    virtual bool remove(const QString& path) = 0;
};

// The file system every save goes through: the real one unless another is installed.
FileSystem& fileSystem();

// Makes fs the file system of every save (nullptr: the real one again) and returns the one
// installed before, nullptr when that was the real one. Not owned.
FileSystem* installFileSystem(FileSystem* fs);

} // namespace orvital
