// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window over a link, for the tests of the window: over a scripted socket (`WindowRig()`),
// over TCP to a device on loopback (`WindowRig(port)`) or to a pocket-sim of its own
// (`WindowRig(SimArguments{...})`), its dialogs answered by the test.
// The link's time-out is short unless the options say otherwise. A button's job runs on the
// event loop; `click` presses and waits for the job's end.

#include "app/main_window.h"
#include "display/display_page.h"
#include "firmware/download_page.h"
#include "memory/memory_page.h"
#include "receiver/receiver_page.h"
#include "recorder/recorder_page.h"
#include "link/device_link.h"
#include "link/tcp_device_socket.h"
#include "support/link_rig.h"
#include "support/processes.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_socket.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace qal::test {

// How a rig starts.
struct WindowOptions {
    int timeout_ms = kShortTimeout_ms;  // the link's time-out
    bool clearSettings = false;         // a first run: nothing kept from an earlier window
    int page = -1;                      // the page shown (TFMain::kPage…; -1: the window's own choice)
    bool connect = false;               // connected before the test begins (without the start-up)
};

// The command line of the rig's own pocket-sim.
struct SimArguments {
    QStringList arguments;
};

struct WindowRig {
    // Over a scripted socket.
    WindowRig() : WindowRig(WindowOptions{}) {}
    explicit WindowRig(const WindowOptions& options) {
        auto s = std::make_unique<ScriptedSocket>();
        socket = s.get();
        auto p = std::make_unique<ScriptedProbe>();
        probe = p.get();
        link = std::make_unique<DeviceLink>(std::move(s), std::move(p));
        makeWindow(options);
    }
    // Over TCP to 127.0.0.1:`port`.
    explicit WindowRig(quint16 port, int timeout_ms = kShortTimeout_ms)
        : WindowRig(port, WindowOptions{.timeout_ms = timeout_ms}) {}
    WindowRig(quint16 port, const WindowOptions& options) { overTcp(port, options); }
    // Over TCP to a pocket-sim started with `simArguments` (`options.connect`: connected when
    // it started).
    explicit WindowRig(const SimArguments& simArguments, WindowOptions options = {})
        : sim(std::make_unique<SimProcess>(simArguments.arguments)) {
        options.connect = options.connect && sim->started();
        overTcp(sim->port(), options);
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

    static constexpr int kShortTimeout_ms = test::kShortTimeout_ms;
    std::unique_ptr<SimProcess> sim;  // the rig's own pocket-sim only
    ScriptedDialogs dialogs;
    ScriptedSocket* socket = nullptr;      // over a scripted socket only
    ScriptedProbe* probe = nullptr;        // over a scripted socket only
    TcpDeviceSocket* tcpSocket = nullptr;  // over TCP only
    TcpDeviceProbe* tcpProbe = nullptr;    // over TCP only
    std::unique_ptr<DeviceLink> link;
    std::unique_ptr<TFMain> window;

private:
    void overTcp(quint16 port, const WindowOptions& options) {
        const DeviceAddress address{QStringLiteral("127.0.0.1"), port};
        auto s = std::make_unique<TcpDeviceSocket>(address, options.timeout_ms);
        tcpSocket = s.get();
        auto p = std::make_unique<TcpDeviceProbe>(address);
        tcpProbe = p.get();
        link = std::make_unique<DeviceLink>(std::move(s), std::move(p));
        makeWindow(options);
    }
    void makeWindow(const WindowOptions& options) {
        if (options.clearSettings) QSettings().clear();
        link->setTimeout_ms(options.timeout_ms);
        link->setInformer([this](const QString& text) { dialogs.information(text); });
        window = std::make_unique<TFMain>(*link, dialogs);
        if (options.connect) {
            EXPECT_TRUE(connect());
        }
        if (options.page >= 0) window->showVisiblePage(options.page);
    }
};

}  // namespace qal::test
