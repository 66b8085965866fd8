// SPDX-License-Identifier: GPL-3.0-or-later
#include "device_screen.h"

#include "device_bytes.h"

#include <algorithm>
#include <cstdlib>
#include <array>

namespace qal::sim {

namespace {

// Levels of a component as the picture shows them.
constexpr std::array<std::uint8_t, 8> kEighthLevels{0, 36, 72, 109, 145, 182, 218, 255};
constexpr std::array<std::uint8_t, 4> kQuarterLevels{0, 85, 170, 255};

template <std::size_t N>
unsigned nearest(const std::array<std::uint8_t, N>& levels, std::uint8_t value) noexcept {
    unsigned best = 0;
    // Above the largest possible distance, 255, so the first level is taken to begin with.
    int bestDistance = 256;
    for (unsigned level = 0; level < N; ++level) {
        const int distance = std::abs(int(levels[level]) - int(value));
        // Strictly less keeps the lower level on a tie: 18 is as far from 0 as from 36 and gives
        // level 0.
        if (distance < bestDistance) {
            best = level;
            bestDistance = distance;
        }
    }
    return best;
}

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;
// Keeps a row to 65536 bytes at most, at 4 bytes per pixel.
constexpr std::int64_t kLargestSide = 16384;

// Returning nullopt_t lets a caller set the reason and leave in one statement; `error` may be
// null.
std::nullopt_t refuse(std::string* error, const char* why) {
    if (error) *error = why;
    return std::nullopt;
}

}  // namespace

std::optional<ScreenArea> readScanRequest(std::span<const std::uint8_t> request) noexcept {
    // The size is tested first, so an empty request is never indexed.
    if (request.size() != kScanRequestBytes || request[0] != kScanRequest) return std::nullopt;
    return ScreenArea{loadLe16(request, 1), loadLe16(request, 3), loadLe16(request, 5), loadLe16(request, 7)};
}

std::size_t columnPayloadBytes(int height) noexcept {
    // Adds the 2 index bytes and rounds up: height 480 gives 484. A negative height counts as 0
    // and gives 4.
    return (static_cast<std::size_t>(std::max(height, 0)) + 2 + 3) / 4 * 4;
}

std::vector<std::uint8_t> columnPayload(std::span<const std::uint8_t> screen, int screenWidth, int screenHeight,
                                        const ScreenArea& area, std::uint16_t index) {
    std::vector<std::uint8_t> payload(columnPayloadBytes(area.height), 0);
    storeLe16(payload, 0, index);
    // Widened so that the sum cannot overflow an int.
    const long long x = static_cast<long long>(area.x) + index;
    for (int row = 0; row < area.height; ++row) {
        const long long y = static_cast<long long>(area.y) + row;
        // Skipped pixels keep the 0 they were created with, and the rows after them keep their
        // places.
        if (x >= screenWidth || y >= screenHeight) continue;
        const auto at = static_cast<std::size_t>(y * screenWidth + x);
        // Also covers a screen span shorter than its stated width and height.
        if (at < screen.size()) payload[2 + static_cast<std::size_t>(row)] = screen[at];
    }
    return payload;
}

std::vector<std::uint8_t> statusPayload(std::uint8_t status) { return {status, 0, 0, 0}; }

std::uint8_t packPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue) noexcept {
    // Red 100, green 200, blue 50 go to levels 1, 5 and 1, which pack to 0x35.
    return static_cast<std::uint8_t>((nearest(kEighthLevels, blue) << 5) | (nearest(kEighthLevels, green) << 2) |
                                     nearest(kQuarterLevels, red));
}

