#include "cli/address_list.h"

#include <QRegularExpression>

#include <limits>

namespace orvital::cli {

namespace {

// The value of an address text, or nothing when the address field would read it as 0 although
// it is not a zero.
std::optional<long long> addressValue(const QString& text) {
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]{1,10}$"));
    static const QRegularExpression hex(QStringLiteral("^\\$[0-9A-Fa-f]{1,8}$"));
    if (hex.match(text).hasMatch())
        return text.mid(1).toLongLong(nullptr, 16);
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    const long long value = text.toLongLong();
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return value;
}

} // namespace

bool isAddressText(const QString& text) {
    return addressValue(text).has_value();
}

std::optional<QStringList> parseAddressList(const QString& text) {
    QStringList addresses;
    for (const QString& rawEntry : text.split(u',')) {
        const QString entry = rawEntry.trimmed();
        if (entry.isEmpty())
            return std::nullopt;
        if (isAddressText(entry)) {
            addresses << entry;
        } else {
            // A range: the dash that is not a sign of its first address.
            const qsizetype dash = entry.indexOf(u'-', 1);
            if (dash < 0)
                return std::nullopt;
            const auto first = addressValue(entry.left(dash).trimmed());
            const auto last = addressValue(entry.mid(dash + 1).trimmed());
            if (!first || !last || *first > *last || *last - *first >= MaxAddresses ||
                *last > std::numeric_limits<std::int32_t>::max())
                return std::nullopt;
            for (long long a = *first; a <= *last; ++a)
                addresses << QString::number(a);
        }
        if (addresses.size() > MaxAddresses)
            return std::nullopt;
    }
    return addresses;
}

} // namespace orvital::cli
