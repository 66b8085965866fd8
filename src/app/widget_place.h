#pragma once
// Creating a control with its name and place (left, top, width x height in pixels).

#include <QString>
#include <QWidget>

namespace qal {

template <typename T, typename... Args>
T* place(QWidget* parent, const char* name, int x, int y, int w, int h, Args&&... args) {
    T* widget = new T(std::forward<Args>(args)..., parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

}  // namespace qal