std::optional<std::vector<std::uint8_t>> loadScreen(std::span<const std::uint8_t> file, std::string* error) {
    constexpr std::size_t rawBytes = std::size_t{kScreenWidth} * kScreenHeight;
    const bool bitmap = file.size() >= 2 && file[0] == 'B' && file[1] == 'M';
    // A file of exactly 384000 bytes that starts with BM is read as a bitmap, not as raw pixels.
    if (file.size() == rawBytes && !bitmap) return std::vector<std::uint8_t>(file.begin(), file.end());
    // Having both headers, 54 bytes, makes the loads at fixed offsets below stay inside the file.
    if (!bitmap || file.size() < kFileHeaderBytes + kInfoHeaderBytes) return refuse(error, "not a bitmap file");
    const std::uint32_t pixelsAt = loadLe32(file, 10);
    // The older 12-byte header has 16-bit sides, so the offsets below would not fit it.
    if (loadLe32(file, 14) < kInfoHeaderBytes) return refuse(error, "bitmap header of an old form");
    const auto width = static_cast<std::int64_t>(static_cast<std::int32_t>(loadLe32(file, 18)));
    // Read as signed because a negative height marks top-down rows; 64 bits let even the lowest
    // int be negated below.
    const auto height = static_cast<std::int64_t>(static_cast<std::int32_t>(loadLe32(file, 22)));
    const unsigned bits = loadLe16(file, 28);
    const std::uint32_t compression = loadLe32(file, 30);
    if (bits != 24 && bits != 32) return refuse(error, "bitmap is not 24 or 32 bits per pixel");
    // 32 bits may be marked as bit fields (3); the usual blue, green, red, alpha order is taken.
    if (compression != 0 && !(bits == 32 && compression == 3)) return refuse(error, "compressed bitmap");
    const std::int64_t rows = height < 0 ? -height : height;
    if (width <= 0 || rows == 0) return refuse(error, "bitmap without pixels");
    if (width > kLargestSide || rows > kLargestSide) return refuse(error, "bitmap too large");
    const std::size_t pixelBytes = bits / 8;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes and are stored in 16.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * pixelBytes + 3) / 4 * 4;
    // The offset is compared with the file size before the subtraction, which would wrap
    // otherwise. Dividing by the row size avoids a product that could overflow. The last row must
    // have its padding too.
    if (pixelsAt < kFileHeaderBytes + kInfoHeaderBytes || pixelsAt > file.size() ||
        (file.size() - pixelsAt) / rowBytes < static_cast<std::size_t>(rows))
        return refuse(error, "bitmap file is shorter than its pixels");

    std::vector<std::uint8_t> screen(rawBytes, 0);
    const auto shownWidth = static_cast<int>(std::min<std::int64_t>(width, kScreenWidth));
    const auto shownRows = static_cast<int>(std::min<std::int64_t>(rows, kScreenHeight));
    for (int y = 0; y < shownRows; ++y) {
        // Rows are stored bottom row first unless the height is negative.
        const auto stored = static_cast<std::size_t>(height < 0 ? y : rows - 1 - y);
        // With 3 rows stored bottom-up, screen row 0 comes from stored row 2.
        const std::uint8_t* pixel = file.data() + pixelsAt + stored * rowBytes;
        // Pixels are stored blue, green, red, hence the reversed arguments; a fourth byte is
        // stepped over and not used.
        for (int x = 0; x < shownWidth; ++x, pixel += pixelBytes)
            screen[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)] =
                packPixel(pixel[2], pixel[1], pixel[0]);
    }
    return screen;
}

std::vector<std::uint8_t> animatedScreen(std::span<const std::uint8_t> screen, unsigned step) {
    constexpr int kBarWidth = 40;
    constexpr int kStepPixels = 16;
    // Each frame starts from the given screen, not from the frame before, so no trail is left.
    std::vector<std::uint8_t> frame(screen.begin(), screen.end());
    // A screen of another size is cut or filled up with black, so the indexing below stays in
    // range.
    frame.resize(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0);
    // The product is made in 64 bits so that a large step does not wrap. Step 49 puts the left
    // edge at 784, and the bar covers 784 to 799 and 0 to 23.
    const int left = static_cast<int>((static_cast<unsigned long long>(step) * kStepPixels) % kScreenWidth);
    // A colour from the step: every pixel byte but black, in turn.
    const auto colour = static_cast<std::uint8_t>(1 + step % 255);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int i = 0; i < kBarWidth; ++i) {
            const int x = (left + i) % kScreenWidth;
            std::uint8_t& pixel = frame[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)];
            // A pixel that already has the bar's colour gets its complement, so the bar changes
            // every pixel it covers.
            pixel = pixel == colour ? static_cast<std::uint8_t>(~colour) : colour;
        }
    }
    return frame;
}

}  // namespace qal::sim
