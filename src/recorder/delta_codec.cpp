// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/delta_codec.h"

#include "link/byte_order.h"

#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>

namespace qal {

namespace {

constexpr std::size_t kDataBlockBits = kDataBlockBytes * 8;
constexpr std::size_t kSubBlockBits = kSubBlockBytes * 8;
constexpr std::size_t kWholeBlockBits = kDataBlockBits;
constexpr std::size_t kWindowBytes = 8;
constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;

// ---- Bit reader ----
//
// The block is first copied into reading order, inverted: the bytes of each 32-bit
// little-endian word are reversed, so that bit 31 of word 0 becomes the first bit of byte 0
// and the whole block reads as one most-significant-bit-first stream, and every bit is
// complemented, so that the 5-bit field f reads directly as n = 31 - f. Eight bytes follow
// the block, so a 64-bit window may be loaded at any position without a bounds check.
//
// windowAt(p) loads the 8 bytes that hold stream bit p, big-endian, and shifts bit p to
// bit 63: at least 57 bits after p are valid, more than one value (at most 37 bits) needs.
using ReadingOrderBlock = std::array<std::uint8_t, kDataBlockBytes + kWindowBytes>;

void toReadingOrder(std::span<const std::uint8_t> data, ReadingOrderBlock& stream) noexcept {
    for (std::size_t i = 0; i < kDataBlockBytes; i += 4) {
        stream[i + 0] = static_cast<std::uint8_t>(~data[i + 3]);
        stream[i + 1] = static_cast<std::uint8_t>(~data[i + 2]);
        stream[i + 2] = static_cast<std::uint8_t>(~data[i + 1]);
        stream[i + 3] = static_cast<std::uint8_t>(~data[i + 0]);
    }
    std::memset(stream.data() + kDataBlockBytes, 0, kWindowBytes);
}

inline std::uint64_t loadBigEndian64(const std::uint8_t* p) noexcept {
    return (std::uint64_t{p[0]} << 56) | (std::uint64_t{p[1]} << 48) | (std::uint64_t{p[2]} << 40) |
           (std::uint64_t{p[3]} << 32) | (std::uint64_t{p[4]} << 24) | (std::uint64_t{p[5]} << 16) |
           (std::uint64_t{p[6]} << 8) | std::uint64_t{p[7]};
}

// d of the value whose (complemented) first bit is bit 63 of the window, with n magnitude
// bits: the (n + 1)-bit two's-complement number formed by s and m. The complemented s is
// kept at bit 63, the complemented magnitude moved up against it, an arithmetic shift
// sign-extends, and complementing again gives d (~x = -x - 1 undoes the inversion).
inline std::uint32_t differenceOf(std::uint64_t window, unsigned n) noexcept {
    const std::uint64_t joined = (window & kSignBit) | ((window << 5) & ~kSignBit);
    return ~static_cast<std::uint32_t>(static_cast<std::int64_t>(joined) >> (63 - n));
}

// Decodes every sub-block of the block in reading order into `out`; returns the bytes
// written. A 3-byte sample is stored as 4 bytes and the next one overwrites the fourth,
// so up to 1 byte past the result is touched.
//
// A pair is read while its first bit lies at or before `limit` (74 bits or more left).
// Speed comes from the chain that carries the position from pair to pair, which is kept
// to one window load and four register operations: both width fields are taken from the
// first window (the first value is at most 37 bits, so the second header still lies in
// the 57 valid bits); the magnitudes and the second window are off that chain.
template <std::size_t SampleBytes>
std::size_t decodeBlock(const std::uint8_t* stream, std::size_t sub_block_bits, std::uint8_t* out) noexcept {
    std::uint8_t* o = out;
    for (std::size_t start = 0; start < kDataBlockBits; start += sub_block_bits) {
        const std::size_t limit = start + sub_block_bits - kPairMinimumBits;
        std::uint32_t acc0 = 0;
        std::uint32_t acc1 = 0;
        std::size_t p = start;
        while (p <= limit) {
            const std::uint64_t raw0 = loadBigEndian64(stream + (p >> 3));
            const std::uint64_t w0 = raw0 << (p & 7);        // starts at s0
            const std::uint64_t f0 = raw0 << ((p & 7) + 1);  // starts at f0
            const auto n0 = static_cast<unsigned>(f0 >> 59);
            const auto n1 = static_cast<unsigned>(((f0 << 6) << n0) >> 59);
            const std::size_t p1 = p + 6 + n0;
            const std::size_t after_pair_less_n1 = p + 12 + n0;  // ready before n1
            p = after_pair_less_n1 + n1;

            const std::uint64_t w1 = loadBigEndian64(stream + (p1 >> 3)) << (p1 & 7);
            acc0 += differenceOf(w0, n0);
            acc1 += differenceOf(w1, n1);
            if constexpr (SampleBytes == 4) {
                le::store32(o, acc0);
                le::store32(o + 4, acc1);
                o += 8;
            } else {
                le::store32(o, acc0 << 6);
                le::store32(o + 3, acc1 << 6);
                o += 6;
            }
        }
    }
    return static_cast<std::size_t>(o - out);
}

std::size_t decodeInto(std::span<const std::uint8_t> data, std::uint8_t format, std::uint8_t* out) noexcept {
    ReadingOrderBlock stream;
    toReadingOrder(data, stream);
    const std::size_t sub_block_bits = hasSubBlockLayout(format) ? kSubBlockBits : kWholeBlockBits;
    if (sampleBytes(format) == 4) {
        return decodeBlock<4>(stream.data(), sub_block_bits, out);
    }
    return decodeBlock<3>(stream.data(), sub_block_bits, out);
}

// ---- Bit writer (encoder side): fields most significant bit first into LE 32-bit words ----
class BitWriter {
public:
    explicit BitWriter(std::uint8_t* sub_block) noexcept : m_bytes(sub_block) {}

