// SPDX-License-Identifier: GPL-3.0-or-later
// The waveform overview against a direct computation: column bounds, min and max per channel,
// pieces split inside frames, and frames past the announced length.

#include "recorder/waveform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace qal {
namespace {

// Checks WaveformOverview, which reduces interleaved two-channel PCM to a minimum and maximum per
// column and channel, against a plain loop over the same samples. pcmOf lays the samples out as
// little-endian bytes, and the tests feed these in pieces that need not end on a frame. An
// overview is built from frame count, column count and sample width, takes the bytes in order and
// is complete when the announced frames are in. sampledColumns, which reads just the start of each
// column, and an empty recording are covered as well.
std::vector<std::uint8_t> pcmOf(const std::vector<std::int32_t>& samples, std::size_t width) {
    std::vector<std::uint8_t> pcm;
    for (std::int32_t s : samples)
        for (std::size_t b = 0; b < width; ++b) pcm.push_back(static_cast<std::uint8_t>(std::uint32_t(s) >> (8 * b)));
    return pcm;
}

struct Case {
    const char* name;
    std::size_t frames;
    std::size_t columns;
    std::size_t width;
    // Sizes that do not divide the frame force a carry between calls, such as 7-byte pieces over
    // 6-byte frames or 13 over 8.
    std::size_t piece;  // bytes per add()
};

TEST(WaveformOverview, MatchesADirectComputation) {
    const Case cases[] = {
        {"more frames than columns, 4-byte", 1000, 7, 4, 4096},
        {"3-byte, pieces split frames", 999, 10, 3, 7},
        {"one column", 50, 1, 4, 13},
        {"more columns than frames", 5, 12, 4, 1},
        {"as many columns as frames", 64, 64, 3, 100},
    };
    std::mt19937 rng(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int32_t> samples(c.frames * 2);
        for (auto& s : samples) {
            s = static_cast<std::int32_t>(rng());
            // The shift keeps the sign and leaves 24 bits, and the mask clears the low six:
            // 0x12345678 becomes 0x123456 and then 0x123440.
            if (c.width == 3) s = (s >> 8) & ~0x3F;  // a signed 24-bit sample as the decoder emits
        }
        const std::vector<std::uint8_t> pcm = pcmOf(samples, c.width);
        WaveformOverview overview(c.frames, c.columns, c.width);
        for (std::size_t at = 0; at < pcm.size(); at += c.piece)
            overview.add(std::span(pcm).subspan(at, std::min(c.piece, pcm.size() - at)));
        EXPECT_TRUE(overview.complete());

        ASSERT_EQ(overview.columns().size(), c.columns);
        for (std::size_t col = 0; col < c.columns; ++col) {
            std::int32_t lo[2] = {INT32_MAX, INT32_MAX}, hi[2] = {INT32_MIN, INT32_MIN};
            bool any = false;
            for (std::size_t f = 0; f < c.frames; ++f) {
                // Frame f belongs to column f * columns / frames, rounded down. With 5 frames in
                // 12 columns they land in 0, 2, 4, 7 and 9, and the other seven columns must stay
                // unfilled.
                if (f * c.columns / c.frames != col) continue;
                any = true;
                for (int ch = 0; ch < 2; ++ch) {
                    // Columns hold values on the 32-bit scale, so a 3-byte sample is multiplied by
                    // 256.
                    const std::int32_t v = c.width == 3 ? samples[f * 2 + ch] * 256 : samples[f * 2 + ch];
                    lo[ch] = std::min(lo[ch], v);
                    hi[ch] = std::max(hi[ch], v);
                }
            }
            const WaveformColumn& got = overview.columns()[col];
            ASSERT_EQ(got.filled, any) << "column " << col;
            if (!any) continue;
            for (int ch = 0; ch < 2; ++ch) {
                EXPECT_EQ(got.min[ch], lo[ch]) << "column " << col << " channel " << ch;
                EXPECT_EQ(got.max[ch], hi[ch]) << "column " << col << " channel " << ch;
            }
        }
    }
}

TEST(WaveformOverview, IgnoresFramesPastTheLengthAndGrowsAsBlocksArrive) {
    const std::vector<std::uint8_t> pcm = pcmOf({1, -1, 2, -2, 3, -3, 100, -100}, 4);
    // Three frames are announced, one per column, while pcm holds four. The first 8 bytes are one
    // whole frame of two 4-byte samples.
    WaveformOverview overview(3, 3, 4);
    overview.add(std::span(pcm).first(8));
    EXPECT_FALSE(overview.complete());
    EXPECT_TRUE(overview.columns()[0].filled);
    EXPECT_FALSE(overview.columns()[1].filled);
    overview.add(std::span(pcm).subspan(8));
    EXPECT_TRUE(overview.complete());
    EXPECT_EQ(overview.framesAdded(), 3u);
    EXPECT_EQ(overview.columns()[2].max[0], 3);  // the fourth frame (100) is past the length
}

TEST(WaveformOverview, TheFirstLookTakesTheStartOfEachColumn) {
    // 10 frames in 3 columns (frames 0-3, 4-6, 7-9), at most 2 frames each: the bounds of
    // frames 0-1, 4-5 and 7-8; with the samples ending after frame 5 the last stays empty.
    std::vector<std::int32_t> samples;
    for (std::int32_t f = 0; f < 10; ++f) samples.insert(samples.end(), {f * 10, -f});
    const std::vector<std::uint8_t> pcm = pcmOf(samples, 4);
    const auto columns = sampledColumns(pcm, 10, 3, 4, 2);
    ASSERT_EQ(columns.size(), 3u);
    // Each row is minimum and maximum of channel 0, then of channel 1: frames 4 and 5 hold 40, 50
    // and -4, -5, giving 40, 50, -5, -4.
    const std::int32_t expected[3][4] = {{0, 10, -1, 0}, {40, 50, -5, -4}, {70, 80, -8, -7}};
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(columns[c].filled);
        EXPECT_EQ(columns[c].min[0], expected[c][0]);
        EXPECT_EQ(columns[c].max[0], expected[c][1]);
        EXPECT_EQ(columns[c].min[1], expected[c][2]);
        EXPECT_EQ(columns[c].max[1], expected[c][3]);
    }
    // 48 bytes are six frames, so the data stops before frame 7, where the third column starts;
    // the column bounds still follow from the stated 10 frames.
    const auto cut = sampledColumns(std::span(pcm).first(6 * 8), 10, 3, 4, 2);
    EXPECT_TRUE(cut[1].filled);
    EXPECT_FALSE(cut[2].filled);
}

// With no frames announced there are no columns, although 100 were asked for, and the frame added
// afterwards must not create one.
TEST(WaveformOverview, AnEmptyRecordingHasNoColumns) {
    WaveformOverview overview(0, 100, 4);
    overview.add(pcmOf({1, 2}, 4));
    EXPECT_TRUE(overview.columns().empty());
}

}  // namespace
}  // namespace qal
