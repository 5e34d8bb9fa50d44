#pragma once

#include <QString>

class QCoreApplication;

namespace orvital {

// Qt's own texts (file dialogs, the standard buttons, the edit fields' menus) in Russian, to match
// the program's own. Taken from the program's folder first ("translations" in it, as the zip and
// the installer lay it out, or the folder itself): a shipped copy carries the file that matches
// its Qt, and on Windows Qt's own translations folder is a path of the machine Qt was built on.
// Else from Qt's translations folder (an installed Qt on Linux). Returns the file taken, empty
// when none was found: Qt's texts then stay English and nothing else changes.
QString installQtTranslations(QCoreApplication& app, const QString& programFolder);

} // namespace orvital
