// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A link over the scripted socket, for the tests of jobs without a window: its time-out is
// short, and what it would tell the user is collected in `messages`.

#include "link/device_link.h"
#include "support/scripted_socket.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace qal::test {

// The link's time-out in the tests: a silent device costs this much.
inline constexpr int kShortTimeout_ms = 300;

struct LinkRig {
    explicit LinkRig(int timeout_ms = kShortTimeout_ms) { makeLink(timeout_ms); }

    // A new link over a new socket in place of the old (`timeout_ms` 0: the link's default).
    void makeLink(int timeout_ms = kShortTimeout_ms) {
        link.reset();
        auto s = std::make_unique<ScriptedSocket>();
        socket = s.get();
        auto p = std::make_unique<ScriptedProbe>();
        probe = p.get();
        link = std::make_unique<DeviceLink>(std::move(s), std::move(p));
        if (timeout_ms > 0) link->setTimeout_ms(timeout_ms);
        link->setInformer([this](const QString& text) { messages << text; });
    }
    // Connects as a job finds the link: the probe answers, the socket opens.
    bool connect() { return QCoro::waitFor(link->OpenConnection()); }

    ScriptedSocket* socket = nullptr;
    ScriptedProbe* probe = nullptr;
    std::unique_ptr<DeviceLink> link;
    QStringList messages;
};

}  // namespace qal::test
