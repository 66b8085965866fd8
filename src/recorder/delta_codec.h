// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device's recording code: a variable-width delta code over two interleaved channels.
//
// Format byte (byte 3 of the file header item):
//
//   bit   7 6 5 4 3   2   1 0
//        +---------+---+-----+
//        | unused  | L |  c  |   c = rate code, L = sub-block layout
//        +---------+---+-----+
//
//   c = 0: 40960 samples/s per channel, 3-byte output samples
//   c = 1..3: 40960 x (c + 1) samples/s per channel, 4-byte output samples
//   L = 1: a 4096-byte data block is 16 independent sub-blocks of 256 bytes (2048 bits)
//   L = 0: the data block is one sub-block of 4096 bytes (32768 bits)
//
// Bit order inside a sub-block: 32-bit little-endian words, each read from bit 31 down to
// bit 0, then on with bit 31 of the next word. Fields are read most significant bit first
// and run on into the next word. Bytes 00 80 FA 72 form the word 0x72FA8000, read as
//
//   0 11100 101 | 1 11101 01 | ...
//   s   f    m  | s   f   m
//
// One value (6 + n bits, n = 31 - f):
//
//   +---+-----------+---------------------+
//   | s | f (5 bit) | m (n bits, MSB 1st) |   d = m - s * 2^n   (two's complement, n + 1 bits)
//   +---+-----------+---------------------+
//
// Decoding a sub-block: both accumulators start at 0, channel 0 first; while at least 74
// bits (two longest values) remain, a pair (channel 0, then channel 1) is read; each value
// adds d to its channel's accumulator (mod 2^32) and the accumulator is emitted:
//   4-byte samples: the accumulator's 32 bits, little-endian;
//   3-byte samples: (accumulator << 6) & 0xFFFFFF, little-endian (accumulator bits 0-17
//                   become sample bits 6-23; sample bits 0-5 are 0).
// The bits left over (< 74) are skipped; the next sub-block starts at its own offset.
// Every bit pattern decodes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qal {

inline constexpr std::size_t kDataBlockBytes = 4096;
inline constexpr std::size_t kSubBlockBytes = 256;
inline constexpr std::size_t kSubBlocksPerBlock = kDataBlockBytes / kSubBlockBytes;  // 16
inline constexpr unsigned kPairMinimumBits = 74;  // a pair is read while this many bits remain
inline constexpr unsigned kMaxValueBits = 37;

// Most samples one block can yield: L clear, every value 6 bits long.
inline constexpr std::size_t kMaxSamplesPerBlock = 5450;
inline constexpr std::size_t kMaxDecodedBytesPerBlock = kMaxSamplesPerBlock * 4;  // 21800
// Bytes the decoder may write past the samples it reports (scratch, never part of the output).
inline constexpr std::size_t kDecodeOutputSlack = 8;
// Room a caller-provided output buffer must have.
inline constexpr std::size_t kDecodeBufferBytes = kMaxDecodedBytesPerBlock + kDecodeOutputSlack;

inline constexpr std::uint8_t kRateCodeMask = 0x03;
inline constexpr std::uint8_t kSubBlockLayoutBit = 0x04;

constexpr unsigned rateCode(std::uint8_t format) noexcept { return format & kRateCodeMask; }
constexpr bool hasSubBlockLayout(std::uint8_t format) noexcept { return (format & kSubBlockLayoutBit) != 0; }
// 3 for rate code 0, else 4.
constexpr std::size_t sampleBytes(std::uint8_t format) noexcept { return rateCode(format) == 0 ? 3 : 4; }

enum class DecodeStatus {
    Ok,
    WrongBlockSize,  // the data is not exactly 4096 bytes; nothing was written
    OutputTooSmall,  // caller buffer smaller than kDecodeBufferBytes; nothing was written
    OutOfMemory,     // the output vector could not grow; nothing was appended
};

struct DecodeResult {
    DecodeStatus status = DecodeStatus::Ok;
    std::size_t bytes_written = 0;  // PCM bytes produced (the caller adds them to its count)
};

// Decodes one 4096-byte data block into PCM bytes (two channels interleaved, channel 0 first),
// writing them at the start of `out`, which must hold kDecodeBufferBytes bytes; the bytes
// after `bytes_written` are scratch.
DecodeResult DecodeDataBlock(std::span<const std::uint8_t> data, std::uint8_t format,
                             std::span<std::uint8_t> out) noexcept;

// Same, appending the PCM bytes to `out`. On failure `out` keeps its previous contents.
DecodeResult DecodeDataBlock(std::span<const std::uint8_t> data, std::uint8_t format, std::vector<std::uint8_t>& out);

// ---- Encoder (the device's side, for a simulated device) ----

enum class EncodeStatus {
    Ok,
    OddSampleCount,          // samples must come in channel pairs
    SampleNotRepresentable,  // rate code 0: a sample outside the signed 24-bit range or
                             // with any of its low 6 bits set
};

struct EncodeResult {
    EncodeStatus status = EncodeStatus::Ok;
    std::vector<std::uint8_t> blocks;  // whole 4096-byte data blocks, in sequence order
    std::size_t padding_samples = 0;   // samples after the input that the last block decodes to
};

// Encodes interleaved samples (channel 0, channel 1, ...) as the decoder emits them:
// rate code 0: signed 24-bit values, multiples of 64; other rate codes: any 32-bit value.
// Each difference takes the shortest width that holds it. Every sub-block is filled until
// fewer than 74 bits remain; after the last input sample the encoder holds each channel's
// last value (6-bit zero differences), which the decoder yields as `padding_samples` more
// samples. Empty input gives no blocks.
EncodeResult encodeDataBlocks(std::span<const std::int32_t> samples, std::uint8_t format);

}  // namespace qal
