// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The few calls that differ between POSIX systems and Windows, in one place.

#include <QString>

namespace qal {

enum class StandardStream { Input, Output, Error };

// Whether the standard stream is a terminal (a console on Windows).
bool isTerminal(StandardStream stream);

// Why the window has no display to open on (an X11 or Wayland session without its
// variable, as over ssh or in a service); empty when it has one or the platform always does.
// `platform` is QT_QPA_PLATFORM, `x11` DISPLAY and `wayland` WAYLAND_DISPLAY.
QString missingDisplay(const QString& platform, const QString& x11, const QString& wayland);

}  // namespace qal
