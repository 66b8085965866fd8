// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Cutting the device's reply stream into frames.
//
// Reply frame, as it travels in the TCP stream (frames follow each other without gaps;
// one read may hold part of a frame, one frame or several):
//
//   offset 0  u16 LE  frame length, counts the whole frame including these 4 head bytes
//   offset 2  u16     not interpreted
//   offset 4  ...     payload: items, each starting with a u32 LE code word
//
// A frame of up to kFrameLimit bytes is accepted. A length field above the limit, or below
// the 4 head bytes, marks the stream as broken: nothing is delivered from it.
//
// The receive state (`ReceiveBuffer`, `ReceivedLength`, `FrameLength`) keeps unconsumed
// bytes at the head of the buffer, so every frame is decoded in place at offset 0. Reads
// never fill the buffer beyond the frame limit; the second half is spare room.

#include "link/byte_order.h"

#include <array>
#include <cstdint>
#include <span>

namespace qal {

inline constexpr int kFrameLimit = 14360;
inline constexpr int kFrameHeadSize = 4;

class FrameAssembler {
public:
    enum class Step {
        NeedMore,  // fewer bytes held than the frame at the head needs
        Frame,     // a whole frame is at the head: payload() is valid until consume()
        Broken,    // the length field is above the frame limit or below the head size
    };

    // Starts an exchange: drops whatever is held.
    void reset() noexcept {
        m_receivedLength = 0;
        m_frameLength = 0;
    }

    // Where the next read goes and how much it may take.
    std::uint8_t* writePointer() noexcept { return m_buffer.data() + m_receivedLength; }
    int room() const noexcept { return kFrameLimit - m_receivedLength; }
    // Accounts for `count` bytes just read into writePointer(); negative counts add nothing.
    void commit(int count) noexcept;

    // Looks at the head of the buffer. Reads the length field once two bytes are held.
    Step next() noexcept;

    // The payload of the frame at the head (valid after next() returned Frame).
    std::span<const std::uint8_t> payload() const noexcept;

    // Drops the frame at the head and moves what follows it to the head.
    // Returns true when the buffer is then empty (the exchange is over).
    bool consume() noexcept;

    int receivedLength() const noexcept { return m_receivedLength; }
    int frameLength() const noexcept { return m_frameLength; }
    std::uint8_t* data() noexcept { return m_buffer.data(); }
    const std::uint8_t* data() const noexcept { return m_buffer.data(); }
    static constexpr int capacity() noexcept { return 2 * kFrameLimit; }

    // Places bytes at the head as a reader with its own rules does (the WLAN search's
    // version reply, the drain at closing); sets the held length.
    void setHeld(int count) noexcept;

private:
    std::array<std::uint8_t, 2 * kFrameLimit> m_buffer{};
    int m_receivedLength = 0;
    int m_frameLength = 0;
};

// The 16-bit little-endian length field at the head of `bytes` (which holds at least 2).
inline int frameLengthField(const std::uint8_t* bytes) noexcept { return le::load16(bytes); }

}  // namespace qal
