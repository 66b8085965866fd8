// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_base.h"

#include <QCoreApplication>
#include <QCommandLineParser>

namespace qal::sim {

namespace {

// The texts of this file in the language chosen (app/language.h).
struct PocketSim {
    // Uses the same context name as the struct in main.cpp, so both files share one set of
    // translations.
    Q_DECLARE_TR_FUNCTIONS(PocketSim)
};

constexpr std::uint8_t kModeQuery = 85;
constexpr std::uint8_t kVersionQuery = 18;
// Sent in place of each status code, and of the version item, under the unknown-code fault.
constexpr std::uint32_t kUnknownCode = 0x77;
// A 4-byte frame header and two 4-byte words: the code word and the data word.
constexpr int kVersionFrameBytes = 12;
constexpr int kVersionPiecePause_ms = 100;  // long enough for the first piece to be read on its own

// The defaults agree with the default texts in addOptions. create() sets each field from the
// parser, so a changed default has to be changed there as well.
struct BaseOptions {
    bool factoryImage = false;
    std::uint8_t lanVersion = 0x03;
    std::uint16_t deviceNumber = 0x0012;
    std::uint16_t firmwareVersion = 0x0119;
    bool unknownCode = false;
    int modeDelay_ms = 0;                    // the answer to 85 comes this much later
    int versionLength = kVersionFrameBytes;  // the version reply's frame length (zero bytes behind the item)
    int versionSplit = 0;                    // the version reply goes in two writes, the first of this many bytes
};

// Answers the two one-byte queries. It keeps nothing but its options, no state per connection, so
// the same object can answer several connections.
class BaseFeature final : public SimFeature {
public:
    explicit BaseFeature(BaseOptions options) : m_options(options) {}

    // Claims just the first byte; -1 leaves the command to the other features. It never needs to
    // ask for more bytes, as both commands are one byte long. `pending` must not be empty, which
    // the receive loop ensures.
    int commandLength(const QByteArray& pending, SimConnection&) override {
        const auto code = byteAt(pending, 0);
        return code == kModeQuery || code == kVersionQuery ? 1 : -1;
    }

    void handle(const QByteArray& command, SimConnection& connection) override {
        if (byteAt(command, 0) == kModeQuery) {
            // Also the keep-alive: the same answer, which the utility reads and drops.
            const QByteArray answer = frame(status(m_options.factoryImage ? 90 : 85));
            // A held-back answer does not block the connection: commands that arrive in the
            // meantime are handled and may be answered first.
            if (m_options.modeDelay_ms > 0) {
                connection.log(QStringLiteral("answer to 85 held back %1 ms").arg(m_options.modeDelay_ms));
                // The answer is captured by value because handle() has returned by the time this
                // runs. The connection may be captured by reference because SimDevice::after drops
                // the action when the device is closed or destroyed.
                connection.after(m_options.modeDelay_ms, [&connection, answer] { connection.send(answer); });
            } else {
                connection.send(answer);
            }
            return;
        }
        // With the defaults the words are 0x00000312 and 0x01190012, so the frame on the wire is
        // 0C 00 00 00 12 03 00 00 12 00 19 01.
        const std::uint32_t codeWord = kVersionQuery | (std::uint32_t{m_options.lanVersion} << 8);
        const std::uint32_t data = m_options.deviceNumber | (std::uint32_t{m_options.firmwareVersion} << 16);
        QByteArray reply = frame(m_options.unknownCode ? status(0) : u32le(codeWord) + u32le(data));
        // The old header is cut off and frame() writes a new one, so the length field counts the
        // padding. For length 20 the 8 item bytes grow to 16. An unknown-code reply is only 8
        // bytes and is therefore padded to 12 even by default.
        if (m_options.versionLength > reply.size())
            reply = frame(reply.mid(4).leftJustified(m_options.versionLength - 4, '\0'));
        // A split of 0, or one that leaves nothing for the second write, sends the reply whole.
        if (m_options.versionSplit <= 0 || m_options.versionSplit >= reply.size()) {
            connection.send(reply);
            return;
        }
        connection.log(QStringLiteral("version reply in two writes: %1 + %2 bytes")
                           .arg(m_options.versionSplit)
                           .arg(reply.size() - m_options.versionSplit));
        // sendRaw, because send() would treat each piece as a reply of its own: count it and, with
        // those options set, put a status frame before it or overwrite its first two bytes.
        connection.sendRaw(reply.left(m_options.versionSplit));
        const QByteArray rest = reply.mid(m_options.versionSplit);
        connection.after(kVersionPiecePause_ms, [&connection, rest] { connection.sendRaw(rest); });
    }

private:
    // Each status answer goes through here, so the unknown-code fault replaces the code in one
    // place.
    QByteArray status(std::uint32_t code) const { return statusItem(m_options.unknownCode ? kUnknownCode : code); }

