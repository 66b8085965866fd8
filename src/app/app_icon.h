#pragma once
// The utility's icon, drawn rather than stored: a small receiver with an aqua screen.

#include <QPixmap>

namespace qal {
QPixmap appIcon(int size = 32);
}
