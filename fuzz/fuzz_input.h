#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace orvital::fuzz {

// Reads the fuzzer's bytes front to back; past the end every read gives zeros, so a target never
// has to check the length before it takes what it needs.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t left() const { return size_ - pos_; }
    // Where the next read starts; seek() goes back (or on) to such a place, so a stretch of the
    // input can be read again.
    std::size_t position() const { return pos_; }
    void seek(std::size_t position) { pos_ = position < size_ ? position : size_; }
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // Two bytes, the high one first, as one number (a length that may exceed 255).
    std::size_t word() {
        const std::size_t high = byte();
        return high << 8 | byte();
    }
    QByteArray bytes(std::size_t count) {
        if (count > left())
            count = left();
        QByteArray taken(reinterpret_cast<const char*>(data_ + pos_), qsizetype(count));
        pos_ += count;
        return taken;
    }
    QByteArray rest() { return bytes(left()); }
    // A text of up to maxBytes bytes, as UTF-8, so every Unicode character can be reached.
    QString text(std::size_t maxBytes) { return QString::fromUtf8(bytes(byte() % (maxBytes + 1))); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Where a target's files go: memory, where the system has a RAM disk. The program syncs every
// file it writes to the disk, and a disk would set the pace of the whole run.
inline QString scratchFolderTemplate() {
    const QDir shm(QStringLiteral("/dev/shm"));
    return (shm.exists() ? shm.path() : QDir::tempPath()) + QStringLiteral("/orvital_fuzz-XXXXXX");
}

// A broken invariant: say which and stop, so the fuzzer keeps the input that did it.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline void check(bool holds, const char* what) {
    if (!holds)
        fail(what);
}

} // namespace orvital::fuzz
