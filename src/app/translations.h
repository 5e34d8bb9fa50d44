#pragma once

#include <QString>

class QCoreApplication;

namespace orvital {

// Qt's own texts (file dialogs, the standard buttons, the edit fields' menus) in Russian, to match
// the program's own. Taken from Qt's translations folder, else from beside the program, where a
// copy without them installed carries its own. Returns false when neither has them: Qt's texts
// then stay English and nothing else changes.
bool installQtTranslations(QCoreApplication& app, const QString& programFolder);

} // namespace orvital
