#pragma once
// The command line front end: binds the device jobs to the terminal.
//
//   qal-pocket [--device HOST[:PORT]] info
//
// Exit codes: 0 success, 1 the device or a file refused, 2 a usage error.

#include <QStringList>

namespace qal {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// True when the arguments name a subcommand (or ask for help or the version): the command
// line runs without a window.
bool wantsCommandLine(const QStringList& arguments);

// Runs a subcommand; needs a QCoreApplication.
int runCommandLine(const QStringList& arguments);

}  // namespace qal
