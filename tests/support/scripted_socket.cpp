#include "support/scripted_socket.h"

#include <QTimer>

namespace qal::test {

void ScriptedSocket::pushReads(const QList<QByteArray>& reads) {
    for (const auto& read : reads) m_reads.push_back(read);
}

void ScriptedSocket::replyToNextSend(const QList<QByteArray>& reads) {
    m_nextReply = reads;
}

void ScriptedSocket::pushReadsLater(int delay_ms, const QList<QByteArray>& reads) {
    QTimer::singleShot(delay_ms, &m_timerContext, [this, reads] { pushReads(reads); });
}

void ScriptedSocket::failLater(int delay_ms) {
    QTimer::singleShot(delay_ms, &m_timerContext, [this] {
        m_connected = false;
        reportError();
    });
}

void ScriptedSocket::open() {
    ++openCalls;
    if (failOpen) {
        m_connected = false;
        reportError();
        return;
    }
    m_connected = true;
}

void ScriptedSocket::close() {
    ++closeCalls;
    m_connected = false;
}

qint64 ScriptedSocket::send(const std::uint8_t* bytes, qint64 count) {
    ++sendCalls;
    if (failSend || !m_connected) {
        reportError();
        return -1;
    }
    sent.append(reinterpret_cast<const char*>(bytes), count);
    pushReads(m_nextReply);
    m_nextReply.clear();
    return count;
}

qint64 ScriptedSocket::receive(std::uint8_t* into, qint64 room) {
    ++receiveCalls;
    lastRoom = room;
    if (m_reads.empty() || room <= 0) return 0;
    QByteArray& head = m_reads.front();
    const qint64 n = std::min<qint64>(room, head.size());
    std::copy_n(head.constData(), n, reinterpret_cast<char*>(into));
    head.remove(0, n);
    if (head.isEmpty()) m_reads.pop_front();
    return n;
}

QByteArray word(std::uint32_t value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

QByteArray frame(const QByteArray& items) {
    const int length = 4 + static_cast<int>(items.size());
    QByteArray bytes;
    bytes.append(static_cast<char>(length & 0xFF));
    bytes.append(static_cast<char>((length >> 8) & 0xFF));
    bytes.append(2, '\0');
    bytes.append(items);
    return bytes;
}

}  // namespace qal::test
