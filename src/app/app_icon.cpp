// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_icon.h"

namespace qal {

// Collects the prerendered PNGs from the resources into one QIcon, from which the sized overload
// takes its pixmap.
QIcon appIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/qal-pocket.png").arg(size), QSize(size, size));
    return icon;
}

QPixmap appIcon(int size) { return appIcon().pixmap(size, size); }

}  // namespace qal
