// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The common part of the tests' device sockets: a queue of reads handed out one per
// receive call (a read larger than the room is cut), reads that arrive now or later on a
// timer (each reported to the link as readable from the event loop, as a real socket does),
// and a connection that can fail during a wait. Each fake adds what it sends back and what
// it records.

#include "link/device_socket.h"

#include <QByteArray>
#include <QObject>

#include <deque>

namespace qal::test {

class ReadQueueSocket : public DeviceSocket {
public:
    bool isConnected() const override { return m_connected; }
    QCoro::Task<bool> open() override {
        m_connected = true;
        co_return true;
    }
    void close() override { m_connected = false; }
    qint64 receive(std::uint8_t* into, qint64 room) override;
    qint64 bytesAvailable() const override;

    // A read available now, or after `delay_ms`.
    void pushRead(const QByteArray& read, int delay_ms = 0);
    // Reports a socket error after `delay_ms`, as a connection failing during a wait.
    void failLater(int delay_ms);
    // The device closes (or resets) the connection after `delay_ms`: no more bytes come and
    // the closing is reported with `reason`.
    void closeLater(int delay_ms, const QString& reason);

    void setConnected(bool connected) { m_connected = connected; }
    std::size_t pendingReads() const { return m_reads.size(); }

protected:
    // Tells the link from the event loop that bytes wait.
    void announce();
    bool m_connected = false;

private:
    std::deque<QByteArray> m_reads;
    QObject m_timerContext;
};

}  // namespace qal::test
