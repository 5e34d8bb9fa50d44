#pragma once

#include "link/serial_port.h"

#include <QByteArray>
#include <QFile>

namespace orvital::cli {

// The port of the run with a tap on it: the bytes written and read since the start of the
// current exchange are kept, so each exchange can be written to the trace with its verdict. The
// exchange engine itself stays untouched.
class TracingPort final : public SerialPort {
public:
    explicit TracingPort(SerialPort& inner) : inner_(inner) {}

    void beginExchange() {
        sent_.clear();
        received_.clear();
    }
    const QByteArray& sent() const { return sent_; }
    const QByteArray& received() const { return received_; }

    void open(const QString& deviceName) override { inner_.open(deviceName); }
    void close() override { inner_.close(); }
    bool isOpen() const override { return inner_.isOpen(); }
    void setBaudRate(int baud) override { inner_.setBaudRate(baud); }
    int write(const std::uint8_t* data, int n) override {
        const int written = inner_.write(data, n);
        if (written > 0)
            sent_.append(reinterpret_cast<const char*>(data), written);
        return written;
    }
    int read(std::uint8_t* buffer, int n) override {
        const int got = inner_.read(buffer, n);
        if (got > 0)
            received_.append(reinterpret_cast<const char*>(buffer), got);
        return got;
    }
    int inputCount() override { return inner_.inputCount(); }
    int outputCount() override { return inner_.outputCount(); }
    int drainOutput(int timeoutMs) override { return inner_.drainOutput(timeoutMs); }
    void purgeInput() override { inner_.purgeInput(); }
    void purgeOutput() override { inner_.purgeOutput(); }
    void setDtr(bool on) override { inner_.setDtr(on); }
    void setEventCharHandler(std::function<void()> handler) override {
        inner_.setEventCharHandler(std::move(handler));
    }

private:
    SerialPort& inner_;
    QByteArray sent_;
    QByteArray received_;
};

// The trace file: one line per exchange, "time address handler > request < reply : verdict",
// bytes in hexadecimal as they went over the line (an echo included).
class TraceFile {
public:
    // Raises FileError when the file cannot be opened for writing.
    void open(const QString& path);
    bool isOpen() const { return file_.isOpen(); }
    void write(const QString& address, const QString& handler, const QByteArray& sent,
               const QByteArray& received, const QString& verdict);

private:
    QFile file_;
};

} // namespace orvital::cli
