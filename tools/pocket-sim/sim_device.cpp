#include "sim_device.h"

namespace qal::sim {

namespace {
constexpr std::uint8_t kModeQuery = 85;
constexpr std::uint8_t kVersionQuery = 18;
constexpr std::uint32_t kUnknownCode = 0x77;
constexpr int kOverlongLength = 14361;
}  // namespace

QByteArray u32le(std::uint32_t value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

QByteArray statusItem(std::uint32_t codeWord) {
    return u32le(codeWord);
}

QByteArray frame(const QByteArray& items) {
    const int length = 4 + static_cast<int>(items.size());
    QByteArray bytes;
    bytes.reserve(length);
    bytes.append(static_cast<char>(length & 0xFF));
    bytes.append(static_cast<char>((length >> 8) & 0xFF));
    bytes.append(2, '\0');
    bytes.append(items);
    return bytes;
}

SimDevice::SimDevice(SimOptions options) : m_options(options) {}

int SimDevice::commandLength(std::uint8_t code) const {
    switch (code) {
    case kModeQuery:
    case kVersionQuery:
    default:
        return 1;
    }
}

void SimDevice::receive(const QByteArray& bytes) {
    m_pending.append(bytes);
    while (!m_pending.isEmpty() && !m_closed) {
        const int length = commandLength(static_cast<std::uint8_t>(m_pending.at(0)));
        if (m_pending.size() < length) return;
        const QByteArray command = m_pending.left(length);
        m_pending.remove(0, length);
        handle(command);
    }
}

QByteArray SimDevice::status(std::uint32_t code) const {
    return statusItem(m_options.fault == Fault::UnknownCode ? kUnknownCode : code);
}

void SimDevice::send(const QByteArray& frames) {
    if (m_options.fault == Fault::Silent) return;
    QByteArray out = frames;
    if (m_options.fault == Fault::OverlongFrame && out.size() >= 2) {
        out[0] = static_cast<char>(kOverlongLength & 0xFF);
        out[1] = static_cast<char>(kOverlongLength >> 8);
    }
    if (reply) reply(out);
}

void SimDevice::handle(const QByteArray& command) {
    const auto code = static_cast<std::uint8_t>(command.at(0));
    if (m_options.fault == Fault::CloseAfter && m_answered >= m_options.closeAfter) {
        if (log) log(QStringLiteral("closing the connection (fault close-after=%1)").arg(m_options.closeAfter));
        m_closed = true;
        if (closeConnection) closeConnection();
        return;
    }
    switch (code) {
    case kModeQuery:
        // Also the keep-alive: the same answer, which the utility reads and drops.
        send(frame(status(m_options.factoryImage ? 90 : 85)));
        break;
    case kVersionQuery: {
        const std::uint32_t codeWord = kVersionQuery | (std::uint32_t{m_options.lanVersion} << 8);
        const std::uint32_t data = m_options.deviceNumber | (std::uint32_t{m_options.firmwareVersion} << 16);
        send(frame(m_options.fault == Fault::UnknownCode ? status(0) : u32le(codeWord) + u32le(data)));
        break;
    }
    default:
        if (log) log(QStringLiteral("command %1 is not known here; ignored").arg(code));
        return;
    }
    ++m_answered;
}

}  // namespace qal::sim
