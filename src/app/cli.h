// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line front end: binds the device jobs to the terminal.
//
//   qal-pocket [--device HOST[:PORT]] COMMAND …
//
// Exit codes: 0 success, 1 the device or a file refused, 2 a usage error.

#include "app/cli_context.h"

namespace qal {

// True when the arguments name a command (or ask for help or the version): the command
// line runs without a window.
bool wantsCommandLine(const QStringList& arguments);

// The options a parser takes: with a command, --device, --help, the session options and the
// command's own; without, the program's (--version too). Completion is written from them.
CliOptions parserOptions(const CliCommand* command);

// Runs a command; needs a QCoreApplication.
int runCommandLine(const QStringList& arguments);

}  // namespace qal