    // Appends the low `width` bits of `value` (width 0..32).
    void put(std::uint32_t value, unsigned width) noexcept {
        for (unsigned i = width; i-- > 0;) {
            if ((value >> i) & 1u) {
                const std::size_t word = m_bitCount / 32;
                const unsigned bit = 31u - static_cast<unsigned>(m_bitCount % 32);
                m_bytes[word * 4 + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
            }
            ++m_bitCount;
        }
    }

    std::size_t bitCount() const noexcept { return m_bitCount; }

private:
    std::uint8_t* m_bytes;
    std::size_t m_bitCount = 0;
};

// Shortest n (0..31) such that -2^n <= d < 2^n.
unsigned magnitudeBits(std::int32_t d) noexcept {
    const auto u = static_cast<std::uint32_t>(d);
    return static_cast<unsigned>(std::bit_width(d < 0 ? ~u : u));
}

void putValue(BitWriter& writer, std::int32_t d) {
    const unsigned n = magnitudeBits(d);
    const std::uint32_t magnitude_mask = n == 0 ? 0u : (0xFFFFFFFFu >> (32 - n));
    writer.put(d < 0 ? 1u : 0u, 1);
    writer.put(31u - n, 5);
    writer.put(static_cast<std::uint32_t>(d) & magnitude_mask, n);
}

bool representableAsThreeBytes(std::int32_t sample) noexcept {
    return sample >= -(1 << 23) && sample < (1 << 23) && (sample & 63) == 0;
}

// The difference that brings `previous` to `target` in the accumulator bits the output shows.
std::int32_t differenceFor(std::uint32_t previous, std::int32_t target, bool three_byte) noexcept {
    if (!three_byte) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(target) - previous);
    }
    // Only accumulator bits 0-17 reach a 3-byte sample: choose the shortest difference
    // modulo 2^18.
    constexpr std::uint32_t kMask = (1u << 18) - 1;
    const std::uint32_t wanted = (static_cast<std::uint32_t>(target) >> 6) & kMask;
    const std::uint32_t diff = (wanted - previous) & kMask;
    return diff >= (1u << 17) ? static_cast<std::int32_t>(diff) - (1 << 18) : static_cast<std::int32_t>(diff);
}

}  // namespace

DecodeResult DecodeDataBlock(std::span<const std::uint8_t> data, std::uint8_t format,
                             std::span<std::uint8_t> out) noexcept {
    if (data.size() != kDataBlockBytes) {
        return {DecodeStatus::WrongBlockSize, 0};
    }
    if (out.size() < kDecodeBufferBytes) {
        return {DecodeStatus::OutputTooSmall, 0};
    }
    return {DecodeStatus::Ok, decodeInto(data, format, out.data())};
}

DecodeResult DecodeDataBlock(std::span<const std::uint8_t> data, std::uint8_t format, std::vector<std::uint8_t>& out) {
    if (data.size() != kDataBlockBytes) {
        return {DecodeStatus::WrongBlockSize, 0};
    }
    const std::size_t old_size = out.size();
    try {
        out.resize(old_size + kDecodeBufferBytes);
    } catch (const std::bad_alloc&) {
        return {DecodeStatus::OutOfMemory, 0};
    } catch (const std::length_error&) {
        return {DecodeStatus::OutOfMemory, 0};
    }
    const std::size_t written = decodeInto(data, format, out.data() + old_size);
    out.resize(old_size + written);
    return {DecodeStatus::Ok, written};
}

EncodeResult encodeDataBlocks(std::span<const std::int32_t> samples, std::uint8_t format) {
    EncodeResult result;
    if (samples.size() % 2 != 0) {
        result.status = EncodeStatus::OddSampleCount;
        return result;
    }
    const bool three_byte = sampleBytes(format) == 3;
    if (three_byte) {
        for (const std::int32_t s : samples) {
            if (!representableAsThreeBytes(s)) {
                result.status = EncodeStatus::SampleNotRepresentable;
                return result;
            }
        }
    }
    const std::size_t sub_block_bytes = hasSubBlockLayout(format) ? kSubBlockBytes : kDataBlockBytes;
    const std::size_t sub_block_bits = sub_block_bytes * 8;

    std::size_t next = 0;
    while (next < samples.size()) {
        const std::size_t block_offset = result.blocks.size();
        result.blocks.resize(block_offset + kDataBlockBytes, 0);
        for (std::size_t sub = 0; sub < kDataBlockBytes; sub += sub_block_bytes) {
            BitWriter writer(result.blocks.data() + block_offset + sub);
            std::uint32_t acc[2] = {0, 0};
            while (sub_block_bits - writer.bitCount() >= kPairMinimumBits) {
                for (int channel = 0; channel < 2; ++channel) {
                    if (next < samples.size()) {
                        const std::int32_t d = differenceFor(acc[channel], samples[next], three_byte);
                        putValue(writer, d);
                        acc[channel] += static_cast<std::uint32_t>(d);
                        if (three_byte) {
                            acc[channel] &= (1u << 18) - 1;
                        }
                        ++next;
                    } else {
                        putValue(writer, 0);
                        ++result.padding_samples;
                    }
                }
            }
        }
    }
    return result;
}

}  // namespace qal
