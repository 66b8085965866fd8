// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device socket of the tests: hands out reads at exactly the boundaries a test asks for,
// answers each command as the test says, and records what was sent.
//
// Reads wait in a queue and are handed out one per receive call (a read larger than the room
// is cut). A read that becomes available, now or later on a timer, is reported to the link as
// readable from the event loop, as a real socket does. The answer to a command comes from the
// queued answers, or else from the responder: a function that turns the command into reads.

#include "link/device_socket.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <deque>
#include <functional>

namespace qal::test {

class ScriptedSocket final : public DeviceSocket {
public:
    // One read of an answer: `bytes`, available `delay_ms` after the command (0: at once).
    struct Read {
        int delay_ms = 0;
        QByteArray bytes;
    };
    using Answer = QList<Read>;
    // Answers a command; `number` counts the commands in `sends` from 0.
    using Responder = std::function<Answer(int number, const QByteArray& command)>;

    // Reads available now, one per receive call.
    void pushReads(const QList<QByteArray>& reads);
    // Reads that become available after `delay_ms`.
    void pushReadsLater(int delay_ms, const QList<QByteArray>& reads);
    // A read available now, or after `delay_ms`.
    void pushRead(const QByteArray& read, int delay_ms = 0);
    // Reads that become available when the next command is sent.
    void replyToNextSend(const QList<QByteArray>& reads);
    // Reports a socket error after `delay_ms`, as a connection failing during a wait.
    void failLater(int delay_ms);
    // The device closes (or resets) the connection after `delay_ms`: no more bytes come and
    // the closing is reported with `reason`.
    void closeLater(int delay_ms, const QString& reason);

    void setConnected(bool connected) { m_connected = connected; }
    std::size_t pendingReads() const { return m_reads.size(); }

    std::deque<Answer> answers;  // the answers to the next commands, one per command, in order
    Responder responder;         // answers the commands past the queued answers (none: silence)
    // Called after each send and its answer, with the number of commands in `sends`.
    std::function<void(int count)> onSend;

    bool failOpen = false;  // open() reports an error
    bool failSend = false;  // send() reports an error

    QByteArray sent;          // everything sent, in order
    QList<QByteArray> sends;  // every command sent, one entry per send
    int sendCalls = 0;
    int openCalls = 0;
    int closeCalls = 0;
    int receiveCalls = 0;
    mutable int bytesAvailableCalls = 0;
    qint64 lastRoom = -1;

    bool isConnected() const override { return m_connected; }
    QCoro::Task<bool> open() override;
    void close() override;
    qint64 send(const std::uint8_t* bytes, qint64 count) override;
    qint64 receive(std::uint8_t* into, qint64 room) override;
    qint64 bytesAvailable() const override;

private:
    void deliver(const Answer& answer);
    // Tells the link from the event loop that bytes wait.
    void announce();

    bool m_connected = false;
    std::deque<QByteArray> m_reads;
    QList<QByteArray> m_nextReply;
    QObject m_timerContext;
};

// The answer of `reads`, all available at once / `delay_ms` after the command.
ScriptedSocket::Answer answerNow(const QList<QByteArray>& reads);
ScriptedSocket::Answer answerAfter(int delay_ms, const QList<QByteArray>& reads);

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
