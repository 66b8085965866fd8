// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/delta_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace qal {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Tests a codec that stores two interleaved channels as variable-width differences in 4096-byte
// blocks. Decoder output is held against hand-worked bytes, against blocks written by FieldWriter
// and against referenceDecode, a slow second decoder. The encoder is tested mainly by decoding
// what it produced, so those tests rely on the decoder being right. In the format byte, this bit
// splits a block into 16 sub-blocks of 256 bytes that each start afresh, and the two bits below it
// select 3-byte samples when zero and 4-byte samples otherwise.
constexpr std::uint8_t kLayoutSet = 0x04;

// Writes fields most significant bit first into 32-bit little-endian words, independently
// of the encoder under test.
class FieldWriter {
public:
    // Keeps a reference, so the block must outlive the writer. It must also start out as zeros,
    // because put only ever sets bits.
    explicit FieldWriter(Bytes& block, std::size_t byte_offset = 0) : m_block(block), m_offset(byte_offset) {}

    // Stream bit n is bit 31 - n % 32 of word n / 32. Bit 0 is therefore the top bit of word 0,
    // which in little-endian order is mask 0x80 of byte 3. Width 0 writes nothing, as a value with
    // f = 31 needs.
    void put(std::uint64_t value, unsigned width) {
        for (unsigned i = width; i-- > 0;) {
            const std::size_t word = m_bit / 32;
            const unsigned bit = 31 - static_cast<unsigned>(m_bit % 32);
            if ((value >> i) & 1) {
                m_block.at(m_offset + word * 4 + bit / 8) |= static_cast<std::uint8_t>(1u << (bit % 8));
            }
            ++m_bit;
        }
    }
    // One value takes 37 - f bits: sign, five bits of f and 31 - f bits of magnitude. With f = 29
    // that is 1 + 5 + 2 = 8 bits.
    void value(unsigned s, unsigned f, std::uint32_t m) {
        put(s, 1);
        put(f, 5);
        put(m, 31 - f);
    }
    std::size_t bit() const { return m_bit; }

private:
    Bytes& m_block;
    std::size_t m_offset;
    std::size_t m_bit = 0;
};

// Straightforward decoder written from the description, bit by bit, with a budget and a
// channel switch; the fast decoder must agree with it on every input.
Bytes referenceDecode(const Bytes& block, std::uint8_t format) {
    const bool layout = (format & 4) != 0;
    const bool four = (format & 3) != 0;
    const std::size_t sub_bytes = layout ? 256 : 4096;
    Bytes out;
    // Bit position, budget and both accumulators are set up inside the loop, so nothing carries
    // over from one sub-block to the next.
    for (std::size_t sub = 0; sub < 4096; sub += sub_bytes) {
        std::size_t bit = 0;
        auto read = [&](unsigned width) {
            std::uint32_t v = 0;
            for (unsigned i = 0; i < width; ++i) {
                const std::size_t word = bit / 32;
                const unsigned b = 31 - static_cast<unsigned>(bit % 32);
                const std::size_t at = sub + word * 4;
                // The top byte is cast first because a plain shift by 24 would be done in int and
                // could reach its sign bit.
                const std::uint32_t w = block[at] | (block[at + 1] << 8) | (block[at + 2] << 16) |
                                        (static_cast<std::uint32_t>(block[at + 3]) << 24);
                v = (v << 1) | ((w >> b) & 1);
                ++bit;
            }
            return v;
        };
        std::int64_t budget = static_cast<std::int64_t>(sub_bytes) * 8;
        std::uint32_t acc[2] = {0, 0};
        int channel = 0;
        // 74 is two values of the greatest width, 37 bits, so a pair is begun only if it fits
        // whatever its widths. The test for channel 1 lets a begun pair finish even when its first
        // value took the budget below 74.
        while (budget >= 74 || channel == 1) {
            const std::uint32_t s = read(1);
            const unsigned n = 31 - read(5);
            const std::uint32_t m = read(n);
            // With n magnitude bits, s = 0 covers 0 to 2^n - 1 and s = 1 covers -2^n to -1. For s
            // = 1, n = 2, m = 1 the difference is 1 - 4 = -3; for n = 0 it is 0 or -1.
            const std::int64_t d = static_cast<std::int64_t>(m) - (s ? (std::int64_t{1} << n) : 0);
            // Unsigned addition wraps modulo 2^32, which the format relies on for large steps.
            acc[channel] += static_cast<std::uint32_t>(d);
            // A 3-byte sample is the low 18 accumulator bits moved up by 6: 5 becomes 320 =
            // 0x000140, and -3 becomes 0xFFFF40.
            const std::uint32_t sample = four ? acc[channel] : ((acc[channel] << 6) & 0xFFFFFF);
            for (int i = 0; i < (four ? 4 : 3); ++i) {
                out.push_back(static_cast<std::uint8_t>(sample >> (8 * i)));
            }
            budget -= 6 + n;
            channel ^= 1;
        }
    }
    return out;
}

