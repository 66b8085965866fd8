// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows bitmap files of the picture.
//
// Written: BITMAPFILEHEADER (14 bytes) + BITMAPINFOHEADER (40 bytes), then the rows bottom
// row first, 3 bytes per pixel (blue, green, red), each row padded with zero bytes to a
// multiple of 4. All header fields little-endian:
//
//   offset  0  "BM"                 18  width            (i32)
//           2  file size    (u32)   22  height           (i32, > 0: bottom row first)
//           6  reserved, 0  (u32)   26  planes 1         (u16)
//          10  pixel offset 54      28  bits per pixel 24 (u16)
//          14  info size 40 (u32)   30  compression 0    (u32)
//                                   34  image size (u32), 38/42 72 dpi, 46/50 colours 0
//
// Read: the same form with 24 or 32 bits per pixel, uncompressed, bottom-up or top-down
// (a negative height). Anything else, or a file shorter than its rows, is refused.
//
// Pixels in memory are 0xFFRRGGBB words (see pixel_codec.h).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qal {

// A rectangle of 0xFFRRGGBB pixels: pixel (x, y) is pixels[y * stride_px + x].
struct ConstPictureView {
    std::span<const std::uint32_t> m_pixels;
    std::size_t m_width_px = 0;
    std::size_t m_height_px = 0;
    std::size_t m_stride_px = 0;
};

// The bitmap file of the top left `width_px` x `height_px` pixels of `picture` (limited to the
// picture), 24 bits per pixel.
std::vector<std::uint8_t> encodeBmp24(const ConstPictureView& picture, std::size_t width_px, std::size_t height_px);

struct DecodedBitmap {
    std::size_t m_width_px = 0;
    std::size_t m_height_px = 0;
    std::vector<std::uint32_t> m_pixels;  // row-major, top row first, 0xFFRRGGBB
};

// The pixels of a bitmap file; nothing (with the reason in `error`) when it is not one this
// reader takes. Sizes up to 16384 x 16384.
std::optional<DecodedBitmap> decodeBmp(std::span<const std::uint8_t> file, std::string* error = nullptr);

}  // namespace qal
