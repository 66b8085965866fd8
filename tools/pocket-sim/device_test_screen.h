// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A built-in 800 x 480 test picture in device pixel bytes: the screen of the simulated device
// unless it is given another.
//
// One byte per pixel (3-3-2: blue in bits 7-5, green in 4-2, red in 1-0), row-major: pixel (x, y) is
// screen[y * 800 + x]. Always the same bytes.
//
//   y   0  1-pixel white frame around the whole screen
//     3..10  8 x 8 corner markers: red top left, green top right,
//            blue bottom left, yellow bottom right (rows 469..476)
//    16..111 colour bars: 256 bars 3 pixels wide from x 16, bar v has pixel value v
//   120..247 gradients, x 16..783, 32 rows each: blue, green, red, grey
//   264..    text in the built-in 5 x 7 font (scaled), "QAL POCKET TEST SCREEN" and more
//   256..447 dashed magenta line at x 639: the right edge of a 640-wide (VGA) area
//   436..455 ruler: a tick every 10 pixels, a long tick and its number every 100
//
// Font: 5 x 7 cells drawn in a 6-pixel advance; each glyph is 7 row bytes, bit 4 the left
// column. Letters A-Z (lower case drawn as upper case), digits, space and - : . /; any
// other character is drawn as a hollow box.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qal::sim {

inline constexpr int kTestScreenWidth = 800;
inline constexpr int kTestScreenHeight = 480;

inline constexpr int kTestBarsLeft = 16;
inline constexpr int kTestBarsTop = 16;
inline constexpr int kTestBarsHeight = 96;
inline constexpr int kTestBarWidth = 3;

inline constexpr int kTestFontWidth = 5;
inline constexpr int kTestFontHeight = 7;
inline constexpr int kTestFontAdvance = 6;

// The test picture, 800 * 480 bytes.
std::vector<std::uint8_t> makeTestScreen();

// The 7 rows of a character's glyph (bit 4 = left column).
std::array<std::uint8_t, kTestFontHeight> testFontGlyph(char character) noexcept;

// Draws `text` with its top left corner at (x, y), each font pixel as a scale x scale block,
// in `colour`; pixels outside the screen (or the span) are skipped.
void drawTestText(std::span<std::uint8_t> screen, int width, int height, int x, int y, std::string_view text,
                  std::uint8_t colour, int scale) noexcept;

}  // namespace qal::sim
