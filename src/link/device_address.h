// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the device is: the access point's address and port 55555 unless overridden by the
// environment variable QAL_POCKET_DEVICE or the command line's --device (HOST[:PORT]).

#include <QString>
#include <optional>

namespace qal {

struct DeviceAddress {
    QString host;
    quint16 port = 55555;

    // "HOST:PORT", an IPv6 host in brackets ("[::1]:55555") so that the port stays apart.
    QString toString() const {
        const QString shown = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
        return shown + QLatin1Char(':') + QString::number(port);
    }
};

inline constexpr quint16 kDevicePort = 55555;

// The address at which the device's own access point serves.
DeviceAddress defaultDeviceAddress();

// "HOST" or "HOST:PORT" (IPv6 as "[::1]:PORT"); nothing when the text is not an address.
std::optional<DeviceAddress> parseDeviceAddress(const QString& text);

// The command line's value if given, else QAL_POCKET_DEVICE if set, else the default.
// Fails (nothing) when the given text does not parse; `error` then says why.
std::optional<DeviceAddress> resolveDeviceAddress(const QString& commandLineValue, QString* error);

}  // namespace qal
