#pragma once
// A device socket that answers each command with the next reads of a queue, so a recorder
// exchange of many requests can be scripted reply by reply; it records every command.

#include "link/device_socket.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <deque>

namespace qal::test {

class ReplyQueueSocket final : public DeviceSocket {
public:
    std::deque<QList<QByteArray>> replies;  // the reads that answer each send, in order
    QList<QByteArray> commands;             // every command sent

    bool isConnected() const override { return m_connected; }
    void open() override { m_connected = true; }
    void close() override { m_connected = false; }
    qint64 send(const std::uint8_t* bytes, qint64 count) override {
        commands << QByteArray(reinterpret_cast<const char*>(bytes), count);
        if (!replies.empty()) {
            for (const auto& read : replies.front()) m_reads.push_back(read);
            replies.pop_front();
        }
        return count;
    }
    qint64 receive(std::uint8_t* into, qint64 room) override {
        if (m_reads.empty() || room <= 0) return 0;
        QByteArray& head = m_reads.front();
        const qint64 n = std::min<qint64>(room, head.size());
        std::copy_n(head.constData(), n, reinterpret_cast<char*>(into));
        head.remove(0, n);
        if (head.isEmpty()) m_reads.pop_front();
        return n;
    }
    bool hasData() const override { return !m_reads.empty(); }

private:
    bool m_connected = false;
    std::deque<QByteArray> m_reads;
};

}  // namespace qal::test