// PCM bytes of samples as the decoder emits them for the format.
Bytes pcm(const std::vector<std::int32_t>& samples, std::uint8_t format) {
    // Writes the low bytes of each sample, lowest first. For 3-byte formats the top byte is
    // dropped, so -64 becomes C0 FF FF.
    Bytes out;
    const int size = static_cast<int>(sampleBytes(format));
    for (const std::int32_t s : samples) {
        for (int i = 0; i < size; ++i) {
            out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(s) >> (8 * i)));
        }
    }
    return out;
}

// Decodes one block that is expected to be valid and checks that the reported byte count matches
// what was appended to the empty vector.
Bytes decode(const Bytes& block, std::uint8_t format) {
    Bytes out;
    const DecodeResult r = DecodeDataBlock(block, format, out);
    EXPECT_EQ(r.status, DecodeStatus::Ok);
    EXPECT_EQ(r.bytes_written, out.size());
    return out;
}

Bytes randomBytes(std::size_t count, std::mt19937& rng) {
    Bytes out(count);
    for (auto& b : out) {
        b = static_cast<std::uint8_t>(rng());
    }
    return out;
}

TEST(DeltaDecoder, WorkedExampleGivesFirstFrame) {
    Bytes block(4096, 0);
    // Read as a little-endian word this is 0x72FA8000, or 0 11100 101 1 11101 01 and zeros. The
    // first value has f = 28 and 3 magnitude bits, giving 5; the second has f = 29 and 2 bits,
    // giving 1 - 4 = -3.
    block[0] = 0x00;
    block[1] = 0x80;
    block[2] = 0xFA;
    block[3] = 0x72;

    const Bytes three = decode(block, kLayoutSet | 0);
    ASSERT_GE(three.size(), 6u);
    EXPECT_EQ(Bytes(three.begin(), three.begin() + 6), (Bytes{0x40, 0x01, 0x00, 0x40, 0xFF, 0xFF}));

    const Bytes four = decode(block, kLayoutSet | 1);
    ASSERT_GE(four.size(), 8u);
    EXPECT_EQ(Bytes(four.begin(), four.begin() + 8), (Bytes{0x05, 0x00, 0x00, 0x00, 0xFD, 0xFF, 0xFF, 0xFF}));
    // The zero bits after the two values are zero differences of 37 bits: sub-block 0 holds
    // 1 + 27 pairs that keep 5 and -3, the 15 other sub-blocks 27 pairs of zeros each.
    EXPECT_EQ(four.size(), (56u + 15u * 54u) * 4u);
    EXPECT_EQ(Bytes(four.begin() + 8 * 27, four.begin() + 8 * 28), Bytes(four.begin(), four.begin() + 8));
    // Pair 28 is the first of sub-block 1. It is zero and not 5 and -3 because the accumulators
    // start again there.
    EXPECT_EQ(Bytes(four.begin() + 8 * 28, four.begin() + 8 * 29), Bytes(8, 0));
    EXPECT_EQ(four, referenceDecode(block, kLayoutSet | 1));
}

struct UniformBlockCase {
    std::uint8_t fill;
    std::uint8_t format;
    std::size_t samples_per_sub_block;
    std::size_t sub_blocks;
};

