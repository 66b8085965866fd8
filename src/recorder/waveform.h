// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The overview of a decoded recording: for each pixel column of a waveform view, the smallest
// and largest sample of each channel over the frames that column covers.
//
// Frames are numbered 0 .. total - 1; column c of n covers the frames f with
// floor(f * n / total) == c, so every frame falls in exactly one column and the columns
// differ in width by at most one frame. Samples are scaled to the full signed 32-bit range
// (3-byte samples shifted left by 8), so both sample sizes draw alike.
//
// The overview is built incrementally: PCM bytes are added in recording order, in pieces of
// any size (a frame split between two pieces is carried), so a recording can be shown while it
// is still being copied or read from disk.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qal {

struct WaveformColumn {
    std::int32_t min[2];
    std::int32_t max[2];
    bool filled = false;  // at least one frame of this column has been added
};

class WaveformOverview {
public:
    // `sample_bytes` is 3 or 4; `total_frames` the recording's length in frames (two samples).
    WaveformOverview(std::uint64_t total_frames, std::size_t columns, std::size_t sample_bytes);

    // Adds the next PCM bytes of the recording. Frames past `total_frames` are ignored.
    void add(std::span<const std::uint8_t> pcm);

    const std::vector<WaveformColumn>& columns() const { return m_columns; }
    std::uint64_t framesAdded() const { return m_frames; }
    std::uint64_t totalFrames() const { return m_total; }
    bool complete() const { return m_frames >= m_total; }

private:
    void addFrame(std::int32_t left, std::int32_t right);
    void advanceColumn();

    std::uint64_t m_total;
    std::size_t m_sampleBytes;
    std::vector<WaveformColumn> m_columns;
    std::uint64_t m_frames = 0;
    std::size_t m_column = 0;
    std::uint64_t m_columnEnd = 0;  // first frame of the next column
    std::uint8_t m_carry[8] = {};
    std::size_t m_carried = 0;
};

// A quick first look at a recording held whole in `pcm` (`total_frames` frames of
// `sample_bytes`-byte samples): each of the `columns` columns (bounded as above) from at most
// `frames_per_column` frames at its start, so its cost does not grow with the recording.
// Columns stay unfilled where `pcm` ends first.
std::vector<WaveformColumn> sampledColumns(std::span<const std::uint8_t> pcm, std::uint64_t total_frames,
                                           std::size_t columns, std::size_t sample_bytes,
                                           std::uint64_t frames_per_column);

}  // namespace qal
