// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/waveform.h"

#include "link/byte_order.h"

#include <algorithm>
#include <limits>

namespace qal {

namespace {

// Shifting a 3-byte sample up by 8 puts its sign bit at bit 31, so the cast needs no separate sign
// extension: FF FF FF (-1) becomes 0xFFFFFF00, which is -256.
std::int32_t loadScaled(const std::uint8_t* bytes, std::size_t width) {
    if (width == 3) return static_cast<std::int32_t>(le::load24(bytes) << 8);
    return static_cast<std::int32_t>(le::load32(bytes));
}

}  // namespace

WaveformOverview::WaveformOverview(std::uint64_t total_frames, std::size_t columns, std::size_t sample_bytes)
    : m_total(total_frames), m_sampleBytes(sample_bytes == 3 ? 3 : 4), m_columns(total_frames == 0 ? 0 : columns) {
    constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
    constexpr auto highest = std::numeric_limits<std::int32_t>::max();
    // Inverted bounds let the first frame replace both. A column without frames keeps min > max,
    // so readers must check `filled` first.
    for (WaveformColumn& column : m_columns) column = {{highest, highest}, {lowest, lowest}, false};
    if (!m_columns.empty()) {
        m_column = static_cast<std::size_t>(-1);  // advanced to column 0 and its end
        advanceColumn();
    }
}

void WaveformOverview::advanceColumn() {
    ++m_column;
    // With total 10 and n 4 the column ends are 3, 5, 8 and 10. n must not be 0; add() returns
    // early when there are no columns.
    const std::uint64_t n = m_columns.size();
    // First frame of column m_column + 1: ceil((c + 1) * total / n).
    m_columnEnd = ((m_column + 1) * m_total + n - 1) / n;
}

// One frame may skip several columns: with 2 frames over 4 columns, frame 1 moves from column 0
// past column 1 to column 2, and columns 1 and 3 stay unfilled.
void WaveformOverview::addFrame(std::int32_t left, std::int32_t right) {
    while (m_frames >= m_columnEnd && m_column + 1 < m_columns.size()) advanceColumn();
    WaveformColumn& column = m_columns[m_column];
    column.min[0] = std::min(column.min[0], left);
    column.max[0] = std::max(column.max[0], left);
    column.min[1] = std::min(column.min[1], right);
    column.max[1] = std::max(column.max[1], right);
    column.filled = true;
    ++m_frames;
}

void WaveformOverview::add(std::span<const std::uint8_t> pcm) {
    if (m_columns.empty()) return;
    const std::size_t frameBytes = 2 * m_sampleBytes;
    // Complete the frame split by the previous piece first. With 6-byte frames, 4 bytes carried
    // and a 10-byte piece, 2 bytes finish that frame, one whole frame follows and 2 bytes are
    // carried on.
    if (m_carried > 0) {
        const std::size_t take = std::min(frameBytes - m_carried, pcm.size());
        std::copy_n(pcm.begin(), take, m_carry + m_carried);
        m_carried += take;
        pcm = pcm.subspan(take);
        if (m_carried < frameBytes) return;
        m_carried = 0;
        if (m_frames < m_total)
            addFrame(loadScaled(m_carry, m_sampleBytes), loadScaled(m_carry + m_sampleBytes, m_sampleBytes));
    }
    const std::size_t whole = pcm.size() / frameBytes;
    const std::uint64_t room = m_total - std::min(m_total, m_frames);
    const std::size_t used = static_cast<std::size_t>(std::min<std::uint64_t>(whole, room));
    const std::uint8_t* p = pcm.data();
    for (std::size_t i = 0; i < used; ++i, p += frameBytes)
        addFrame(loadScaled(p, m_sampleBytes), loadScaled(p + m_sampleBytes, m_sampleBytes));
    // If frames were left over, the recording is already full and its tail is not needed.
    if (used == whole) {
        m_carried = pcm.size() - whole * frameBytes;
        std::copy_n(pcm.data() + whole * frameBytes, m_carried, m_carry);
    }
}

std::vector<WaveformColumn> sampledColumns(std::span<const std::uint8_t> pcm, std::uint64_t total_frames,
                                           std::size_t columns, std::size_t sample_bytes,
                                           std::uint64_t frames_per_column) {
    std::vector<WaveformColumn> result;
    if (total_frames == 0 || columns == 0) return result;
    const std::size_t width = sample_bytes == 3 ? 3 : 4;
    const std::uint64_t frameBytes = 2 * width;
    const std::uint64_t available = pcm.size() / frameBytes;
    result.reserve(columns);
    for (std::uint64_t c = 0; c < columns; ++c) {
        const std::uint64_t start = (c * total_frames + columns - 1) / columns;
        const std::uint64_t end = ((c + 1) * total_frames + columns - 1) / columns;
        // `available > start` guards the unsigned subtraction. `take` is 0 where `pcm` has ended
        // or the column covers no frame.
        const std::uint64_t take =
            std::min({end - start, frames_per_column, available > start ? available - start : 0});
        // With `take` 0 this object has no columns, so columns()[0] must not be read; a zero
        // column is returned instead.
        WaveformOverview one(take, 1, width);
        if (take > 0)
            one.add(
                pcm.subspan(static_cast<std::size_t>(start * frameBytes), static_cast<std::size_t>(take * frameBytes)));
        result.push_back(take > 0 ? one.columns()[0] : WaveformColumn{{0, 0}, {0, 0}, false});
    }
    return result;
}

}  // namespace qal
