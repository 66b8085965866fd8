// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/device_address.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>

namespace qal {

namespace {

// The texts of this file in the language chosen (app/language.h).
struct DeviceAddressText {
    Q_DECLARE_TR_FUNCTIONS(DeviceAddressText)
};

}  // namespace

DeviceAddress defaultDeviceAddress() {
    // The device's access point serves at this address; the utility joins its WLAN.
    return {QStringLiteral("192.168.4.1"), kDevicePort};
}

std::optional<DeviceAddress> parseDeviceAddress(const QString& input) {
    const QString text = input.trimmed();
    if (text.isEmpty()) return std::nullopt;
    static const QRegularExpression bracketed(QStringLiteral(R"(^\[([^\]]+)\](?::(\d{1,5}))?$)"));
    // The host part admits no colon, so an IPv6 address without brackets, such as "::1", is
    // refused instead of being split at a colon.
    static const QRegularExpression plain(QStringLiteral(R"(^([A-Za-z0-9.\-]+)(?::(\d{1,5}))?$)"));
    QRegularExpressionMatch match = bracketed.match(text);
    if (match.hasMatch()) {
        // Brackets hold an IPv6 address and nothing else.
        if (QHostAddress(match.captured(1)).protocol() != QAbstractSocket::IPv6Protocol) return std::nullopt;
    } else {
        match = plain.match(text);
    }
    if (!match.hasMatch()) return std::nullopt;
    DeviceAddress address{match.captured(1), kDevicePort};
    if (match.hasCaptured(2) && !match.captured(2).isEmpty()) {
        const int port = match.captured(2).toInt();
        // The pattern lets through up to five digits, so 0 and 99999 get this far. The check must
        // precede the cast to 16 bits, which would turn 65536 into 0.
        if (port < 1 || port > 65535) return std::nullopt;
        address.port = static_cast<quint16>(port);
    }
    return address;
}

std::optional<DeviceAddress> resolveDeviceAddress(const QString& commandLineValue, QString* error) {
    QString source = QStringLiteral("--device");
    QString text = commandLineValue;
    if (text.isEmpty()) {
        text = qEnvironmentVariable("QAL_POCKET_DEVICE");
        source = QStringLiteral("QAL_POCKET_DEVICE");
    }
    // A variable that is set but empty counts as not given, as an empty command line value does.
    if (text.isEmpty()) return defaultDeviceAddress();
    auto address = parseDeviceAddress(text);
    // Text that does not parse yields nothing, not the default address, and the message names the
    // source it came from. A null `error` only drops the message.
    if (!address && error)
        *error = DeviceAddressText::tr("%1: not a device address: \"%2\" (expected HOST[:PORT])").arg(source, text);
    return address;
}

}  // namespace qal
