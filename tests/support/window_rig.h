// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window over a link, for the tests of the window: over a scripted socket (`WindowRig()`)
// or over TCP to a device on loopback (`WindowRig(port)`), its dialogs answered by the test.
// A button's job runs on the event loop; `click` presses and waits for the job's end.

#include "app/main_window.h"
#include "display/display_page.h"
#include "firmware/download_page.h"
#include "memory/memory_page.h"
#include "receiver/receiver_page.h"
#include "recorder/recorder_page.h"
#include "link/device_link.h"
#include "link/tcp_device_socket.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_socket.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace qal::test {

struct WindowRig {
    // Over a scripted socket; the link's time-out is short.
    WindowRig() {
        auto s = std::make_unique<ScriptedSocket>();
        socket = s.get();
        link = std::make_unique<DeviceLink>(std::move(s), std::make_unique<ScriptedProbe>());
        link->setTimeout_ms(kShortTimeout_ms);
        makeWindow();
    }
    // Over TCP to 127.0.0.1:`port`.
    explicit WindowRig(quint16 port, int timeout_ms = kShortTimeout_ms) {
        const DeviceAddress address{QStringLiteral("127.0.0.1"), port};
        link = std::make_unique<DeviceLink>(std::make_unique<TcpDeviceSocket>(address, timeout_ms),
                                            std::make_unique<TcpDeviceProbe>(address));
        link->setTimeout_ms(timeout_ms);
        makeWindow();
    }
    ~WindowRig() { window.reset(); }

    // Start-up as the program runs it, awaited to its end.
    void startUp() {
        window->FormCreate();
        EXPECT_TRUE(waitUntil(10000, [this] { return window->startUpDone(); }));
    }
    // Connects without the window's start-up.
    bool connect() { return QCoro::waitFor(link->OpenConnection()); }
    // Waits until the running job has ended.
    void finishJob(int timeout_ms = 20000) {
        EXPECT_TRUE(waitUntil(timeout_ms, [this] { return !window->jobRunning(); }));
    }
    void click(const std::function<void()>& press) {
        press();
        finishJob();
    }

    static constexpr int kShortTimeout_ms = 300;
    ScriptedDialogs dialogs;
    ScriptedSocket* socket = nullptr;  // over a scripted socket only
    std::unique_ptr<DeviceLink> link;
    std::unique_ptr<TFMain> window;

private:
    void makeWindow() {
        link->setInformer([this](const QString& text) { dialogs.information(text); });
        window = std::make_unique<TFMain>(*link, dialogs);
    }
};

}  // namespace qal::test
