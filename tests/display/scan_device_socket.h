// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A device socket for scan tests: each command sent is recorded on its own, and a script
// says what the device answers to it, now or after a delay (each read is announced to the link
// from the event loop).

#include "support/read_queue_socket.h"

#include <QByteArray>
#include <QList>
#include <QPair>

#include <deque>

namespace qal::test {

class ScanDeviceSocket final : public ReadQueueSocket {
public:
    // The answer to one command: reads, each with its delay in ms (0: at once).
    using Answer = QList<QPair<int, QByteArray>>;

    std::deque<Answer> answers;  // one per command sent, in order; none left: silence
    QList<QByteArray> sends;     // every command sent, one entry per send
    mutable int bytesAvailableCalls = 0;

    qint64 send(const std::uint8_t* bytes, qint64 count) override {
        if (!m_connected) {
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
    qint64 bytesAvailable() const override {
        ++bytesAvailableCalls;
        return ReadQueueSocket::bytesAvailable();
    }
    // Reads that arrive without a command.
    void deliver(int delay_ms, const QByteArray& read) { pushRead(read, delay_ms); }
};

}  // namespace qal::test
