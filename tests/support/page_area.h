#pragma once

#include <QApplication>
#include <QLabel>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

namespace orvital::test {

// The area a page gets in the fixed-size window.
inline constexpr QSize PageArea(505, 285);

struct PageAreaCheck {
    QString fault;         // empty when the page fits
    QList<QWidget*> shown; // the named controls shown, in creation order
};

// Lays the page out in the window's page area and looks at every named control shown: it lies
// inside the page, gets at least its smallest size (a label at least its text's width), and no
// two overlap unless one holds the other.
inline PageAreaCheck checkPageArea(QWidget& page, const QSize& area = PageArea) {
    PageAreaCheck check;
    const QSize minimum = page.minimumSizeHint();
    if (minimum.width() > area.width() || minimum.height() > area.height()) {
        check.fault =
            QStringLiteral("page needs %1 x %2").arg(minimum.width()).arg(minimum.height());
        return check;
    }
    page.resize(area);
    page.show();
    QApplication::processEvents();
    const QRect bounds(QPoint(0, 0), area);
    auto place = [&page](const QWidget* control) {
        return QRect(control->mapTo(&page, QPoint(0, 0)), control->size());
    };
    for (QWidget* control : page.findChildren<QWidget*>()) {
        if (control->objectName().isEmpty() || control->objectName().startsWith(u"qt_") ||
            !control->isVisible())
            continue;
        const QSize need = control->minimumSizeHint();
        const auto* label = qobject_cast<QLabel*>(control);
        const int needWidth =
            label ? label->fontMetrics().horizontalAdvance(label->text()) : need.width();
        if (!bounds.contains(place(control)))
            check.fault = control->objectName() + QStringLiteral(" sticks out");
        else if (control->width() < needWidth ||
                 (!label && need.isValid() && control->height() < need.height()))
            check.fault = control->objectName() + QStringLiteral(" is squeezed");
        if (!check.fault.isEmpty())
            return check;
        check.shown.append(control);
    }
    for (QWidget* a : check.shown)
        for (QWidget* b : check.shown)
            if (a != b && !a->isAncestorOf(b) && !b->isAncestorOf(a) &&
                place(a).intersects(place(b))) {
                check.fault = a->objectName() + QStringLiteral(" overlaps ") + b->objectName();
                return check;
            }
    return check;
}

} // namespace orvital::test
