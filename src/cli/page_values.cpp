/*
 * Turns a page's JSON values into text two ways: flattened gives path and text pairs by walking
 * objects and arrays recursively, and CsvTable collects arrays of objects from several meters into
 * one semicolon table, growing its column list as rows arrive. numberText formats numbers for
 * both, and csvCell adds the decimal comma and quoting.
 */
#include "cli/page_values.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace orvital::cli {

namespace {

void flatten(const QString& path, const QJsonValue& value, QList<QPair<QString, QString>>& out) {
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // QJsonObject iterates its keys in sorted order, so that is the order of the output.
        for (auto it = object.begin(); it != object.end(); ++it)
            flatten(path.isEmpty() ? it.key() : path + u'.' + it.key(), it.value(), out);
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            flatten(path + QStringLiteral("[%1]").arg(i), array[i], out);
    } else if (value.isDouble()) {
        out.append({path, numberText(value.toDouble())});
    } else if (value.isBool()) {
        out.append({path, value.toBool() ? QStringLiteral("true") : QStringLiteral("false")});
    } else if (value.isNull()) {
        out.append({path, QStringLiteral("null")});
    } else {
        out.append({path, value.toString()});
    }
}

QString csvCell(const QJsonValue& value) {
    QString text;
    if (value.isDouble())
        text = numberText(value.toDouble()).replace(u'.', u',');
    else if (value.isBool())
        text = value.toBool() ? QStringLiteral("да") : QStringLiteral("нет");
    else if (value.isString())
        text = value.toString();
    else if (value.isObject())
        text = QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    else if (value.isArray())
        text = QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // A cell with a semicolon, quote or line break is quoted with inner quotes doubled: a"b
    // becomes "a""b".
    if (text.contains(u';') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r'))
        text = u'"' + text.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    return text;
}

} // namespace

QString numberText(double number) {
    // Whole numbers under 1e15 fit a long long exactly and print without a fraction (12340.0 gives
    // "12340"); others use 15 significant digits (0.5 gives "0.5", 1e20 gives "1e+20").
    if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
        return QString::number(static_cast<long long>(number));
    return QString::number(number, 'g', 15);
}

QList<QPair<QString, QString>> flattened(const QJsonObject& values) {
    QList<QPair<QString, QString>> out;
    flatten(QString(), values, out);
    return out;
}

void CsvTable::add(const QString& address, const QJsonObject& values) {
    for (auto it = values.begin(); it != values.end(); ++it) {
        // Only array members become tables, and only their object elements become rows; other
        // values and elements are skipped.
        if (!it.value().isArray())
            continue;
        for (const QJsonValue& element : it.value().toArray()) {
            if (!element.isObject())
                continue;
            const QJsonObject cells = element.toObject();
            // Keys in the order the page's values hold them; a column new to a later row goes
            // at the end.
            for (auto cell = cells.begin(); cell != cells.end(); ++cell)
                if (!columns_.contains(cell.key()))
                    columns_ << cell.key();
            rows_.push_back({address, it.key(), cells});
        }
    }
}

QString CsvTable::text() const {
#ifdef Q_OS_WIN
    // The program's standard output is in text mode there and ends every line with CR LF.
    const QString end = QStringLiteral("\n");
#else
    // Other systems get CR LF written directly, the same bytes Windows text mode makes from "\n".
    const QString end = QStringLiteral("\r\n");
#endif
    QString text = QStringLiteral("address;table");
    for (const QString& column : columns_)
        text += u';' + column;
    text += end;
    for (const Row& row : rows_) {
        text += row.address + u';' + row.table;
        for (const QString& column : columns_)
            text += u';' + csvCell(row.cells.value(column));
        text += end;
    }
    return text;
}

} // namespace orvital::cli
