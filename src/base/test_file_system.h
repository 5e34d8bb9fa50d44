#pragma once

#include "base/file_system.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace orvital {

// A file system for tests, installed for its lifetime: the file system installed before it (the
// real one) with every step of every save counted, failing at chosen steps the way a disk does,
// and calling chosen files and folders read-only, which no permission bit can make them for root.
class TestFileSystem final : public FileSystem {
public:
    enum class Step { Create, Write, Flush, Sync, Close, Replace, Remove };
    enum class Fault {
        Error,    // the step fails and changes nothing
        DiskFull, // a write takes the first half of the bytes and reports the short count
        Crash,    // the program stops at this step: it does nothing, nor does any step after it;
                  // a write there has taken the first half of the bytes
    };
    // A rename that put a file in place, with the bytes the target held from then on.
    struct Replacement {
        QString target;
        QByteArray bytes;
    };

    TestFileSystem();
    ~TestFileSystem() override;
    TestFileSystem(const TestFileSystem&) = delete;
    TestFileSystem& operator=(const TestFileSystem&) = delete;

    // The step of that number (0 for the first step taken while installed) meets the fault.
    void failAt(int step, Fault fault) { faults_.insert(step, fault); }
    void setReadOnlyFile(const QString& path);
    void setReadOnlyFolder(const QString& path);

    const QList<Step>& steps() const { return steps_; }
    const QList<Replacement>& replacements() const { return replacements_; }
    bool crashed() const { return crashed_; }

    bool isReadOnlyFile(const QString& path) const override;
    bool isReadOnlyFolder(const QString& path) const override;
    std::unique_ptr<File> createTemporary(const QString& target) override;
    bool replace(const QString& from, const QString& to) override;
    bool remove(const QString& path) override;

private:
    class TestFile;

    // Counts the step; what goes wrong with it, if anything.
    std::optional<Fault> take(Step step);

    FileSystem& inner_;
    FileSystem* before_;
    QMap<int, Fault> faults_;
    QSet<QString> readOnlyFiles_;
    QSet<QString> readOnlyFolders_;
    QList<Step> steps_;
    QList<Replacement> replacements_;
    bool crashed_ = false;
};

} // namespace orvital
