// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The header of a decoded recording file: RIFF/WAVE, linear PCM, two channels.
// 44 bytes, all numbers unsigned little-endian; the samples follow directly.
//
//   offset  size  content
//   ------  ----  -------------------------------------------------------------
//        0     4  "RIFF"
//        4     4  RIFF size: length_units x 256 + 36 (mod 2^32) when written,
//                 file size - 8 after completion
//        8     8  "WAVEfmt "
//       16     4  16 (format chunk size)
//       20     2  1 (linear PCM)
//       22     2  2 (channels)
//       24     4  samples per second = 40960 x (c + 1)
//       28     4  bytes per second   = samples per second x block align
//       32     2  block align: 6 (c = 0) or 8 (c = 1..3)
//       34     2  bits per sample: 24 (c = 0) or 32 (c = 1..3)
//       36     4  "data"
//       40     4  data size: 0 when written, file size - 44 after completion
//
//   c  samples/s  bytes/s   align  bits
//   0    40960     245760     6     24
//   1    81920     655360     8     32
//   2   122880     983040     8     32
//   3   163840    1310720     8     32
//
// c is the rate code: bits 0-1 of the recording's format byte.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qal {

inline constexpr std::size_t kWavHeaderBytes = 44;
inline constexpr std::size_t kWavRiffSizeOffset = 4;
inline constexpr std::size_t kWavDataSizeOffset = 40;

struct WavRate {
    std::uint32_t samples_per_second;
    std::uint32_t bytes_per_second;
    std::uint16_t block_align_bytes;
    std::uint16_t bits_per_sample;
};

// The rate fields for the rate code in bits 0-1 of `format` (other bits ignored).
WavRate wavRateFor(std::uint8_t format) noexcept;

// Appends the 44 header bytes to `stream`, with provisional sizes.
void WriteWavHeader(std::vector<std::uint8_t>& stream, std::uint8_t format, std::uint32_t recording_length_units);

enum class WavCompletion {
    Completed,
    StreamTooShort,  // fewer than 44 bytes: there is no header to complete; nothing changed
    StreamTooLarge,  // the file size less 8 does not fit the 32-bit RIFF size; nothing changed
};

// Writes the final sizes into the header at the start of `stream` (the whole file):
// file size - 8 at offset 4 and file size - 44 at offset 40. The samples are not touched.
WavCompletion CompleteWavHeader(std::span<std::uint8_t> stream) noexcept;

}  // namespace qal
