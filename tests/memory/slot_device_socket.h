// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A device socket that answers slot jobs as the device does: a read ([16]) with the frames a
// test gave for that read (counted from 1; a status 0 otherwise, which takes the slot without
// a record), a write or clear ([17, n, ...]) with status 0. It records every command and can
// answer late, or not at all for one read.

#include "support/read_queue_socket.h"
#include "support/scripted_socket.h"

#include <QByteArray>
#include <QList>
#include <QMap>

#include <functional>

namespace qal::test {

class SlotDeviceSocket final : public ReadQueueSocket {
public:
    QMap<int, QList<QByteArray>> readReplies;  // the reads that answer read n (1, 2, ...)
    int silentRead = 0;                        // > 0: this read gets no answer
    int replyDelay_ms = 0;                     // > 0: each answer comes this long after its send
    int reads = 0;                             // reads asked for so far
    QList<QByteArray> commands;                // every command sent
    std::function<void(int count)> onSend;     // called after each send with the commands so far

    qint64 send(const std::uint8_t* bytes, qint64 count) override {
        const QByteArray command(reinterpret_cast<const char*>(bytes), count);
        commands << command;
        if (command == QByteArray(1, '\x10')) {
            ++reads;
            if (reads != silentRead) {
                const QList<QByteArray> answer = readReplies.value(reads, QList<QByteArray>{frame(word(0))});
                for (const QByteArray& read : answer) pushRead(read, replyDelay_ms);
            }
        } else if (!command.isEmpty() && command[0] == '\x11') {
            pushRead(frame(word(0)), replyDelay_ms);
        }
        if (onSend) onSend(int(commands.size()));
        return count;
    }
};

// A slot read's reply frame: code 16, the slot number, the record.
inline QByteArray slotRecordFrame(int slot, const QByteArray& record) {
    return frame(word(16) + word(std::uint32_t(slot)) + record);
}

}  // namespace qal::test
