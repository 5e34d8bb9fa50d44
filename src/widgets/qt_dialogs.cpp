/*
 * Shows the operator's dialogs through Qt, each titled with `title_` and modal to `parent_`;
 * because that is a QPointer, a destroyed parent leaves the boxes without an owner. The file
 * dialogs share three helpers: `startPath` builds where the dialog opens, `qtFilter` turns the
 * program's filter into Qt's form, and `chosen` turns a cancel into an empty optional.
 * `showProgress` hands the caller a `QProgressDialog` that stays up until the returned object is
 * destroyed.
 */
#include "widgets/qt_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

#include <algorithm>

namespace orvital {

namespace {

// With no proposed name the dialog opens in the folder itself; otherwise it opens at the folder
// joined with the name, e.g. "C:/data" and "a.txt" give "C:/data/a.txt".
QString startPath(const Dialogs::FileRequest& request) {
    if (request.fileName.isEmpty())
        return request.folder;
    return QDir(request.folder).filePath(request.fileName);
}

// Qt's file dialogs return an empty string when cancelled.
std::optional<QString> chosen(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

class QtProgressBox final : public ProgressBox {
public:
    // A range of 0..0 shows a busy indicator until the first update sets a real maximum.
    QtProgressBox(const QString& title, QWidget* parent)
        : dialog_(title, QStringLiteral("Отмена"), 0, 0, parent) {
        dialog_.setObjectName(QStringLiteral("ProgressBox"));
        dialog_.setWindowTitle(title);
        dialog_.setWindowModality(Qt::ApplicationModal);
        dialog_.setMinimumDuration(0);
        // Reaching the maximum must neither hide nor reset the box while the operation may still
        // update it.
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        dialog_.setMinimumWidth(360);
        dialog_.show();
    }

    void update(const QString& text, int done, int total) override {
        dialog_.setLabelText(text);
        // A total of 0 or below becomes 1, so the bar never falls back to busy; done is clamped,
        // e.g. done 7 of total 5 shows 5.
        dialog_.setMaximum(std::max(total, 1));
        // A modal progress dialog lets the event loop run here: it repaints and takes the
        // click on "Отмена".
        dialog_.setValue(std::clamp(done, 0, std::max(total, 1)));
    }

    bool cancelRequested() override { return dialog_.wasCanceled(); }

private:
    QProgressDialog dialog_;
};

} // namespace

QtDialogs::QtDialogs(QString title, QWidget* parent) : title_(std::move(title)), parent_(parent) {}

void QtDialogs::showError(const QString& message) {
    QMessageBox::critical(parent_, title_, message);
}

void QtDialogs::showWarning(const QString& message) {
    QMessageBox::warning(parent_, title_, message);
}

void QtDialogs::showMessage(const QString& message) {
    QMessageBox::information(parent_, title_, message);
}

std::optional<QString> QtDialogs::openFile(const FileRequest& request) {
    return chosen(QFileDialog::getOpenFileName(parent_, QString(), startPath(request),
                                               qtFilter(request.filter)));
}

std::optional<QString> QtDialogs::saveFile(const FileRequest& request) {
    // The program's save dialogs replace an existing file without asking.
    return chosen(QFileDialog::getSaveFileName(parent_, QString(), startPath(request),
                                               qtFilter(request.filter), nullptr,
                                               QFileDialog::DontConfirmOverwrite));
}

bool QtDialogs::confirm(const QString& question) {
    QMessageBox box(QMessageBox::Question, title_, question, QMessageBox::Yes | QMessageBox::No,
                    parent_);
    box.setObjectName(QStringLiteral("ConfirmBox"));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    // Escape or closing the box yields No, since it is the escape button.
    return box.exec() == QMessageBox::Yes;
}

std::unique_ptr<ProgressBox> QtDialogs::showProgress(const QString& title) {
    return std::make_unique<QtProgressBox>(title, parent_);
}

// Pairs are read two parts at a time, e.g. "Text|*.txt;*.csv|All|" gives "Text (*.txt *.csv);;All
// (*)"; an empty description takes the patterns' text instead.
QString QtDialogs::qtFilter(const QString& filter) {
    if (filter.isEmpty())
        return {};
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        QString patterns = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
        if (patterns.isEmpty())
            patterns = QStringLiteral("*");
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        entries << QStringLiteral("%1 (%2)").arg(description.isEmpty() ? patterns : description,
                                                 patterns);
    }
    return entries.join(QStringLiteral(";;"));
}

} // namespace orvital
