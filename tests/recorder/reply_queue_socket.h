// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A device socket that answers each command with the next reads of a queue, so a recorder
// exchange of many requests can be scripted reply by reply; it records every command.

#include "support/read_queue_socket.h"

#include <QByteArray>
#include <QList>

#include <deque>
#include <functional>

namespace qal::test {

class ReplyQueueSocket final : public ReadQueueSocket {
public:
    std::deque<QList<QByteArray>> replies;  // the reads that answer each send, in order
    QList<QByteArray> commands;             // every command sent
    int replyDelay_ms = 0;                  // > 0: each answer comes this long after its send
    std::function<void(int count)> onSend;  // called after each send with the commands sent so far

    qint64 send(const std::uint8_t* bytes, qint64 count) override {
        commands << QByteArray(reinterpret_cast<const char*>(bytes), count);
        if (!replies.empty()) {
            for (const auto& read : replies.front()) pushRead(read, replyDelay_ms);
            replies.pop_front();
        }
        if (onSend) onSend(int(commands.size()));
        return count;
    }
};

}  // namespace qal::test