TEST(DeltaDecoder, UniformBlocksInBothLayoutsAndSampleSizes) {
    // Counts follow from the 74-bit limit. With fill 0x00 a pair takes 74 bits: 2048 bits hold 27
    // pairs, 32768 hold 442. With fill 0xFF a pair takes 12 bits and pairs start while 74 remain:
    // 165 pairs in 2048 bits, 2725 in 32768.
    const std::vector<UniformBlockCase> cases = {
        {0x00, kLayoutSet | 0, 54, 16},  {0x00, kLayoutSet | 1, 54, 16},  {0x00, 0, 884, 1},  {0x00, 3, 884, 1},
        {0xFF, kLayoutSet | 0, 330, 16}, {0xFF, kLayoutSet | 2, 330, 16}, {0xFF, 0, 5450, 1}, {0xFF, 1, 5450, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "fill " << int(c.fill) << " format " << int(c.format));
        // 0x00: every value is s=0 f=0 (37 bits, d=0); 0xFF: s=1 f=31 (6 bits, d=-1),
        // so each channel counts down from -1, anew in every sub-block.
        std::vector<std::int32_t> expected;
        for (std::size_t sub = 0; sub < c.sub_blocks; ++sub) {
            for (std::size_t i = 0; i < c.samples_per_sub_block; ++i) {
                // i / 2 is the pair number, so both channels read -1, then -2, and so on.
                // Multiplying by 64 below matches the shift by 6 in 3-byte samples.
                const auto value = c.fill == 0 ? 0 : -static_cast<std::int32_t>(i / 2 + 1);
                expected.push_back((c.format & 3) == 0 ? value * 64 : value);
            }
        }
        const Bytes block(4096, c.fill);
        EXPECT_EQ(decode(block, c.format), pcm(expected, c.format));
    }
    // The zero block with L set and 3-byte samples: 2592 bytes.
    EXPECT_EQ(decode(Bytes(4096, 0), kLayoutSet).size(), 2592u);
}

TEST(DeltaDecoder, WidthExtremesAndFieldsCrossingWords) {
    Bytes block(4096, 0);
    FieldWriter w(block);
    std::vector<std::int32_t> expected;
    std::uint32_t acc[2] = {0, 0};
    // The caller gives the difference d separately from the coded fields, so the expected samples
    // do not depend on any decoding formula.
    auto add = [&](unsigned s, unsigned f, std::uint32_t m, std::int64_t d) {
        w.value(s, f, m);
        const int ch = static_cast<int>(expected.size() % 2);
        // Channel 0 goes from 0x7FFFFFFF to 0x80000002 when 3 is added, so the expected samples
        // wrap just as the decoder's do.
        acc[ch] += static_cast<std::uint32_t>(d);
        expected.push_back(static_cast<std::int32_t>(acc[ch]));
    };
    add(0, 0, 0x7FFFFFFF, 0x7FFFFFFF);                            // bits 0-36, f = 0: magnitude runs into word 1
    add(1, 0, 0x12345678, 0x12345678 - (std::int64_t{1} << 31));  // bits 37-73, into word 2
    add(0, 31, 0, 0);                                             // f = 31: no magnitude bits, d = 0 ...
    add(1, 31, 0, -1);                                            // ... or -1
    add(0, 29, 3, 3);                                             // bits 86-93
    add(1, 16, 0x5A5A, 0x5A5A - (1 << 15));                       // header at bits 94-99: s and f cross into word 3
    add(0, 3, 0x0ABCDEF1, 0x0ABCDEF1);                            // a second 31-bit step on channel 0: wraps
    add(1, 0, 0, -(std::int64_t{1} << 31));                       // the most negative difference
    ASSERT_EQ(w.bit(), 37u + 37u + 6u + 6u + 8u + 21u + 34u + 37u);

    // Both formats give 4-byte samples. The 186 bits written fit into the first 256-byte
    // sub-block, so the same leading samples are expected with and without the split.
    for (const std::uint8_t format : {std::uint8_t{1}, std::uint8_t{kLayoutSet | 3}}) {
        const Bytes got = decode(block, format);
        const Bytes want = pcm(expected, format);
        // The zero bits after the written values decode as further samples, so the output is
        // longer than the expected part.
        ASSERT_GE(got.size(), want.size());
        EXPECT_EQ(Bytes(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(want.size())), want);
        EXPECT_EQ(got, referenceDecode(block, format));
    }
}

TEST(DeltaDecoder, AgreesWithReferenceOnRandomBlocks) {
    // A fixed seed gives the same blocks on each run, so a failing round can be repeated.
    std::mt19937 rng(1234);
    for (int round = 0; round < 40; ++round) {
        const Bytes block = randomBytes(4096, rng);
        // Bits 3-7 of the format carry no meaning.
        const auto format = static_cast<std::uint8_t>(rng());
        SCOPED_TRACE(testing::Message() << "format " << int(format));
        EXPECT_EQ(decode(block, format), referenceDecode(block, format));
    }
}

