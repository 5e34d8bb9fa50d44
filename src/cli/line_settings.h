#pragma once

#include <QString>

namespace orvital::cli {

// The line settings of a run, as the page "Связь" and the address field would hold them.
struct LineSettings {
    QString portName; // what "Номер порта" shows (the device opened)
    int speedIndex = 1;
    int timeout = 0;
    bool echo = false;
    int meterType = 513;
    bool fast = false; // --fast: the exchange ends when the whole reply is in
};

} // namespace orvital::cli
