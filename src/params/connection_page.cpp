#include "params/connection_page.h"

#include "link/clock.h"
#include "link/meter_link.h"
#include "link/port_settings.h"
#include "link/serial_port.h"
#include "link/system_ports.h"
#include "protocol/addresses.h"
#include "widgets/dialogs.h"
#include "widgets/spin_edit.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace orvital {

namespace {

constexpr int StandardPortCount = 8;
const QString VirtualPortName = QStringLiteral("virtual");
const QString VirtualPortDescription = QStringLiteral("виртуальный счётчик");

QString listLine(const QString& name, const QString& description) {
    return description.isEmpty() ? name : name + QStringLiteral("  —  ") + description;
}

// In the opened list a port's description follows its name; the field shows the name only.
class PortItemDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = listLine(option->text, index.data(PortSelector::DescriptionRole).toString());
    }
};

bool sameStandardName(const QString& a, const QString& b) {
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0; // "com2" opens COM2
#else
    return a == b;
#endif
}

} // namespace

PortSelector::PortSelector(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setItemDelegate(new PortItemDelegate(this));
    addItems(portNames());
    // The field is narrow; its hint shows the whole name.
    connect(this, &QComboBox::currentTextChanged, this, &QWidget::setToolTip);
}

void PortSelector::refreshPorts() {
    const QString text = currentText();
    const bool typed = lineEdit()->isModified();
    const QSignalBlocker block(this);
    while (count() > StandardPortCount)
        removeItem(count() - 1);
    for (int i = 0; i < count(); ++i)
        setItemData(i, QVariant(), DescriptionRole);

    const auto add = [this](const QString& name, const QString& description) {
        int row = findText(name);
        if (row < 0) {
            addItem(name);
            row = count() - 1;
        }
        if (!description.isEmpty())
            setItemData(row, description, DescriptionRole);
    };
    if (systemPorts_)
        for (const SystemPortEntry& port : systemPorts_->list())
            if (!port.name.isEmpty())
                add(port.name, port.description);
    add(VirtualPortName, VirtualPortDescription);

    // What the field showed stays, also a name typed and not yet entered.
    const int row = findText(text);
    setCurrentIndex(row);
    if (row < 0)
        setEditText(text);
    lineEdit()->setModified(typed);

    // The list is at least as wide as the field and wide enough for its longest line.
    const QFontMetrics metrics(view()->font());
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(listLine(
                                      itemText(i), itemData(i, DescriptionRole).toString())));
    const int chrome = 2 * view()->frameWidth() + view()->verticalScrollBar()->sizeHint().width() +
                       4 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 16;
    view()->setMinimumWidth(std::max(width(), widest + chrome));
}

void PortSelector::showPopup() {
    refreshPorts();
    // Opening the list takes the focus from the field; that is no end of typing.
    popupOpen_ = true;
    QComboBox::showPopup();
}

void PortSelector::hidePopup() {
    QComboBox::hidePopup();
    popupOpen_ = false;
}

ConnectionPage::ConnectionPage(PageContext& ctx, QWidget* parent) : MeterPage(ctx, parent) {
    setObjectName(QStringLiteral("TabSheet7"));
    GroupBox7 = new QGroupBox(QStringLiteral("Настройка связи"), this);
    GroupBox7->setObjectName(QStringLiteral("GroupBox7"));

    ComboBox3 = new PortSelector(GroupBox7);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    ownSystemPorts_ = std::make_unique<QtSystemPorts>();
    ComboBox3->setSystemPorts(ownSystemPorts_.get());

    ComboBox4 = new QComboBox(GroupBox7);
    ComboBox4->setObjectName(QStringLiteral("ComboBox4"));
    ComboBox4->addItems(speedTexts());

    SpinEdit14 = new SpinEdit(0, 255, 5, GroupBox7);
    SpinEdit14->setObjectName(QStringLiteral("SpinEdit14"));

    CheckBox16 = new QCheckBox(QStringLiteral("Эхо"), GroupBox7);
    CheckBox16->setObjectName(QStringLiteral("CheckBox16"));
    CheckBox16->setToolTip(QStringLiteral("Галочка должна отсутствовать при обмене по IrDA"));

    MeterTypeBox = new QComboBox(GroupBox7);
    MeterTypeBox->setObjectName(QStringLiteral("MeterTypeBox"));
    MeterTypeBox->addItems({QStringLiteral("512"), QStringLiteral("513")});
    MeterTypeBox->setToolTip(QStringLiteral("Тип счётчика: от него зависят группы страниц "
                                            "«Импульсный выход и лимиты» и «Циклическая "
                                            "индикация» и то, что читается и записывается"));

    auto* form = new QFormLayout(GroupBox7);
    form->addRow(QStringLiteral("Номер порта"), ComboBox3);
    form->addRow(QStringLiteral("Скорость обмена"), ComboBox4);
    form->addRow(QStringLiteral("Тайм-аут"), SpinEdit14);
    form->addRow(QString(), CheckBox16);
    form->addRow(QStringLiteral("Тип счётчика"), MeterTypeBox);
    for (auto* w : {static_cast<QWidget*>(ComboBox3), static_cast<QWidget*>(ComboBox4),
                    static_cast<QWidget*>(SpinEdit14), static_cast<QWidget*>(MeterTypeBox)})
        w->setFixedWidth(120);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox7, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch();

    // Only the operator's own changes re-open or re-configure the port; start-up sets the
    // selectors without these signals. An item chosen opens at once; a typed name only when it
    // is entered: every partial name on the way ("/dev/tty", "/dev/ttyU") would be refused.
    connect(ComboBox3, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        ComboBox3->lineEdit()->setModified(false);
        emit portTextEdited();
    });
    connect(ComboBox3->lineEdit(), &QLineEdit::editingFinished, this,
            &ConnectionPage::portNameEntered);
    connect(ComboBox4, &QComboBox::activated, this, [this] { emit speedChosen(); });
    // Only the operator's choice asks for a switch; the same type again asks nothing.
    connect(MeterTypeBox, &QComboBox::activated, this, [this](int index) {
        const int chosen = index == 1 ? 513 : 512;
        if (chosen != ctx_.meterType)
            emit meterTypeChosen(chosen);
    });
    applyMeterType();
}

