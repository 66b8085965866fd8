/*
 * Waits by running Qt's event dispatcher inside the call, so other handlers run before the caller
 * continues.
 */
#include "link/event_wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace qal {

bool waitOnEvents(int timeout_ms, const std::function<bool()>& done) {
    if (done()) return true;
    QDeadlineTimer deadline(timeout_ms < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(timeout_ms));
    QTimer wake;  // wakes the dispatcher at the deadline
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    // Without this, WaitForMoreEvents could sleep past the deadline when no other event arrives.
    if (timeout_ms >= 0) wake.start(timeout_ms);
    while (!done()) {
        // Tested after done(), so a condition met just as time runs out still returns true; a
        // limit of 0 gives up before processing events.
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void pumpWhile(const std::function<bool()>& keepWaiting) {
    while (keepWaiting()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// AllEvents returns at once when nothing is pending.
void pumpOnce() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void pumpPosted() { QCoreApplication::sendPostedEvents(); }

}  // namespace qal
