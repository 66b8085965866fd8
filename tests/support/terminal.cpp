// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/terminal.h"

#include <QElapsedTimer>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace qal::test {

// Starts the program in a child on a new pseudo-terminal, reads its output to the end, then
// collects its exit status and the time taken. A failed fork returns the default result, with exit
// code -1.
TerminalRun runOnTerminal(const QStringList& arguments, const QStringList& environment) {
    // The strings are built before the fork and outlive the argv pointers made from them in the
    // child.
    std::vector<std::string> words{QAL_POCKET_BIN};
    for (const QString& a : arguments) words.push_back(a.toStdString());
    std::vector<std::string> variables;
    for (const QString& v : environment) variables.push_back(v.toStdString());
    TerminalRun run;
    QElapsedTimer clock;
    clock.start();
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) return run;
    if (child == 0) {
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        ::unsetenv("NO_COLOR");
        ::setenv("TERM", "xterm", 1);
        ::setenv("QAL_POCKET_DEVICE", "127.0.0.1:1", 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Comes after the fixed settings so that the caller's values win. putenv keeps the
        // pointer, not a copy.
        for (auto& v : variables) ::putenv(v.data());
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    char buffer[4096];
    // Read before waiting: a child blocked on a full terminal would never exit.
    for (;;) {
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got > 0) {
            run.output.append(buffer, got);
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        break;  // EIO: the child's side is closed
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(terminal);
    run.elapsed_ms = clock.elapsed();
    // A child ended by a signal gives -1, a failed execv 127.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace qal::test
