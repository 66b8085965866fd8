// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/bitmap_codec.h"

#include "link/byte_order.h"

#include <algorithm>
#include <limits>

namespace qal {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize;
// 72 dots per inch over 0.0254 m per inch is 2834.6, rounded up to a whole number.
constexpr std::int32_t kPixelsPerMetre72Dpi = 2835;
// With both sides within this, a 32-bit picture takes at most 16384 * 4 * 16384 = 2^30 bytes, so
// sizes and offsets fit in 32 bits on both the writing and the reading path.
constexpr std::size_t kMaximumSide = 16384;

// Adding 3 before the whole-number division rounds up to a multiple of 4: 5 pixels of 3 bytes are
// 15, (15 + 3) / 4 * 4 = 16, while 4 pixels stay at 12.
std::size_t paddedRow(std::size_t width_px, std::size_t bytesPerPixel) noexcept {
    return (width_px * bytesPerPixel + 3) / 4 * 4;
}

// Sets the reason and yields the empty result in one go, so that each check in decodeBmp is a
// single return; `error` may be null.
std::optional<DecodedBitmap> refuse(std::string* error, const char* reason) {
    if (error) *error = reason;
    return std::nullopt;
}

}  // namespace

std::vector<std::uint8_t> encodeBmp24(const ConstPictureView& picture, std::size_t width_px, std::size_t height_px) {
    // A side of 0 is not refused here: the result is then the 54 header bytes alone, which
    // decodeBmp turns down as a bitmap without pixels.
    width_px = std::min({width_px, picture.m_width_px, kMaximumSide});
    height_px = std::min({height_px, picture.m_height_px, kMaximumSide});
    const std::size_t row = paddedRow(width_px, 3);
    const std::size_t imageSize = row * height_px;
    // The zero fill matters: the row padding, the reserved field and the colour counts are never
    // stored below.
    std::vector<std::uint8_t> out(kPixelOffset + imageSize, 0);
    out[0] = 'B';
    out[1] = 'M';
    le::store32(std::span<std::uint8_t>(out), 2, static_cast<std::uint32_t>(out.size()));
    le::store32(std::span<std::uint8_t>(out), 10, kPixelOffset);
    le::store32(std::span<std::uint8_t>(out), 14, kInfoHeaderSize);
    le::store32(std::span<std::uint8_t>(out), 18, static_cast<std::uint32_t>(width_px));
    le::store32(std::span<std::uint8_t>(out), 22, static_cast<std::uint32_t>(height_px));
    le::store16(std::span<std::uint8_t>(out), 26, 1);
    le::store16(std::span<std::uint8_t>(out), 28, 24);
    le::store32(std::span<std::uint8_t>(out), 30, 0);
    le::store32(std::span<std::uint8_t>(out), 34, static_cast<std::uint32_t>(imageSize));
    le::store32(std::span<std::uint8_t>(out), 38, kPixelsPerMetre72Dpi);
    le::store32(std::span<std::uint8_t>(out), 42, kPixelsPerMetre72Dpi);
    for (std::size_t y = 0; y < height_px; ++y) {
        // Picture row 0 goes to the last file row: with 3 rows, y = 0, 1, 2 land in file rows 2,
        // 1, 0. Each row's start is computed afresh, which steps over the padding.
        std::uint8_t* dst = out.data() + kPixelOffset + (height_px - 1 - y) * row;
        const std::size_t first = y * picture.m_stride_px;
        for (std::size_t x = 0; x < width_px; ++x) {
            const std::size_t index = first + x;
            // A view whose size and stride reach past its pixels gives black there instead of a
            // read beyond the span.
            const std::uint32_t pixel = index < picture.m_pixels.size() ? picture.m_pixels[index] : 0u;
            le::store24(dst, pixel);  // blue, green, red
            dst += 3;
        }
    }
    return out;
}

std::optional<DecodedBitmap> decodeBmp(std::span<const std::uint8_t> file, std::string* error) {
    // The size comes first: it covers the two signature bytes and every header field loaded below.
    if (file.size() < kPixelOffset || file[0] != 'B' || file[1] != 'M') return refuse(error, "not a bitmap file");
    const std::uint32_t pixelOffset = le::load32(file, 10);
    const std::uint32_t infoSize = le::load32(file, 14);
    // A longer info header is accepted, since the pixels are found through pixelOffset and not by
    // adding header sizes.
    if (infoSize < kInfoHeaderSize) return refuse(error, "bitmap header of an old form");
    const auto width = static_cast<std::int32_t>(le::load32(file, 18));
    const auto height = static_cast<std::int32_t>(le::load32(file, 22));
    const std::uint32_t bits = le::load16(file, 28);
    const std::uint32_t compression = le::load32(file, 30);
    if (bits != 24 && bits != 32) return refuse(error, "bitmap is not 24 or 32 bits per pixel");
    // 32-bit bitmaps may carry BI_BITFIELDS (3); only the usual BGRA layout is taken.
    if (compression != 0 && !(bits == 32 && compression == 3)) return refuse(error, "compressed bitmap");
    if (width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min())
        return refuse(error, "bitmap without pixels");
    const bool topDown = height < 0;
    const auto w = static_cast<std::size_t>(width);
    // Negated in 64 bits, as the lowest 32-bit value has no positive counterpart.
    const auto h = static_cast<std::size_t>(topDown ? -static_cast<std::int64_t>(height) : height);
    if (w > kMaximumSide || h > kMaximumSide) return refuse(error, "bitmap too large");
    const std::size_t bytesPerPixel = bits / 8;
    const std::size_t row = paddedRow(w, bytesPerPixel);
    // The offset is compared with the size before the unsigned subtraction, which would otherwise
    // wrap round. A 2 x 2 picture of 24 bits has rows of 8 bytes, so with offset 54 the file needs
    // 70 bytes, the last row's padding included.
    if (pixelOffset < kPixelOffset || pixelOffset > file.size() || file.size() - pixelOffset < row * h)
        return refuse(error, "bitmap file is shorter than its pixels");

    DecodedBitmap bitmap;
    bitmap.m_width_px = w;
    bitmap.m_height_px = h;
    // Allocated only once the file is known to hold all its rows, so a short file with a large
    // size in its header costs no memory.
    bitmap.m_pixels.resize(w * h);
    for (std::size_t y = 0; y < h; ++y) {
        const std::size_t fileRow = topDown ? y : h - 1 - y;
        const std::uint8_t* src = file.data() + pixelOffset + fileRow * row;
        for (std::size_t x = 0; x < w; ++x, src += bytesPerPixel) {
            // The top byte is always set to opaque; the fourth byte of a 32-bit pixel is stepped
            // over and its alpha is lost.
            bitmap.m_pixels[y * w + x] = 0xFF000000u | le::load24(src);
        }
    }
    return bitmap;
}

}  // namespace qal