TEST(DeltaDecoder, RejectsWrongSizesAndKeepsOutput) {
    const Bytes prefix = {1, 2, 3};
    for (const std::size_t size : {0u, 4095u, 4097u}) {
        // The vector form appends, so after a refusal the earlier content has to be intact, not
        // merely the status right.
        Bytes out = prefix;
        const Bytes block(size, 0);
        const DecodeResult r = DecodeDataBlock(block, 0, out);
        EXPECT_EQ(r.status, DecodeStatus::WrongBlockSize);
        EXPECT_EQ(r.bytes_written, 0u);
        EXPECT_EQ(out, prefix);
    }
    // One byte below kDecodeBufferBytes is already refused, and the 0xEE fill shows that nothing
    // was written before the refusal.
    Bytes small(kDecodeBufferBytes - 1, 0xEE);
    const DecodeResult r = DecodeDataBlock(Bytes(4096, 0), 0, std::span<std::uint8_t>(small));
    EXPECT_EQ(r.status, DecodeStatus::OutputTooSmall);
    EXPECT_EQ(small, Bytes(kDecodeBufferBytes - 1, 0xEE));
}

TEST(DeltaDecoder, AppendsAfterExistingBytesAndBufferFormMatches) {
    std::mt19937 rng(99);
    const Bytes block = randomBytes(4096, rng);
    Bytes out = {9, 8, 7};
    const DecodeResult r = DecodeDataBlock(block, kLayoutSet, out);
    ASSERT_EQ(r.status, DecodeStatus::Ok);
    ASSERT_EQ(out.size(), 3 + r.bytes_written);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), (Bytes{9, 8, 7}));

    Bytes buffer(kDecodeBufferBytes);
    // The explicit span selects the form that writes into a fixed buffer from its start; it must
    // give the same bytes as the appending form.
    const DecodeResult b = DecodeDataBlock(block, kLayoutSet, std::span<std::uint8_t>(buffer));
    ASSERT_EQ(b.status, DecodeStatus::Ok);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(b.bytes_written)),
              Bytes(out.begin() + 3, out.end()));
}

// ---- Encoder ----

std::vector<std::int32_t> randomSamples(std::size_t count, std::uint8_t format, std::mt19937& rng) {
    std::vector<std::int32_t> samples;
    std::int32_t level[2] = {0, 0};
    for (std::size_t i = 0; i < count; ++i) {
        // Mix small steps (short widths) with jumps anywhere (long widths).
        const int ch = static_cast<int>(i % 2);
        // Width 0 gives step 0, and width w gives a step below 2^w. For 32 the whole random word
        // is taken.
        const unsigned width = rng() % 33;
        const auto step = static_cast<std::int32_t>(width == 32 ? rng() : rng() % (1ull << width));
        level[ch] = static_cast<std::int32_t>(static_cast<std::uint32_t>(level[ch]) +
                                              static_cast<std::uint32_t>(rng() % 2 ? step : -step));
        std::int32_t s = level[ch];
        if ((format & 3) == 0) {
            // Moving left and back right by 8 copies bit 23 into the top byte, which brings the
            // value into the signed 24-bit range.
            s = static_cast<std::int32_t>(static_cast<std::uint32_t>(s) << 8) >> 8;  // 24-bit range
            // A 3-byte sample carries zeros in its low 6 bits, so the encoder accepts only
            // multiples of 64 there.
            s &= ~63;
        }
        samples.push_back(s);
    }
    return samples;
}

