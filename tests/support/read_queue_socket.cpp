// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/read_queue_socket.h"

#include <QTimer>

#include <algorithm>

namespace qal::test {

// Plays a device's incoming bytes from a queue: pushRead fills it, receive takes from the front,
// and the link is told through the report calls. Delayed work is bound to m_timerContext, so it is
// dropped once the socket is destroyed.
qint64 ReadQueueSocket::receive(std::uint8_t* into, qint64 room) {
    if (m_reads.empty() || room <= 0) return 0;
    QByteArray& head = m_reads.front();
    const qint64 n = std::min<qint64>(room, head.size());
    std::copy_n(head.constData(), n, reinterpret_cast<char*>(into));
    // With 10 bytes in the head and room for 4, 6 stay in front for the next call.
    head.remove(0, n);
    if (head.isEmpty()) m_reads.pop_front();
    return n;
}

qint64 ReadQueueSocket::bytesAvailable() const {
    qint64 total = 0;
    for (const QByteArray& read : m_reads) total += read.size();
    return total;
}

void ReadQueueSocket::announce() {
    QMetaObject::invokeMethod(
        &m_timerContext,
        [this] {
            // The queue may have been emptied between posting and running.
            if (!m_reads.empty()) reportReadable();
        },
        Qt::QueuedConnection);
}

void ReadQueueSocket::pushRead(const QByteArray& read, int delay_ms) {
    if (delay_ms <= 0) {
        m_reads.push_back(read);
        announce();
        return;
    }
    QTimer::singleShot(delay_ms, &m_timerContext, [this, read] {
        m_reads.push_back(read);
        reportReadable();
    });
}

void ReadQueueSocket::failLater(int delay_ms) {
    QTimer::singleShot(delay_ms, &m_timerContext, [this] {
        // Set before the report, so code it runs sees isConnected() false.
        m_connected = false;
        reportError();
    });
}

void ReadQueueSocket::closeLater(int delay_ms, const QString& reason) {
    QTimer::singleShot(delay_ms, &m_timerContext, [this, reason] {
        m_connected = false;
        // Unread bytes are dropped here, while failLater leaves them in the queue.
        m_reads.clear();
        reportClosed(reason);
    });
}

}  // namespace qal::test
