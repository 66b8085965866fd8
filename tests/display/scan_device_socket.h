#pragma once
// A device socket for scan tests: each command sent is recorded on its own, and a script
// says what the device answers to it, now or after a delay (a timer wakes the waiting link).

#include "link/device_socket.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>

#include <deque>

namespace qal::test {

class ScanDeviceSocket final : public DeviceSocket {
public:
    // The answer to one command: reads, each with its delay in ms (0: at once).
    using Answer = QList<QPair<int, QByteArray>>;

    std::deque<Answer> answers;  // one per command sent, in order; none left: silence
    QList<QByteArray> sends;     // every command sent, one entry per send
    mutable int hasDataCalls = 0;
    bool connected = false;

    bool isConnected() const override { return connected; }
    void open() override { connected = true; }
    void close() override { connected = false; }
    qint64 send(const std::uint8_t* bytes, qint64 count) override {
        if (!connected) {
            reportError();
            return -1;
        }
        sends << QByteArray(reinterpret_cast<const char*>(bytes), count);
        if (!answers.empty()) {
            const Answer answer = answers.front();
            answers.pop_front();
            for (const auto& [delay_ms, read] : answer) deliver(delay_ms, read);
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
    bool hasData() const override {
        ++hasDataCalls;
        return !m_reads.empty();
    }
    // Reads that arrive without a command.
    void deliver(int delay_ms, const QByteArray& read) {
        if (delay_ms <= 0)
            m_reads.push_back(read);
        else
            QTimer::singleShot(delay_ms, &m_context, [this, read] { m_reads.push_back(read); });
    }
    void failLater(int delay_ms) {
        QTimer::singleShot(delay_ms, &m_context, [this] {
            connected = false;
            reportError();
        });
    }

private:
    std::deque<QByteArray> m_reads;
    QObject m_context;
};

}  // namespace qal::test
