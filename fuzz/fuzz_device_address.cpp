// SPDX-License-Identifier: GPL-3.0-or-later
// Random texts through the device-address parser (--device and QAL_POCKET_DEVICE), as UTF-8
// and as Latin-1. An address it accepts has a host and a port in 1..65535, and its written
// form reads back as the same address.

#include "link/device_address.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void check(const QString& text) {
    const auto address = qal::parseDeviceAddress(text);
    QString error;
    const auto resolved = qal::resolveDeviceAddress(text, &error);
    if (text.isEmpty()) return;  // the environment or the default then
    if (address.has_value() != resolved.has_value()) std::abort();
    if (!address) {
        if (error.isEmpty()) std::abort();
        return;
    }
    if (address->host.isEmpty() || address->port == 0) std::abort();
    if (resolved->host != address->host || resolved->port != address->port) std::abort();
    if (!text.trimmed().contains(QLatin1Char(':')) && address->port != qal::kDevicePort) std::abort();
    // Its written form ("[::1]:55555" for an IPv6 host) reads back as the same address.
    const auto again = qal::parseDeviceAddress(address->toString());
    if (!again || again->host != address->host || again->port != address->port) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const auto* chars = reinterpret_cast<const char*>(data);
    const auto length = static_cast<qsizetype>(size);
    check(QString::fromUtf8(chars, length));
    check(QString::fromLatin1(chars, length));
    return 0;
}
