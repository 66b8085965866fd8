#pragma once
// A device socket for tests: hands out reads at exactly the boundaries a test asks for and
// records what was sent.

#include "link/device_socket.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <deque>

namespace qal::test {

class ScriptedSocket final : public DeviceSocket {
public:
    // Reads available now, one per receive call (a read larger than the room is cut).
    void pushReads(const QList<QByteArray>& reads);
    // Reads that become available when the next command is sent.
    void replyToNextSend(const QList<QByteArray>& reads);
    // Reads that become available after `delay_ms` (a timer wakes the waiting link).
    void pushReadsLater(int delay_ms, const QList<QByteArray>& reads);
    // Reports a socket error after `delay_ms`, as a connection failing during a wait.
    void failLater(int delay_ms);

    bool failOpen = false;      // open() reports an error
    bool failSend = false;      // send() reports an error
    bool openOnConstruct = true;

    QByteArray sent;            // everything sent, in order
    int sendCalls = 0;
    int openCalls = 0;
    int closeCalls = 0;
    int receiveCalls = 0;
    qint64 lastRoom = -1;

    bool isConnected() const override { return m_connected; }
    void open() override;
    void close() override;
    qint64 send(const std::uint8_t* bytes, qint64 count) override;
    qint64 receive(std::uint8_t* into, qint64 room) override;
    bool hasData() const override { return !m_reads.empty(); }

    void setConnected(bool connected) { m_connected = connected; }
    std::size_t pendingReads() const { return m_reads.size(); }

private:
    bool m_connected = false;
    std::deque<QByteArray> m_reads;
    QList<QByteArray> m_nextReply;
    QObject m_timerContext;
};

class ScriptedProbe final : public DeviceProbe {
public:
    bool answer = true;
    int calls = 0;
    bool reachable(int) override {
        ++calls;
        return answer;
    }
};

// A reply frame around `items`.
QByteArray frame(const QByteArray& items);
// A little-endian 32-bit word.
QByteArray word(std::uint32_t value);

}  // namespace qal::test
