// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Little-endian loads and stores over bytes, as the device lays out its numbers.

#include <cstddef>
#include <cstdint>
#include <span>

namespace qal::sim {

// Numbers are put together and taken apart by shifts, so the host's byte order and the alignment
// of `at` do not matter, but the caller must make sure that all 2 or 4 bytes lie inside the span.
inline std::uint16_t loadLe16(std::span<const std::uint8_t> bytes, std::size_t at) noexcept {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

inline std::uint32_t loadLe32(std::span<const std::uint8_t> bytes, std::size_t at) noexcept {
    // Widened before the shift, since a byte from 0x80 up would reach an int's sign bit.
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

inline void storeLe16(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value) noexcept {
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void storeLe32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) noexcept {
    // Lowest byte first: 0x11223344 is stored as 44 33 22 11.
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

}  // namespace qal::sim
