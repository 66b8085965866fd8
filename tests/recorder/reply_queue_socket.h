#pragma once
// A device socket that answers each command with the next reads of a queue, so a recorder
// exchange of many requests can be scripted reply by reply; it records every command.

#include "support/read_queue_socket.h"

#include <QByteArray>
#include <QList>

#include <deque>

namespace qal::test {

class ReplyQueueSocket final : public ReadQueueSocket {
public:
    std::deque<QList<QByteArray>> replies;  // the reads that answer each send, in order
    QList<QByteArray> commands;             // every command sent

    qint64 send(const std::uint8_t* bytes, qint64 count) override {
        commands << QByteArray(reinterpret_cast<const char*>(bytes), count);
        if (!replies.empty()) {
            for (const auto& read : replies.front()) pushRead(read);
            replies.pop_front();
        }
        return count;
    }
};

}  // namespace qal::test
