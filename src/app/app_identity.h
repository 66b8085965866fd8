// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Who the utility is to the desktop and where it keeps its settings: one application id
// (reverse DNS of the project's public home) for the menu entry, the metainfo, the icon and
// the settings' organisation.

#include <QSettings>
#include <QString>

namespace qal {

// "io.github.qalpocket.QalPocket": the name of the desktop entry and the metainfo.
QString appId();

// Sets the organisation (the id without its last part), the domain, the application name and
// the desktop entry's name. Called once, first thing in main(); touches no file.
void useAppIdentity();

// Takes over the settings of the old location (organisation and application "qal-pocket")
// into the current ones, once: only when the current settings hold nothing yet, and never
// again after that (a key the user removes later stays removed). Returns the number of keys
// copied.
int takeOverSettings(const QSettings& from, QSettings& to);
// The same from the old location into QSettings(), for the window at start-up.
int takeOverOldSettings();

}  // namespace qal
