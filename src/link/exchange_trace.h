#pragma once

#include "link/meter_link.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>

namespace orvital {

// The last exchanges of the link, oldest first, for the operator's trace window. Bounded, so a
// trace left open through a day of work does not grow without end.
class ExchangeTrace {
public:
    static constexpr std::size_t DefaultCapacity = 10000;
    using CommandNamer = std::function<QString(std::uint8_t command)>;

    explicit ExchangeTrace(CommandNamer namer = {}, std::size_t capacity = DefaultCapacity);

    // Adds an exchange; the oldest one goes when the trace is full.
    void add(const ExchangeRecord& record);
    void clear() { entries_.clear(); }
    void removeOldest() {
        if (!entries_.empty())
            entries_.pop_front();
    }

    std::size_t size() const { return entries_.size(); }
    std::size_t capacity() const { return capacity_; }
    const ExchangeRecord& at(std::size_t index) const { return entries_.at(index); }

    // The columns of one entry as the window shows them and the saved text holds them.
    QString timeText(std::size_t index) const;
    QString commandText(std::size_t index) const;  // "21 Чтение времени"
    QString durationText(std::size_t index) const; // "58.3 мс"
    static QString hex(const QByteArray& bytes);   // "00 00 00 01 21 C4 1F"

    // One entry as a line of text, the columns separated by tabs.
    QString line(std::size_t index) const;
    // The whole trace, one line per exchange after a heading, each ended by a line break.
    QString text() const;
    static QStringList headings();

private:
    CommandNamer namer_;
    std::size_t capacity_;
    std::deque<ExchangeRecord> entries_;
};

} // namespace orvital
