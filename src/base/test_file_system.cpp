/*
 * A FileSystem for tests that, while it lives, is installed in place of the previous one and
 * passes each call on to it. Every operation first calls take, which appends its Step to steps_
 * and looks up faults_ by that step's number to decide what goes wrong. Temporary files come
 * wrapped in TestFile, so their writes, flushes, syncs and closes are counted and faulted the same
 * way. After a Crash fault crashed_ stays set and every later step reports Crash. replace records
 * the bytes each successful rename put in place.
 */
#include "base/test_file_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orvital {

using Fault = TestFileSystem::Fault;
using Step = TestFileSystem::Step;

class TestFileSystem::TestFile final : public FileSystem::File {
public:
    TestFile(TestFileSystem& fs, std::unique_ptr<File> inner) : fs_(fs), inner_(std::move(inner)) {}

    QString path() const override { return inner_->path(); }

    // With 10 bytes and DiskFull, 5 are written and 5 returned; with Crash the same 5 stay on disk
    // but -1 is returned; with Error nothing is written.
    qint64 write(const QByteArray& bytes) override {
        const std::optional<Fault> fault = fs_.take(Step::Write);
        if (!fault)
            return inner_->write(bytes);
        if (*fault == Fault::Error)
            return -1;
        // What a full disk takes, and what a crash in the middle of the write leaves on disk.
        const qint64 taken = inner_->write(bytes.left(bytes.size() / 2));
        // The half is flushed so that it really is in the file, as a crash would leave it.
        inner_->flush();
        return *fault == Fault::DiskFull ? taken : -1;
    }
    bool flush() override {
        return step(Step::Flush, [this] { return inner_->flush(); });
    }
    bool sync() override {
        return step(Step::Sync, [this] { return inner_->sync(); });
    }
    bool close() override {
        const std::optional<Fault> fault = fs_.take(Step::Close);
        if (fault && *fault == Fault::Crash)
            return false; // a dead program closes nothing; the system does, later
        // A close that reports an error still releases the file.
        const bool closed = inner_->close();
        // An Error or DiskFull fault at close still closes the inner file but reports failure.
        return closed && !fault;
    }

private:
    template <typename Action> bool step(Step which, Action action) {
        // Any fault, DiskFull included, makes flush or sync fail without calling the inner file.
        return fs_.take(which) ? false : action();
    }

    TestFileSystem& fs_;
    std::unique_ptr<File> inner_;
};

namespace {

// One spelling per file, however the program put the path together.
QString samePath(const QString& path) {
    // Relative and dotted spellings become one absolute path, so a path marked read-only matches
    // however it is later written.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

// inner_ is declared before before_, so fileSystem() is read before installFileSystem(this)
// replaces it; inner_ thus refers to the file system installed before this one.
TestFileSystem::TestFileSystem() : inner_(fileSystem()), before_(installFileSystem(this)) {}

TestFileSystem::~TestFileSystem() {
    installFileSystem(before_);
}

std::optional<Fault> TestFileSystem::take(Step step) {
    // Steps are numbered from 0 in the order taken, and a step is counted even when it fails.
    const int number = int(steps_.size());
    steps_.append(step);
    if (crashed_)
        return Fault::Crash;
    const auto fault = faults_.constFind(number);
    if (fault == faults_.cend())
        return std::nullopt;
    if (*fault == Fault::Crash)
        crashed_ = true;
    return *fault;
}

void TestFileSystem::setReadOnlyFile(const QString& path) {
    readOnlyFiles_.insert(samePath(path));
}

void TestFileSystem::setReadOnlyFolder(const QString& path) {
    readOnlyFolders_.insert(samePath(path));
}

bool TestFileSystem::isReadOnlyFile(const QString& path) const {
    return readOnlyFiles_.contains(samePath(path)) || inner_.isReadOnlyFile(path);
}

bool TestFileSystem::isReadOnlyFolder(const QString& path) const {
    return readOnlyFolders_.contains(samePath(path)) || inner_.isReadOnlyFolder(path);
}

std::unique_ptr<FileSystem::File> TestFileSystem::createTemporary(const QString& target) {
    // A Create fault returns no file and creates nothing.
    if (take(Step::Create))
        return nullptr;
    std::unique_ptr<File> file = inner_.createTemporary(target);
    if (!file)
        return nullptr;
    return std::make_unique<TestFile>(*this, std::move(file));
}

bool TestFileSystem::replace(const QString& from, const QString& to) {
    if (take(Step::Replace))
        return false;
    QFile file(from);
    // The source is read before the rename, because afterwards it no longer exists under that
    // name; an unreadable source is recorded as empty bytes.
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.close();
    if (!inner_.replace(from, to))
        return false;
    // Only renames the inner file system carried out are recorded.
    replacements_.append({to, bytes});
    return true;
}

bool TestFileSystem::remove(const QString& path) {
    return take(Step::Remove) ? false : inner_.remove(path);
}

} // namespace orvital
