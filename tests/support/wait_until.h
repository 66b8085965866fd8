// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Waiting in a test: runs the event loop until a condition holds or a time limit passes.
// Only tests do this; the program itself never waits inside a wait.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <functional>

namespace qal::test {

inline bool waitUntil(int timeout_ms, const std::function<bool()>& done) {
    QDeadlineTimer deadline(timeout_ms);
    QTimer tick;  // wakes the loop to look again
    tick.start(5);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace qal::test
