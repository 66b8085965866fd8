// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Running qal-pocket on a pseudo-terminal of its own (its standard input, output and error),
// for what it shows only on a terminal: the progress line.

#include <QByteArray>
#include <QStringList>

namespace qal::test {

struct TerminalRun {
    int exitCode = -1;
    QByteArray output;  // everything it wrote, standard output and error together
    qint64 elapsed_ms = 0;
};

// Runs qal-pocket with `arguments` on a new pseudo-terminal, TERM=xterm and NO_COLOR unset
// unless `environment` ("NAME=VALUE" each) says otherwise; QAL_POCKET_DEVICE is set to a
// loopback guard.
TerminalRun runOnTerminal(const QStringList& arguments, const QStringList& environment = {});

}  // namespace qal::test
