#pragma once

#include <QString>

#include <functional>

namespace orvital {

// Where the operator's files live: the settings, schedule and holiday files the window reads at
// start-up (and creates when missing), and where its file dialogs open.
//
// The program's own folder whenever it can create files there, so a copy unpacked anywhere keeps
// its files beside it as always. An installed program (Program Files for a standard user, /usr/bin
// on Linux) cannot, and every save would fail there; its operator's files go to a folder of the
// user's instead, made when missing.
QString chooseDataFolder(const QString& programFolder, const QString& userFolder,
                         const std::function<bool(const QString&)>& canCreateFiles);
QString chooseDataFolder(const QString& programFolder, const QString& userFolder);

// True when a new file can be made in the folder: tried, not guessed from attributes, since
// neither Windows' access lists nor a folder the system mounted read-only show in its
// permissions.
bool canCreateFilesIn(const QString& folder);

// The user's folder for the operator's files: "Орвиталь" in the user's documents folder
// (Documents on Windows, the XDG documents folder on Linux), where an operator finds the
// reports and exports in Explorer or a file manager without knowing about hidden folders.
QString userDataFolder();

} // namespace orvital
