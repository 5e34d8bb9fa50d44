#pragma once

#include "widgets/dialogs.h"

#include <QDebug>

namespace orvital {

// The window's dialogs, which go quiet once the program is told to end by something other than
// the operator (a termination signal, the session ending): nobody may be there to press OK, and
// a box would hold the shut-down, and with it the saving of the port settings, for ever. What a
// box would have said goes to the standard error stream instead; a file dialog counts as
// cancelled.
class UnattendedDialogs final : public Dialogs {
public:
    explicit UnattendedDialogs(Dialogs& shown) : shown_(shown) {}

    void setUnattended() { unattended_ = true; }
    bool unattended() const { return unattended_; }

    void showError(const QString& message) override {
        if (unattended_)
            qWarning().noquote() << message;
        else
            shown_.showError(message);
    }
    void showWarning(const QString& message) override {
        if (unattended_)
            qWarning().noquote() << message;
        else
            shown_.showWarning(message);
    }
    void showMessage(const QString& message) override {
        if (unattended_)
            qInfo().noquote() << message;
        else
            shown_.showMessage(message);
    }
    std::optional<QString> openFile(const FileRequest& request) override {
        return unattended_ ? std::nullopt : shown_.openFile(request);
    }
    std::optional<QString> saveFile(const FileRequest& request) override {
        return unattended_ ? std::nullopt : shown_.saveFile(request);
    }
    // Nobody is there to answer: a write that needs a yes is not made.
    bool confirm(const QString& question) override {
        if (!unattended_)
            return shown_.confirm(question);
        qWarning().noquote() << question << QStringLiteral("Нет");
        return false;
    }
    std::unique_ptr<ProgressBox> showProgress(const QString& title) override {
        return shown_.showProgress(title);
    }

private:
    Dialogs& shown_;
    bool unattended_ = false;
};

} // namespace orvital