void ConnectionPage::applyMeterType() {
    const QSignalBlocker block(MeterTypeBox);
    MeterTypeBox->setCurrentIndex(ctx_.meterType == 513 ? 1 : 0);
}

ConnectionPage::~ConnectionPage() = default;

void ConnectionPage::portNameEntered() {
    // Enter, or the field left; the field's own list taking the focus is neither, and a text
    // not typed since (an item chosen, the same name entered again) opens nothing.
    QLineEdit* field = ComboBox3->lineEdit();
    if (ComboBox3->popupOpen() || !field->isModified())
        return;
    field->setModified(false);
    emit portTextEdited();
}

void ConnectionPage::setSystemPorts(const SystemPorts* ports) {
    ComboBox3->setSystemPorts(ports);
}

ConnectionPage::PortChoice ConnectionPage::portChoice() const {
    const QString text = ComboBox3->currentText();
    const QStringList standard = portNames();
    for (int i = 0; i < standard.size(); ++i)
        if (sameStandardName(standard[i], text))
            return {i, QString()};
    return {-1, text};
}

void ConnectionPage::restorePortChoice(int index, const QString& name) {
    const QSignalBlocker block(ComboBox3);
    if (index >= 0 && index < StandardPortCount) {
        ComboBox3->setCurrentIndex(index);
    } else {
        ComboBox3->setCurrentIndex(-1);
        ComboBox3->setEditText(name);
    }
    ComboBox3->lineEdit()->setModified(false);
    ComboBox3->setToolTip(ComboBox3->currentText());
}

void ConnectionPage::Button75Click() {
    if (const Reply reply = readTimeout(ctx_.link))
        SpinEdit14->setValue(TimeoutSetting::decode(reply).value);
}

void ConnectionPage::Button76Click() {
    // The spin field holds 0..255 only.
    writeTimeout(ctx_.link, {static_cast<std::uint8_t>(SpinEdit14->value())});
}

void ConnectionPage::pulseDtr() {
    auto& port = ctx_.link.port();
    port.setDtr(false);
    ctx_.clock.sleepMs(100);
    port.setDtr(true);
}

void ConnectionPage::applySelectedSpeed() {
    SpeedIndex = ComboBox4->currentIndex();
    // A blank selector (a stored index outside the list) keeps the port's speed as it is.
    if (const int baud = baudOfSpeedIndex(SpeedIndex); baud > 0)
        ctx_.link.port().setBaudRate(baud);
}

void ConnectionPage::openSelectedPort() {
    ComboBox3->setToolTip(ComboBox3->currentText()); // start-up sets the text without signals
    applySelectedSpeed();
    openPort();
    pulseDtr();
}

void ConnectionPage::openPort() {
    const QString name = ComboBox3->currentText();
    try {
        ctx_.link.port().open(name);
    } catch (...) {
        // The box says why; the status bar keeps saying it once the box is gone.
        ctx_.link.setStatus(portNotOpenText(name));
        throw;
    }
}

QString ConnectionPage::portNotOpenText(const QString& name) {
    return name.trimmed().isEmpty() ? QStringLiteral("Порт не открыт")
                                    : QStringLiteral("Порт не открыт: ") + name.trimmed();
}

void ConnectionPage::ComboBox3Change() {
    auto& port = ctx_.link.port();
    port.close();
    openPort();
    pulseDtr();
    if (!port.isOpen()) {
        ctx_.link.setStatus(portNotOpenText(ComboBox3->currentText()));
        ctx_.dialogs.showWarning(QStringLiteral("Порт не существует или занят!"));
        return;
    }
    ctx_.link.setStatus(QStringLiteral("Порт открыт: ") + ComboBox3->currentText().trimmed());
}

void ConnectionPage::ComboBox4Change() {
    applySelectedSpeed();
}

std::vector<PageStep> ConnectionPage::readSteps() {
    return {
        {"Button75Click", MeterTypes::Both, [this] { Button75Click(); }, {}, {{1, 0x82}}},
    };
}

std::vector<PageStep> ConnectionPage::writeSteps() {
    return {
        {"Button76Click", MeterTypes::Both, [this] { Button76Click(); }, {}, {{1, 0x75}}},
    };
}

} // namespace orvital
