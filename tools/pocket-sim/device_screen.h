// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device's screen as the scan exchange sees it, from the device's side.
//
// Scan request, 10 bytes (numbers u16 little-endian):
//
//   | 8 | X lo hi | Y lo hi | W lo hi | H lo hi | 0 |
//
// Column reply payload, E bytes, E = H + 2 rounded up to a multiple of 4:
//
//   | c lo hi | H pixel bytes, top row first | fill up to E |
//
// Status payload, 4 bytes: | status | 0 0 0 |  (0: still busy; anything else ends the scan)
//
// Pixel byte, 3-3-2 bits: blue level in bits 7-5 and green level in bits 4-2 (0..7, shown as
// level * 255 / 7), red level in bits 1-0 (0..3, shown as level * 85).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qal::sim {

inline constexpr std::uint8_t kScanRequest = 8;
inline constexpr std::uint8_t kScanCancel = 10;
inline constexpr int kScanRequestBytes = 10;
inline constexpr int kScreenWidth = 800;
inline constexpr int kScreenHeight = 480;

struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The area of a scan request; nothing unless it is 10 bytes starting with 8.
std::optional<ScreenArea> readScanRequest(std::span<const std::uint8_t> request) noexcept;

// E for an area H rows high.
std::size_t columnPayloadBytes(int height) noexcept;

// Column `index` of `area` on a row-major screen of one byte per pixel; pixels outside the
// screen are sent as 0.
std::vector<std::uint8_t> columnPayload(std::span<const std::uint8_t> screen, int screenWidth, int screenHeight,
                                        const ScreenArea& area, std::uint16_t index);

std::vector<std::uint8_t> statusPayload(std::uint8_t status);

// The pixel byte nearest to a colour: each component goes to its nearest level (a tie to the
// lower one).
std::uint8_t packPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue) noexcept;

// A screen file: a raw file of 800 * 480 pixel bytes, or a Windows bitmap (24 or 32 bits per
// pixel, uncompressed, bottom-up or top-down) whose top left 800 x 480 pixels are packed into
// pixel bytes (what the picture does not cover stays black). Nothing, with the reason in
// `error`, for anything else.
std::optional<std::vector<std::uint8_t>> loadScreen(std::span<const std::uint8_t> file, std::string* error);

// The screen at animation step `step`: `screen` (800 * 480 pixel bytes) with a bar 40 pixels
// wide that moves 16 pixels to the right per step (wrapping at the right edge) and changes
// its colour with every step; the bar's own pixels are never the screen's colour there, so
// two steps always differ.
std::vector<std::uint8_t> animatedScreen(std::span<const std::uint8_t> screen, unsigned step);

}  // namespace qal::sim
