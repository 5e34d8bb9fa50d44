/*
 * Tries each candidate folder in turn for Qt's Russian texts and installs the first translator
 * that both loads and installs, returning its file path; later folders are looked at only while
 * earlier ones failed.
 */
#include "app/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace orvital {

QString installQtTranslations(QCoreApplication& app, const QString& programFolder) {
    // "qtbase_ru" holds the texts of the widgets and dialogs this program uses.
    const QString name = QStringLiteral("qtbase_ru");
    const QStringList folders = {
        QDir(programFolder).filePath(QStringLiteral("translations")),
        programFolder,
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
    };
    for (const QString& folder : folders) {
        auto* translator = new QTranslator(&app);
        if (translator->load(name, folder) && QCoreApplication::installTranslator(translator))
            return translator->filePath();
        // A translator that failed is deleted, so no failed attempt stays attached to the
        // application.
        delete translator;
    }
    return {};
}

} // namespace orvital
