// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/wakeup.h"

#include <QCoreApplication>

#include <utility>

namespace qal {

Wakeup::Wakeup() = default;

Wakeup::~Wakeup() {
    // A coroutine still waiting here is never resumed. (One that destroys this while it is
    // being resumed took its handle out before.)
    stopDeadline();
    m_state->waiting = {};
}

void Wakeup::Awaiter::await_suspend(std::coroutine_handle<> waiting) {
    Wakeup& w = m_wakeup;
    w.m_state->waiting = waiting;
    w.m_state->woken = false;
    w.m_state->resuming = false;
    if (m_timeout_ms < 0) return;
    if (!w.m_deadline) {
        w.m_deadline = std::make_unique<QTimer>();
        w.m_deadline->setSingleShot(true);
        w.m_deadline->setTimerType(Qt::PreciseTimer);
        QObject::connect(w.m_deadline.get(), &QTimer::timeout, w.m_deadline.get(), [&w] { w.resume(false); });
    }
    w.m_deadline->start(m_timeout_ms);
}

void Wakeup::abandon() {
    stopDeadline();
    // A resumption on its way finds nothing to resume.
    m_state->waiting = {};
    m_state->resuming = false;
    m_state = std::make_shared<State>();
}

void Wakeup::wakeNow() {
    const std::shared_ptr<State> state = m_state;
    if (!state->waiting || state->resuming) return;
    stopDeadline();
    state->woken = true;
    std::exchange(state->waiting, {}).resume();
}

void Wakeup::resume(bool woken) {
    State& state = *m_state;
    if (!state.waiting || state.resuming) return;
    stopDeadline();
    state.woken = woken;
    state.resuming = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [shared = m_state] {
            if (!shared->resuming || !shared->waiting) return;  // abandoned meanwhile
            shared->resuming = false;
            std::exchange(shared->waiting, {}).resume();
        },
        Qt::QueuedConnection);
}

}  // namespace qal
