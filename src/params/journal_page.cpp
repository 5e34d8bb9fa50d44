#include "params/journal_page.h"

#include "widgets/labels.h"
#include "widgets/string_grid.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollBar>

namespace orvital {

namespace {

constexpr int EventCol = 1;
constexpr int StampCol = 2;
constexpr int DateCol = 1;
constexpr int RowHeight = 18;
// The title and a row for every name the three masks can hold.
constexpr int DetailRows = 1 + 16 + 8 + 16;
constexpr int DetailWidth = 323;

// Widest texts the columns hold, for the font to fit them.
const QString WidestStamp = QStringLiteral("00:00:00 00.00.00");
const QString WidestEvent = QStringLiteral("Выключение");
const QString WidestDate = QStringLiteral("00.00.00");

// The room a grid takes: its cells and frame, and its vertical scroll bar beside them.
int widthWithScrollBar(StringGrid* grid) {
    return grid->sizeHint().width() + grid->verticalScrollBar()->sizeHint().width();
}

} // namespace

JournalPage::JournalPage(PageContext& ctx, QWidget* parent) : MeterPage(ctx, parent) {
    setObjectName(QStringLiteral("TabSheet12"));
    StringGrid6 = makeJournalGrid("StringGrid6", {30, 68, 95}, {"   №", "Событие ", "Дата "});
    StringGrid6->fitFontToColumns({{EventCol, WidestEvent}, {StampCol, WidestStamp}});
    StringGrid9 = makeJournalGrid("StringGrid9", {30, 68, 95}, {"   №", "Событие ", "Дата "});
    StringGrid9->fitFontToColumns({{EventCol, WidestEvent}, {StampCol, WidestStamp}});
    StringGrid10 = makeJournalGrid("StringGrid10", {30, 46}, {"   №", "Дата "});
    StringGrid10->fitFontToColumns({{DateCol, WidestDate}});
    connect(StringGrid10, &StringGrid::cellClicked, this,
            [this] { ctx_.run([this] { StringGrid10Click(); }); });
    buildDetailList();

    powerTitle_ = makeLabel("powerJournalTitle", QStringLiteral("Включение/выключение"), this);
    coverTitle_ = makeLabel("coverJournalTitle", QStringLiteral("Открытие/закрытие крышки"), this);
    commandTitle_ = makeLabel("commandJournalTitle", QStringLiteral("Команды"), this);
    layOutControls();
}

StringGrid* JournalPage::makeJournalGrid(const char* name, std::initializer_list<int> widths,
                                         std::initializer_list<const char*> headings) {
    auto* grid = new StringGrid(int(widths.size()), 1 + Records, 1, 1, this);
    grid->setObjectName(QString::fromLatin1(name));
    int col = 0;
    for (const int width : widths)
        grid->setColWidth(col++, width);
    col = 0;
    for (const char* heading : headings)
        grid->setCell(col++, 0, QString::fromUtf8(heading));
    for (int row = 1; row <= Records; ++row)
        grid->setCell(0, row, journalRowNumber(row));
    grid->setRowHeights(RowHeight);
    grid->setScrollBars(StringGrid::ScrollBars::Vertical);
    return grid;
}

void JournalPage::buildDetailList() {
    StringGrid11 = new StringGrid(1, DetailRows, 0, 1, this);
    StringGrid11->setObjectName(QStringLiteral("StringGrid11"));
    StringGrid11->setColWidth(0, DetailWidth);
    StringGrid11->setRowHeights(RowHeight);
    StringGrid11->setScrollBars(StringGrid::ScrollBars::Vertical);
    StringGrid11->fitFontToColumns(
        {{0, detailListTitle(WidestDate)},
         {0, QStringLiteral("Установка флага разрешения индикации под батарейкой")}});
    // Hidden until a date is chosen; its place stays, so the page does not jump on a click.
    QSizePolicy policy = StringGrid11->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    StringGrid11->setSizePolicy(policy);
    StringGrid11->setVisible(false);
}

namespace {

// A grid with its caption above it.
QVBoxLayout* titled(QLabel* title, StringGrid* grid) {
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    column->addWidget(title);
    column->addWidget(grid, 1);
    return column;
}

} // namespace

void JournalPage::layOutControls() {
    for (StringGrid* grid : {StringGrid6, StringGrid9, StringGrid10, StringGrid11})
        grid->setFixedWidth(widthWithScrollBar(grid));

    auto* events = new QHBoxLayout;
    events->setSpacing(8);
    events->addLayout(titled(powerTitle_, StringGrid6));
    events->addLayout(titled(coverTitle_, StringGrid9));
    events->addStretch(1);

    // The list stands beside the dates it explains.
    auto* commands = new QHBoxLayout;
    commands->setSpacing(8);
    commands->addLayout(titled(commandTitle_, StringGrid10));
    commands->addWidget(StringGrid11);
    commands->addStretch(1);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(4, 2, 4, 4);
    page->setSpacing(4);
    page->addLayout(events, 1);
    page->addLayout(commands, 1);
}

void JournalPage::readEvents(JournalKind journal, StringGrid* grid,
                             QString (*eventText)(std::uint8_t)) {
    readEventJournal(ctx_.link, journal, [&](int record, const JournalEventRecord& event) {
        grid->setCell(EventCol, record + 1, eventText(event.code));
        grid->setCell(StampCol, record + 1, journalStampText(event.stamp));
        // The window does not get to paint during the exchanges otherwise.
        grid->repaint();
    });
    // A failed record ends the journal: the records before stay shown, the rows after keep
    // their texts.
}

void JournalPage::Button55Click() {
    readEvents(JournalKind::Power, StringGrid6, powerEventText);
}

void JournalPage::Button73Click() {
    readEvents(JournalKind::Cover, StringGrid9, coverEventText);
}

void JournalPage::Button74Click() {
    readCommandJournal(ctx_.link, [this](int record, const JournalCommandRecord& commands) {
        masks.setRecord(record, commands.masks);
        StringGrid10->setCell(DateCol, record + 1,
                              commandDateText(commands.day, commands.month, commands.year));
        StringGrid10->repaint();
    });
}

void JournalPage::StringGrid10Click() {
    const int col = StringGrid10->currentCol();
    const int row = StringGrid10->currentRow();
    StringGrid11->setVisible(false);
    StringGrid11->setCell(0, 0, detailListTitle(StringGrid10->cell(DateCol, row)));
    for (int line = 1; line < StringGrid11->rowCount(); ++line)
        StringGrid11->setCell(0, line, QString());
    // A date with a year that is no number (a record of FF bytes) raises the conversion error
    // here, and the list stays hidden.
    if (!listsAcceptedCommands(col, row, StringGrid10->cell(col, row)))
        return;
    int line = 1;
    for (const QString& name : masks.acceptedCommandNames(row - 1))
        StringGrid11->setCell(0, line++, name);
    StringGrid11->setVisible(true);
}

std::vector<PageStep> JournalPage::readSteps() {
    return {
        {"Button55Click", MeterTypes::Both, [this] { Button55Click(); }, {}, {{64, 0x34}}},
        {"Button73Click", MeterTypes::Both, [this] { Button73Click(); }, {}, {{64, 0x35}}},
        {"Button74Click", MeterTypes::Both, [this] { Button74Click(); }, {}, {{64, 0x36}}},
    };
}

} // namespace orvital
