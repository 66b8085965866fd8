// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the device stores a recording: a delta code over two interleaved channels, sent in
// data blocks of 4096 bytes.
//
// Format byte: bits 0-1 the rate code c (40960 x (c + 1) samples per second and channel),
// bit 2 the layout L (set: a block is 16 sub-blocks of 256 bytes; clear: one of 4096 bytes).
//
// Inside a sub-block the bits run through 32-bit little-endian words from bit 31 down to
// bit 0, one word after the other. Each value is
//
//   | s (1 bit) | f (5 bits) | m (n = 31 - f bits) |    difference d = m - s * 2^n
//
// and adds d to its channel's accumulator (both start at 0 in every sub-block, channel 0
// first). Values go in pairs (channel 0, channel 1); a pair is begun while 74 or more bits
// of the sub-block are left, the rest of the sub-block is not read.
//
// What a value becomes when played back: with c not 0 the accumulator's 32 bits; with c 0 a
// 24-bit sample whose bits 6-23 are the accumulator's bits 0-17 (bits 0-5 are 0).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qal::sim {

inline constexpr std::size_t kBlockBytes = 4096;
inline constexpr std::uint8_t kLayoutBit = 0x04;

// Samples per block at most (L clear, every value 6 bits long).
inline constexpr std::size_t kMostSamplesPerBlock = 5450;

// 3 for rate code 0 (24-bit samples), else 4.
constexpr int recordingSampleBytes(std::uint8_t format) noexcept { return (format & 0x03) == 0 ? 3 : 4; }

struct EncodedRecording {
    std::vector<std::uint8_t> blocks;  // whole data blocks
    std::size_t samples = 0;           // samples the blocks play back: the input and the held ones after it
};

// Encodes interleaved samples (channel 0, channel 1, ...): with rate code 0 signed 24-bit
// values in multiples of 64, else any 32-bit value. Each difference takes the fewest bits
// that hold it. After the last sample each channel holds its last value to the end of the
// block. Nothing for an odd number of samples or (rate code 0) a sample that 24 bits in
// multiples of 64 cannot hold; no blocks for no samples.
std::optional<EncodedRecording> encodeRecording(std::span<const std::int32_t> samples, std::uint8_t format);

}  // namespace qal::sim
