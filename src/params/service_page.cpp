/*
 * Builds the "Сервис" page: widget-free functions turn the meter's BCD reply bytes into display
 * text, tables of member pointers create and place the event and mains labels, and one handler per
 * group reads its values. Each handler asks the link for a reply and changes its controls only
 * when the reply came back; some of them first reset their controls, so a failed exchange leaves a
 * placeholder instead of an old value. readSteps lists the same handlers in the order a page-wide
 * read runs them, each with the command codes it sends.
 */
#include "params/service_page.h"

#include "protocol/journal_model.h"

#include "link/clock.h"
#include "protocol/service_values.h"
#include "widgets/labels.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orvital {

namespace {

// What a reader shows before its exchange, so a failed read is not taken for an old value.
const QString VersionUnread = QStringLiteral("Версия  ***");
const QString DateUnread = QStringLiteral("Дата ***");
// A single space rather than an empty text, so the label's text is visibly replaced when the read
// starts.
const QString ParametrisationUnread = QStringLiteral(" ");

// The four event reads of Button42Click, in order: the label, the text it is reset to (the
// caption the time stamp is appended to) and the event.
struct EventRead {
    // A pointer to member rather than a widget pointer, so the constant table needs no page
    // instance; the handler reaches the label as this->*label.
    QLabel* ServicePage::*label;
    const char* resetText;
    ServiceEvent event;
};

// The order here is the order of the exchanges, 0x2C 0x2B 0x61 0x62, as readSteps lists them. The
// first entry gets no pause before it.
constexpr EventRead EventReads[] = {
    {&ServicePage::Label16, "Вкл.   ", ServiceEvent::SwitchOn},
    {&ServicePage::Label17, "Выкл. ", ServiceEvent::SwitchOff},
    {&ServicePage::Label19, "Откр.  ", ServiceEvent::CoverOpened},
    {&ServicePage::Label24, "Закр.   ", ServiceEvent::CoverClosed},
};

// The event labels as the page is built; the last caption has one space fewer than its reset
// text, as the window has always had it.
struct EventLabel {
    QLabel* ServicePage::*label;
    const char* name;
    const char* designText;
};

// Same labels in the same order as EventReads; layOutControls stacks them top to bottom in this
// order.
constexpr EventLabel EventLabels[] = {
    {&ServicePage::Label16, "Label16", "Вкл.   "},
    {&ServicePage::Label17, "Label17", "Выкл. "},
    {&ServicePage::Label19, "Label19", "Откр.  "},
    {&ServicePage::Label24, "Label24", "Закр.  "},
};

// The rows of "Параметры сети": caption, then the value label.
struct MainsRow {
    QLabel* ServicePage::*caption;
    const char* captionName;
    const char* captionText;
    QLabel* ServicePage::*value;
    const char* valueName;
};

constexpr MainsRow MainsRows[] = {
    {&ServicePage::powerCaption, "powerCaption", "P = ", &ServicePage::Label62, "Label62"},
    {&ServicePage::frequencyCaption, "frequencyCaption", "F = ", &ServicePage::Label63, "Label63"},
    {&ServicePage::voltageCaption, "voltageCaption", "U = ", &ServicePage::Label64, "Label64"},
    {&ServicePage::currentCaption, "currentCaption", "I = ", &ServicePage::Label65, "Label65"},
};

// Each byte as two upper-case hexadecimal digits, zero padded. For example {0x02, 0x15} gives
// "0215", and a non-BCD byte 0xAB gives "AB".
QString hexDigits(std::initializer_list<std::uint8_t> bytes) {
    QString digits;
    for (const std::uint8_t byte : bytes)
        digits += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    return digits;
}

// Concatenates the bytes' digit pairs in array order: {0x12, 0x03, 0x45} gives "120345".
template <std::size_t N> QString hexDigits(const std::array<std::uint8_t, N>& bytes) {
    QString digits;
    for (const std::uint8_t byte : bytes)
        digits += hexDigits({byte});
    return digits;
}

// The four digits of two bytes with a comma after the first `whole` of them.
QString withComma(std::uint8_t high, std::uint8_t low, int whole) {
    // For example high 0x22, low 0x05 gives "2205". With whole = 3 that becomes "220,5"; with
    // whole = 2 it becomes "22,05".
    const QString digits = hexDigits({high, low});
    return digits.left(whole) + u',' + digits.mid(whole);
}

QGroupBox* makeGroup(const char* name, const QString& title, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    // The form name lets the main window and the report find the control.
    group->setObjectName(QString::fromLatin1(name));
    return group;
}

QLineEdit* makeEdit(const char* name, const QString& text, QWidget* parent) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    // The meter's values are only shown here; there is nothing to send back.
    edit->setReadOnly(true);
    return edit;
}

} // namespace

