#pragma once

#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace orvital {

// The modal progress box of a long operation: what is being done, how far it is, and "Отмена".
// The operation runs on the window's thread and calls update() between its exchanges.
class ProgressBox {
public:
    virtual ~ProgressBox() = default;
    // Shows the text (several lines) and the position done of total.
    virtual void update(const QString& text, int done, int total) = 0;
    // True once the operator has pressed "Отмена".
    virtual bool cancelRequested() = 0;
};

// What a page shows in the status panel when the operator answered "Нет" to its question.
inline QString cancelledByOperatorText() {
    return QStringLiteral("Отменено оператором");
}

// Every modal box and file dialog the program shows goes through here, so tests answer them
// from a script instead of blocking.
class Dialogs {
public:
    struct FileRequest {
        QString folder;   // initial folder
        QString filter;   // "Description|pattern", as the program's filters are written
        QString fileName; // proposed file name
    };

    virtual ~Dialogs() = default;
    // The standard error box of the common error guard.
    virtual void showError(const QString& message) = 0;
    // A warning box with one OK button.
    virtual void showWarning(const QString& message) = 0;
    // A plain information box.
    virtual void showMessage(const QString& message) = 0;
    // Full path chosen, or nothing when the operator cancelled.
    virtual std::optional<QString> openFile(const FileRequest& request) = 0;
    virtual std::optional<QString> saveFile(const FileRequest& request) = 0;
    // A Yes/No question before a write that writing again cannot undo; true only for "Да". A
    // box that cannot ask answers no, so nothing goes out that nobody confirmed.
    virtual bool confirm(const QString& question) {
        (void)question;
        return false;
    }
    // A progress box shown until the returned object is destroyed; none where nothing can show
    // one.
    virtual std::unique_ptr<ProgressBox> showProgress(const QString& title) {
        (void)title;
        return nullptr;
    }
};

} // namespace orvital
