/*
 * Keeps a bounded deque of exchange records and renders each as tab-separated columns for the
 * trace window and the saved text. Once capacity is reached, add drops the oldest record before
 * appending, so index 0 is always the oldest kept exchange. The column methods read one entry by
 * index, and line and text join them under headings in the same order.
 */
#include "link/exchange_trace.h"

namespace orvital {

ExchangeTrace::ExchangeTrace(CommandNamer namer, std::size_t capacity)
    : namer_(std::move(namer)), capacity_(capacity == 0 ? 1 : capacity) {}

void ExchangeTrace::add(const ExchangeRecord& record) {
    if (entries_.size() >= capacity_)
        entries_.pop_front();
    entries_.push_back(record);
}

QString ExchangeTrace::timeText(std::size_t index) const {
    return at(index).at.toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString ExchangeTrace::commandText(std::size_t index) const {
    const QByteArray& request = at(index).request;
    // A frame shorter than 5 bytes has no command byte after the four address bytes, so the column
    // stays blank.
    if (request.size() < 5)
        return QString();
    const auto command = std::uint8_t(request[4]);
    // Command 0x21 gives "21"; the namer's text follows after a space only when it returns
    // something.
    QString text = QStringLiteral("%1").arg(command, 2, 16, QLatin1Char('0')).toUpper();
    if (namer_) {
        const QString name = namer_(command);
        if (!name.isEmpty())
            text += u' ' + name;
    }
    return text;
}

QString ExchangeTrace::durationText(std::size_t index) const {
    // A durationUs of 58300 gives "58.3 мс", one decimal place.
    return QStringLiteral("%1 мс").arg(double(at(index).durationUs) / 1000.0, 0, 'f', 1);
}

QString ExchangeTrace::hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QStringList ExchangeTrace::headings() {
    return {QStringLiteral("Время"), QStringLiteral("Команда"), QStringLiteral("Запрос"),
            QStringLiteral("Ответ"), QStringLiteral("Итог"),    QStringLiteral("Длительность")};
}

QString ExchangeTrace::line(std::size_t index) const {
    const ExchangeRecord& e = at(index);
    return QStringList{timeText(index), commandText(index), hex(e.request),
                       hex(e.reply),    e.verdict,          durationText(index)}
        .join(u'\t');
}

QString ExchangeTrace::text() const {
    QString out = headings().join(u'\t') + u'\n';
    for (std::size_t i = 0; i < entries_.size(); ++i)
        out += line(i) + u'\n';
    return out;
}

} // namespace orvital
