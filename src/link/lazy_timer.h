// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A timer whose restart costs one clock read.
//
// The link restarts its time-out and its keep-alive with every request, thousands of times a
// second during an upload. Restarting a `QTimer` unregisters and registers it with the event
// dispatcher each time; this timer instead keeps its own deadline and leaves the `QTimer`
// underneath armed. When that fires before the deadline (the timer was restarted since), it is
// armed again for the rest; when the deadline has passed, `timeout` is emitted. Stopping only
// forgets the deadline: a `QTimer` still armed fires into nothing.
//
// It behaves like a `QTimer` to its owner: `timeout` comes `interval` after the last `start`,
// once for a single-shot timer and then every `interval` for a repeating one.

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

namespace qal {

class LazyTimer final : public QObject {
    Q_OBJECT
public:
    explicit LazyTimer(QObject* parent = nullptr);

    void setInterval(int interval_ms) { m_interval_ms = interval_ms; }
    int interval() const { return m_interval_ms; }
    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isActive() const { return m_active; }

    void start();  // the deadline is now + interval
    void start(int interval_ms) {
        setInterval(interval_ms);
        start();
    }
    void stop() { m_active = false; }

signals:
    void timeout();

private:
    void arm(const QDeadlineTimer& deadline);
    void onFired();

    QTimer m_timer;
    QDeadlineTimer m_deadline;
    QDeadlineTimer m_armedFor;  // when `m_timer` fires, while it is armed
    int m_interval_ms = 0;
    bool m_active = false;
    bool m_singleShot = false;
};

}  // namespace qal
