// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/scripted_socket.h"

namespace qal::test {

// Plays a device for tests: it hands scripted reads to the link and records what the link sends.
// Reads go through the inherited queue, at once or after a delay. A reply armed with
// replyToNextSend waits in m_nextReply until a send succeeds, which queues it.
void ScriptedSocket::pushReads(const QList<QByteArray>& reads) {
    for (const auto& read : reads) pushRead(read);
}

// Replaces a reply that is still waiting; the two are not joined.
void ScriptedSocket::replyToNextSend(const QList<QByteArray>& reads) { m_nextReply = reads; }

void ScriptedSocket::pushReadsLater(int delay_ms, const QList<QByteArray>& reads) {
    for (const auto& read : reads) pushRead(read, delay_ms);
}

QCoro::Task<bool> ScriptedSocket::open() {
    ++openCalls;
    if (failOpen) {
        m_connected = false;
        reportError();
        co_return false;
    }
    m_connected = true;
    co_return true;
}

void ScriptedSocket::close() {
    ++closeCalls;
    m_connected = false;
}

qint64 ScriptedSocket::send(const std::uint8_t* bytes, qint64 count) {
    ++sendCalls;
    // A refused send records no bytes and keeps the armed reply for a later one.
    if (failSend || !m_connected) {
        reportError();
        return -1;
    }
    sent.append(reinterpret_cast<const char*>(bytes), count);
    pushReads(m_nextReply);
    // One reply answers one send; without this it would be queued again.
    m_nextReply.clear();
    return count;
}

qint64 ScriptedSocket::receive(std::uint8_t* into, qint64 room) {
    ++receiveCalls;
    lastRoom = room;
    return ReadQueueSocket::receive(into, room);
}

QByteArray word(std::uint32_t value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

QByteArray frame(const QByteArray& items) {
    // The length counts its own 4 bytes: 8 item bytes give 12, written 0C 00 00 00. Two bytes
    // carry it, so items can be 65531 bytes at most.
    const int length = 4 + static_cast<int>(items.size());
    QByteArray bytes;
    bytes.append(static_cast<char>(length & 0xFF));
    bytes.append(static_cast<char>((length >> 8) & 0xFF));
    bytes.append(2, '\0');
    bytes.append(items);
    return bytes;
}

}  // namespace qal::test