QString versionText(std::uint8_t major, std::uint8_t minor) {
    // Each byte goes through HexToInt and is printed with a plain %1, so there is no zero padding
    // and no fixed width.
    return QStringLiteral("Версия %1.%2").arg(HexToInt(major)).arg(HexToInt(minor));
}

QString firmwareDateText(const std::array<std::uint8_t, 4>& bytes) {
    return QStringLiteral("Дата  ") + hexDigits(bytes);
}

QString releaseDateText(const std::array<std::uint8_t, 3>& bytes) {
    return hexDigits(bytes);
}

QString batteryText(std::uint8_t high, std::uint8_t low) {
    // Drops the first of the four digits after placing the comma. For example 0x03 0x65 gives
    // "0365", then "03,65", then "3,65".
    return withComma(high, low, 2).mid(1);
}

QString mainsFrequencyText(std::uint8_t high, std::uint8_t low) {
    // For example 0x50 0x00 gives "50,00 Гц".
    return withComma(high, low, 2) + QStringLiteral(" Гц");
}

QString mainsVoltageText(std::uint8_t high, std::uint8_t low) {
    return withComma(high, low, 3) + QStringLiteral(" В");
}

QString mainsCurrentText(std::uint8_t high, std::uint8_t low) {
    // The unit is a Latin A, as the window has always shown it.
    return withComma(high, low, 2) + QStringLiteral(" A");
}

QString mainsPowerText(const std::array<std::uint8_t, 3>& bytes) {
    // For example {0x00, 0x12, 0x34} gives "001234", then "1234". The size check keeps the last
    // digit, so an all-zero reply shows "0" and not an empty text.
    QString digits = hexDigits(bytes);
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    // A Latin B before the Cyrillic т, as the window has always shown it.
    return digits + QStringLiteral(" Bт");
}

QString hoursText(const std::array<std::uint8_t, 3>& bytes) {
    return hexDigits(bytes);
}

ServicePage::ServicePage(PageContext& ctx, QWidget* parent) : MeterPage(ctx, parent) {
    setObjectName(QStringLiteral("TabSheet3"));
    // Building must come first: layOutControls reads every control pointer that buildControls
    // sets.
    buildControls();
    layOutControls();
}

void ServicePage::buildControls() {
    GroupBox18 = makeGroup("GroupBox18", QStringLiteral("Версия и серийный номер"), this);
    Label21 = makeLabel("Label21", QStringLiteral("Версия ***"), GroupBox18);
    Label14 = makeLabel("Label14", QStringLiteral("Дата ***"), GroupBox18);
    serialLabel = makeLabel("serialLabel", QStringLiteral("Серийный № "), GroupBox18);
    Edit8 = makeEdit("Edit8", QString(), GroupBox18);
    serialLabel->setBuddy(Edit8);

    GroupBox26 = makeGroup("GroupBox26", QStringLiteral("Дата выпуска"), this);
    Edit1 = makeEdit("Edit1", QString(), GroupBox26);

    GroupBox14 = makeGroup("GroupBox14", QStringLiteral("Время"), this);
    for (const EventLabel& entry : EventLabels)
        this->*entry.label = makeLabel(entry.name, QString::fromUtf8(entry.designText), GroupBox14);

    GroupBox17 = makeGroup("GroupBox17", QStringLiteral("Напряжение батареи"), this);
    Edit16 = makeEdit("Edit16", QString(), GroupBox17);
    batteryUnitLabel = makeLabel("batteryUnitLabel", QStringLiteral("V"), GroupBox17);

    GroupBox24 = makeGroup("GroupBox24", QStringLiteral("Параметры сети"), this);
    for (const MainsRow& row : MainsRows) {
        this->*row.caption =
            makeLabel(row.captionName, QString::fromUtf8(row.captionText), GroupBox24);
        this->*row.value = makeLabel(row.valueName, QString(), GroupBox24);
    }

    GroupBox34 = makeGroup("GroupBox34", QStringLiteral("Наработка счётчика"), this);
    // Starts at six zeros, the same width hoursText always produces.
    Edit24 = makeEdit("Edit24", QStringLiteral("000000"), GroupBox34);
    meterHoursUnitLabel = makeLabel("meterHoursUnitLabel", QStringLiteral("ч"), GroupBox34);

    GroupBox32 = makeGroup("GroupBox32", QStringLiteral("Наработка батареи"), this);
    Edit23 = makeEdit("Edit23", QStringLiteral("000000"), GroupBox32);
    batteryHoursUnitLabel = makeLabel("batteryHoursUnitLabel", QStringLiteral("ч"), GroupBox32);

    GroupBox33 = makeGroup("GroupBox33", QStringLiteral("Дата параметризации."), this);
    Label55 = makeLabel("Label55", QString(), GroupBox33);
}

