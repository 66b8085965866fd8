// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a scripted device answers to a scan: the columns of the simulated device's test
// screen, framed as the device sends them. The answers are queued on the scripted socket, one
// per command (`ScriptedSocket::answers`).

#include "device_test_screen.h"
#include "display/scan_core.h"
#include "support/scripted_socket.h"

#include <QByteArray>

#include <vector>

namespace qal::test {

inline const std::vector<std::uint8_t>& screen() {
    static const std::vector<std::uint8_t> bytes = sim::makeTestScreen();
    return bytes;
}

inline QByteArray bytes(const std::vector<std::uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

// The reply frame of column `index` of `area` of the test screen.
inline QByteArray scanColumn(const ScanArea& area, int index) {
    return frame(bytes(buildScanColumnPayload(screen(), sim::kTestScreenWidth, sim::kTestScreenHeight, area,
                                              static_cast<std::uint16_t>(index))));
}

}  // namespace qal::test
