// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where one coroutine waits for an event of the link: a reply, a connection, a deadline.
//
//   const bool woken = co_await m_wakeup.wait(timeout_ms);   // false: the deadline passed
//   ...
//   m_wakeup.wake();                                          // from a handler
//
// The waiting coroutine is always resumed from the event loop (a queued call), never from
// inside the handler that woke it: a handler finishes its work first, and a job that goes on
// to its next request does not run nested inside the socket's or a timer's signal. While the
// coroutine waits, the one main loop runs on: dialogs, repaints and other timers are never
// held up, and nothing here pumps events. A `Wakeup` may be destroyed by the coroutine it
// resumes (it lives on that coroutine's frame).

#include <QTimer>

#include <coroutine>
#include <memory>

namespace qal {

class Wakeup final {
public:
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    class Awaiter {
    public:
        explicit Awaiter(Wakeup& wakeup, int timeout_ms) : m_wakeup(wakeup), m_timeout_ms(timeout_ms) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting);
        bool await_resume() const noexcept { return m_wakeup.m_state->woken; }

    private:
        Wakeup& m_wakeup;
        int m_timeout_ms;
    };

    // Waits until `wake()` or until `timeout_ms` passed (a negative limit waits without one).
    Awaiter wait(int timeout_ms = -1) { return Awaiter(*this, timeout_ms); }
    // Resumes the waiting coroutine (from the event loop). Nothing happens when none waits.
    void wake() { resume(true); }
    // Resumes the waiting coroutine now, inside this call: for a caller that has finished its
    // own work and returns at once after it (the link's read, at the end of an exchange).
    void wakeNow();
    // Drops the waiting coroutine without resuming it (its owner is going away).
    void abandon();
    bool waiting() const { return static_cast<bool>(m_state->waiting) && !m_state->resuming; }

private:
    struct State {
        std::coroutine_handle<> waiting;
        bool woken = false;
        bool resuming = false;
    };
    void resume(bool woken);

    void stopDeadline() {
        if (m_deadline) m_deadline->stop();
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
    // Made by the first wait with a limit: most waits (a reply's) have none, and a link makes
    // one of these for every exchange.
    std::unique_ptr<QTimer> m_deadline;
};

}  // namespace qal
