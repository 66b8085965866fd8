// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/lazy_timer.h"

#include <algorithm>

namespace qal {

LazyTimer::LazyTimer(QObject* parent) : QObject(parent) {
    // Precise: a coarse timer may fire up to 5 % early.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &LazyTimer::onFired);
}

void LazyTimer::start() {
    m_active = true;
    m_deadline = QDeadlineTimer(m_interval_ms, Qt::PreciseTimer);
    // Armed for this deadline or an earlier one: it fires in time and is armed again then.
    if (m_timer.isActive() && m_armedFor <= m_deadline) return;
    arm(m_deadline);
}

void LazyTimer::arm(const QDeadlineTimer& deadline) {
    // Whole milliseconds, rounded up: a timer that fires early only arms itself once more.
    const qint64 rest_ns = std::max<qint64>(0, deadline.remainingTimeNSecs());
    m_timer.start(static_cast<int>((rest_ns + 999'999) / 1'000'000));
    m_armedFor = deadline;
}

void LazyTimer::onFired() {
    if (!m_active) return;
    if (!m_deadline.hasExpired()) {
        arm(m_deadline);  // restarted since it was armed
        return;
    }
    if (m_singleShot) {
        m_active = false;
    } else {
        m_deadline = QDeadlineTimer(m_interval_ms, Qt::PreciseTimer);
        arm(m_deadline);
    }
    emit timeout();
}

}  // namespace qal