TEST(DeltaEncoder, RoundTripAtEveryRateCodeAndLayout) {
    std::mt19937 rng(7);
    for (std::uint8_t format = 0; format < 8; ++format) {
        // 2 is the smallest non-empty input, one pair. 12000 needs at least three blocks, since a
        // block holds at most 5450 samples.
        for (const std::size_t count : {2u, 1000u, 12000u}) {
            SCOPED_TRACE(testing::Message() << "format " << int(format) << " samples " << count);
            const auto samples = randomSamples(count, format, rng);
            const EncodeResult enc = encodeDataBlocks(samples, format);
            ASSERT_EQ(enc.status, EncodeStatus::Ok);
            ASSERT_FALSE(enc.blocks.empty());
            ASSERT_EQ(enc.blocks.size() % 4096, 0u);

            Bytes decoded;
            // Each call appends to decoded, so the blocks must be decoded in order for the samples
            // to join up.
            for (std::size_t at = 0; at < enc.blocks.size(); at += 4096) {
                const std::span<const std::uint8_t> block(enc.blocks.data() + at, 4096);
                ASSERT_EQ(DecodeDataBlock(block, format, decoded).status, DecodeStatus::Ok);
            }
            const Bytes expected = pcm(samples, format);
            // The decoder cannot tell padding from data and returns both. The caller needs
            // padding_samples to know where the real samples end.
            ASSERT_EQ(decoded.size(), (count + enc.padding_samples) * sampleBytes(format));
            EXPECT_EQ(Bytes(decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
            // The last block is the only one that carries padding.
            EXPECT_LT(enc.padding_samples, kMaxSamplesPerBlock);
        }
    }
}

TEST(DeltaEncoder, ReproducesWorkedExampleBits) {
    const EncodeResult enc = encodeDataBlocks(std::vector<std::int32_t>{5, -3}, kLayoutSet | 1);
    ASSERT_EQ(enc.status, EncodeStatus::Ok);
    ASSERT_EQ(enc.blocks.size(), 4096u);
    const std::uint32_t word0 = enc.blocks[0] | (enc.blocks[1] << 8) | (enc.blocks[2] << 16) |
                                (static_cast<std::uint32_t>(enc.blocks[3]) << 24);
    // Shifting by 15 keeps just the 17 bits of the two coded values; the bits below already belong
    // to the padding.
    EXPECT_EQ(word0 >> 15, 0x72FA8000u >> 15);  // 0 11100 101 1 11101 01
    // Padding: zero differences of 6 bits fill the rest: 330 samples per sub-block.
    EXPECT_EQ(enc.padding_samples, 330u * 16 - 2);  // 17 bits for the pair leave room for 164 more
}

TEST(DeltaEncoder, ChoosesShortestWidth) {
    struct Case {
        std::int64_t difference;
        unsigned magnitude_bits;
    };
    // The limits are lopsided: -4 still fits 2 magnitude bits, while 4 would need 3, just as -256
    // fits 8 bits but 256 needs 9.
    const std::vector<Case> cases = {
        {0, 0},  {-1, 0},  {1, 1},   {-2, 1},   {2, 2},    {5, 3},          {-3, 2},         {-4, 2},
        {-5, 3}, {255, 8}, {256, 9}, {-256, 8}, {-257, 9}, {INT32_MAX, 31}, {INT32_MIN, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.difference);
        // The accumulator starts at 0, so the first sample is its own difference, and format 1
        // does no scaling. The trailing 0 only makes the sample count even.
        const EncodeResult enc =
            encodeDataBlocks(std::vector<std::int32_t>{static_cast<std::int32_t>(c.difference), 0}, 1);
        ASSERT_EQ(enc.status, EncodeStatus::Ok);
        // Byte 3 is the top byte of word 0: s in bit 7, f in bits 6 to 2. For a difference of 5 it
        // is 0x72, and 0x72 >> 2 is 28, so 31 - 28 = 3 magnitude bits.
        const unsigned f = (enc.blocks[3] >> 2) & 31;  // bits 30..26 of word 0
        EXPECT_EQ(31 - f, c.magnitude_bits);
        EXPECT_EQ(enc.blocks[3] >> 7, c.difference < 0 ? 1 : 0);
    }
}

TEST(DeltaEncoder, ThreeByteSamplesUseEighteenBitDifferences) {
    // 2^23 - 64 after -2^23: a jump of almost 2^24 in the sample is one step of -1 in the
    // 18 accumulator bits that a 3-byte sample shows.
    const std::vector<std::int32_t> samples = {-(1 << 23), 0, (1 << 23) - 64, 0};
    const EncodeResult enc = encodeDataBlocks(samples, 0);
    ASSERT_EQ(enc.status, EncodeStatus::Ok);
    const Bytes decoded = decode(Bytes(enc.blocks.begin(), enc.blocks.begin() + 4096), 0);
    EXPECT_EQ(Bytes(decoded.begin(), decoded.begin() + 12), pcm(samples, 0));
}

TEST(DeltaEncoder, RejectsBadInput) {
    EXPECT_EQ(encodeDataBlocks(std::vector<std::int32_t>{1, 2, 3}, 1).status, EncodeStatus::OddSampleCount);
    // 65 and 1 are not multiples of 64; the other two are multiples but lie just outside the
    // signed 24-bit range. With 4-byte samples all four are acceptable.
    for (const std::int32_t bad : {65, 1 << 23, -(1 << 23) - 64, 1}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(encodeDataBlocks(std::vector<std::int32_t>{0, bad}, 0).status, EncodeStatus::SampleNotRepresentable);
        EXPECT_EQ(encodeDataBlocks(std::vector<std::int32_t>{0, bad}, 1).status, EncodeStatus::Ok);
    }
    // No samples is a valid input that gives no blocks, not a block made only of padding.
    const EncodeResult empty = encodeDataBlocks({}, 0);
    EXPECT_EQ(empty.status, EncodeStatus::Ok);
    EXPECT_TRUE(empty.blocks.empty());
}

}  // namespace
}  // namespace qal
