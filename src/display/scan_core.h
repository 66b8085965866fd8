// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The display scan exchange: request, replies, acknowledgements, painting.
//
// Scan request, 10 bytes, sent once per scan (values u16 little-endian):
//
//   offset  0     1..2   3..4   5..6   7..8   9
//         +----+------+------+------+------+----+
//         |  8 |  X   |  Y   |  W   |  H   |  0 |
//         +----+------+------+------+------+----+
//
// Cancel request: 1 byte, 10.
// Acknowledgement: n zero bytes (no code byte), one per column the count advanced by.
//
// Reply payloads while a scan runs (each is the whole payload of one frame):
//
//   status, exactly 4 bytes:   | status | not read (3) |
//       status 0: the device is busy (keep-alive); any other value ends the scan.
//
//   column, E bytes (E = H + 2 rounded up to a multiple of 4, fixed when the scan starts):
//       0         2                     2 + H            E
//       +---------+---------------------+----------------+
//       | c lo hi | pixel bytes, H rows | fill, not read |
//       +---------+---------------------+----------------+
//       c: column index from the area's left edge; pixels top row first (see pixel_codec.h).
//
// Area pixel (c, r) is painted at picture pixel (c + 5, r + 5).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "display/scan_area.h"

namespace qal {

inline constexpr std::uint8_t kScanRequestCode = 8;
inline constexpr std::uint8_t kScanCancelCode = 10;
inline constexpr std::size_t kScanRequestLength = 10;
inline constexpr std::size_t kScanStatusLength = 4;
inline constexpr std::size_t kScanColumnHeadLength = 2;

// ---- requests -------------------------------------------------------------------------

// The 10-byte scan request for an area. Values outside 0..65535 are clamped (the area rules
// keep them far below).
std::vector<std::uint8_t> buildScanRequest(const ScanArea& area);

// The 1-byte cancel request.
std::vector<std::uint8_t> buildScanCancelRequest();

// n zero bytes: the acknowledgement of n columns.
std::vector<std::uint8_t> buildScanAcknowledgement(std::uint32_t zero_bytes);

// The area of a scan request (for a simulated device); nullopt unless it is 10 bytes
// starting with code 8.
std::optional<ScanArea> parseScanRequest(std::span<const std::uint8_t> request) noexcept;

// E: H + 2 rounded up to a multiple of 4 (H 480 -> 484, 387 -> 392, 1 -> 4). Negative H
// counts as 0.
std::size_t expectedColumnLength(int height) noexcept;

// ---- replies --------------------------------------------------------------------------

enum class ScanReplyKind {
    KeepAlive,         // 4-byte status 0: the column label goes back to "0", time-out restarts
    EndStatus,         // 4-byte status other than 0: the scan ends with m_status
    Column,            // an accepted column: paint m_pixels, label = m_columnCount
    LengthMismatch,    // payload length is neither 4 nor E: the scan ends, nothing drawn
    ColumnOutOfRange,  // column index not below W: the scan ends, nothing drawn
};

struct ScanReplyOutcome {
    ScanReplyKind m_kind = ScanReplyKind::LengthMismatch;
    std::uint8_t m_status = 0;               // EndStatus: the device's code
    std::uint16_t m_columnIndex = 0;         // Column, ColumnOutOfRange: c
    std::uint32_t m_columnCount = 0;         // Column: c + 1, the new column label
    bool m_scanComplete = false;             // Column: c + 1 >= W, this was the last column
    std::span<const std::uint8_t> m_pixels;  // Column: the rows to draw, inside the payload
};

// Decides what one scan reply means. `expected_length` is E fixed at the scan's start; `area`
// holds the current W and H (the user may change them during a scan). The m_pixels span
// points into `payload` and never reaches past it: it holds min(H, E - 2) rows. Nothing is read
// before the length has been checked.
ScanReplyOutcome DecodeScanReply(std::span<const std::uint8_t> payload, std::size_t expected_length,
                                 const ScanArea& area) noexcept;

// Progress bar position after `column_count` columns of a W-column area:
// maximum * count / (W - 1), truncated, limited to 0..maximum. A one-column area (or less)
// shows the bar full.
int scanProgressPosition(std::uint32_t column_count, int width, int maximum) noexcept;

// ---- acknowledgements -----------------------------------------------------------------

struct ScanAcknowledgement {
    std::uint32_t m_zeroBytes = 0;          // how many zero bytes to send now
    std::uint32_t m_acknowledgedCount = 0;  // the acknowledged count afterwards
};

// The acknowledgement for the column label `column_label` when `acknowledged_count` columns
// have been acknowledged (0 at the start of a scan). An advance of n sends n zero bytes and
// takes the label as the new acknowledged count. A label at or below the acknowledged count
// (a keep-alive set it back to 0, or the device repeated a column) sends nothing and keeps the
// count, so the next column is acknowledged by its advance over the last acknowledged one and
// no column is acknowledged twice.
ScanAcknowledgement nextScanAcknowledgement(std::uint32_t column_label, std::uint32_t acknowledged_count) noexcept;

// ---- the picture ----------------------------------------------------------------------

// A window on 0xFFRRGGBB pixels: pixel (x, y) is m_pixels[y * m_stride_px + x]. Writes
// outside m_width_px x m_height_px or outside the span are skipped.
struct PictureView {
    std::span<std::uint32_t> m_pixels;
    std::size_t m_width_px = 0;
    std::size_t m_height_px = 0;
    std::size_t m_stride_px = 0;
};

// The 810 x 490 picture that scans paint into; black when made.
class ScanPicture {
public:
    ScanPicture();

    PictureView view() noexcept;
    std::uint32_t pixel(int x, int y) const noexcept;  // 0 outside the picture
    const std::vector<std::uint32_t>& pixels() const noexcept { return m_pixels; }
    static constexpr int width() noexcept { return kPictureWidth; }
    static constexpr int height() noexcept { return kPictureHeight; }

private:
    std::vector<std::uint32_t> m_pixels;
};

// The frame fill: the rectangle from (0, 0) to `visible` (exclusive; usually the image
// control's size) in `colour_rgb32`, limited to the picture.
void fillPictureFrame(PictureView picture, PictureSize visible, std::uint32_t colour_rgb32) noexcept;

// Paints one column: pixel byte r goes to picture (column_index + 5, r + 5). Returns the
// number of pixels written (those that fall outside the picture are skipped).
std::size_t paintScanColumn(PictureView picture, std::uint32_t column_index,
                            std::span<const std::uint8_t> pixels) noexcept;

// ---- the device side (for a simulated device) -----------------------------------------

// The column reply payload for column `column_index` of `area`, taken from a row-major screen
// of one byte per pixel (`screen[y * screen_width + x]`); pixels outside the screen read 0.
std::vector<std::uint8_t> buildScanColumnPayload(std::span<const std::uint8_t> screen, int screen_width,
                                                 int screen_height, const ScanArea& area, std::uint16_t column_index);

// A 4-byte status payload.
std::vector<std::uint8_t> buildScanStatusPayload(std::uint8_t status);

}  // namespace qal
