// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The utility's icon: packaging/icons/qal-pocket.svg, rendered at build time into PNGs of
// every theme size and kept in the resources, so the window, the Info dialog and the menu
// entry show the same picture.

#include <QIcon>
#include <QPixmap>

namespace qal {
// Every size of the icon, for the window and the task bar.
QIcon appIcon();
// The icon at one size (the Info dialog's 32 × 32).
QPixmap appIcon(int size);
}  // namespace qal
