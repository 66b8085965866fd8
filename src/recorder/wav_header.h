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
//
// A copy is written while it arrives, so its header goes out before the size of its samples
// is known. The recording's length gives an upper bound (`decodedBytesBound`: every 4096-byte
// block of it decodes to at most kMaxDecodedBytesPerBlock bytes). When the bound fits the
// 32-bit sizes the header is the 44 bytes above. Otherwise the file starts with 80 bytes that
// leave room for 64-bit sizes (`WriteReservedWavHeader`):
//
//   offset  size  content
//        0     4  "RIFF" (or "RF64")
//        4     4  RIFF size (0xFFFFFFFF in an RF64 file)
//        8     4  "WAVE"
//       12     4  "JUNK" (or "ds64")
//       16     4  28
//       20     8  ds64: RIFF size, 64-bit (file size - 8)            JUNK: zeros
//       28     8  ds64: data size, 64-bit (file size - 80)
//       36     8  ds64: sample count, 64-bit (frames of two samples)
//       44     4  ds64: 0 (no table)
//       48    24  "fmt " chunk, as at offset 12 above
//       72     4  "data"
//       76     4  data size (0xFFFFFFFF in an RF64 file)
//
// When the copy is complete (`completeReservedWavHeader`), samples that fit the 32-bit sizes
// leave a RIFF/WAVE file with a JUNK chunk before its format chunk (which every WAV reader
// passes over); more become an RF64 file (EBU Tech 3306), "JUNK" turning into "ds64".

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qal {

inline constexpr std::size_t kWavHeaderBytes = 44;
inline constexpr std::size_t kWavRiffSizeOffset = 4;
inline constexpr std::size_t kWavDataSizeOffset = 40;
inline constexpr std::size_t kWavReservedHeaderBytes = 80;
// The most sample bytes a 44-byte header describes (its RIFF size, data size + 36, is 32-bit).
inline constexpr std::uint64_t kWavPlainDataLimit = 0xFFFFFFFFull - 36;
// The most sample bytes a RIFF file with the reserved header describes; beyond: RF64.
inline constexpr std::uint64_t kWavReservedDataLimit = 0xFFFFFFFFull - (kWavReservedHeaderBytes - 8);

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

// The most PCM bytes a recording of `length_units` 256-byte units decodes to.
std::uint64_t decodedBytesBound(std::uint64_t length_units) noexcept;

// The header a copy starts with: the 44 bytes (true) when `bound_bytes` of samples fit them.
constexpr bool plainWavHeaderFits(std::uint64_t bound_bytes) noexcept { return bound_bytes <= kWavPlainDataLimit; }

// Appends the 80 bytes of the reserved header to `stream`: a RIFF/WAVE file with a JUNK chunk
// of 28 bytes, sizes 0.
void WriteReservedWavHeader(std::vector<std::uint8_t>& stream, std::uint8_t format);

// The final 44-byte header of `data_bytes` sample bytes (`data_bytes` <= kWavPlainDataLimit):
// the bytes `CompleteWavHeader` leaves on such a file.
std::vector<std::uint8_t> completePlainWavHeader(std::uint8_t format, std::uint32_t recording_length_units,
                                                 std::uint64_t data_bytes);
// The final 80-byte reserved header of `data_bytes` sample bytes: RIFF with JUNK while they fit
// the 32-bit sizes, else RF64 with ds64.
std::vector<std::uint8_t> completeReservedWavHeader(std::uint8_t format, std::uint64_t data_bytes);

}  // namespace qal
