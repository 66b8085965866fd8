// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/scripted_socket.h"

#include <QTimer>

#include <algorithm>

namespace qal::test {

void ScriptedSocket::pushReads(const QList<QByteArray>& reads) {
    for (const auto& read : reads) pushRead(read);
}

void ScriptedSocket::pushReadsLater(int delay_ms, const QList<QByteArray>& reads) {
    for (const auto& read : reads) pushRead(read, delay_ms);
}

void ScriptedSocket::pushRead(const QByteArray& read, int delay_ms) {
    // An immediate read is in the queue before this returns, so `receive` can take it at once;
    // only the notice to the link waits for the event loop.
    if (delay_ms <= 0) {
        m_reads.push_back(read);
        announce();
        return;
    }
    // `m_timerContext` is a member, so a timer still pending when the socket is destroyed never
    // runs its lambda.
    QTimer::singleShot(delay_ms, &m_timerContext, [this, read] {
        m_reads.push_back(read);
        reportReadable();
    });
}

// Replaces a reply not yet used; `send` clears it after one successful command.
void ScriptedSocket::replyToNextSend(const QList<QByteArray>& reads) { m_nextReply = reads; }

void ScriptedSocket::failLater(int delay_ms) {
    QTimer::singleShot(delay_ms, &m_timerContext, [this] {
        // Reads already queued stay and can still be received, unlike in `closeLater`.
        m_connected = false;
        reportError();
    });
}

void ScriptedSocket::closeLater(int delay_ms, const QString& reason) {
    QTimer::singleShot(delay_ms, &m_timerContext, [this, reason] {
        m_connected = false;
        m_reads.clear();
        reportClosed(reason);
    });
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
    // A failed send counts in `sendCalls` only: `sends`, the queued answers and the next reply
    // stay as they were.
    if (failSend || !m_connected) {
        reportError();
        return -1;
    }
    const QByteArray command(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(count));
    sent.append(command);
    sends << command;
    // These reads go in ahead of the answer below; a command can get both.
    pushReads(m_nextReply);
    m_nextReply.clear();
    if (!answers.empty()) {
        const Answer answer = answers.front();
        answers.pop_front();
        deliver(answer);
    } else if (responder) {
        // The command is already in `sends`, so the first one gets number 0, while `onSend` gets
        // count 1.
        deliver(responder(static_cast<int>(sends.size()) - 1, command));
    }
    if (onSend) onSend(static_cast<int>(sends.size()));
    return count;
}

qint64 ScriptedSocket::receive(std::uint8_t* into, qint64 room) {
    ++receiveCalls;
    lastRoom = room;
    if (m_reads.empty() || room <= 0) return 0;
    QByteArray& head = m_reads.front();
    // A 10-byte read with room for 4 comes out as 4, 4 and 2 bytes; two reads are never joined in
    // one call.
    const qint64 n = std::min<qint64>(room, head.size());
    std::copy_n(head.constData(), n, reinterpret_cast<char*>(into));
    head.remove(0, n);
    if (head.isEmpty()) m_reads.pop_front();
    return n;
}

qint64 ScriptedSocket::bytesAvailable() const {
    ++bytesAvailableCalls;
    qint64 total = 0;
    for (const QByteArray& read : m_reads) total += read.size();
    return total;
}

void ScriptedSocket::deliver(const Answer& answer) {
    // Delays all run from the send, not from the read before: 10 and 30 arrive 20 ms apart.
    for (const Read& read : answer) pushRead(read.bytes, read.delay_ms);
}

void ScriptedSocket::announce() {
    QMetaObject::invokeMethod(
        &m_timerContext,
        [this] {
            // An earlier notice may have led the link to drain the queue already, so look again
            // before reporting.
            if (!m_reads.empty()) reportReadable();
        },
        Qt::QueuedConnection);
}

ScriptedSocket::Answer answerNow(const QList<QByteArray>& reads) { return answerAfter(0, reads); }

ScriptedSocket::Answer answerAfter(int delay_ms, const QList<QByteArray>& reads) {
    ScriptedSocket::Answer answer;
    for (const QByteArray& read : reads) answer << ScriptedSocket::Read{delay_ms, read};
    return answer;
}

QByteArray word(std::uint32_t value) {
    QByteArray bytes(4, '\0');
    // Lowest byte first: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

QByteArray frame(const QByteArray& items) {
    // The length includes the 4 header bytes: 300 item bytes give 304 (0x130), sent as 30 01 00
    // 00.
    const int length = 4 + static_cast<int>(items.size());
    QByteArray bytes;
    bytes.append(static_cast<char>(length & 0xFF));
    bytes.append(static_cast<char>((length >> 8) & 0xFF));
    bytes.append(2, '\0');
    bytes.append(items);
    return bytes;
}

}  // namespace qal::test
