#pragma once

#include "link/exchange_trace.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTableView;
class QUrl;

namespace orvital {

class Dialogs;
class TraceModel;
class WindowSessionLog;

// "Журнал обмена": every exchange of the link while the window is open, newest last.
class TraceWindow : public QWidget {
    Q_OBJECT

public:
    // `run` is the main window's error guard; the buttons' file and clipboard work runs in it.
    TraceWindow(Dialogs& dialogs, QString programFolder,
                std::function<void(const std::function<void()>&)> run, QWidget* parent = nullptr);
    ~TraceWindow() override;

    void add(const ExchangeRecord& record);
    const ExchangeTrace& trace() const;

    // The selected rows, or the whole trace when nothing is selected, into the clipboard.
    void copyClick();
    // The whole trace into a text file (UTF-8) chosen in the save dialog.
    void saveClick();
    void clearClick();
    // Today's file of the session log, or its folder while today has none, in the program the
    // system opens it with.
    void openLogClick();

    // The session log the button opens and whose failure the window shows; none: the log is
    // turned off, and the button says so.
    void setSessionLog(WindowSessionLog* log);
    // How a file or folder is handed to the system (QDesktopServices); tests record it instead.
    using UrlOpener = std::function<bool(const QUrl&)>;
    void setUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }

    QTableView* table;
    QPushButton* copyButton;
    QPushButton* saveButton;
    QPushButton* clearButton;
    QPushButton* openLogButton;
    QLabel* logFailure; // why the session log is not written, once it failed

signals:
    void shownChanged(bool shown);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Dialogs& dialogs_;
    QString programFolder_;
    std::function<void(const std::function<void()>&)> run_;
    TraceModel* model_;
    QPointer<WindowSessionLog> sessionLog_;
    UrlOpener openUrl_;
};

} // namespace orvital
