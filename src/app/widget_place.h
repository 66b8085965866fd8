// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Creating a control with its name; layouts give it its place and size.

#include <QFontMetrics>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <initializer_list>

namespace qal {

template <typename T, typename... Args>
T* named(QWidget* parent, const char* name, Args&&... args) {
    T* widget = new T(std::forward<Args>(args)..., parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A width that holds `characters` average characters of the widget's font, and never less
// than `minimum_px` (the size the control had at the smallest font).
inline int textWidth(const QWidget* widget, int characters, int minimum_px = 0) {
    return std::max(minimum_px, widget->fontMetrics().averageCharWidth() * characters);
}

// The width of `sample` in the widget's font, with room for the frame.
inline int sampleWidth(const QWidget* widget, const QString& sample, int padding_px = 12) {
    return widget->fontMetrics().horizontalAdvance(sample) + padding_px;
}

// The keyboard focus moves through `widgets` in this order.
inline void tabOrder(std::initializer_list<QWidget*> widgets) {
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (previous) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

}  // namespace qal
