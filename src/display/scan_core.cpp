// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/scan_core.h"

#include "link/byte_order.h"

#include <algorithm>

#include "display/pixel_codec.h"

namespace qal {

namespace {

// A negative value goes out as 0 and one above 65535 as 65535, so an out-of-range number is
// limited rather than wrapped into another valid-looking one.
void appendU16le(std::vector<std::uint8_t>& out, int value) {
    le::append16(out, static_cast<std::uint32_t>(std::clamp(value, 0, 0xFFFF)));
}

// Writes one pixel if it lies inside the view and its span.
bool putPixel(const PictureView& picture, std::size_t x, std::size_t y, std::uint32_t colour) noexcept {
    // The x test is needed besides the index test: an x past the width can still give an index
    // inside the storage, and the pixel would land in a later row.
    if (x >= picture.m_width_px || y >= picture.m_height_px) return false;
    const std::size_t index = y * picture.m_stride_px + x;
    // The storage may be shorter than the width, height and stride promise, so the index is
    // checked against its real size too.
    if (index >= picture.m_pixels.size()) return false;
    picture.m_pixels[index] = colour;
    return true;
}

}  // namespace

// Layout: the code at byte 0, X at 1, Y at 3, W at 5, H at 7, each low byte first, and a closing
// zero at 9. parseScanRequest reads the same offsets, so the two must change together.
std::vector<std::uint8_t> buildScanRequest(const ScanArea& area) {
    std::vector<std::uint8_t> request;
    request.reserve(kScanRequestLength);
    request.push_back(kScanRequestCode);
    appendU16le(request, area.m_x);
    appendU16le(request, area.m_y);
    appendU16le(request, area.m_width);
    appendU16le(request, area.m_height);
    request.push_back(0);
    return request;
}

std::vector<std::uint8_t> buildScanCancelRequest() { return {kScanCancelCode}; }

std::vector<std::uint8_t> buildScanAcknowledgement(std::uint32_t zero_bytes) {
    return std::vector<std::uint8_t>(zero_bytes, 0);
}

std::optional<ScanArea> parseScanRequest(std::span<const std::uint8_t> request) noexcept {
    // The length is tested first, so an empty request is rejected before its first byte is read.
    if (request.size() != kScanRequestLength || request[0] != kScanRequestCode) return std::nullopt;
    return ScanArea{le::load16(request, 1), le::load16(request, 3), le::load16(request, 5), le::load16(request, 7)};
}

std::size_t expectedColumnLength(int height) noexcept {
    const auto rows = static_cast<std::size_t>(std::max(height, 0));
    // Adding 3 before the division rounds up to a multiple of 4. With the two-byte head, 480 rows
    // give 485 / 4 * 4 = 484 bytes, and 2 rows give 4.
    return (rows + kScanColumnHeadLength + 3) / 4 * 4;
}

ScanReplyOutcome DecodeScanReply(std::span<const std::uint8_t> payload, std::size_t expected_length,
                                 const ScanArea& area) noexcept {
    ScanReplyOutcome outcome;
    // Length alone marks a status, and it is tested before the expected length. A column of 1 or 2
    // rows is also 4 bytes long and would end here.
    if (payload.size() == kScanStatusLength) {
        outcome.m_status = payload[0];
        outcome.m_kind = outcome.m_status == 0 ? ScanReplyKind::KeepAlive : ScanReplyKind::EndStatus;
        return outcome;
    }
    // The length is checked before anything is read: a payload shorter than the column head
    // never matches E (E is at least 4).
    if (payload.size() != expected_length || payload.size() < kScanColumnHeadLength) {
        outcome.m_kind = ScanReplyKind::LengthMismatch;
        return outcome;
    }
    outcome.m_columnIndex = static_cast<std::uint16_t>(le::load16(payload, 0));
    // A width of zero or less is caught first, because the cast would turn -1 into a huge limit
    // that accepts every index.
    if (area.m_width <= 0 || outcome.m_columnIndex >= static_cast<unsigned>(area.m_width)) {
        outcome.m_kind = ScanReplyKind::ColumnOutOfRange;
        return outcome;
    }
    outcome.m_kind = ScanReplyKind::Column;
    // The count comes from the index in the reply, not from a tally of replies: index 799 of width
    // 800 gives 800 and completes the scan, even if earlier columns were missed.
    outcome.m_columnCount = static_cast<std::uint32_t>(outcome.m_columnIndex) + 1;
    outcome.m_scanComplete = outcome.m_columnCount >= static_cast<unsigned>(area.m_width);
    const std::size_t available = payload.size() - kScanColumnHeadLength;
    // Leaves out the padding: at height 480 a 484-byte payload has 482 bytes after the head, of
    // which 480 are pixels. They stay a view into the payload, which must outlive the outcome.
    const std::size_t rows = std::min(static_cast<std::size_t>(std::max(area.m_height, 0)), available);
    outcome.m_pixels = payload.subspan(kScanColumnHeadLength, rows);
    return outcome;
}

int scanProgressPosition(std::uint32_t column_count, int width, int maximum) noexcept {
    if (maximum <= 0) return 0;
    // Also keeps the division below from dividing by zero at width 1.
    if (width <= 1) return maximum;
    // The bar is full one column early: with width 800 and maximum 1000, count 799 gives 1000, and
    // count 800 gives 1001, which the next line caps.
    const long long position = static_cast<long long>(maximum) * column_count / (width - 1);
    return static_cast<int>(std::min<long long>(position, maximum));
}

// Returns how many zero bytes to send and the new acknowledged count. Label 7 after 4 gives 3 and
// 7; a repeated or lower label gives 0 and leaves the count as it was.
ScanAcknowledgement nextScanAcknowledgement(std::uint32_t column_label, std::uint32_t acknowledged_count) noexcept {
    if (column_label <= acknowledged_count) return {0, acknowledged_count};
    return {column_label - acknowledged_count, column_label};
}

ScanPicture::ScanPicture() : m_pixels(static_cast<std::size_t>(kPictureWidth) * kPictureHeight, kRgb32Black) {}

PictureView ScanPicture::view() noexcept {
    return PictureView{m_pixels, static_cast<std::size_t>(kPictureWidth), static_cast<std::size_t>(kPictureHeight),
                       static_cast<std::size_t>(kPictureWidth)};
}

std::uint32_t ScanPicture::pixel(int x, int y) const noexcept {
    if (x < 0 || y < 0 || x >= kPictureWidth || y >= kPictureHeight) return 0;
    return m_pixels[static_cast<std::size_t>(y) * kPictureWidth + static_cast<std::size_t>(x)];
}

// Fills the whole visible rectangle, not just the margin, so columns painted earlier are lost;
// call it before painting.
void fillPictureFrame(PictureView picture, PictureSize visible, std::uint32_t colour_rgb32) noexcept {
    const std::size_t width = std::min(static_cast<std::size_t>(std::max(visible.m_width, 0)), picture.m_width_px);
    const std::size_t height = std::min(static_cast<std::size_t>(std::max(visible.m_height, 0)), picture.m_height_px);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) putPixel(picture, x, y, colour_rgb32);
    }
}

