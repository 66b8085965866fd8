// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window front end: the application object, start-up and the message loop.

#include <QStringList>

namespace qal {

// Runs the window; `arguments` may hold --device HOST[:PORT] and --screenshot FILE.
int runWindow(int& argc, char** argv, const QStringList& arguments);

}  // namespace qal
