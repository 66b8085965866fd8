#include "app/app_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace qal {

QPixmap appIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    // body
    p.setPen(QPen(QColor(0x2b, 0x3d, 0x4f), 1.2));
    p.setBrush(QColor(0x5b, 0x6f, 0x82));
    p.drawRoundedRect(QRectF(4, 7, 24, 22), 4, 4);
    // antenna
    p.drawLine(QPointF(22, 7), QPointF(27, 1.5));
    // screen
    p.setBrush(QColor(0x6f, 0xd0, 0xec));
    p.drawRoundedRect(QRectF(7, 10, 18, 10), 1.5, 1.5);
    // a wave on the screen
    QPainterPath wave;
    wave.moveTo(8.5, 15);
    wave.cubicTo(11, 11, 13, 19, 16, 15);
    wave.cubicTo(19, 11, 21, 19, 23.5, 15);
    p.setPen(QPen(QColor(0x0b, 0x5e, 0x7a), 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
    // knobs
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe9, 0xee, 0xf2));
    p.drawEllipse(QPointF(11, 24.5), 2, 2);
    p.drawEllipse(QPointF(21, 24.5), 2, 2);
    return pixmap;
}

}  // namespace qal
