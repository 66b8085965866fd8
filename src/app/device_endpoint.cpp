// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/device_endpoint.h"

#include "link/tcp_device_socket.h"

#include <QCoreApplication>

namespace qal {

namespace {

// The texts of this file in the language chosen (app/language.h).
struct DeviceEndpointText {
    // Gives the one message below its own translation context, so tr() can be called from a free
    // function.
    Q_DECLARE_TR_FUNCTIONS(DeviceEndpointText)
};

}  // namespace

DeviceAddress TcpEndpoint::address() const { return m_socket.address(); }

// The probe and the socket must get the same address: address() reads the socket alone, so a probe
// still set to another device would go unnoticed.
void TcpEndpoint::setAddress(const DeviceAddress& address) {
    m_socket.setAddress(address);
    m_probe.setAddress(address);
}

QString TcpEndpoint::probeFailure() const { return m_probe.errorString(); }

QString TcpEndpoint::socketFailure() const { return m_socket.errorString(); }

std::optional<DeviceAddress> windowDeviceAddress(const QString& commandLineValue, const QString& environmentValue,
                                                 const QString& savedValue, QString* error) {
    const struct {
        const QString& text;
        const char* source;
    } given[] = {{commandLineValue, "--device"}, {environmentValue, "QAL_POCKET_DEVICE"}};
    // The first text that is not empty decides, even when it is malformed: a bad --device ends
    // here with an error that names --device, and a good QAL_POCKET_DEVICE is not tried in its
    // place.
    for (const auto& g : given) {
        if (g.text.isEmpty()) continue;
        auto address = parseDeviceAddress(g.text);
        if (!address && error)
            *error = DeviceEndpointText::tr("%1: not a device address: \"%2\" (expected HOST[:PORT])")
                         .arg(QLatin1String(g.source), g.text);
        return address;
    }
    if (const auto saved = parseDeviceAddress(savedValue)) return saved;
    return defaultDeviceAddress();
}

}  // namespace qal
