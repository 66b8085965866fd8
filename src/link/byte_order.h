// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Little-endian loads and stores over bytes: the byte order of every value on the wire and in
// the files the system writes (BMP, WAV). The caller keeps each access inside its bytes.
// Inline and branch-free, so the sample loops compile to plain loads and stores.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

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

// The low three bytes: a 24-bit audio sample or BMP pixel, zero-extended.
inline std::uint32_t load24(const std::uint8_t* p) noexcept {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16);
}

// A 24-bit two's-complement value, sign-extended from bit 23.
inline std::int32_t loadSigned24(const std::uint8_t* p) noexcept {
    return static_cast<std::int32_t>(load24(p) << 8) >> 8;
}

// The low 24 bits of `value`; the top byte is dropped.
inline void store24(std::uint8_t* p, std::uint32_t value) noexcept {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
    p[2] = static_cast<std::uint8_t>(value >> 16);
}

// 64-bit values: the sizes an RF64 file carries.
inline std::uint64_t load64(const std::uint8_t* p) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t value;
        std::memcpy(&value, p, 8);
        return value;
    }
    return static_cast<std::uint64_t>(load32(p)) | (static_cast<std::uint64_t>(load32(p + 4)) << 32);
}

inline void store64(std::uint8_t* p, std::uint64_t value) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &value, 8);
        return;
    }
    store32(p, static_cast<std::uint32_t>(value));
    store32(p + 4, static_cast<std::uint32_t>(value >> 32));
}

// The same at `offset` into a span.
inline std::uint16_t load16(std::span<const std::uint8_t> bytes, std::size_t offset) noexcept {
    return load16(bytes.data() + offset);
}
inline std::uint32_t load32(std::span<const std::uint8_t> bytes, std::size_t offset) noexcept {
    return load32(bytes.data() + offset);
}
inline std::uint64_t load64(std::span<const std::uint8_t> bytes, std::size_t offset) noexcept {
    return load64(bytes.data() + offset);
}
inline void store16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) noexcept {
    store16(bytes.data() + offset, value);
}
inline void store32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) noexcept {
    store32(bytes.data() + offset, value);
}

// The same appended to a byte vector, as requests and file headers are built.
inline void append16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    std::uint8_t bytes[2];
    store16(bytes, value);
    out.insert(out.end(), bytes, bytes + 2);
}
inline void append32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    std::uint8_t bytes[4];
    store32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}
inline void append64(std::vector<std::uint8_t>& out, std::uint64_t value) {
    std::uint8_t bytes[8];
    store64(bytes, value);
    out.insert(out.end(), bytes, bytes + 8);
}

}  // namespace qal::le
