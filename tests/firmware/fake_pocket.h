#pragma once
// An in-process device for the firmware tests: a device socket that records every message
// sent (one per send) and answers each one as the test's script says, with reads that
// become available at once or later.

#include "link/device_socket.h"
#include "firmware/qt_print.h"
#include "support/scripted_socket.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

namespace qal::test {

class FakePocket final : public DeviceSocket {
public:
    // Called for each message sent, with its number (0 for the first) and bytes.
    std::function<void(int number, const QByteArray& message)> onMessage;
    QList<QByteArray> messages;

    // Reads available now / after `delay_ms`.
    void reply(const QList<QByteArray>& reads) {
        for (const auto& read : reads) m_reads.push_back(read);
    }
    void replyLater(int delay_ms, const QList<QByteArray>& reads) {
        QTimer::singleShot(delay_ms, &m_context, [this, reads] { reply(reads); });
    }
    // The connection fails after `delay_ms`.
    void failLater(int delay_ms) {
        QTimer::singleShot(delay_ms, &m_context, [this] {
            m_connected = false;
            reportError();
        });
    }

    bool isConnected() const override { return m_connected; }
    void open() override { m_connected = true; }
    void close() override { m_connected = false; }
    qint64 send(const std::uint8_t* bytes, qint64 count) override {
        if (!m_connected) {
            reportError();
            return -1;
        }
        const QByteArray message(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(count));
        messages << message;
        if (onMessage) onMessage(static_cast<int>(messages.size()) - 1, message);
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
    QObject m_context;
};

// A status reply frame.
inline QByteArray status(std::uint32_t code) {
    return frame(word(code));
}

}  // namespace qal::test
