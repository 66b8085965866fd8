// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Interface > Device Address: host and port of the device, checked as they are typed, with
// the device's own address shown as the default.

#include "link/device_address.h"

#include <QDialog>

#include <optional>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace qal {

// A host and a port as typed: the address, or nothing with the reason in `error`.
std::optional<DeviceAddress> checkDeviceAddressInput(const QString& host, const QString& port, QString* error);

class DeviceAddressDialog final : public QDialog {
    Q_OBJECT
public:
    explicit DeviceAddressDialog(const DeviceAddress& current, QWidget* parent = nullptr);

    // The address typed; nothing while it is not one.
    std::optional<DeviceAddress> address() const;

    QLineEdit* E_Host = nullptr;
    QLineEdit* E_Port = nullptr;
    QLabel* L_Problem = nullptr;
    QDialogButtonBox* Buttons = nullptr;

private:
    void check();
};

}  // namespace qal
