// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/wav_header.h"

#include "recorder/delta_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qal {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian read. at() throws past the end, so a header that is too short fails the test
// instead of reading foreign memory. The top byte is widened before its shift because a byte
// promotes to int, and 0x80 << 24 does not fit there.
std::uint32_t read32(const Bytes& b, std::size_t at) {
    return b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16) | (static_cast<std::uint32_t>(b.at(at + 3)) << 24);
}

std::uint16_t read16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

TEST(WavHeader, ExactBytesForRateCodeZero) {
    Bytes stream;
    WriteWavHeader(stream, 0x04, 1);  // L set, c = 0, one 256-byte unit
    const Bytes expected = {
        'R',  'I',  'F',  'F',  0x24, 0x01, 0x00, 0x00,  // 256 + 36 = 292
        'W',  'A',  'V',  'E',  'f',  'm',  't',  ' ',  16, 0, 0, 0, 1, 0, 2, 0, 0x00, 0xA0, 0x00, 0x00,  // 40960
        0x00, 0xC0, 0x03, 0x00,                                                                           // 245760
        6,    0,    24,   0,    'd',  'a',  't',  'a',  0,  0, 0, 0,
    };
    // Comparing the whole vector also fixes the length at 44 bytes, so a missing or extra byte
    // fails as well.
    EXPECT_EQ(stream, expected);
}

TEST(WavHeader, RateFieldsPerRateCode) {
    struct Case {
        std::uint8_t format;
        std::uint32_t samples_per_second;
        std::uint32_t bytes_per_second;
        std::uint16_t block_align;
        std::uint16_t bits;
    };
    // Only the low two bits of the format choose a row: 0xFC ends in 00 and repeats the first,
    // 0xFE ends in 10 and repeats the third. Bytes per second are the rate times the block align,
    // such as 122880 x 8 = 983040.
    const std::vector<Case> cases = {
        {0, 40960, 245760, 6, 24},     {1, 81920, 655360, 8, 32},    {2, 122880, 983040, 8, 32},
        {3, 163840, 1310720, 8, 32},   {0xFC, 40960, 245760, 6, 24},  // layout and unused bits do not change the rate
        {0xFE, 122880, 983040, 8, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.format));
        Bytes stream = {0xAA};  // appended after what the stream holds
        WriteWavHeader(stream, c.format, 20);
        ASSERT_EQ(stream.size(), 1 + kWavHeaderBytes);
        const Bytes header(stream.begin() + 1, stream.end());
        // 20 units of 256 bytes plus 36 give 5156. The data size at offset 40 stays 0 until the
        // header is completed.
        EXPECT_EQ(read32(header, 4), 20u * 256 + 36);
        EXPECT_EQ(read32(header, 16), 16u);
        EXPECT_EQ(read16(header, 20), 1);
        EXPECT_EQ(read16(header, 22), 2);
        EXPECT_EQ(read32(header, 24), c.samples_per_second);
        EXPECT_EQ(read32(header, 28), c.bytes_per_second);
        EXPECT_EQ(read16(header, 32), c.block_align);
        EXPECT_EQ(read16(header, 34), c.bits);
        EXPECT_EQ(read32(header, 40), 0u);
    }
}

TEST(WavHeader, ProvisionalRiffSizeWrapsAt32Bits) {
    Bytes stream;
    // The product wraps to 0, which leaves only the 36 added to it, the same value that a length
    // of 0 units gives.
    WriteWavHeader(stream, 1, 0x01000000);  // 2^24 units x 256 = 2^32
    EXPECT_EQ(read32(stream, 4), 36u);
    // WriteWavHeader appends, so without clearing, offset 4 would still show the first header.
    stream.clear();
    WriteWavHeader(stream, 1, 0);
    EXPECT_EQ(read32(stream, 4), 36u);
}

