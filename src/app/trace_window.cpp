/*
 * Shows the link's exchange trace in a table window with copy, save, clear and open-log buttons.
 * TraceModel owns the ExchangeTrace and wraps each change to it in Qt's row insert, remove and
 * reset notifications. TraceWindow::add feeds the model and keeps the view pinned to the bottom
 * only when it was already there. Button handlers run through the run_ callback the owner passes
 * in. An attached WindowSessionLog shows its write failures in a red label and lets the open-log
 * button open today's file or the log folder.
 */
#include "app/trace_window.h"

#include "app/session_log.h"
#include "base/atomic_file.h"
#include "base/error.h"
#include "protocol/command_catalogue.h"
#include "widgets/dialogs.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include <set>

namespace orvital {

// The trace as rows of a table; it owns the trace so rows and entries never disagree.
class TraceModel final : public QAbstractTableModel {
public:
    // The trace is built with commandLabel and the default capacity. add relies on that capacity
    // to drop the oldest row.
    explicit TraceModel(QObject* parent)
        : QAbstractTableModel(parent), trace_(&commandLabel, ExchangeTrace::DefaultCapacity) {}

    const ExchangeTrace& trace() const { return trace_; }

    void add(const ExchangeRecord& record) {
        // When the trace is full, row 0 is removed before the new row goes in, so the table never
        // grows past the capacity. For example, at capacity N, add removes row 0 and then inserts
        // at row N-1. The removal is signalled before the insert so the view's row numbers stay in
        // step with the trace.
        if (trace_.size() >= trace_.capacity()) {
            beginRemoveRows({}, 0, 0);
            trace_.removeOldest();
            endRemoveRows();
        }
        // Taken after any removal, this is the index the new entry will have.
        const int row = int(trace_.size());
        beginInsertRows({}, row, row);
        trace_.add(record);
        endInsertRows();
    }

    void clear() {
        beginResetModel();
        trace_.clear();
        endResetModel();
    }

    // The table is flat: a valid parent has no children.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(trace_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(ExchangeTrace::headings().size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        // Guards against a view asking for a row that a removal or clear has already taken away.
        if (!index.isValid() || std::size_t(index.row()) >= trace_.size())
            return {};
        const auto row = std::size_t(index.row());
        const ExchangeRecord& e = trace_.at(row);
        // Only the verdict column of a failed exchange is drawn in dark red. All other cells use
        // the default colour.
        if (role == Qt::ForegroundRole && index.column() == VerdictCol && !e.ok)
            return QColor(Qt::darkRed);
        // Display and tooltip return the same text, so a hex frame cut off by its column can be
        // read in full by hovering.
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        // Columns 0 to 4 are named cases. Column 5, the duration, falls to default, as would any
        // column past the headings.
        switch (index.column()) {
        case 0:
            return trace_.timeText(row);
        case 1:
            return trace_.commandText(row);
        case 2:
            return ExchangeTrace::hex(e.request);
        case 3:
            return ExchangeTrace::hex(e.reply);
        case VerdictCol:
            return e.verdict;
        default:
            return trace_.durationText(row);
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return QAbstractTableModel::headerData(section, orientation, role);
        // QStringList::value gives an empty string for a section outside the headings.
        return ExchangeTrace::headings().value(section);
    }

private:
    // The verdict's column index. It must agree with the headings' order and with the switch in
    // data.
    static constexpr int VerdictCol = 4;
    ExchangeTrace trace_;
};

TraceWindow::TraceWindow(Dialogs& dialogs, QString programFolder,
                         std::function<void(const std::function<void()>&)> run, QWidget* parent)
    : QWidget(parent, Qt::Window), dialogs_(dialogs), programFolder_(std::move(programFolder)),
      run_(std::move(run)), model_(new TraceModel(this)),
      openUrl_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    setObjectName(QStringLiteral("TraceWindow"));
    setWindowTitle(QStringLiteral("Журнал обмена"));
    resize(900, 420);

    table = new QTableView(this);
    table->setObjectName(QStringLiteral("TraceTable"));
    table->setModel(model_);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(false);
    // Starting widths for the six columns, in the same order as the cases in data.
    const int widths[] = {90, 230, 170, 240, 120, 90};
    for (int col = 0; col < int(std::size(widths)); ++col)
        table->setColumnWidth(col, widths[col]);

