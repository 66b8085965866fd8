// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Device pixel bytes and picture colours.
//
// The device sends one byte per pixel, 3-3-2 bits:
//
//    bit  7   6   5   4   3   2   1   0
//       +-----------+-----------+-------+
//       |   blue    |   green   |  red  |
//       +-----------+-----------+-------+
//
//   blue, green  level v 0..7  ->  v * 255 / 7 (integer division): 0 36 72 109 145 182 218 255
//   red          level v 0..3  ->  v * 85:                          0 85 170 255
//
// The picture holds 32-bit RGB words, 0xFFRRGGBB (the top byte is always 0xFF):
//
//    bit 31..24  23..16  15..8   7..0
//        0xFF    red     green   blue

#include <array>
#include <cstdint>

namespace qal {

struct RgbColor {
    std::uint8_t m_red = 0;
    std::uint8_t m_green = 0;
    std::uint8_t m_blue = 0;

    friend constexpr bool operator==(const RgbColor&, const RgbColor&) = default;
};

inline constexpr std::uint32_t kRgb32Opaque = 0xFF000000u;
inline constexpr std::uint32_t kRgb32Black = kRgb32Opaque;

// The colour of one device pixel byte.
constexpr RgbColor devicePixelToRgb(std::uint8_t pixel) noexcept {
    const unsigned blue = (pixel >> 5) & 0x07u;
    const unsigned green = (pixel >> 2) & 0x07u;
    const unsigned red = pixel & 0x03u;
    return RgbColor{static_cast<std::uint8_t>(red * 85u), static_cast<std::uint8_t>(green * 255u / 7u),
                    static_cast<std::uint8_t>(blue * 255u / 7u)};
}

// 0xFFRRGGBB word of a colour, and back (the top byte is ignored).
constexpr std::uint32_t rgbToRgb32(RgbColor colour) noexcept {
    return kRgb32Opaque | (static_cast<std::uint32_t>(colour.m_red) << 16) |
           (static_cast<std::uint32_t>(colour.m_green) << 8) | colour.m_blue;
}
constexpr RgbColor rgb32ToRgb(std::uint32_t word) noexcept {
    return RgbColor{static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 8),
                    static_cast<std::uint8_t>(word)};
}

// All 256 device pixel bytes as 0xFFRRGGBB words, indexed by the byte.
const std::array<std::uint32_t, 256>& devicePixelTable() noexcept;

// Table look-up of one device pixel byte as a 0xFFRRGGBB word.
inline std::uint32_t devicePixelToRgb32(std::uint8_t pixel) noexcept { return devicePixelTable()[pixel]; }

// The device pixel byte whose colour is nearest to `colour` (squared distance over the three
// components; each component is taken to its nearest level, a tie goes to the lower level).
// devicePixelToRgb followed by this gives the byte back for every byte.
std::uint8_t rgbToDevicePixel(RgbColor colour) noexcept;

}  // namespace qal
