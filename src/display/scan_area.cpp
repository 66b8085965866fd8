// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/scan_area.h"

#include <algorithm>
#include <initializer_list>

namespace qal {

namespace {

// The reference points into the caller's area, so writing through it changes that area.
int& fieldRef(ScanArea& area, AreaField field) noexcept {
    switch (field) {
    case AreaField::X: return area.m_x;
    case AreaField::Y: return area.m_y;
    case AreaField::Width: return area.m_width;
    case AreaField::Height: return area.m_height;
    }
    return area.m_x;
}

// The largest value that the field's change rule lets stand.
int ruleLimit(const ScanArea& area, AreaField field, int screenWidth) noexcept {
    // Each limit depends on the other field of the same axis and can be negative: W 800 on a 640
    // screen gives X a limit of -160.
    switch (field) {
    case AreaField::X: return screenWidth - area.m_width;
    case AreaField::Y: return kScreenHeight - area.m_height;
    case AreaField::Width: return screenWidth - area.m_x;
    case AreaField::Height: return kScreenHeight - area.m_y;
    }
    return 0;
}

int clampToRange(AreaField field, int value) noexcept {
    const ValueRange range = areaFieldRange(field);
    return std::clamp(value, range.m_minimum, range.m_maximum);
}

}  // namespace

// The width range reaches 800 for every preset; the 640 limit of the VGA presets comes from
// ruleLimit alone.
ValueRange areaFieldRange(AreaField field) noexcept {
    switch (field) {
    case AreaField::X: return {0, 790};
    case AreaField::Y: return {0, 470};
    case AreaField::Width: return {0, kWvgaScreenWidth};
    case AreaField::Height: return {0, kScreenHeight};
    }
    return {0, 0};
}

int areaFieldValue(const ScanArea& area, AreaField field) noexcept {
    // fieldRef needs an area it may change, so a copy stands in for the const one.
    ScanArea copy = area;
    return fieldRef(copy, field);
}

int screenWidthFor(ScanPreset selected) noexcept {
    switch (selected) {
    case ScanPreset::FullVga:
    case ScanPreset::DiagramVga: return kVgaScreenWidth;
    case ScanPreset::FullWvga:
    case ScanPreset::DiagramWvga: return kWvgaScreenWidth;
    }
    return kWvgaScreenWidth;
}

// Only the chosen field changes; the others are never moved to make room. Setting the value a
// field already holds runs no rule. Example: with a VGA preset and X 100, setting W to 640 stores
// 640, finds the limit 540, stores 540 and stops.
ScanArea setAreaValue(ScanArea area, AreaField field, int value, ScanPreset selected) noexcept {
    const int screenWidth = screenWidthFor(selected);
    int& current = fieldRef(area, field);
    int next = clampToRange(field, value);
    // Each pass is one change event: it runs only when the value changed, and the rule only
    // ever lowers the value, so this ends after at most two passes.
    while (next != current) {
        current = next;
        const int limit = ruleLimit(area, field, screenWidth);
        // The limit goes through the spin range again because it can be negative: -160 becomes 0,
        // and the next pass finds nothing left to change.
        if (current > limit) next = clampToRange(field, limit);
    }
    return area;
}

ScanArea applyScanPreset(ScanArea area, ScanPreset preset) noexcept {
    struct Step {
        AreaField field;
        int value;
    };
    // Every step works on the result of the one before, starting from the current area, so the
    // order of a list is part of the preset.
    auto run = [&](std::initializer_list<Step> steps) {
        for (const Step& step : steps) area = setAreaValue(area, step.field, step.value, preset);
    };
    switch (preset) {
    case ScanPreset::FullVga:
        // X and Y go to 0 first; with X still at 100, the width would be cut to 540.
        run({{AreaField::X, 0}, {AreaField::Y, 0}, {AreaField::Width, 640}, {AreaField::Height, 480}});
        break;
    case ScanPreset::FullWvga:
        run({{AreaField::X, 0}, {AreaField::Y, 0}, {AreaField::Width, 800}, {AreaField::Height, 480}});
        break;
    case ScanPreset::DiagramVga:
        // The size shrinks to 1 first to free the position: with H still 480, the limit for Y
        // would be 0 and 93 would be lost. Afterwards 93 + 387 = 480 just reaches the bottom edge.
        run({{AreaField::Width, 1},
             {AreaField::Height, 1},
             {AreaField::X, 0},
             {AreaField::Y, 93},
             {AreaField::Width, 520},
             {AreaField::Height, 387}});
        break;
    case ScanPreset::DiagramWvga:
        run({{AreaField::Width, 1},
             {AreaField::Height, 1},
             {AreaField::X, 0},
             {AreaField::Y, 93},
             {AreaField::Width, 648},
             {AreaField::Height, 387}});
        break;
    }
    return area;
}

// The margin counts on both sides, so the full 800 x 480 area gives 810 x 490, the whole picture.
PictureSize imageControlSize(const ScanArea& area) noexcept {
    return {area.m_width + 2 * kPictureMargin, area.m_height + 2 * kPictureMargin};
}

PicturePoint picturePointFor(int column, int row) noexcept { return {column + kPictureMargin, row + kPictureMargin}; }

// The width is tested first, so an area that fails both tests reports NoColumns. Three rows are
// enough because their reply is already 8 bytes long.
ScanAreaProblem findScanAreaProblem(const ScanArea& area) noexcept {
    if (area.m_width <= 0) return ScanAreaProblem::NoColumns;
    if (area.m_height < kMinimumScanRows) return ScanAreaProblem::TooFewRows;
    return ScanAreaProblem::None;
}

}  // namespace qal
