#pragma once
// Waiting on the event loop.
//
// Every wait of the utility pumps the event loop until a condition holds or a time limit
// passes: replies, timers, repaints and user actions go on meanwhile, and the thread sleeps
// in the event dispatcher between events instead of polling. Each event that can change the
// condition (socket readiness, a timer, a posted reply) wakes the wait, which tests again.

#include <functional>

namespace qal {

// Pumps until `done()` holds or `timeout_ms` passed (a negative limit waits without one).
// Returns whether `done()` held at the end.
bool waitOnEvents(int timeout_ms, const std::function<bool()>& done);

// Pumps while `keepWaiting()` holds. Only for conditions that an event will end
// (a running time-out timer guarantees one).
void pumpWhile(const std::function<bool()>& keepWaiting);

// Processes the pending events once and returns ("pump the message queue once").
void pumpOnce();

// Delivers the events posted so far (queued signals, repaint requests) without asking the
// system for new input, socket or timer events. For a step that goes on to a wait on the
// event loop at once, which takes those.
void pumpPosted();

}  // namespace qal
