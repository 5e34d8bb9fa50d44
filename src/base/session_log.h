#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace orvital {

// One exchange as the session log keeps it.
struct SessionLogEntry {
    QDateTime at;            // PC time when the request went out
    QString port;            // the device the exchange went over ("COM2", "/dev/ttyUSB0")
    QString address;         // the meter's address as the operator gave it
    QByteArray request;      // the frame sent, CRC included
    QByteArray reply;        // what came back
    QString verdict;         // the status text the exchange ended with
    std::int64_t durationUs; // from the request to the verdict
};

// Every exchange of every session in a text file per day, so a metering department can show
// afterwards what went to which meter and what it answered, whether or not anybody had the trace
// window open. The files live in a folder of their own ("Журнал обмена") in the operator's data
// folder, are named after their day ("Обмен 2026-12-11.txt"), UTF-8, a heading and then one line
// per exchange, the columns separated by tabs, the bytes in hexadecimal as the trace window shows
// them. A day's file is kept for KeptDays days; the program removes older ones when it starts.
//
// An exchange must never wait for the log nor fail because of it: a line is appended to the open
// file and flushed (no sync to the disk), and a line that cannot be written is dropped. The first
// failure of the session is told once to whoever listens (`setFailureHandler`); later ones are
// silent, and the log goes on trying, so it picks up again once the disk has room.
class SessionLog {
public:
    static constexpr const char* FolderName = "Журнал обмена";
    static constexpr int KeptDays = 30;

    // `folder`: where the day files go (made when the first line is written).
    explicit SessionLog(QString folder);
    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;

    // The log's folder in a data folder.
    static QString folderIn(const QString& dataFolder);
    // "Обмен 2026-12-11.txt"
    static QString fileName(const QDate& day);
    // The day of a file of ours; nothing for any other name.
    static std::optional<QDate> dayOfFileName(const QString& name);
    static QString heading();
    // The entry as its line in the file, without the line break.
    static QString line(const SessionLogEntry& entry);

    const QString& folder() const { return folder_; }
    QString filePath(const QDate& day) const;

    // Removes our day files that are KeptDays days old or older on `today`; other files in the
    // folder are left alone. Returns how many went.
    int removeOld(const QDate& today) const;

    // Appends the entry to its day's file (a new day opens a new file). False when it could not.
    bool append(const SessionLogEntry& entry);

    // Called once, at the session's first failure to write, with the text to show.
    void setFailureHandler(std::function<void(const QString&)> handler) {
        onFailure_ = std::move(handler);
    }
    // The first failure's text; empty while every line went in.
    const QString& failure() const { return failure_; }

private:
    bool openDay(const QDate& day);
    void failed(const QString& path);

    QString folder_;
    QFile file_;
    QDate day_;
    QString failure_;
    std::function<void(const QString&)> onFailure_;
};

} // namespace orvital
