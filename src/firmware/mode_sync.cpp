#include "firmware/mode_sync.h"

#include "link/device_link.h"

namespace qal {

OperationOutcome ModeSyncOperation::run() {
    m_mode = DeviceMode::Unrecognised;
    DeviceLink& device = link();
    if (!device.CB_WLAN()) return finish({false, device.OperationState(), modeText(m_mode)});
    setBusy(true);
    const int answer = device.runExchange({command::kModeQuery}, state::kWaiting);
    if (answer == state::kFactoryImage)
        m_mode = DeviceMode::FactoryImage;
    else if (answer == state::kPocketSoftware)
        m_mode = DeviceMode::PocketSoftware;
    device.endOperation();
    const bool linkEnded = answer == state::kTimeout || answer == state::kConnectionLost;
    return finish({m_mode != DeviceMode::Unrecognised, answer,
                   m_mode == DeviceMode::Unrecognised && linkEnded ? device.ResultText() : modeText(m_mode)});
}

void sendVersionQuery(DeviceLink& link) {
    link.beginExchange(link.OperationState());
    link.SendCommand({command::kVersionQuery});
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
