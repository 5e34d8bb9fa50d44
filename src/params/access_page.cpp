/*
 * Builds the "Доступ" page: a box for the current and new network addresses, a box for the group
 * address, and a tick box in each that decides whether a page-wide write includes that address.
 * Every edit of the three address fields goes through cleanUp, so their text never starts or ends
 * with a blank or control character. Writing the network address needs the operator's yes, and the
 * current address comes from the link's wiring when it supplies one. Reading the group address
 * blanks the field first, and a failed read leaves it blank.
 */
#include "params/access_page.h"

#include "link/meter_link.h"
#include "protocol/addresses.h"
#include "widgets/dialogs.h"
#include "widgets/labels.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orvital {

namespace {

// Every address field is 120 pixels wide and carries its object name, so each can be found by
// name.
QLineEdit* makeEdit(const char* name, const QString& text, QWidget* parent) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedWidth(120);
    return edit;
}

} // namespace

AccessPage::AccessPage(PageContext& ctx, QWidget* parent) : MeterPage(ctx, parent) {
    setObjectName(QStringLiteral("ControlPanel"));

    GroupBox8 = new QGroupBox(QStringLiteral("Сетевой адрес"), this);
    GroupBox8->setObjectName(QStringLiteral("GroupBox8"));
    Edit5 = makeEdit("Edit5", QStringLiteral("0"), GroupBox8);
    Edit7 = makeEdit("Edit7", QString(), GroupBox8);
    CheckBox18 = new QCheckBox(QStringLiteral("Изменить сетевой адрес"), GroupBox8);
    CheckBox18->setObjectName(QStringLiteral("CheckBox18"));
    auto* grid8 = new QGridLayout(GroupBox8);
    grid8->addWidget(makeLabel("Label_Edit5", QStringLiteral("Текущий адрес"), GroupBox8), 0, 0);
    grid8->addWidget(Edit5, 0, 1);
    grid8->addWidget(makeLabel("Label_Edit7", QStringLiteral("Новый адрес"), GroupBox8), 1, 0);
    grid8->addWidget(Edit7, 1, 1);
    grid8->addWidget(CheckBox18, 2, 0, 1, 2);

    GroupBox9 = new QGroupBox(QStringLiteral("Груповой адрес"), this);
    GroupBox9->setObjectName(QStringLiteral("GroupBox9"));
    Edit12 = makeEdit("Edit12", QString(), GroupBox9);
    CheckBox20 = new QCheckBox(QStringLiteral("Изменить групповой адрес"), GroupBox9);
    CheckBox20->setObjectName(QStringLiteral("CheckBox20"));
    auto* grid9 = new QGridLayout(GroupBox9);
    grid9->addWidget(makeLabel("Label_Edit12", QStringLiteral("Текущий груповой адрес"), GroupBox9),
                     0, 0);
    grid9->addWidget(Edit12, 0, 1);
    grid9->addWidget(CheckBox20, 1, 0, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox8, 0, Qt::AlignLeft);
    layout->addWidget(GroupBox9, 0, Qt::AlignLeft);
    layout->addStretch();
    // Each box is given at least the other's natural width, so the two left-aligned boxes line up.
    GroupBox9->setMinimumWidth(GroupBox8->sizeHint().width());
    GroupBox8->setMinimumWidth(GroupBox9->sizeHint().width());

    for (QLineEdit* edit : {Edit5, Edit7, Edit12})
        connect(edit, &QLineEdit::textChanged, edit,
                [this, edit] { ctx_.run([edit] { cleanUp(edit); }); });
}

// Trims from both ends every character with a code of 32 or less, and keeps the cursor on the same
// character.
void AccessPage::cleanUp(QLineEdit* edit) {
    const QString text = edit->text();
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= 32)
        ++first;
    while (last > first && text[last - 1].unicode() <= 32)
        --last;
    // The setText below fires textChanged again. This early return ends that second pass, because
    // the text is already trimmed.
    if (first == 0 && last == text.size())
        return;
    const int cursor = edit->cursorPosition();
    edit->setText(text.mid(first, last - first));
    // The cursor moves left by the number of characters cut from the front and stays within the
    // new text. For "  12 " with the cursor at 3: first=2, last=4, the text becomes "12" and the
    // cursor goes to 1.
    edit->setCursorPosition(std::clamp<int>(cursor - int(first), 0, int(last - first)));
}

// Each arg fills every copy of its placeholder, so current 5 and next 12 put 5 and 12 in both
// sentences.
QString AccessPage::addressQuestion(MeterAddress current, MeterAddress next) {
    return QStringLiteral("Сменить сетевой адрес счётчика %1 на %2?\nПосле записи счётчик "
                          "отвечает только по новому адресу %2, а не по %1.")
        .arg(current.value)
        .arg(next.value);
}

void AccessPage::Button6Click() {
    const MeterAddress next = MeterAddress::fromText(Edit7->text());
    // Once written, the meter no longer answers at the address the request went to (the link's
    // address field; in the window, Edit5): a mistyped address loses it until someone finds it
    // again. The operator says yes first; a no is told in the status panel, so a page-wide write
    // counts the address as not written.
    const auto& addressText = ctx_.link.wiring().addressText;
    // A wiring-supplied address text takes precedence over Edit5, so the question names the
    // address the request actually goes to.
    const MeterAddress current =
        MeterAddress::fromText(addressText ? addressText() : Edit5->text());
    if (!ctx_.dialogs.confirm(addressQuestion(current, next))) {
        ctx_.link.setStatus(cancelledByOperatorText());
        return;
    }
    writeNetworkAddress(ctx_.link, next);
}

void AccessPage::Button25Click() {
    writeGroupAddress(ctx_.link, MeterAddress::fromText(Edit12->text()));
}

void AccessPage::Button26Click() {
    // A failed read leaves the field empty, never an earlier meter's group address.
    showGroupAddress(std::nullopt);
    // A Reply that tests false is a failed read, and the field stays blank from the line above.
    const Reply reply = readGroupAddress(ctx_.link);
    if (!reply)
        return;
    showGroupAddress(MeterAddress::decode(reply));
}

void AccessPage::showGroupAddress(const std::optional<MeterAddress>& address) {
    if (!address) {
        Edit12->clear();
        return;
    }
    // The address is shown in decimal.
    Edit12->setText(QString::number(address->value));
}

std::vector<PageStep> AccessPage::readSteps() {
    return {
        {"Button26Click", MeterTypes::Both, [this] { Button26Click(); }, {}, {{1, 0x20}}},
    };
}

// Each write runs only while its tick box is checked, so a page-wide write leaves an unticked
// address alone.
std::vector<PageStep> AccessPage::writeSteps() {
    return {
        {"Button6Click",
         MeterTypes::Both,
         [this] { Button6Click(); },
         [this] { return CheckBox18->isChecked(); },
         {{1, 0x00}}},
        {"Button25Click",
         MeterTypes::Both,
         [this] { Button25Click(); },
         [this] { return CheckBox20->isChecked(); },
         {{1, 0x01}}},
    };
}

} // namespace orvital