void ServicePage::layOutControls() {
    // Room for the widest value each control shows, so a read does not shift the page.
    const QFontMetrics metrics = fontMetrics();
    const auto fit = [&](QWidget* control, const QString& widest) {
        // The minimum width is the pixel advance of the sample text plus 4 pixels of slack.
        control->setMinimumWidth(metrics.horizontalAdvance(widest) + 4);
    };
    fit(Label21, QStringLiteral("Версия 165.165"));
    fit(Label14, QStringLiteral("Дата  88888888"));
    for (const EventRead& entry : EventReads)
        fit(this->*entry.label,
            QString::fromUtf8(entry.resetText) + QStringLiteral("88:88:88 88.88.88"));
    fit(Label55, QStringLiteral("88:88:88 88.88.88"));
    for (const MainsRow& row : MainsRows)
        fit(this->*row.value, QStringLiteral("888888 Bт"));
    // Eleven characters, the length of the smallest 32-bit int in decimal, plus 10 pixels for the
    // edit frame.
    Edit8->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("-2147483648")) + 10);
    for (QLineEdit* edit : {Edit1, Edit16, Edit24, Edit23})
        edit->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("000000")) + 10);

    const auto tight = [](QLayout* layout) {
        // Small margins and spacing so the groups fit on the page area.
        layout->setContentsMargins(6, 2, 6, 4);
        layout->setSpacing(2);
    };

    auto* version = new QGridLayout(GroupBox18);
    tight(version);
    version->addWidget(Label21, 0, 0, 1, 2);
    version->addWidget(Label14, 1, 0, 1, 2);
    version->addWidget(serialLabel, 2, 0);
    version->addWidget(Edit8, 2, 1);
    version->setColumnStretch(2, 1);

    // The edit, then its optional unit, then a stretch that keeps both at the left edge of the
    // group.
    const auto editRow = [&](QGroupBox* group, QLineEdit* edit, QLabel* unit) {
        auto* row = new QHBoxLayout(group);
        tight(row);
        row->setSpacing(4);
        row->addWidget(edit);
        if (unit != nullptr)
            row->addWidget(unit);
        row->addStretch(1);
    };
    editRow(GroupBox26, Edit1, nullptr);
    editRow(GroupBox17, Edit16, batteryUnitLabel);
    editRow(GroupBox34, Edit24, meterHoursUnitLabel);
    editRow(GroupBox32, Edit23, batteryHoursUnitLabel);

    auto* events = new QVBoxLayout(GroupBox14);
    tight(events);
    for (const EventLabel& entry : EventLabels)
        events->addWidget(this->*entry.label);

    auto* mains = new QGridLayout(GroupBox24);
    tight(mains);
    // Each table entry takes the next grid row: caption in column 0, value in column 1.
    int row = 0;
    for (const MainsRow& entry : MainsRows) {
        mains->addWidget(this->*entry.caption, row, 0);
        mains->addWidget(this->*entry.value, row, 1);
        ++row;
    }
    // Column 1 takes the spare width, so the captions stay narrow.
    mains->setColumnStretch(1, 1);

    auto* parametrisation = new QVBoxLayout(GroupBox33);
    tight(parametrisation);
    parametrisation->addWidget(Label55);

    // The group titles are wider than their values, so the page holds two columns: the version,
    // the event times and the parametrisation on the left; on the right the mains beside the
    // operating hours, then the release date beside the battery voltage.
    const auto stack = [](std::initializer_list<QWidget*> groups) {
        auto* layout = new QVBoxLayout;
        layout->setSpacing(4);
        for (QWidget* group : groups)
            layout->addWidget(group);
        layout->addStretch(1);
        return layout;
    };
    // Takes layout items so a stacked column (a QVBoxLayout) and a bare group wrapped by item can
    // be paired alike.
    const auto beside = [](QLayoutItem* left, QLayoutItem* right) {
        auto* layout = new QHBoxLayout;
        layout->setSpacing(4);
        layout->addItem(left);
        layout->addItem(right);
        return layout;
    };
    const auto item = [](QWidget* group) { return new QWidgetItem(group); };

    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    // The mains group on the left; the two operating-hours groups stacked to its right.
    right->addLayout(beside(stack({GroupBox24}), stack({GroupBox34, GroupBox32})));
    right->addLayout(beside(item(GroupBox26), item(GroupBox17)));
    right->addStretch(1);

    auto* page = new QHBoxLayout(this);
    page->setContentsMargins(3, 3, 3, 3);
    page->setSpacing(4);
    page->addLayout(stack({GroupBox18, GroupBox14, GroupBox33}));
    // The right column gets the spare width; the left stack keeps its natural width.
    page->addLayout(right, 1);
}