std::size_t paintScanColumn(PictureView picture, std::uint32_t column_index,
                            std::span<const std::uint8_t> pixels) noexcept {
    const std::size_t x = static_cast<std::size_t>(column_index) + kPictureMargin;
    if (x >= picture.m_width_px || picture.m_stride_px == 0) return 0;
    // The rows that lie inside the picture and inside its storage; the bounds are worked out
    // once, not per pixel, and the column is walked a row's stride at a time.
    std::size_t rows = std::min(
        pixels.size(), picture.m_height_px > kPictureMargin ? picture.m_height_px - kPictureMargin : std::size_t{0});
    const std::size_t first = kPictureMargin * picture.m_stride_px + x;
    if (first >= picture.m_pixels.size()) return 0;
    // Counts the rows that start inside the storage; the check above keeps the subtraction from
    // going below zero. For column 0 of the full picture, first is 4055 and (396900 - 4055 - 1) /
    // 810 + 1 = 485.
    rows = std::min(rows, (picture.m_pixels.size() - first - 1) / picture.m_stride_px + 1);
    const auto& table = devicePixelTable();
    std::uint32_t* out = picture.m_pixels.data() + first;
    for (std::size_t row = 0; row < rows; ++row, out += picture.m_stride_px) *out = table[pixels[row]];
    return rows;
}

// Builds the reply that DecodeScanReply takes apart. Pixels off the screen, like the padding, stay
// 0.
std::vector<std::uint8_t> buildScanColumnPayload(std::span<const std::uint8_t> screen, int screen_width,
                                                 int screen_height, const ScanArea& area, std::uint16_t column_index) {
    const int rows = std::max(area.m_height, 0);
    std::vector<std::uint8_t> payload(expectedColumnLength(rows), 0);
    le::store16(payload.data(), column_index);
    const long long x = static_cast<long long>(area.m_x) + column_index;
    for (int row = 0; row < rows; ++row) {
        const long long y = static_cast<long long>(area.m_y) + row;
        // Without the x test, column 640 of a 640-wide screen would read the first pixel of the
        // next row.
        if (x < 0 || y < 0 || x >= screen_width || y >= screen_height) continue;
        const auto index = static_cast<std::size_t>(y * screen_width + x);
        if (index < screen.size()) payload[kScanColumnHeadLength + static_cast<std::size_t>(row)] = screen[index];
    }
    return payload;
}

// Padded to the four bytes by which DecodeScanReply knows a status; 0 reads as keep-alive,
// anything else as the end.
std::vector<std::uint8_t> buildScanStatusPayload(std::uint8_t status) { return {status, 0, 0, 0}; }

}  // namespace qal
