#pragma once

#include <QByteArray>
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
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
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
