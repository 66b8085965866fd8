// SPDX-License-Identifier: GPL-3.0-or-later
// Random data blocks and format bytes through the recording decoder, both sub-block layouts
// and every rate code. Each block is checked against a plain bit-by-bit reading of the code
// (the fast decoder's only oracle), both output forms must agree, wrong sizes must write
// nothing, and samples built from the input must come back through the encoder unchanged.
//
// Input: byte 0 chooses the test (bit 7: encoder round trip), byte 1 is the format byte,
// the rest is the block (cut or padded to 4096 bytes unless byte 0 bit 6 asks for the raw
// length, which then must be refused when it is not 4096).

#include "recorder/delta_codec.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The code read field by field: 32-bit little-endian words, bit 31 first, a field running on
// into the next word.
class SlowBitReader {
public:
    SlowBitReader(const std::uint8_t* bytes, std::size_t bit_count) : m_bits(bit_count) {
        for (std::size_t w = 0; w < bit_count / 32; ++w) {
            m_words.push_back(std::uint32_t{bytes[w * 4]} | (std::uint32_t{bytes[w * 4 + 1]} << 8) |
                              (std::uint32_t{bytes[w * 4 + 2]} << 16) | (std::uint32_t{bytes[w * 4 + 3]} << 24));
        }
    }
    std::size_t left() const { return m_bits - m_position; }
    std::uint32_t take(unsigned width) {
        std::uint64_t value = 0;
        while (width > 0) {
            const unsigned used = static_cast<unsigned>(m_position % 32);
            const unsigned here = std::min(width, 32u - used);
            const std::uint64_t word = m_words[m_position / 32];
            value = (value << here) | ((word >> (32u - used - here)) & ((std::uint64_t{1} << here) - 1));
            m_position += here;
            width -= here;
        }
        return static_cast<std::uint32_t>(value);
    }

private:
    std::vector<std::uint32_t> m_words;
    std::size_t m_bits;
    std::size_t m_position = 0;
};

std::uint32_t slowValue(SlowBitReader& reader) {
    const std::uint32_t s = reader.take(1);
    const unsigned n = 31u - reader.take(5);
    const std::uint64_t m = reader.take(n);
    return static_cast<std::uint32_t>(m - (std::uint64_t{s} << n));  // mod 2^32
}

std::vector<std::uint8_t> slowDecode(const std::uint8_t* block, std::uint8_t format) {
    std::vector<std::uint8_t> out;
    out.reserve(qal::kMaxDecodedBytesPerBlock);
    const std::size_t sub_bytes = qal::hasSubBlockLayout(format) ? qal::kSubBlockBytes : qal::kDataBlockBytes;
    const bool four = qal::sampleBytes(format) == 4;
    for (std::size_t start = 0; start < qal::kDataBlockBytes; start += sub_bytes) {
        SlowBitReader reader(block + start, sub_bytes * 8);
        std::uint32_t acc[2] = {0, 0};
        while (reader.left() >= qal::kPairMinimumBits) {
            for (auto& a : acc) {
                a += slowValue(reader);
                const std::uint32_t sample = four ? a : ((a << 6) & 0xFFFFFFu);
                const std::uint8_t bytes[4] = {
                    static_cast<std::uint8_t>(sample), static_cast<std::uint8_t>(sample >> 8),
                    static_cast<std::uint8_t>(sample >> 16), static_cast<std::uint8_t>(sample >> 24)};
                out.insert(out.end(), bytes, bytes + (four ? 4 : 3));
            }
        }
    }
    return out;
}

std::int32_t sampleAt(const std::vector<std::uint8_t>& pcm, std::size_t index, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t b = 0; b < width; ++b) value |= std::uint32_t{pcm[index * width + b]} << (8 * b);
    if (width == 3 && (value & 0x800000u)) value |= 0xFF000000u;
    return static_cast<std::int32_t>(value);
}

void roundTrip(const std::uint8_t* data, std::size_t size, std::uint8_t format) {
    const bool three = qal::sampleBytes(format) == 3;
    std::vector<std::int32_t> samples;
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        std::int32_t s;
        std::memcpy(&s, data + i, 4);
        if (three)
            s = static_cast<std::int32_t>(static_cast<std::uint32_t>(s) << 8) >> 8 &
                ~63;  // signed 24-bit, low 6 bits 0
        samples.push_back(s);
    }
    if (samples.size() % 2) samples.pop_back();
    const auto encoded = qal::encodeDataBlocks(samples, format);
    if (encoded.status != qal::EncodeStatus::Ok) std::abort();
    if (encoded.blocks.size() % qal::kDataBlockBytes) std::abort();
    std::vector<std::uint8_t> pcm;
    for (std::size_t b = 0; b < encoded.blocks.size(); b += qal::kDataBlockBytes) {
        const auto result = qal::DecodeDataBlock({encoded.blocks.data() + b, qal::kDataBlockBytes}, format, pcm);
        if (result.status != qal::DecodeStatus::Ok) std::abort();
    }
    const std::size_t width = qal::sampleBytes(format);
    if (pcm.size() != (samples.size() + encoded.padding_samples) * width) std::abort();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (sampleAt(pcm, i, width) != samples[i]) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t choice = data[0];
    const std::uint8_t format = data[1];
    data += 2;
    size -= 2;

    if (choice & 0x80) {
        roundTrip(data, std::min<std::size_t>(size, 1200), format);
        return 0;
    }

    std::vector<std::uint8_t> out(qal::kDecodeBufferBytes, 0xA5);
    if (choice & 0x40) {
        // The raw length, copied to a buffer of exactly that size.
        const std::vector<std::uint8_t> exact(data, data + size);
        const auto result = qal::DecodeDataBlock(exact, format, std::span<std::uint8_t>(out));
        if ((size == qal::kDataBlockBytes) != (result.status == qal::DecodeStatus::Ok)) std::abort();
        if (result.status != qal::DecodeStatus::Ok && result.bytes_written != 0) std::abort();
        // A buffer one byte short is refused untouched.
        std::vector<std::uint8_t> short_out(qal::kDecodeBufferBytes - 1, 0x5A);
        const auto refused = qal::DecodeDataBlock(exact, format, std::span<std::uint8_t>(short_out));
        if (refused.status == qal::DecodeStatus::Ok) std::abort();
        for (auto b : short_out)
            if (b != 0x5A) std::abort();
        return 0;
    }

    std::vector<std::uint8_t> block(qal::kDataBlockBytes, static_cast<std::uint8_t>(choice & 1 ? 0xFF : 0x00));
    std::memcpy(block.data(), data, std::min(size, block.size()));
    const auto result = qal::DecodeDataBlock(block, format, std::span<std::uint8_t>(out));
    if (result.status != qal::DecodeStatus::Ok) std::abort();
    if (result.bytes_written > qal::kMaxDecodedBytesPerBlock) std::abort();
    if (result.bytes_written % (2 * qal::sampleBytes(format)) != 0) std::abort();

    const auto expected = slowDecode(block.data(), format);
    if (expected.size() != result.bytes_written) std::abort();
    if (std::memcmp(expected.data(), out.data(), expected.size()) != 0) std::abort();

    std::vector<std::uint8_t> appended{1, 2, 3};
    const auto appendResult = qal::DecodeDataBlock(block, format, appended);
    if (appendResult.status != qal::DecodeStatus::Ok || appendResult.bytes_written != result.bytes_written)
        std::abort();
    if (appended.size() != 3 + expected.size() ||
        std::memcmp(appended.data() + 3, expected.data(), expected.size()) != 0)
        std::abort();
    return 0;
}
