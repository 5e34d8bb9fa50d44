#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace orvital {

class Clock;
class MeterLink;
class ProfileBuffer;

// The days an export run covers: from yesterday back to the day after the same day of the
// previous month, valid dates only, newest first, at most 32.
QList<QDate> profileExportDays(const QDate& today);

// What an export run could not read.
struct ExportOutcome {
    bool serialRead = true;      // false: nothing was written, the file was left as it was
    QList<QDate> incompleteDays; // days with a block the meter never sent, written flagged

    // The text of the box that ends the run, or an empty text when everything was read.
    QString message() const;
};

// The power-profile export: the meter's serial number, then one day record per exported day,
// read block by block into the profile buffer (the profile page's table and chart are not
// redrawn). The file is built whole and put in place only then, so a failed run leaves the
// previous file as it was; a block the meter never sent is written as zeros flagged "?", never as
// valid zero consumption. With `enabled` false the file is written empty and nothing is read.
ExportOutcome writeProfileExport(MeterLink& link, ProfileBuffer& buffer, const Clock& clock,
                                 bool enabled, const QString& path);

} // namespace orvital
