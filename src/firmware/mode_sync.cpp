#include "firmware/mode_sync.h"

#include "link/device_link.h"

namespace qal {

namespace {
constexpr std::uint8_t kModeQuery = 85;
constexpr std::uint8_t kVersionQuery = 18;
}  // namespace

DeviceMode ModeSyncOperation::run() {
    if (!m_link.CB_WLAN()) return DeviceMode::Unrecognised;
    const int state = m_link.runExchange({kModeQuery}, -1);
    DeviceMode mode = DeviceMode::Unrecognised;
    if (state == 90)
        mode = DeviceMode::FactoryImage;
    else if (state == 85)
        mode = DeviceMode::PocketSoftware;
    m_link.endOperation();
    return mode;
}

void sendVersionQuery(DeviceLink& link) {
    link.restartTimeout();
    link.setOperationActive(true);
    link.SendCommand({kVersionQuery});
}

QString modeText(DeviceMode mode) {
    switch (mode) {
    case DeviceMode::FactoryImage: return QStringLiteral("Factory Image active");
    case DeviceMode::PocketSoftware: return QStringLiteral("Pocket Software active");
    case DeviceMode::Unrecognised: break;
    }
    return QStringLiteral("Device mode not recognised!");
}

}  // namespace qal
