// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The simulated device is put together from features: each one owns some of the device's
// commands, its own command-line options and its own state (shared by all connections, so
// what one connection writes the next one reads).
//
// Commands arrive as a byte stream cut anywhere. For the bytes at the head of the stream
// each feature is asked, in order, whether the command there is its own and how long it is;
// the first that claims it handles it once it is whole.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QCommandLineParser;

namespace qal::sim {

// Reply frame: u16 LE length of the whole frame, 2 unused bytes, then items that each start
// with a u32 LE code word.
QByteArray frame(const QByteArray& items);
QByteArray statusItem(std::uint32_t codeWord);
QByteArray u32le(std::uint32_t value);
QByteArray u16le(std::uint16_t value);
inline std::uint8_t byteAt(const QByteArray& bytes, int index) { return static_cast<std::uint8_t>(bytes.at(index)); }

// One connection, as a feature sees it.
class SimConnection {
public:
    virtual ~SimConnection() = default;
    // Writes one reply (one or more whole frames) as one unit.
    virtual void send(const QByteArray& frames) = 0;
    // Writes bytes exactly as given (for faults that break the framing on purpose).
    virtual void sendRaw(const QByteArray& bytes) = 0;
    // Runs `action` after `delay_ms`, unless the connection is gone by then.
    virtual void after(int delay_ms, std::function<void()> action) = 0;
    virtual void close() = 0;
    // Resets the connection (the peer sees a reset, not an orderly close).
    virtual void reset() = 0;
    // From now on nothing more is answered on this connection.
    virtual void stopAnswering() = 0;
    virtual void log(const QString& line) = 0;
    virtual quint64 id() const = 0;
};

class SimFeature {
public:
    virtual ~SimFeature() = default;
    // The length of the command at the head of `pending` if it is this feature's (> 0);
    // 0 when it is this feature's but more bytes are needed to tell; -1 when it is not.
    virtual int commandLength(const QByteArray& pending, SimConnection& connection) = 0;
    virtual void handle(const QByteArray& command, SimConnection& connection) = 0;
    // The connection closed; a feature drops what it kept for it.
    virtual void connectionClosed(SimConnection&) {}
};

// A feature's options and how it is made from them.
struct FeatureModule {
    const char* name;
    void (*addOptions)(QCommandLineParser& parser);
    // Nothing (with `error` set) when the options are wrong.
    std::unique_ptr<SimFeature> (*create)(const QCommandLineParser& parser, QString* error);
};

// All modules, in the order their features are asked.
const std::vector<FeatureModule>& featureModules();

// Parses "123" or "0x7B"; false when it is no number or does not fit `bits`.
bool parseNumber(const QString& text, int bits, quint32* value);

}  // namespace qal::sim
