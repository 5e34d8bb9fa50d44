#include "app/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace orvital {

bool installQtTranslations(QCoreApplication& app, const QString& programFolder) {
    // "qtbase_ru" holds the texts of the widgets and dialogs this program uses.
    const QString name = QStringLiteral("qtbase_ru");
    const QStringList folders = {
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
        programFolder,
        QDir(programFolder).filePath(QStringLiteral("translations")),
    };
    for (const QString& folder : folders) {
        auto* translator = new QTranslator(&app);
        if (translator->load(name, folder) && QCoreApplication::installTranslator(translator))
            return true;
        delete translator;
    }
    return false;
}

} // namespace orvital
