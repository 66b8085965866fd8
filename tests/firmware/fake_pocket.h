// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An in-process device for the firmware tests: a device socket that records every message
// sent (one per send) and answers each one as the test's script says, with reads that
// become available at once or later.

#include "firmware/qt_print.h"
#include "support/read_queue_socket.h"
#include "support/scripted_socket.h"

#include <QByteArray>
#include <QList>
#include <functional>

namespace qal::test {

class FakePocket final : public ReadQueueSocket {
public:
    // Called for each message sent, with its number (0 for the first) and bytes.
    std::function<void(int number, const QByteArray& message)> onMessage;
    QList<QByteArray> messages;

    // Reads available now / after `delay_ms`.
    void reply(const QList<QByteArray>& reads) {
        for (const auto& read : reads) pushRead(read);
    }
    void replyLater(int delay_ms, const QList<QByteArray>& reads) {
        for (const auto& read : reads) pushRead(read, delay_ms);
    }

    qint64 send(const std::uint8_t* bytes, qint64 count) override {
        if (!m_connected) {
            reportError();
            return -1;
        }
        const QByteArray message(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(count));
        messages << message;
        if (onMessage) onMessage(static_cast<int>(messages.size()) - 1, message);
        return count;
    }
};

// A status reply frame.
inline QByteArray status(std::uint32_t code) { return frame(word(code)); }

}  // namespace qal::test
