#include "display/bitmap_codec.h"

#include <algorithm>
#include <limits>

namespace qal {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize;
constexpr std::int32_t kPixelsPerMetre72Dpi = 2835;
constexpr std::size_t kMaximumSide = 16384;

void putU16(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value) {
    out[offset] = static_cast<std::uint8_t>(value & 0xFFu);
    out[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFFu);
}

void putU32(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) out[offset + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFFu);
}

std::uint32_t getU16(std::span<const std::uint8_t> in, std::size_t offset) noexcept {
    return static_cast<std::uint32_t>(in[offset] | (in[offset + 1] << 8));
}

std::uint32_t getU32(std::span<const std::uint8_t> in, std::size_t offset) noexcept {
    return static_cast<std::uint32_t>(in[offset]) | (static_cast<std::uint32_t>(in[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(in[offset + 2]) << 16) | (static_cast<std::uint32_t>(in[offset + 3]) << 24);
}

std::size_t paddedRow(std::size_t width_px, std::size_t bytesPerPixel) noexcept {
    return (width_px * bytesPerPixel + 3) / 4 * 4;
}

std::optional<DecodedBitmap> refuse(std::string* error, const char* reason) {
    if (error) *error = reason;
    return std::nullopt;
}

}  // namespace

std::vector<std::uint8_t> encodeBmp24(const ConstPictureView& picture, std::size_t width_px, std::size_t height_px) {
    width_px = std::min({width_px, picture.m_width_px, kMaximumSide});
    height_px = std::min({height_px, picture.m_height_px, kMaximumSide});
    const std::size_t row = paddedRow(width_px, 3);
    const std::size_t imageSize = row * height_px;
    std::vector<std::uint8_t> out(kPixelOffset + imageSize, 0);
    out[0] = 'B';
    out[1] = 'M';
    putU32(out, 2, static_cast<std::uint32_t>(out.size()));
    putU32(out, 10, kPixelOffset);
    putU32(out, 14, kInfoHeaderSize);
    putU32(out, 18, static_cast<std::uint32_t>(width_px));
    putU32(out, 22, static_cast<std::uint32_t>(height_px));
    putU16(out, 26, 1);
    putU16(out, 28, 24);
    putU32(out, 30, 0);
    putU32(out, 34, static_cast<std::uint32_t>(imageSize));
    putU32(out, 38, kPixelsPerMetre72Dpi);
    putU32(out, 42, kPixelsPerMetre72Dpi);
    for (std::size_t y = 0; y < height_px; ++y) {
        std::uint8_t* dst = out.data() + kPixelOffset + (height_px - 1 - y) * row;
        const std::size_t first = y * picture.m_stride_px;
        for (std::size_t x = 0; x < width_px; ++x) {
            const std::size_t index = first + x;
            const std::uint32_t pixel = index < picture.m_pixels.size() ? picture.m_pixels[index] : 0u;
            *dst++ = static_cast<std::uint8_t>(pixel & 0xFFu);
            *dst++ = static_cast<std::uint8_t>((pixel >> 8) & 0xFFu);
            *dst++ = static_cast<std::uint8_t>((pixel >> 16) & 0xFFu);
        }
    }
    return out;
}

std::optional<DecodedBitmap> decodeBmp(std::span<const std::uint8_t> file, std::string* error) {
    if (file.size() < kPixelOffset || file[0] != 'B' || file[1] != 'M') return refuse(error, "not a bitmap file");
    const std::uint32_t pixelOffset = getU32(file, 10);
    const std::uint32_t infoSize = getU32(file, 14);
    if (infoSize < kInfoHeaderSize) return refuse(error, "bitmap header of an old form");
    const auto width = static_cast<std::int32_t>(getU32(file, 18));
    const auto height = static_cast<std::int32_t>(getU32(file, 22));
    const std::uint32_t bits = getU16(file, 28);
    const std::uint32_t compression = getU32(file, 30);
    if (bits != 24 && bits != 32) return refuse(error, "bitmap is not 24 or 32 bits per pixel");
    // 32-bit bitmaps may carry BI_BITFIELDS (3); only the usual BGRA layout is taken.
    if (compression != 0 && !(bits == 32 && compression == 3)) return refuse(error, "compressed bitmap");
    if (width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min())
        return refuse(error, "bitmap without pixels");
    const bool topDown = height < 0;
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(topDown ? -static_cast<std::int64_t>(height) : height);
    if (w > kMaximumSide || h > kMaximumSide) return refuse(error, "bitmap too large");
    const std::size_t bytesPerPixel = bits / 8;
    const std::size_t row = paddedRow(w, bytesPerPixel);
    if (pixelOffset < kPixelOffset || pixelOffset > file.size() || file.size() - pixelOffset < row * h)
        return refuse(error, "bitmap file is shorter than its pixels");

    DecodedBitmap bitmap;
    bitmap.m_width_px = w;
    bitmap.m_height_px = h;
    bitmap.m_pixels.resize(w * h);
    for (std::size_t y = 0; y < h; ++y) {
        const std::size_t fileRow = topDown ? y : h - 1 - y;
        const std::uint8_t* src = file.data() + pixelOffset + fileRow * row;
        for (std::size_t x = 0; x < w; ++x, src += bytesPerPixel) {
            bitmap.m_pixels[y * w + x] = 0xFF000000u | (static_cast<std::uint32_t>(src[2]) << 16) |
                                         (static_cast<std::uint32_t>(src[1]) << 8) | src[0];
        }
    }
    return bitmap;
}

}  // namespace qal
