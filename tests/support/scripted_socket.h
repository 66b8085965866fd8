// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A device socket for tests: hands out reads at exactly the boundaries a test asks for and
// records what was sent.

#include "support/read_queue_socket.h"

#include <QByteArray>
#include <QList>

namespace qal::test {

class ScriptedSocket final : public ReadQueueSocket {
public:
    // Reads available now, one per receive call.
    void pushReads(const QList<QByteArray>& reads);
    // Reads that become available when the next command is sent.
    void replyToNextSend(const QList<QByteArray>& reads);
    // Reads that become available after `delay_ms`.
    void pushReadsLater(int delay_ms, const QList<QByteArray>& reads);

    bool failOpen = false;  // open() reports an error
    bool failSend = false;  // send() reports an error

    QByteArray sent;  // everything sent, in order
    int sendCalls = 0;
    int openCalls = 0;
    int closeCalls = 0;
    int receiveCalls = 0;
    qint64 lastRoom = -1;

    QCoro::Task<bool> open() override;
    void close() override;
    qint64 send(const std::uint8_t* bytes, qint64 count) override;
    qint64 receive(std::uint8_t* into, qint64 room) override;

private:
    QList<QByteArray> m_nextReply;
};

class ScriptedProbe final : public DeviceProbe {
public:
    bool answer = true;
    int calls = 0;
    int lastTimeout_ms = 0;
    QCoro::Task<bool> reachable(int timeout_ms) override {
        ++calls;
        lastTimeout_ms = timeout_ms;
        co_return answer;
    }
};

// A reply frame around `items`.
QByteArray frame(const QByteArray& items);
// A little-endian 32-bit word.
QByteArray word(std::uint32_t value);

}  // namespace qal::test