    copyButton = new QPushButton(QStringLiteral("Копировать"), this);
    copyButton->setObjectName(QStringLiteral("TraceCopy"));
    saveButton = new QPushButton(QStringLiteral("Сохранить..."), this);
    saveButton->setObjectName(QStringLiteral("TraceSave"));
    clearButton = new QPushButton(QStringLiteral("Очистить"), this);
    clearButton->setObjectName(QStringLiteral("TraceClear"));
    // Each handler runs inside run_, so exceptions from saveClick or openLogClick reach whatever
    // run_ does with them.
    connect(copyButton, &QPushButton::clicked, this, [this] { run_([this] { copyClick(); }); });
    connect(saveButton, &QPushButton::clicked, this, [this] { run_([this] { saveClick(); }); });
    connect(clearButton, &QPushButton::clicked, this, [this] { run_([this] { clearClick(); }); });
    openLogButton = new QPushButton(QStringLiteral("Открыть журнал обмена"), this);
    openLogButton->setObjectName(QStringLiteral("TraceOpenLog"));
    connect(openLogButton, &QPushButton::clicked, this,
            [this] { run_([this] { openLogClick(); }); });
    logFailure = new QLabel(this);
    logFailure->setObjectName(QStringLiteral("TraceLogFailure"));
    logFailure->setStyleSheet(QStringLiteral("color: darkred"));
    logFailure->setVisible(false);
    // Disables the open-log button and sets its tooltip before any log is attached. It must come
    // after openLogButton and logFailure are created.
    setSessionLog(nullptr);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(copyButton);
    buttons->addWidget(saveButton);
    buttons->addWidget(clearButton);
    buttons->addStretch();
    buttons->addWidget(openLogButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table, 1);
    layout->addWidget(logFailure);
    layout->addLayout(buttons);
}

TraceWindow::~TraceWindow() = default;

const ExchangeTrace& TraceWindow::trace() const {
    return model_->trace();
}

void TraceWindow::add(const ExchangeRecord& record) {
    // The scroll position is taken before the add, because the add raises the maximum. A user
    // scrolled up to read older rows stays where they are.
    const bool atEnd = table->verticalScrollBar() == nullptr ||
                       table->verticalScrollBar()->value() == table->verticalScrollBar()->maximum();
    model_->add(record);
    if (atEnd)
        table->scrollToBottom();
}

void TraceWindow::copyClick() {
    const ExchangeTrace& t = trace();
    // A std::set sorts the selected rows and drops duplicates, so copied lines come out in trace
    // order whatever the order of selection. With no selection, the whole trace is copied.
    std::set<int> rows;
    for (const QModelIndex& index : table->selectionModel()->selectedRows())
        rows.insert(index.row());
    QString text;
    if (rows.empty()) {
        text = t.text();
    } else {
        for (const int row : rows)
            text += t.line(std::size_t(row)) + u'\n';
    }
    QApplication::clipboard()->setText(text);
}

void TraceWindow::saveClick() {
    const auto path =
        dialogs_.saveFile({programFolder_, QStringLiteral("Текстовый файл(*.txt)|*.TXT"),
                           QStringLiteral("Журнал обмена.txt")});
    if (!path)
        return;
    // The trace text is written as UTF-8. The third argument is the message for a file that cannot
    // be created.
    writeFileAtomically(
        *path, trace().text().toUtf8(),
        QStringLiteral("Cannot create file %1").arg(QDir::toNativeSeparators(*path)));
}

void TraceWindow::clearClick() {
    model_->clear();
}

void TraceWindow::setSessionLog(WindowSessionLog* log) {
    // Drops the previous log's connections to this window, so a replaced log's failures no longer
    // reach the label.
    if (sessionLog_)
        disconnect(sessionLog_, nullptr, this, nullptr);
    sessionLog_ = log;
    openLogButton->setEnabled(log != nullptr);
    openLogButton->setToolTip(
        log ? QDir::toNativeSeparators(log->log().folder())
            : QStringLiteral("Журнал обмена выключен: SessionLog=0 в Brenvik.ini"));
    // A failure the log already recorded before it was attached is shown at once, since its failed
    // signal was sent before this connection existed.
    const QString failure = log ? log->log().failure() : QString();
    logFailure->setText(failure);
    logFailure->setVisible(!failure.isEmpty());
    if (!log)
        return;
    connect(log, &WindowSessionLog::failed, this, [this](const QString& text) {
        logFailure->setText(text);
        logFailure->setVisible(true);
    });
}

void TraceWindow::openLogClick() {
    if (!sessionLog_)
        return;
    // todayPath falls back to the folder when today has no file. Comparing the result with the
    // folder detects that case.
    const QString path = sessionLog_->todayPath();
    // Before the day's first exchange there is only the folder, which may not exist yet either.
    if (path == sessionLog_->log().folder())
        QDir().mkpath(path);
    // A false result from openUrl_ becomes a FileError, which reaches run_ like any other handler
    // error.
    if (!openUrl_(QUrl::fromLocalFile(path)))
        throw FileError(
            QStringLiteral("Не удалось открыть %1").arg(QDir::toNativeSeparators(path)));
}

// The base handler runs first; shownChanged then tells listeners whether the window is visible.
void TraceWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    emit shownChanged(true);
}

void TraceWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    emit shownChanged(false);
}

} // namespace orvital
