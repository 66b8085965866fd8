// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/pixel_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace qal {
namespace {

// The conversion written out independently of the code under test.
RgbColor expectedColour(unsigned pixel) {
    // The byte holds blue in its top three bits, green in the next three and red in the low two.
    // For 0xF4 (244) this gives blue 244 / 32 = 7, green 61 % 8 = 5 and red 0.
    const unsigned blue = pixel / 32;
    const unsigned green = (pixel / 4) % 8;
    const unsigned red = pixel % 4;
    // Two bits of red scale exactly, since 3 * 85 is 255. The three-bit levels are rounded down,
    // so level 3 becomes 765 / 7 = 109.
    return RgbColor{static_cast<std::uint8_t>(red * 85), static_cast<std::uint8_t>(green * 255 / 7),
                    static_cast<std::uint8_t>(blue * 255 / 7)};
}

TEST(PixelCodec, EveryDeviceByteFollowsTheThreeThreeTwoFormula) {
    for (unsigned pixel = 0; pixel < 256; ++pixel) {
        SCOPED_TRACE(pixel);
        const RgbColor expected = expectedColour(pixel);
        const auto byte = static_cast<std::uint8_t>(pixel);
        EXPECT_EQ(devicePixelToRgb(byte), expected);
        const std::uint32_t word = 0xFF000000u | (std::uint32_t{expected.m_red} << 16) |
                                   (std::uint32_t{expected.m_green} << 8) | expected.m_blue;
        EXPECT_EQ(devicePixelToRgb32(byte), word);
        // The table has to hold the same words as the function, indexed directly by the device
        // byte.
        EXPECT_EQ(devicePixelTable()[pixel], word);
    }
}

TEST(PixelCodec, ComponentLevelsAreTheDocumentedOnes) {
    const std::uint8_t blueGreen[8] = {0, 36, 72, 109, 145, 182, 218, 255};
    const std::uint8_t red[4] = {0, 85, 170, 255};
    for (unsigned v = 0; v < 8; ++v) {
        EXPECT_EQ(devicePixelToRgb(static_cast<std::uint8_t>(v << 5)), (RgbColor{0, 0, blueGreen[v]}));
        EXPECT_EQ(devicePixelToRgb(static_cast<std::uint8_t>(v << 2)), (RgbColor{0, blueGreen[v], 0}));
    }
    for (unsigned v = 0; v < 4; ++v) {
        EXPECT_EQ(devicePixelToRgb(static_cast<std::uint8_t>(v)), (RgbColor{red[v], 0, 0}));
    }
    EXPECT_EQ(devicePixelToRgb32(0x00), 0xFF000000u);
    EXPECT_EQ(devicePixelToRgb32(0xFF), 0xFFFFFFFFu);
    EXPECT_EQ(devicePixelToRgb32(0x03), 0xFFFF0000u);  // red sits in bits 16..23
    EXPECT_EQ(devicePixelToRgb32(0xE0), 0xFF0000FFu);  // blue in bits 0..7
}

TEST(PixelCodec, Rgb32WordsRoundTrip) {
    const RgbColor colour{0x12, 0x34, 0x56};
    EXPECT_EQ(rgbToRgb32(colour), 0xFF123456u);
    // The top byte is 0 here, not 0xFF, so the way back must ignore it.
    EXPECT_EQ(rgb32ToRgb(0x00123456u), colour);
}

TEST(PixelCodec, InverseGivesEveryDeviceByteBack) {
    for (unsigned pixel = 0; pixel < 256; ++pixel) {
        // This has to be exact because the 256 palette colours all differ: each is at distance 0
        // from itself alone, so a nearest search has one possible answer.
        EXPECT_EQ(rgbToDevicePixel(devicePixelToRgb(static_cast<std::uint8_t>(pixel))), pixel);
    }
}

TEST(PixelCodec, InversePicksTheNearestLevels) {
    struct Case {
        RgbColor colour;
        std::uint8_t pixel;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0x00},      {{255, 255, 255}, 0xFF}, {{100, 0, 0}, 0x01},  // red 85 is nearer than 170
        {{128, 0, 0}, 0x02},                                                   // 170 is 42 away, 85 is 43
        {{0, 18, 0}, 0x00},      // halfway between 0 and 36: the lower level
        {{0, 19, 0}, 0x04},      // nearer to 36
        {{0, 0, 127}, 0x60},     // halfway between 109 and 145: the lower level
        {{0, 0, 128}, 0x80},     // nearer to 145
        {{42, 200, 240}, 0xF4},  // blue 7 (255), green tie 182/218 -> 5, red 0 (42 away, 85 is 43)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << int(c.colour.m_red) << ',' << int(c.colour.m_green) << ',' << int(c.colour.m_blue));
        EXPECT_EQ(rgbToDevicePixel(c.colour), c.pixel);
    }
}

TEST(PixelCodec, InverseIsNearestOverTheWholePalette) {
    // The components are promoted to int before subtracting, so negative differences are fine. The
    // largest sum is 3 * 255 * 255 = 195075.
    auto distance = [](RgbColor a, RgbColor b) {
        const int dr = a.m_red - b.m_red;
        const int dg = a.m_green - b.m_green;
        const int db = a.m_blue - b.m_blue;
        return dr * dr + dg * dg + db * db;
    };
    // The uneven steps give 52 * 37 * 24 = 46176 colours, each compared with all 256 palette
    // entries, instead of the full 16.7 million.
    for (int r = 0; r < 256; r += 5) {
        for (int g = 0; g < 256; g += 7) {
            for (int b = 0; b < 256; b += 11) {
                const RgbColor colour{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                      static_cast<std::uint8_t>(b)};
                int best = std::numeric_limits<int>::max();
                for (unsigned pixel = 0; pixel < 256; ++pixel) {
                    best = std::min(best, distance(colour, devicePixelToRgb(static_cast<std::uint8_t>(pixel))));
                }
                // Distances are compared instead of bytes because two entries can be equally near.
                // Which of them wins a tie is pinned down by InversePicksTheNearestLevels.
                ASSERT_EQ(distance(colour, devicePixelToRgb(rgbToDevicePixel(colour))), best)
                    << r << ',' << g << ',' << b;
            }
        }
    }
}

}  // namespace
}  // namespace qal
