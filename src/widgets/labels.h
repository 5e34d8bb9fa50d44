#pragma once

#include <QLabel>
#include <QLocale>
#include <QString>

namespace orvital {

// A label with its form name, the name tests and the report find it by.
inline QLabel* makeLabel(const char* name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// The window speaks Russian whatever the system's locale: calendars and date pickers take their
// day and month names from this locale rather than the system's, so that no "Sun" or "Mon"
// stands among the Russian captions.
inline QLocale windowLocale() {
    return QLocale(QLocale::Russian, QLocale::Russia);
}

} // namespace orvital
