// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Little-endian loads and stores over bytes: the byte order of every value on the wire and in
// the files the system writes (BMP, WAV). The caller keeps each access inside its bytes.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace qal::le {

inline std::uint16_t load16(const std::uint8_t* p) noexcept { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

inline std::uint32_t load32(const std::uint8_t* p) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t value;
        std::memcpy(&value, p, 4);
        return value;
    }
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void store16(std::uint8_t* p, std::uint32_t value) noexcept {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void store32(std::uint8_t* p, std::uint32_t value) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &value, 4);
        return;
    }
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
    p[2] = static_cast<std::uint8_t>(value >> 16);
    p[3] = static_cast<std::uint8_t>(value >> 24);
}

// The same at `offset` into a span.
inline std::uint16_t load16(std::span<const std::uint8_t> bytes, std::size_t offset) noexcept {
    return load16(bytes.data() + offset);
}
inline std::uint32_t load32(std::span<const std::uint8_t> bytes, std::size_t offset) noexcept {
    return load32(bytes.data() + offset);
}
inline void store16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) noexcept {
    store16(bytes.data() + offset, value);
}
inline void store32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) noexcept {
    store32(bytes.data() + offset, value);
}

}  // namespace qal::le
