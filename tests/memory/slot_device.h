// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A responder of the scripted socket that answers slot jobs as the device does: a read ([16])
// with the frames a test gave for that read (counted from 1; a status 0 otherwise, which takes
// the slot without a record), a write or clear ([17, n, ...]) with status 0. It can answer
// late, or not at all for one read.

#include "support/scripted_socket.h"

#include <QByteArray>
#include <QList>
#include <QMap>

namespace qal::test {

struct SlotDevice {
    QMap<int, QList<QByteArray>> readReplies;  // the reads that answer read n (1, 2, ...)
    int silentRead = 0;                        // > 0: this read gets no answer
    int replyDelay_ms = 0;                     // > 0: each answer comes this long after its command
    int reads = 0;                             // reads asked for so far

    ScriptedSocket::Answer operator()(int, const QByteArray& command) {
        if (command == QByteArray(1, '\x10')) {
            ++reads;
            if (reads == silentRead) return {};
            return answerAfter(replyDelay_ms, readReplies.value(reads, QList<QByteArray>{frame(word(0))}));
        }
        if (!command.isEmpty() && command[0] == '\x11') return answerAfter(replyDelay_ms, {frame(word(0))});
        return {};
    }
};

// A slot read's reply frame: code 16, the slot number, the record.
inline QByteArray slotRecordFrame(int slot, const QByteArray& record) {
    return frame(word(16) + word(std::uint32_t(slot)) + record);
}

}  // namespace qal::test
