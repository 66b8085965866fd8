// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A filled shape on a page (a circle here), drawn with a brush and a black pen.

#include <QBrush>
#include <QWidget>

namespace qal {

class ShapeWidget final : public QWidget {
    Q_OBJECT
public:
    explicit ShapeWidget(QWidget* parent = nullptr) : QWidget(parent) {}
    void setBrush(const QBrush& brush) {
        m_brush = brush;
        update();
    }
    const QBrush& brush() const { return m_brush; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QBrush m_brush{Qt::white};
};

}  // namespace qal