TEST(WavHeader, CompletionOfOneZeroBlock) {
    // One block of zero bytes, L set, c = 0: 2592 sample bytes, a 2636-byte file.
    Bytes stream;
    WriteWavHeader(stream, 0x04, 1);
    EXPECT_EQ(read32(stream, 4), 292u);
    EXPECT_EQ(read32(stream, 40), 0u);
    // The decoder appends its samples behind the header already in the stream, which gives 44 +
    // 2592 = 2636 bytes.
    ASSERT_EQ(DecodeDataBlock(Bytes(4096, 0), 0x04, stream).status, DecodeStatus::Ok);
    ASSERT_EQ(stream.size(), 2636u);
    const Bytes samples_before(stream.begin() + 44, stream.end());

    EXPECT_EQ(CompleteWavHeader(stream), WavCompletion::Completed);
    // The RIFF size leaves out the first eight bytes of the file: 2636 - 8 = 2628. It replaces the
    // provisional 292.
    EXPECT_EQ(read32(stream, 4), 2628u);
    EXPECT_EQ(read32(stream, 40), 2592u);
    EXPECT_EQ(Bytes(stream.begin() + 44, stream.end()), samples_before);
}

TEST(WavHeader, CompletionAtSizeBoundaries) {
    Bytes header_only;
    WriteWavHeader(header_only, 2, 7);
    // A header without samples can be completed. The provisional 7 x 256 + 36 = 1828 gives way to
    // 44 - 8 = 36.
    EXPECT_EQ(CompleteWavHeader(header_only), WavCompletion::Completed);
    EXPECT_EQ(read32(header_only, 4), 36u);
    EXPECT_EQ(read32(header_only, 40), 0u);

    // Shorter than a header: nothing to complete, nothing written.
    for (const std::size_t size : {0u, 1u, 43u}) {
        // 43 is one byte short of a header. The filler is not zero, so a size field written as 0
        // would show up in the comparison.
        Bytes stream(size, 0x5A);
        EXPECT_EQ(CompleteWavHeader(stream), WavCompletion::StreamTooShort);
        EXPECT_EQ(stream, Bytes(size, 0x5A));
    }
}

// Low half first. The high half is widened before the shift, since shifting a 32-bit value by 32
// is undefined.
std::uint64_t read64(const Bytes& b, std::size_t at) {
    return read32(b, at) | (static_cast<std::uint64_t>(read32(b, at + 4)) << 32);
}

