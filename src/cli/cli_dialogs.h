#pragma once

#include "widgets/dialogs.h"

#include <QStringList>

namespace orvital::cli {

// The dialogs of a run without a window: the file dialogs answer with the file named on the
// command line, and the boxes are collected, to be reported with the meter they belong to.
class CliDialogs final : public Dialogs {
public:
    void showError(const QString& message) override { errors << message; }
    void showWarning(const QString& message) override { errors << message; }
    void showMessage(const QString& message) override { messages << message; }
    std::optional<QString> openFile(const FileRequest&) override { return file; }
    std::optional<QString> saveFile(const FileRequest&) override { return file; }

    // What the next file dialog chooses; nothing cancels it.
    std::optional<QString> file;
    QStringList errors;
    QStringList messages;
};

} // namespace orvital::cli
