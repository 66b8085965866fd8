// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/pixel_codec.h"

namespace qal {

namespace {

constexpr std::array<std::uint32_t, 256> makeDevicePixelTable() noexcept {
    std::array<std::uint32_t, 256> table{};
    for (unsigned pixel = 0; pixel < table.size(); ++pixel) {
        table[pixel] = rgbToRgb32(devicePixelToRgb(static_cast<std::uint8_t>(pixel)));
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kDevicePixelTable = makeDevicePixelTable();

// Index of the level nearest to `value`; a tie goes to the lower level.
template <std::size_t N>
constexpr unsigned nearestLevel(const std::array<int, N>& levels, int value) noexcept {
    unsigned best = 0;
    int bestDistance = 256;
    for (unsigned i = 0; i < N; ++i) {
        const int distance = value > levels[i] ? value - levels[i] : levels[i] - value;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

constexpr std::array<int, 8> kBlueGreenLevels{0, 36, 72, 109, 145, 182, 218, 255};
constexpr std::array<int, 4> kRedLevels{0, 85, 170, 255};

}  // namespace

const std::array<std::uint32_t, 256>& devicePixelTable() noexcept { return kDevicePixelTable; }

std::uint8_t rgbToDevicePixel(RgbColor colour) noexcept {
    // The distance is a sum over independent components, so the nearest palette colour is
    // the one made of the nearest level of each component.
    const unsigned blue = nearestLevel(kBlueGreenLevels, colour.m_blue);
    const unsigned green = nearestLevel(kBlueGreenLevels, colour.m_green);
    const unsigned red = nearestLevel(kRedLevels, colour.m_red);
    return static_cast<std::uint8_t>((blue << 5) | (green << 2) | red);
}

}  // namespace qal
