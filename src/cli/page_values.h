#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <vector>

namespace orvital::cli {

// A page's values as lines of text: every scalar under its path, objects by ".name", arrays by
// "[index]" ("months[0].t1_wh", "12340"), in the order of the names.
QList<QPair<QString, QString>> flattened(const QJsonObject& values);

// A JSON number as text: whole numbers without a fraction, others as they are.
QString numberText(double number);

// The tables of pages' values for a spreadsheet: every array of objects becomes rows of one
// table, a column per name (first seen first), with the meter's address and the table's name in
// front. Semicolons between fields and a decimal comma, as a spreadsheet in a Russian locale
// reads them; booleans "да"/"нет"; a nested value as compact JSON.
class CsvTable {
public:
    void add(const QString& address, const QJsonObject& values);
    // The header row and every row added, each ended by CR LF.
    QString text() const;

private:
    struct Row {
        QString address;
        QString table;
        QJsonObject cells;
    };
    std::vector<Row> rows_;
    QStringList columns_;
};

} // namespace orvital::cli
