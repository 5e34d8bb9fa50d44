#include "base/file_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cstdio>
#include <unistd.h>
#endif

namespace orvital {

namespace {

#ifdef Q_OS_WIN
constexpr int ReplaceAttempts = 20;
constexpr DWORD ReplacePauseMs = 50;
#endif

constexpr QFile::Permissions kAnyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;

class RealFile final : public FileSystem::File {
public:
    explicit RealFile(const QString& path) : file_(path) {}

    // Fails when the name is taken: another save may be writing its own temporary file there.
    bool open() { return file_.open(QIODevice::WriteOnly | QIODevice::NewOnly); }

    QString path() const override { return file_.fileName(); }
    qint64 write(const QByteArray& bytes) override { return file_.write(bytes); }
    bool flush() override { return file_.flush(); }
    bool sync() override {
#ifdef Q_OS_WIN
        return _commit(file_.handle()) == 0;
#else
        return ::fsync(file_.handle()) == 0;
#endif
    }
    bool close() override {
        file_.close();
        return file_.error() == QFileDevice::NoError;
    }

private:
    QFile file_;
};

class RealFileSystem final : public FileSystem {
public:
    // A file nobody may write is read-only even for root, who could write it anyway: that is how
    // the read-only attribute works on Windows, and it keeps a file the operator protected from
    // being replaced. The rename would otherwise replace such a file without asking.
    bool isReadOnlyFile(const QString& path) const override {
        const QFileInfo file(path);
        return !file.isWritable() || (file.permissions() & kAnyWrite) == 0;
    }

    bool isReadOnlyFolder(const QString& path) const override {
#ifdef Q_OS_WIN
        // Windows ignores the read-only attribute of a folder (Explorer sets it on every
        // customised folder); a folder that really refuses new files makes the temporary file
        // fail instead.
        Q_UNUSED(path);
        return false;
#else
        const QFileInfo folder(path);
        return !folder.isWritable() || (folder.permissions() & kAnyWrite) == 0;
#endif
    }

    std::unique_ptr<File> createTemporary(const QString& target) override {
        const QFileInfo existing(target);
        for (int attempt = 0; attempt < 64; ++attempt) {
            const QString name = QStringLiteral("%1.%2").arg(target).arg(
                QRandomGenerator::global()->bounded(0x1000000u), 6, 16, QLatin1Char('0'));
            auto file = std::make_unique<RealFile>(name);
            if (file->open()) {
                // A new file gets what the system gives every new file; a replaced one keeps
                // who may read and write it. Failing that, the contents still count more.
                if (existing.exists())
                    QFile::setPermissions(name, existing.permissions());
                return file;
            }
            if (!QFileInfo::exists(name))
                return nullptr; // not a name taken: the folder refuses new files
        }
        return nullptr;
    }

    bool replace(const QString& from, const QString& to) override {
#ifdef Q_OS_WIN
        // A virus scanner, the search indexer or a backup opens a file that was just written,
        // for a moment, without letting it be replaced; the operator's save must not fail for
        // that. A target that stays held (an editor keeping it open) fails after about a second.
        const std::wstring source = QDir::toNativeSeparators(from).toStdWString();
        const std::wstring target = QDir::toNativeSeparators(to).toStdWString();
        for (int attempt = 0;; ++attempt) {
            if (MoveFileExW(source.c_str(), target.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                return true;
            const DWORD error = GetLastError();
            const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
                              error == ERROR_LOCK_VIOLATION;
            if (!held || attempt >= ReplaceAttempts)
                return false;
            Sleep(ReplacePauseMs);
        }
#else
        return std::rename(QFile::encodeName(from).constData(),
                           QFile::encodeName(to).constData()) == 0;
#endif
    }

    bool remove(const QString& path) override {
        return QFile::remove(path);
    }
};

RealFileSystem& realFileSystem() {
    static RealFileSystem real;
    return real;
}

FileSystem* installed = nullptr;

} // namespace

FileSystem& fileSystem() {
    return installed != nullptr ? *installed : realFileSystem();
}

FileSystem* installFileSystem(FileSystem* fs) {
    FileSystem* before = installed;
    installed = fs;
    return before;
}

} // namespace orvital