// Iterators are not range-checked as at() is, so callers assert the size of the header before they
// read a tag.
std::string tag(const Bytes& b, std::size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

// The header a copy starts with follows from the most its recording can decode to: the
// 44 bytes while that fits them, else the 80 reserved bytes.
TEST(WavHeader, TheRecordingsLengthChoosesTheHeader) {
    EXPECT_EQ(decodedBytesBound(0), 0u);
    EXPECT_EQ(decodedBytesBound(1), kMaxDecodedBytesPerBlock);  // a block begun is a block
    EXPECT_EQ(decodedBytesBound(16), kMaxDecodedBytesPerBlock);
    EXPECT_EQ(decodedBytesBound(17), 2 * kMaxDecodedBytesPerBlock);
    // 16 units of 256 bytes make a block of 4096. Rounding 2^32 - 1 units up gives 2^28 blocks;
    // adding 15 for the rounding already passes 32 bits.
    EXPECT_EQ(decodedBytesBound(0xFFFFFFFFull), 268435456ull * kMaxDecodedBytesPerBlock);
    // The division rounds down to the whole blocks whose bound still fits the limit, and 16 turns
    // them into units. One unit more begins another block, which takes the bound past the limit.
    const std::uint64_t lastPlain = kWavPlainDataLimit / kMaxDecodedBytesPerBlock * 16;  // units
    EXPECT_TRUE(plainWavHeaderFits(decodedBytesBound(lastPlain)));
    EXPECT_FALSE(plainWavHeaderFits(decodedBytesBound(lastPlain + 1)));
    EXPECT_TRUE(plainWavHeaderFits(kWavPlainDataLimit));
    EXPECT_FALSE(plainWavHeaderFits(kWavPlainDataLimit + 1));
}

TEST(WavHeader, TheCompletedPlainHeaderIsTheOneCompletionLeaves) {
    for (const std::uint64_t data : {std::uint64_t{0}, std::uint64_t{2592}, kWavPlainDataLimit}) {
        SCOPED_TRACE(data);
        Bytes stream;
        // Both headers get the same format and length, so they may differ only in the two sizes.
        WriteWavHeader(stream, 0x07, 12345);
        const Bytes header = completePlainWavHeader(0x07, 12345, data);
        ASSERT_EQ(header.size(), kWavHeaderBytes);
        // Compared as 64-bit values, so at the largest data size a RIFF size that had wrapped
        // would fail.
        EXPECT_EQ(read32(header, 4), data + 36);
        EXPECT_EQ(read32(header, 40), data);
        // Everything but the two sizes as written first.
        for (std::size_t i = 0; i < kWavHeaderBytes; ++i) {
            // Skips bytes 4 to 7 and 40 to 43, the RIFF size and the data size.
            if ((i < 4 || i >= 8) && i < 40) {
                EXPECT_EQ(header[i], stream[i]) << i;
            }
        }
    }
}

TEST(WavHeader, ReservedHeaderBecomesRiffWithJunkOrRf64) {
    Bytes start;
    WriteReservedWavHeader(start, 0x03);
    ASSERT_EQ(start.size(), kWavReservedHeaderBytes);
    EXPECT_EQ(tag(start, 0), "RIFF");
    EXPECT_EQ(tag(start, 12), "JUNK");
    // The header written at the start is already the right one for a copy with no samples.
    EXPECT_EQ(completeReservedWavHeader(0x03, 0), start);

    struct Case {
        std::uint64_t data;
        bool rf64;
    };
    // The limit itself still gives RIFF and one byte more gives RF64, so the pair pins the exact
    // switch.
    const Case cases[] = {{8000, false},
                          {kWavReservedDataLimit, false},
                          {kWavReservedDataLimit + 1, true},
                          {std::uint64_t{5} << 30, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        const Bytes header = completeReservedWavHeader(0x03, c.data);
        ASSERT_EQ(header.size(), kWavReservedHeaderBytes);
        EXPECT_EQ(tag(header, 0), c.rf64 ? "RF64" : "RIFF");
        EXPECT_EQ(tag(header, 8), "WAVE");
        EXPECT_EQ(tag(header, 12), c.rf64 ? "ds64" : "JUNK");
        // Both chunk kinds have a body of 28 bytes: in ds64 three 8-byte numbers and one of 4.
        // That puts the format chunk at 12 + 8 + 28 = 48 either way, so completing the header
        // moves nothing behind it.
        EXPECT_EQ(read32(header, 16), 28u);
        EXPECT_EQ(tag(header, 48), "fmt ");
        EXPECT_EQ(read32(header, 52), 16u);
        // The body of the format chunk starts at 56, with the rate 4 bytes in and the block align
        // 12 bytes in.
        EXPECT_EQ(read32(header, 56 + 4), 163840u);
        EXPECT_EQ(read16(header, 56 + 12), 8);
        EXPECT_EQ(tag(header, 72), "data");
        if (c.rf64) {
            // In RF64 a 32-bit size of all ones tells the reader to take the real size from the
            // ds64 chunk; the data size at 76 does the same.
            EXPECT_EQ(read32(header, 4), 0xFFFFFFFFu);
            // The 80 header bytes less the first eight make 72.
            EXPECT_EQ(read64(header, 20), c.data + 72);
            EXPECT_EQ(read64(header, 28), c.data);
            EXPECT_EQ(read64(header, 36), c.data / 8);  // frames of two 4-byte samples
            EXPECT_EQ(read32(header, 44), 0u);
            EXPECT_EQ(read32(header, 76), 0xFFFFFFFFu);
        } else {
            EXPECT_EQ(read32(header, 4), c.data + 72);
            // The reserved room stays zero while the 32-bit fields can hold the sizes.
            EXPECT_EQ(Bytes(header.begin() + 20, header.begin() + 48), Bytes(28, 0));
            EXPECT_EQ(read32(header, 76), c.data);
        }
    }
}

}  // namespace
}  // namespace qal
