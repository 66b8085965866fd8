// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the window's link connects, changeable while the window runs, and why the last
// attempt failed in the system's own words.

#include "link/device_address.h"

#include <QString>

#include <optional>

namespace qal {

class TcpDeviceProbe;
class TcpDeviceSocket;

class DeviceEndpoint {
public:
    virtual ~DeviceEndpoint() = default;
    virtual DeviceAddress address() const = 0;
    // Takes effect at the next probe and opening.
    virtual void setAddress(const DeviceAddress& address) = 0;
    // The system's reason for the last failed probe, or for the connection's last failure;
    // empty when there is none.
    virtual QString probeFailure() const = 0;
    virtual QString socketFailure() const = 0;
};

// An address and nothing behind it (a window over a socket that is not TCP).
class StoredEndpoint final : public DeviceEndpoint {
public:
    explicit StoredEndpoint(DeviceAddress address) : m_address(std::move(address)) {}
    DeviceAddress address() const override { return m_address; }
    void setAddress(const DeviceAddress& address) override { m_address = address; }
    QString probeFailure() const override { return {}; }
    QString socketFailure() const override { return {}; }

private:
    DeviceAddress m_address;
};

// The TCP connection and its probe.
class TcpEndpoint final : public DeviceEndpoint {
public:
    TcpEndpoint(TcpDeviceSocket& socket, TcpDeviceProbe& probe) : m_socket(socket), m_probe(probe) {}
    DeviceAddress address() const override;
    void setAddress(const DeviceAddress& address) override;
    QString probeFailure() const override;
    QString socketFailure() const override;

private:
    TcpDeviceSocket& m_socket;
    TcpDeviceProbe& m_probe;
};

// The address the window starts with: --device, else QAL_POCKET_DEVICE, else the saved
// setting, else the device's default. Nothing (with `error`) when --device or the
// environment variable is not an address; a saved setting that is not one is passed over.
std::optional<DeviceAddress> windowDeviceAddress(const QString& commandLineValue, const QString& environmentValue,
                                                 const QString& savedValue, QString* error);

}  // namespace qal
