// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/scan_area.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qal {
namespace {

// One user action on the area controls: a preset click or a value typed into a spin edit.
struct Action {
    enum class Kind { Preset, Edit } kind;
    ScanPreset preset = ScanPreset::FullWvga;  // Preset: the button; Edit: unused
    AreaField field = AreaField::X;
    int value = 0;
};

// Both helpers fill the fields that their kind of action does not use with placeholders, which
// AreaPage::run never reads.
Action preset(ScanPreset p) { return {Action::Kind::Preset, p, AreaField::X, 0}; }
Action edit(AreaField field, int value) { return {Action::Kind::Edit, ScanPreset::FullWvga, field, value}; }

// The page's area state: values plus the selected radio button.
struct AreaPage {
    ScanArea area;  // start: 0, 0, 800, 480
    ScanPreset selected = ScanPreset::FullWvga;

    // A preset changes both the selection and the area. An edit leaves the selection alone but
    // passes it on, because the selected preset decides how far right the area may reach: after
    // Diagram VGA, typing W 700 at X 100 is held at 640 - 100 = 540.
    void run(const Action& action) {
        if (action.kind == Action::Kind::Preset) {
            selected = action.preset;
            area = applyScanPreset(area, action.preset);
        } else {
            area = setAreaValue(area, action.field, action.value, selected);
        }
    }
};

TEST(ScanArea, StartsAsFullWvga) {
    const AreaPage page;
    EXPECT_EQ(page.area, (ScanArea{0, 0, 800, 480}));
    EXPECT_EQ(imageControlSize(page.area), (PictureSize{810, 490}));
}

TEST(ScanArea, PresetsAndEdits) {
    using F = AreaField;
    using P = ScanPreset;
    struct Case {
        const char* name;
        std::vector<Action> actions;
        ScanArea expected;
    };
    // Each case starts from a new page at 0, 0, 800, 480, and the order of the edits matters
    // because each one is limited by the values already there. Typing Y 93 while H is still 480
    // leaves no room, so Y returns to 0, and the later H 387 does not bring 93 back. In the spin
    // range case, Y 999 is first held to 470 and then to 480 - 100 = 380.
    const std::vector<Case> cases = {
        {"Full VGA after Full WVGA", {preset(P::FullVga)}, {0, 0, 640, 480}},
        {"Full WVGA after Full VGA", {preset(P::FullVga), preset(P::FullWvga)}, {0, 0, 800, 480}},
        {"Diagram VGA from Full WVGA", {preset(P::DiagramVga)}, {0, 93, 520, 387}},
        {"Diagram WVGA from Full WVGA", {preset(P::DiagramWvga)}, {0, 93, 648, 387}},
        {"Full VGA from Diagram WVGA", {preset(P::DiagramWvga), preset(P::FullVga)}, {0, 0, 640, 480}},
        {"Diagram values typed without the W/H 1 step: Y is pulled back",
         {edit(F::X, 0), edit(F::Y, 93), edit(F::Width, 520), edit(F::Height, 387)},
         {0, 0, 520, 387}},
        {"Full VGA: W 700 falls back to 640, then X 100 to 0",
         {preset(P::FullVga), edit(F::Width, 700), edit(F::X, 100)},
         {0, 0, 640, 480}},
        {"Full WVGA: Y 50 with H 480 falls back to 0", {edit(F::Y, 50)}, {0, 0, 800, 480}},
        {"Full WVGA: H 400 first, then Y 50 keeps both", {edit(F::Height, 400), edit(F::Y, 50)}, {0, 50, 800, 400}},
        {"H grown past the bottom is cut",
         {edit(F::Height, 400), edit(F::Y, 50), edit(F::Height, 480)},
         {0, 50, 800, 430}},
        {"W grown past the right edge is cut",
         {edit(F::Width, 200), edit(F::X, 600), edit(F::Width, 400)},
         {600, 0, 200, 480}},
        {"Diagram WVGA lets W reach 800 - X", {preset(P::DiagramWvga), edit(F::Width, 700)}, {0, 93, 700, 387}},
        {"Diagram VGA holds W at 640 - X",
         {preset(P::DiagramVga), edit(F::X, 100), edit(F::Width, 700)},
         {100, 93, 540, 387}},
        {"Full VGA from a wide area far right",
         {edit(F::Width, 100), edit(F::X, 700), preset(P::FullVga)},
         {0, 0, 640, 480}},
        {"Diagram VGA from a narrow area far right",
         {edit(F::Width, 100), edit(F::X, 700), preset(P::DiagramVga)},
         {0, 93, 520, 387}},
        {"typed values beyond the spin range are brought into it",
         {edit(F::Width, 10), edit(F::X, 5000), edit(F::Y, -7), edit(F::Height, 100), edit(F::Y, 999)},
         {790, 380, 10, 100}},
        {"negative width typed reads as 0", {edit(F::Width, -40)}, {0, 0, 0, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AreaPage page;
        for (const Action& action : c.actions) page.run(action);
        EXPECT_EQ(page.area, c.expected);
        // The control is ten pixels larger than the area in both directions: five on each side.
        // This holds for an empty area too, so W 0 still gives a control 10 wide.
        EXPECT_EQ(imageControlSize(page.area), (PictureSize{c.expected.m_width + 10, c.expected.m_height + 10}));
    }
}

TEST(ScanArea, ImageControlSizeOfThePresets) {
    const struct {
        ScanPreset preset;
        PictureSize size;
    } cases[] = {
        {ScanPreset::FullVga, {650, 490}},
        {ScanPreset::FullWvga, {810, 490}},
        {ScanPreset::DiagramVga, {530, 397}},
        {ScanPreset::DiagramWvga, {658, 397}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(imageControlSize(applyScanPreset(ScanArea{}, c.preset)), c.size);
    }
}

TEST(ScanArea, LimitsAndRanges) {
    EXPECT_EQ(screenWidthFor(ScanPreset::FullVga), 640);
    EXPECT_EQ(screenWidthFor(ScanPreset::DiagramVga), 640);
    EXPECT_EQ(screenWidthFor(ScanPreset::FullWvga), 800);
    EXPECT_EQ(screenWidthFor(ScanPreset::DiagramWvga), 800);

    // These are the fixed ranges of the input fields, which do not depend on the preset. X and Y
    // stop ten short of the screen size, while W and H may cover it whole.
    const struct {
        AreaField field;
        int maximum;
    } ranges[] = {{AreaField::X, 790}, {AreaField::Y, 470}, {AreaField::Width, 800}, {AreaField::Height, 480}};
    for (const auto& r : ranges) {
        EXPECT_EQ(areaFieldRange(r.field).m_minimum, 0);
        EXPECT_EQ(areaFieldRange(r.field).m_maximum, r.maximum);
    }
    // Four different values, so that a field mapped to the wrong member shows up.
    const ScanArea area{1, 2, 3, 4};
    EXPECT_EQ(areaFieldValue(area, AreaField::X), 1);
    EXPECT_EQ(areaFieldValue(area, AreaField::Y), 2);
    EXPECT_EQ(areaFieldValue(area, AreaField::Width), 3);
    EXPECT_EQ(areaFieldValue(area, AreaField::Height), 4);
}

// Whatever the user types, once a preset has placed the area inside the screen, the rules keep
// it there and within the spin ranges.
TEST(ScanArea, EditsNeverLeaveTheScreen) {
    std::uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so the step printed by a failure can be
    // reached again by rerunning the test. The unsigned arithmetic wraps by definition, and the
    // shift drops the low bits, which repeat after short periods.
    auto next = [&seed](int modulo) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(modulo));
    };
    const ScanPreset presets[] = {ScanPreset::FullVga, ScanPreset::FullWvga, ScanPreset::DiagramVga,
                                  ScanPreset::DiagramWvga};
    for (const ScanPreset selected : presets) {
        AreaPage page;
        // Without this step the VGA rounds would begin with the default width of 800, already
        // beyond their limit of 640, and an edit of Y or H need not correct that.
        page.run(preset(selected));
        const int limit = screenWidthFor(selected);
        for (int step = 0; step < 2000; ++step) {
            // The cast relies on the four fields being numbered 0 to 3. A new field or other
            // numbering needs a change here.
            const auto field = static_cast<AreaField>(next(4));
            // Values run from -200 to 999, so they fall below zero and above every field's maximum
            // as well as inside the ranges.
            page.run(edit(field, next(1200) - 200));
            const ScanArea& a = page.area;
            ASSERT_GE(a.m_x, 0);
            ASSERT_GE(a.m_y, 0);
            ASSERT_GE(a.m_width, 0);
            ASSERT_GE(a.m_height, 0);
            ASSERT_LE(a.m_x, 790);
            ASSERT_LE(a.m_y, 470);
            // The right edge is checked against the preset's own width, 640 or 800, while the
            // bottom edge has the same limit for all presets.
            ASSERT_LE(a.m_x + a.m_width, limit) << "step " << step;
            ASSERT_LE(a.m_y + a.m_height, kScreenHeight) << "step " << step;
        }
    }
}

TEST(ScanArea, AreaPixelsSitInsideTheFiveFrame) {
    EXPECT_EQ(picturePointFor(0, 0), (PicturePoint{5, 5}));
    EXPECT_EQ(picturePointFor(799, 479), (PicturePoint{804, 484}));
    // The far corner of the largest area must still be a valid picture coordinate. Coordinates
    // count from 0, hence the strict comparison.
    EXPECT_LT(picturePointFor(799, 479).m_x, kPictureWidth);
    EXPECT_LT(picturePointFor(799, 479).m_y, kPictureHeight);
}

TEST(ScanArea, AreasThatCannotBeScanned) {
    // The smallest area that can be scanned is one column by three rows. With fewer rows a column
    // reply, two index bytes plus the rows, is padded to just 4 bytes, the same size as a status
    // reply, and the two could not be told apart.
    const struct {
        ScanArea area;
        ScanAreaProblem problem;
    } cases[] = {
        {{0, 0, 800, 480}, ScanAreaProblem::None},    {{0, 0, 1, 3}, ScanAreaProblem::None},
        {{0, 0, 0, 480}, ScanAreaProblem::NoColumns}, {{0, 0, 10, 0}, ScanAreaProblem::TooFewRows},
        {{0, 0, 10, 1}, ScanAreaProblem::TooFewRows}, {{0, 0, 10, 2}, ScanAreaProblem::TooFewRows},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(findScanAreaProblem(c.area), c.problem) << c.area.m_width << 'x' << c.area.m_height;
    }
}

}  // namespace
}  // namespace qal
