// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The screen area that a scan copies, and where it lands in the picture.
//
// Device screen: 640 x 480 (VGA presets) or 800 x 480 (WVGA presets); the area X, Y, W, H is
// kept inside it by the change rules below.
//
// Picture: 810 x 490 pixels, fixed. The image control that shows it is W + 10 by H + 10, so
// it shows only the top left part; the rest keeps what was painted there before.
//
//   (0,0)
//   +-------------------------------------------------- 810 ---+
//   |  frame colour (5 px)                                     |
//   |  +----------------- W -----------+                       |
//   |  | area pixel (c, r)             |                       |
//   |  |   -> picture (c + 5, r + 5)   H                       | 490
//   |  +-------------------------------+                       |
//   |                        image control W + 10 x H + 10     |
//   +----------------------------------------------------------+
//
// Change rules, run after a value changed (L = screen width of the selected preset):
//   X:  X > L - W    ->  X = L - W
//   Y:  Y > 480 - H  ->  Y = 480 - H
//   W:  W > L - X    ->  W = L - X
//   H:  H > 480 - Y  ->  H = 480 - Y
// Every value set (by the user, a rule or a preset) is first brought into its spin range
// (X 0-790, Y 0-470, W 0-800, H 0-480); the rule runs again only when the value changed.
//
// Presets (values set in this order, each through the rules):
//   Full VGA       X 0, Y 0, W 640, H 480
//   Full WVGA      X 0, Y 0, W 800, H 480
//   Diagram VGA    W 1, H 1, X 0, Y 93, W 520, H 387
//   Diagram WVGA   W 1, H 1, X 0, Y 93, W 648, H 387

namespace qal {

inline constexpr int kScreenHeight = 480;
inline constexpr int kVgaScreenWidth = 640;
inline constexpr int kWvgaScreenWidth = 800;

inline constexpr int kPictureWidth = 810;
inline constexpr int kPictureHeight = 490;
inline constexpr int kPictureMargin = 5;

enum class AreaField { X, Y, Width, Height };

// The four radio buttons; one is always selected ("Full WVGA" at start).
enum class ScanPreset { FullVga, FullWvga, DiagramVga, DiagramWvga };

struct ScanArea {
    int m_x = 0;
    int m_y = 0;
    int m_width = kWvgaScreenWidth;
    int m_height = kScreenHeight;

    friend constexpr bool operator==(const ScanArea&, const ScanArea&) = default;
};

struct ValueRange {
    int m_minimum = 0;
    int m_maximum = 0;
};

struct PictureSize {
    int m_width = 0;
    int m_height = 0;

    friend constexpr bool operator==(const PictureSize&, const PictureSize&) = default;
};

struct PicturePoint {
    int m_x = 0;
    int m_y = 0;

    friend constexpr bool operator==(const PicturePoint&, const PicturePoint&) = default;
};

// Spin range of a field: X 0-790, Y 0-470, W 0-800, H 0-480.
ValueRange areaFieldRange(AreaField field) noexcept;

int areaFieldValue(const ScanArea& area, AreaField field) noexcept;

// L: 640 while a VGA preset is selected, otherwise 800.
int screenWidthFor(ScanPreset selected) noexcept;

// Sets one field as the user or the system does: the value is brought into the field's spin
// range; when that changes the field, its change rule runs (and again while the rule keeps
// changing it). Returns the area once everything has settled.
ScanArea setAreaValue(ScanArea area, AreaField field, int value, ScanPreset selected) noexcept;

// Applies a preset to the current area; `preset` is also the selection the rules see.
ScanArea applyScanPreset(ScanArea area, ScanPreset preset) noexcept;

// Size of the image control for an area: W + 10 by H + 10.
PictureSize imageControlSize(const ScanArea& area) noexcept;

// Picture position of area pixel (column, row): (column + 5, row + 5).
PicturePoint picturePointFor(int column, int row) noexcept;

// Areas that a scan cannot copy sensibly. With fewer than 3 rows a column reply is 4 bytes
// long, the length of a status reply, so the device's columns would be read as status codes.
enum class ScanAreaProblem { None, NoColumns, TooFewRows };

inline constexpr int kMinimumScanRows = 3;

ScanAreaProblem findScanAreaProblem(const ScanArea& area) noexcept;

}  // namespace qal