    BaseOptions m_options;
};

// Defaults are given as text and so pass through the same checks in create() as typed values.
void addOptions(QCommandLineParser& parser) {
    parser.addOptions({
        {QStringLiteral("image"), PocketSim::tr("Running image: factory or pocket (default)."), QStringLiteral("IMAGE"),
         QStringLiteral("pocket")},
        {QStringLiteral("lan-version"), PocketSim::tr("LAN driver version, 0..0xFF (default 0x03)."),
         QStringLiteral("N"), QStringLiteral("0x03")},
        {QStringLiteral("device-number"), PocketSim::tr("Device number, 0..0xFFFF (default 0x0012)."),
         QStringLiteral("N"), QStringLiteral("0x0012")},
        {QStringLiteral("firmware-version"), PocketSim::tr("Pocket software version, 0..0xFFFF (default 0x0119)."),
         QStringLiteral("N"), QStringLiteral("0x0119")},
        {QStringLiteral("keepalive-delay-ms"),
         PocketSim::tr("Answer the one-byte 85 (mode query, keep-alive) MS later (default 0), so that a "
                       "keep-alive's answer lands in the next exchange."),
         QStringLiteral("MS"), QStringLiteral("0")},
        {QStringLiteral("version-length"),
         PocketSim::tr("Frame length of the version reply, 12..65535 (default 12): zero bytes behind the item."),
         QStringLiteral("N"), QStringLiteral("12")},
        {QStringLiteral("version-split"),
         PocketSim::tr("Write the version reply in two pieces, the first N bytes, the rest 100 ms later "
                       "(default 0: whole)."),
         QStringLiteral("N"), QStringLiteral("0")},
    });
}

// Stops at the first bad value, sets *error and returns null; main then prints the text and exits
// with 2.
std::unique_ptr<SimFeature> create(const QCommandLineParser& parser, QString* error) {
    BaseOptions options;
    const QString image = parser.value(QStringLiteral("image"));
    if (image != QLatin1String("factory") && image != QLatin1String("pocket")) {
        *error = QStringLiteral("--image is factory or pocket");
        return nullptr;
    }
    options.factoryImage = image == QLatin1String("factory");
    quint32 value = 0;
    // Eight bits allow 0..255, so the cast below loses nothing; the 16-bit fields work the same
    // way.
    if (!parseNumber(parser.value(QStringLiteral("lan-version")), 8, &value)) {
        *error = QStringLiteral("bad --lan-version");
        return nullptr;
    }
    options.lanVersion = static_cast<std::uint8_t>(value);
    if (!parseNumber(parser.value(QStringLiteral("device-number")), 16, &value)) {
        *error = QStringLiteral("bad --device-number");
        return nullptr;
    }
    options.deviceNumber = static_cast<std::uint16_t>(value);
    if (!parseNumber(parser.value(QStringLiteral("firmware-version")), 16, &value)) {
        *error = QStringLiteral("bad --firmware-version");
        return nullptr;
    }
    options.firmwareVersion = static_cast<std::uint16_t>(value);
    // 31 bits, so that the delay stays non-negative as an int.
    if (!parseNumber(parser.value(QStringLiteral("keepalive-delay-ms")), 31, &value)) {
        *error = QStringLiteral("bad --keepalive-delay-ms");
        return nullptr;
    }
    options.modeDelay_ms = static_cast<int>(value);
    // The lower bound is the length of the unpadded reply, the upper one what the 16-bit length
    // field can hold.
    if (!parseNumber(parser.value(QStringLiteral("version-length")), 16, &value) || value < kVersionFrameBytes) {
        *error = QStringLiteral("bad --version-length (12..65535)");
        return nullptr;
    }
    options.versionLength = static_cast<int>(value);
    // Not compared with the version length: handle() sends the reply whole if the split reaches
    // its end.
    if (!parseNumber(parser.value(QStringLiteral("version-split")), 16, &value)) {
        *error = QStringLiteral("bad --version-split");
        return nullptr;
    }
    options.versionSplit = static_cast<int>(value);
    // The option itself is declared in main, which also rejects unknown fault names; this only
    // picks out the one that concerns this feature.
    options.unknownCode = parser.values(QStringLiteral("fault")).contains(QStringLiteral("unknown-code"));
    return std::make_unique<BaseFeature>(options);
}

}  // namespace

const FeatureModule kBaseModule{"device", addOptions, create};

}  // namespace qal::sim