void ServicePage::Button14Click() {
    // Placeholders go in before the exchange, so a failed read never shows the previous meter's
    // version.
    Label21->setText(VersionUnread);
    Label14->setText(DateUnread);
    if (const Reply reply = readVersion(ctx_.link)) {
        const FirmwareVersion version = FirmwareVersion::decode(reply);
        Label21->setText(versionText(version.major, version.minor));
        Label14->setText(firmwareDateText(version.date));
    }
    // The serial field is cleared and read whatever the version read returned.
    Edit8->clear();
    if (const Reply reply = readSerial(ctx_.link))
        Edit8->setText(QString::number(decodeSerialNumber(reply)));
}

void ServicePage::Button42Click() {
    // The pause comes only between reads: four reads, three pauses.
    bool first = true;
    for (const EventRead& entry : EventReads) {
        // The meter has always been given 50 ms between these reads.
        if (!first)
            ctx_.clock.sleepMs(EventPauseMs);
        first = false;
        QLabel* label = this->*entry.label;
        // Back to the bare caption first; on success the stamp is appended to it, so repeated
        // reads never pile up stamps.
        label->setText(QString::fromUtf8(entry.resetText));
        if (const Reply reply = readEventTime(ctx_.link, entry.event))
            label->setText(label->text() + journalStampText(decodeEventStamp(reply).bytes));
    }
}

void ServicePage::Button27Click() {
    // Frequency and the other mains values are separate exchanges. Nothing is reset here, so a
    // failed read leaves that label's previous text while the other exchange still fills its own
    // labels.
    if (const Reply reply = readFrequency(ctx_.link)) {
        const FrequencyReply frequency = FrequencyReply::decode(reply);
        Label63->setText(mainsFrequencyText(frequency.bytes[0], frequency.bytes[1]));
    }
    if (const Reply reply = readMains(ctx_.link)) {
        const MainsValues mains = MainsValues::decode(reply);
        Label64->setText(mainsVoltageText(mains.voltage[0], mains.voltage[1]));
        Label65->setText(mainsCurrentText(mains.current[0], mains.current[1]));
        Label62->setText(mainsPowerText(mains.power));
    }
}

void ServicePage::Button49Click() {
    // Without a reply the field keeps its previous text.
    if (const Reply reply = readReleaseDate(ctx_.link))
        Edit1->setText(releaseDateText(ReleaseDate::decode(reply).bytes));
}

void ServicePage::Button34Click() {
    if (const Reply reply = readBatteryVoltage(ctx_.link)) {
        const BatteryVoltage battery = BatteryVoltage::decode(reply);
        Edit16->setText(batteryText(battery.high, battery.low));
    }
}

void ServicePage::Button61Click() {
    // One reply fills both fields: meter hours and battery hours.
    if (const Reply reply = readOperatingHours(ctx_.link)) {
        const OperatingHours hours = OperatingHours::decode(reply);
        Edit24->setText(hoursText(hours.meter));
        Edit23->setText(hoursText(hours.battery));
    }
}

void ServicePage::Button65Click() {
    // Same pattern as the version read: the placeholder first, then the stamp only when a reply
    // came back.
    Label55->setText(ParametrisationUnread);
    if (const Reply reply = readParametrisation(ctx_.link))
        Label55->setText(journalStampText(decodeEventStamp(reply).bytes));
}

std::vector<PageStep> ServicePage::readSteps() {
    // The steps run in this order. Each lists its handler's command codes in the order the handler
    // sends them. The page has no writeSteps, since all of its values are read-only.
    return {
        {"Button14Click",
         MeterTypes::Both,
         [this] { Button14Click(); },
         {},
         {{1, 0x28}, {1, 0x2F}}},
        {"Button42Click",
         MeterTypes::Both,
         [this] { Button42Click(); },
         {},
         {{1, 0x2C}, {1, 0x2B}, {1, 0x61}, {1, 0x62}}},
        {"Button27Click",
         MeterTypes::Both,
         [this] { Button27Click(); },
         {},
         {{1, 0x81}, {1, 0x63}}},
        {"Button49Click", MeterTypes::Both, [this] { Button49Click(); }, {}, {{1, 0x66}}},
        {"Button34Click", MeterTypes::Both, [this] { Button34Click(); }, {}, {{1, 0x29}}},
        {"Button61Click", MeterTypes::Both, [this] { Button61Click(); }, {}, {{1, 0x69}}},
        {"Button65Click", MeterTypes::Both, [this] { Button65Click(); }, {}, {{1, 0x6B}}},
    };
}

} // namespace orvital
