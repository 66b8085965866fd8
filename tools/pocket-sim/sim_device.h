#pragma once
// The simulated device: the device side of every exchange, without the network.
//
// Commands arrive as a byte stream and may be cut anywhere; the device collects them and
// answers each complete command with one reply (one or more frames, written together).
//
// Reply frame: u16 LE length of the whole frame, 2 unused bytes, then items that each start
// with a u32 LE code word.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace qal::sim {

enum class Fault {
    None,
    Silent,        // receives and logs, never answers
    CloseAfter,    // answers `closeAfter` commands, then closes the connection on the next
    OverlongFrame, // every reply's length field says 14361
    UnknownCode,   // every status answer carries the code 0x77 instead
};

struct SimOptions {
    bool factoryImage = false;       // which image runs: factory image (90) or Pocket software (85)
    std::uint8_t lanVersion = 0x03;
    std::uint16_t deviceNumber = 0x0012;
    std::uint16_t firmwareVersion = 0x0119;
    Fault fault = Fault::None;
    int closeAfter = 0;
};

// Builders of the reply frames.
QByteArray frame(const QByteArray& items);
QByteArray statusItem(std::uint32_t codeWord);
QByteArray u32le(std::uint32_t value);

class SimDevice {
public:
    explicit SimDevice(SimOptions options);

    // Bytes from the utility.
    void receive(const QByteArray& bytes);

    // Where replies go: one call per reply, to be written as one unit.
    std::function<void(const QByteArray&)> reply;
    // Asked to close the connection.
    std::function<void()> closeConnection;
    // A line for the log.
    std::function<void(const QString&)> log;

private:
    // The length of the command starting with `code`, given what is pending.
    int commandLength(std::uint8_t code) const;
    void handle(const QByteArray& command);
    void send(const QByteArray& frames);
    QByteArray status(std::uint32_t code) const;

    SimOptions m_options;
    QByteArray m_pending;
    int m_answered = 0;
    bool m_closed = false;
};

}  // namespace qal::sim
