#pragma once

#include "link/exchange_trace.h"

#include <QWidget>

#include <functional>

class QPushButton;
class QTableView;

namespace orvital {

class Dialogs;
class TraceModel;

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

    QTableView* table;
    QPushButton* copyButton;
    QPushButton* saveButton;
    QPushButton* clearButton;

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
};

} // namespace orvital
