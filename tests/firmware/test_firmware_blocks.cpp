// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/firmware_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qal {
namespace {

using Bytes = std::vector<std::uint8_t>;

// File byte i is (7 i + 3) mod 256, so every position has a known value.
Bytes testFile(std::size_t size_bytes) {
    // Since 7 is odd, 256 bytes in a row take 256 different values, so a byte dropped or moved
    // inside a block changes the result. The pattern starts again every 256 bytes, which makes
    // file byte 256 equal to byte 0, namely 3.
    Bytes file(size_bytes);
    for (std::size_t i = 0; i < size_bytes; ++i) {
        file[i] = static_cast<std::uint8_t>((7 * i + 3) & 0xFF);
    }
    return file;
}

// The first ten characters, "POCKET_119", are what the three identification blocks carry, split as
// "PO", "CKET" and "_119". The extension lies behind them and is not sent.
const std::string kName = "POCKET_119.QSW";

// One 5-byte Pocket unit: sequence byte, then 4 bytes.
void appendUnit(Bytes& out, std::uint8_t seq, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    // The sequence byte goes in as given, so the caller must pass it with its top bit already set
    // and already wrapped.
    out.insert(out.end(), {seq, b0, b1, b2, b3});
}

// No range check: first + count must not exceed the size of bytes, which is why the tests assert a
// block's length or the block count before they slice.
Bytes slice(const Bytes& bytes, std::size_t first, std::size_t count) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(first),
                 bytes.begin() + static_cast<std::ptrdiff_t>(first + count));
}

TEST(FirmwareBlocks, SequenceByteWraps) {
    // The expected byte is 0x80 plus the low seven bits of the counter: 68 is 0x44 and gives 0xC4,
    // while 128 has low bits 0 and gives 0x80 again. The pairs 127/128 and 255/256 sit on both
    // sides of a wrap, and the largest 32-bit counter gives 0xFF.
    const std::vector<std::pair<std::uint32_t, std::uint8_t>> cases = {
        {0, 0x80},   {1, 0x81},   {3, 0x83},   {4, 0x84},   {67, 0xC3},  {68, 0xC4},          {127, 0xFF},
        {128, 0x80}, {129, 0x81}, {131, 0x83}, {255, 0xFF}, {256, 0x80}, {0xFFFFFFFFu, 0xFF},
    };
    for (const auto& [counter, expected] : cases) {
        EXPECT_EQ(sequenceByte(counter), expected) << "counter " << counter;
    }
}

TEST(FirmwareBlocks, Header) {
    Bytes out;
    // One target byte is followed by the file size in four bytes, lowest first: 302 is 0x12E,
    // hence 0x2E 0x01 0x00 0x00. The same out serves all calls, so the exact comparisons also show
    // that a builder replaces the old content instead of appending to it.
    ASSERT_TRUE(buildFirmwareHeader(FirmwareTarget::PocketSoftware, 302, out));
    EXPECT_EQ(out, (Bytes{0x0C, 0x2E, 0x01, 0x00, 0x00}));
    ASSERT_TRUE(buildFirmwareHeader(FirmwareTarget::LanDriver, 257, out));
    EXPECT_EQ(out, (Bytes{0x09, 0x01, 0x01, 0x00, 0x00}));
    // Four different size bytes settle the byte order, which 257 (0x01 0x01) cannot do.
    ASSERT_TRUE(buildFirmwareHeader(FirmwareTarget::LanDriver, 0x12345678, out));
    EXPECT_EQ(out, (Bytes{0x09, 0x78, 0x56, 0x34, 0x12}));
    ASSERT_TRUE(buildFirmwareHeader(FirmwareTarget::PocketSoftware, 0xFFFFFFFFu, out));
    EXPECT_EQ(out, (Bytes{0x0C, 0xFF, 0xFF, 0xFF, 0xFF}));

    // out still holds the five bytes of the previous header here, so finding it empty proves that
    // a refusal clears it.
    EXPECT_FALSE(buildFirmwareHeader(FirmwareTarget::None, 302, out));
    EXPECT_TRUE(out.empty());
    // This size is one more than four bytes can hold. Cut to 32 bits it would be announced as 0,
    // so it has to be refused.
    EXPECT_FALSE(buildFirmwareHeader(FirmwareTarget::LanDriver, 0x100000000ull, out));
    EXPECT_TRUE(out.empty());
}

TEST(FirmwareBlocks, IdentificationBlocks) {
    Bytes out;
    // Block 1 has room for just two characters because two zero bytes follow its sequence byte.
    // Blocks 2 and 3 carry four each, which makes 2 + 4 + 4 = 10 characters in all.
    ASSERT_TRUE(buildIdentificationBlock(1, kName, out));
    EXPECT_EQ(out, (Bytes{0x81, 0x00, 0x00, 'P', 'O'}));
    ASSERT_TRUE(buildIdentificationBlock(2, kName, out));
    EXPECT_EQ(out, (Bytes{0x82, 'C', 'K', 'E', 'T'}));
    ASSERT_TRUE(buildIdentificationBlock(3, kName, out));
    EXPECT_EQ(out, (Bytes{0x83, '_', '1', '1', '9'}));  // ends with the version digit

    ASSERT_TRUE(buildIdentificationBlock(3, "ABCDEFGHIJ", out));  // exactly 10 characters
    EXPECT_EQ(out, (Bytes{0x83, 'G', 'H', 'I', 'J'}));

    // Block numbers run from 1 to 3, so 0 and 4 are the nearest values outside.
    EXPECT_FALSE(buildIdentificationBlock(0, kName, out));
    EXPECT_FALSE(buildIdentificationBlock(4, kName, out));
    // Block 3 takes characters 7 to 10, and a nine-character name has no tenth. It is refused
    // rather than padded.
    EXPECT_FALSE(buildIdentificationBlock(3, "ABCDEFGHI", out));
    EXPECT_TRUE(out.empty());
}

TEST(FirmwareBlocks, SingleBlockBuildersRejectBadSizes) {
    Bytes out;
    // One byte more than the 256 file bytes a data block can carry. Together with the empty input
    // this marks both ends of the accepted range 1 to 256.
    const Bytes too_long(257, 0x11);
    EXPECT_FALSE(buildPocketDataBlock(4, {}, out));
    EXPECT_FALSE(buildPocketDataBlock(4, too_long, out));
    EXPECT_FALSE(buildLanDriverBlock(1, {}, out));
    EXPECT_FALSE(buildLanDriverBlock(1, too_long, out));
    EXPECT_TRUE(out.empty());
}

// Expected data block of a Pocket file whose block starts at file offset
// `offset` with first unit counter `counter`: units carry 4 file bytes while
// the file lasts, a partial unit is padded with 0xFF, then fill units.
Bytes expectedPocketBlock(const Bytes& file, std::size_t offset, std::uint32_t counter) {
    // Works out the sequence byte itself instead of calling sequenceByte, so the comparison does
    // not depend on the code under test. The result is 64 units of 5 bytes, 320 in all, whatever
    // is left of the file.
    Bytes out;
    for (std::uint32_t unit = 0; unit < 64; ++unit) {
        out.push_back(static_cast<std::uint8_t>(0x80 | ((counter + unit) & 0x7F)));
        for (std::size_t i = 0; i < 4; ++i) {
            // With a 302-byte file and offset 256, unit 11 covers positions 300 to 303: the first
            // two are read from the file, the other two lie past its end and become 0xFF. Units 12
            // to 63 are wholly past the end and become fill.
            const std::size_t at = offset + 4 * unit + i;
            out.push_back(at < file.size() ? file[at] : 0xFF);
        }
    }
    return out;
}

TEST(FirmwareTransferWire, PocketSoftware302Bytes) {
    const Bytes file = testFile(302);
    FirmwareTransfer transfer;
    // An ASSERT is used here because the lines below index into m_blocks; after a failed build
    // they would read past its end.
    ASSERT_EQ(buildFirmwareTransfer(FirmwareTarget::PocketSoftware, file, kName, transfer), FirmwareBuildResult::Ok);

    EXPECT_EQ(transfer.m_header, (Bytes{0x0C, 0x2E, 0x01, 0x00, 0x00}));
    // Three identification blocks plus two data blocks, as 302 bytes need one full block of 256
    // and a second for the remaining 46.
    ASSERT_EQ(transfer.m_blocks.size(), 5u);
    EXPECT_EQ(transfer.m_blocks[0].m_bytes, (Bytes{0x81, 0x00, 0x00, 'P', 'O'}));
    EXPECT_EQ(transfer.m_blocks[1].m_bytes, (Bytes{0x82, 'C', 'K', 'E', 'T'}));
    EXPECT_EQ(transfer.m_blocks[2].m_bytes, (Bytes{0x83, '_', '1', '1', '9'}));

    // First data block: units 4..67, sequence bytes 0x84..0xC3, 256 file bytes.
    const Bytes& first = transfer.m_blocks[3].m_bytes;
    ASSERT_EQ(first.size(), 320u);
    EXPECT_EQ(slice(first, 0, 5), (Bytes{0x84, 0x03, 0x0A, 0x11, 0x18}));
    EXPECT_EQ(slice(first, 315, 5), (Bytes{0xC3, 0xE7, 0xEE, 0xF5, 0xFC}));  // file 252..255
    Bytes expected_first;
    for (std::uint32_t unit = 0; unit < 64; ++unit) {
        const std::size_t at = 4 * unit;
        // No wrap to handle in this block: the highest sequence byte is 0x84 + 63 = 0xC3, so a
        // plain addition is enough.
        appendUnit(expected_first, static_cast<std::uint8_t>(0x84 + unit), file[at], file[at + 1], file[at + 2],
                   file[at + 3]);
    }
    EXPECT_EQ(first, expected_first);

    // Last data block: units 68..131 (0xC4..0xFF, then 0x80..0x83); units 1-11
    // carry 4 file bytes, unit 12 the last 2 and 0xFF 0xFF, 52 fill units.
    const Bytes& last = transfer.m_blocks[4].m_bytes;
    ASSERT_EQ(last.size(), 320u);
    Bytes expected_last;
    // The loop counts units from 0, so these eleven carry file bytes 256 to 299.
    for (std::uint32_t unit = 0; unit < 11; ++unit) {
        const std::size_t at = 256 + 4 * unit;
        appendUnit(expected_last, static_cast<std::uint8_t>(0xC4 + unit), file[at], file[at + 1], file[at + 2],
                   file[at + 3]);
    }
    // Byte 300 is (7 * 300 + 3) mod 256 = 2103 mod 256 = 55, or 0x37, and byte 301 is 7 more. The
    // sequence byte is 0xC4 + 11.
    appendUnit(expected_last, 0xCF, 0x37, 0x3E, 0xFF, 0xFF);  // file 300, 301
    // Must stop at unit 59, whose sequence byte is 0xFF. For unit 60 the plain addition would wrap
    // to 0x00, while the wire goes on with 0x80, so the last four units have their own loop.
    for (std::uint32_t unit = 12; unit < 60; ++unit) {
        appendUnit(expected_last, static_cast<std::uint8_t>(0xC4 + unit), 0xFF, 0xFF, 0xFF, 0xFF);
    }
    for (std::uint8_t seq = 0x80; seq <= 0x83; ++seq) {
        appendUnit(expected_last, seq, 0xFF, 0xFF, 0xFF, 0xFF);
    }
    EXPECT_EQ(last, expected_last);
    // The slice starts at unit 59. Its first 0xFF is a sequence byte and the next four are fill,
    // so the two can be told apart only by position; 0x80 then opens unit 60.
    EXPECT_EQ(slice(last, 5 * 59, 10), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0xFF, 0xFF, 0xFF, 0xFF}));

    // Progress and caption bookkeeping.
    const std::vector<std::uint64_t> sent = {0, 0, 0, 256, 512};
    // An identification block uses up one counter value and a data block 64, one for each unit, so
    // the second data block starts at 4 + 64 = 68. File bytes are counted in whole blocks: 0 for
    // the identification blocks, then 256 and 512, although the file has 302.
    const std::vector<std::uint32_t> counters = {1, 2, 3, 4, 68};
    for (std::size_t i = 0; i < transfer.m_blocks.size(); ++i) {
        EXPECT_EQ(transfer.m_blocks[i].m_bytesSentAfter, sent[i]) << i;
        EXPECT_EQ(transfer.m_blocks[i].m_firstSequenceCounter, counters[i]) << i;
        EXPECT_EQ(transfer.m_blocks[i].m_restoresSendCaption, i == 4) << i;
    }
}

TEST(FirmwareTransferWire, PocketSoftware300Bytes) {
    const Bytes file = testFile(300);
    FirmwareTransfer transfer;
    // 300 leaves 44 bytes for the second data block, exactly eleven units, so fill starts on a
    // unit boundary and no unit is partly padded.
    ASSERT_EQ(buildFirmwareTransfer(FirmwareTarget::PocketSoftware, file, kName, transfer), FirmwareBuildResult::Ok);
    ASSERT_EQ(transfer.m_blocks.size(), 5u);
    const Bytes& last = transfer.m_blocks[4].m_bytes;
    // Unit 11 (counter 78) carries the last four file bytes 296..299.
    EXPECT_EQ(slice(last, 50, 5), (Bytes{0xCE, 0x1B, 0x22, 0x29, 0x30}));
    // Unit 12 (counter 79) is the first of 53 fill units.
    EXPECT_EQ(slice(last, 55, 5), (Bytes{0xCF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(last, expectedPocketBlock(file, 256, 68));
    std::size_t fill_units = 0;
    for (std::size_t unit = 0; unit < 64; ++unit) {
        // Neighbouring bytes of the test file always differ, so a unit with file data cannot be
        // four times 0xFF and be counted by mistake. That leaves 64 - 11 = 53 units.
        if (slice(last, 5 * unit + 1, 4) == Bytes(4, 0xFF)) {
            ++fill_units;
        }
    }
    EXPECT_EQ(fill_units, 53u);
}

TEST(FirmwareTransferWire, PocketSoftwareExactBlocksAndLongFile) {
    // 256 bytes: one full data block, no fill block after it.
    FirmwareTransfer transfer;
    const Bytes exact = testFile(256);
    ASSERT_EQ(buildFirmwareTransfer(FirmwareTarget::PocketSoftware, exact, kName, transfer), FirmwareBuildResult::Ok);
    ASSERT_EQ(transfer.m_blocks.size(), 4u);
    EXPECT_EQ(transfer.m_blocks[3].m_bytes, expectedPocketBlock(exact, 0, 4));

    // 2000 bytes: 8 data blocks; first units alternate 0x84 / 0xC4 as the
    // counter (4 + 64 k) passes 128 again and again.
    const Bytes long_file = testFile(2000);
    ASSERT_EQ(buildFirmwareTransfer(FirmwareTarget::PocketSoftware, long_file, kName, transfer),
              FirmwareBuildResult::Ok);
    // 2000 / 256 is a little under 8, so the eighth data block is partly filled: it holds the last
    // 208 bytes in 52 units, followed by 12 fill units.
    ASSERT_EQ(transfer.m_blocks.size(), 3u + 8u);
    for (std::size_t k = 0; k < 8; ++k) {
        const auto& block = transfer.m_blocks[3 + k];
        EXPECT_EQ(block.m_bytes[0], k % 2 == 0 ? 0x84 : 0xC4) << k;
        EXPECT_EQ(block.m_bytes, expectedPocketBlock(long_file, 256 * k, 4 + 64 * k)) << k;
        // Just the second data block, which starts at counter 68, restores the caption; the third
        // already starts at 132.
        EXPECT_EQ(block.m_restoresSendCaption, k == 1) << k;
        // The last block reports 2048 for a file of 2000 bytes, so users of this count must cope
        // with a value above the file size.
        EXPECT_EQ(block.m_bytesSentAfter, 256 * (k + 1)) << k;
    }
}

TEST(FirmwareTransferWire, LanDriver256And257Bytes) {
    FirmwareTransfer transfer;
    const Bytes one = testFile(256);
    // The nine-character name would be too short for the Pocket target. It is accepted here
    // because no LAN block carries it.
    ASSERT_EQ(buildFirmwareTransfer(FirmwareTarget::LanDriver, one, "LAN03.BIN", transfer), FirmwareBuildResult::Ok);
    EXPECT_EQ(transfer.m_header, (Bytes{0x09, 0x00, 0x01, 0x00, 0x00}));
    ASSERT_EQ(transfer.m_blocks.size(), 1u);
    // A LAN block has one sequence byte for all its 256 file bytes, 257 bytes in total. With no
    // identification blocks ahead of it, the first data block has counter 1 and so starts with
    // 0x81.
    Bytes expected = {0x81};
    expected.insert(expected.end(), one.begin(), one.end());
    EXPECT_EQ(transfer.m_blocks[0].m_bytes, expected);
    EXPECT_EQ(transfer.m_blocks[0].m_bytesSentAfter, 256u);
    EXPECT_FALSE(transfer.m_blocks[0].m_restoresSendCaption);

    const Bytes two = testFile(257);
    ASSERT_EQ(buildFirmwareTransfer(FirmwareTarget::LanDriver, two, "LAN03.BIN", transfer), FirmwareBuildResult::Ok);
    EXPECT_EQ(transfer.m_header, (Bytes{0x09, 0x01, 0x01, 0x00, 0x00}));
    ASSERT_EQ(transfer.m_blocks.size(), 2u);
    expected = {0x81};
    // The end iterator leaves out file byte 256, which belongs to the second block.
    expected.insert(expected.end(), two.begin(), two.begin() + 256);
    EXPECT_EQ(transfer.m_blocks[0].m_bytes, expected);
    expected = {0x82, 0x03};  // file byte 256 is (7 * 256 + 3) mod 256 = 3
    // resize keeps the sequence byte and the one file byte and adds 255 bytes of 0xFF, giving the
    // full block length.
    expected.resize(257, 0xFF);
    EXPECT_EQ(transfer.m_blocks[1].m_bytes, expected);
    EXPECT_EQ(transfer.m_blocks[1].m_bytesSentAfter, 512u);
    EXPECT_TRUE(transfer.m_blocks[1].m_restoresSendCaption);
}

TEST(FirmwareTransferWire, LanDriverSequenceWrapsAtCounter128) {
    const Bytes file = testFile(129 * 256 + 10);  // 130 blocks
    FirmwareTransfer transfer;
    ASSERT_EQ(buildFirmwareTransfer(FirmwareTarget::LanDriver, file, "L", transfer), FirmwareBuildResult::Ok);
    ASSERT_EQ(transfer.m_blocks.size(), 130u);
    // Block index i has counter i + 1, so the wrap to 0x80 comes at index 127 and not at 128.
    const std::vector<std::pair<std::size_t, std::uint8_t>> seq = {
        {0, 0x81}, {126, 0xFF}, {127, 0x80}, {128, 0x81}, {129, 0x82}};
    for (const auto& [index, expected] : seq) {
        EXPECT_EQ(transfer.m_blocks[index].m_bytes[0], expected) << index;
        EXPECT_EQ(transfer.m_blocks[index].m_firstSequenceCounter, index + 1) << index;
    }
    // Block with counter 128 carries file bytes 127*256 ...
    EXPECT_EQ(slice(transfer.m_blocks[127].m_bytes, 1, 256), slice(file, 127 * 256, 256));
    // Caption goes back to "Bytes sent:" for counters 2..119 only.
    EXPECT_FALSE(transfer.m_blocks[0].m_restoresSendCaption);
    EXPECT_TRUE(transfer.m_blocks[1].m_restoresSendCaption);
    // Index 118 is counter 119, the last that restores the caption; index 119 is counter 120 and
    // no longer does.
    EXPECT_TRUE(transfer.m_blocks[118].m_restoresSendCaption);
    EXPECT_FALSE(transfer.m_blocks[119].m_restoresSendCaption);
}

TEST(FirmwareTransferWire, RefusesWhatCannotBeSent) {
    FirmwareTransfer transfer;
    const Bytes file = testFile(10);
    // The file and the name are both good here, so the missing target alone decides the result.
    EXPECT_EQ(buildFirmwareTransfer(FirmwareTarget::None, file, kName, transfer), FirmwareBuildResult::NoTarget);
    EXPECT_EQ(buildFirmwareTransfer(FirmwareTarget::PocketSoftware, {}, kName, transfer),
              FirmwareBuildResult::EmptyFile);
    EXPECT_EQ(buildFirmwareTransfer(FirmwareTarget::LanDriver, {}, kName, transfer), FirmwareBuildResult::EmptyFile);
    // Nine characters, one short of the ten that the identification blocks need.
    EXPECT_EQ(buildFirmwareTransfer(FirmwareTarget::PocketSoftware, file, "SHORT.QSW", transfer),
              FirmwareBuildResult::NameTooShort);
    // This has to be looked at before the LAN call below, which succeeds and fills the transfer.
    EXPECT_TRUE(transfer.m_header.empty());
    EXPECT_TRUE(transfer.m_blocks.empty());
    // The LAN driver does not send the name.
    EXPECT_EQ(buildFirmwareTransfer(FirmwareTarget::LanDriver, file, "", transfer), FirmwareBuildResult::Ok);
}

TEST(FirmwareTransfer, ProgressPosition) {
    EXPECT_EQ(progressPosition(0, 302, 100), 0);
    // The position is done * range / total, rounded down: 25600 / 302 is 84.7 and gives 84.
    EXPECT_EQ(progressPosition(256, 302, 100), 84);
    EXPECT_EQ(progressPosition(512, 302, 100), 100);  // rounded-up count, bar stays full
    EXPECT_EQ(progressPosition(0, 0, 100), 100);      // empty file: no division by zero
    // One byte short of the end must not yet show a full bar. The product with 100 does not fit in
    // 32 bits, so the calculation needs a wider type.
    EXPECT_EQ(progressPosition(0xFFFFFFFEull, 0xFFFFFFFFull, 100), 99);
    EXPECT_EQ(progressPosition(10, 20, 0), 0);
}

TEST(FirmwareTransfer, EndTexts) {
    // States 1 to 6 have their own texts. 7, 90 and -1 share the general one, so an unexpected
    // state, even a negative one, still gets a message. The views point to string literals, which
    // live as long as the program.
    const std::vector<std::pair<std::int32_t, std::string_view>> cases = {
        {1, "NACK_TX_Port: Data can not be sent to external task!"},
        {2, "NACK_TX_Queue: Data can not be sent to external task!"},
        {3, "NACK_TX_Memory: Data can not be sent to external task!"},
        {4, "NACK_RX_Queue: Configuration can not be saved!"},
        {5, "NACK_RX_Time: Timeout at transfer!"},
        {6, "NACK_RX_Data: Data failure at transfer!"},
        {90, "Exception caused by device driver!"},
        {7, "Exception caused by device driver!"},
        {-1, "Exception caused by device driver!"},
    };
    for (const auto& [state, text] : cases) {
        EXPECT_EQ(transferEndText(state), text) << state;
    }
}

// ---------------------------------------------------------------------------
// Receiving side.

struct RoundTripCase {
    FirmwareTarget target;
    std::size_t size_bytes;
};

// Names the case in test listings (instead of a dump of its bytes, padding included).
void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << (c.target == FirmwareTarget::PocketSoftware ? "pocket " : "lan ") << c.size_bytes << " bytes";
}

// Each parameter runs as a test of its own, so one failing size does not hide the others.
class FirmwareRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(FirmwareRoundTrip, RebuildsTheFile) {
    const auto [target, size_bytes] = GetParam();
    const Bytes file = testFile(size_bytes);
    FirmwareTransfer transfer;
    ASSERT_EQ(buildFirmwareTransfer(target, file, kName, transfer), FirmwareBuildResult::Ok);

    FirmwareRebuild state;
    // The header must be taken before any block, since the receiver learns from it which block
    // format to expect and how many file bytes to keep.
    ASSERT_EQ(acceptFirmwareHeader(transfer.m_header, state), HeaderCheck::Accepted);
    EXPECT_EQ(state.m_target, target);
    EXPECT_EQ(state.m_fileSizeBytes, size_bytes);
    for (std::size_t i = 0; i < transfer.m_blocks.size(); ++i) {
        // The receiver has to recognise the end by itself from the announced size: Complete must
        // come exactly at the last block, neither earlier nor later.
        const bool last = i + 1 == transfer.m_blocks.size();
        EXPECT_EQ(acceptFirmwareBlock(transfer.m_blocks[i].m_bytes, state),
                  last ? BlockCheck::Complete : BlockCheck::Accepted)
            << "block " << i;
    }
    // Equality includes the length, so the fill bytes must have been dropped. A 1-byte file must
    // come back as 1 byte and not as 256.
    EXPECT_EQ(state.m_file, file);
    if (target == FirmwareTarget::PocketSoftware) {
        // The stored identification begins with the two zero bytes of block 1, so the ten name
        // characters start at index 2.
        const std::string carried(state.m_identification.begin() + 2, state.m_identification.end());
        EXPECT_EQ(carried, kName.substr(0, 10));
        EXPECT_EQ(state.m_identification[0], 0);
        EXPECT_EQ(state.m_identification[1], 0);
    }
    // Once the file is complete, a further block gets this answer and not WrongSequence.
    EXPECT_EQ(acceptFirmwareBlock(transfer.m_blocks.back().m_bytes, state), BlockCheck::AlreadyComplete);
}

// The sizes sit around the edges of both formats: less than one unit, one byte short of a block,
// an exact block, one byte over, and data ending on a unit boundary (300) or inside a unit (302).
// 33000 bytes and 129 * 256 + 10 bytes carry the sequence byte past its wrap.
INSTANTIATE_TEST_SUITE_P(Sizes, FirmwareRoundTrip,
                         ::testing::Values(RoundTripCase{FirmwareTarget::PocketSoftware, 1},
                                           RoundTripCase{FirmwareTarget::PocketSoftware, 3},
                                           RoundTripCase{FirmwareTarget::PocketSoftware, 255},
                                           RoundTripCase{FirmwareTarget::PocketSoftware, 256},
                                           RoundTripCase{FirmwareTarget::PocketSoftware, 300},
                                           RoundTripCase{FirmwareTarget::PocketSoftware, 302},
                                           RoundTripCase{FirmwareTarget::PocketSoftware, 33000},
                                           RoundTripCase{FirmwareTarget::LanDriver, 1},
                                           RoundTripCase{FirmwareTarget::LanDriver, 256},
                                           RoundTripCase{FirmwareTarget::LanDriver, 257},
                                           RoundTripCase{FirmwareTarget::LanDriver, 129 * 256 + 10}));

// A receiver that has taken the header and the first blocks of a transfer.
class FirmwareReceiver : public ::testing::Test {
protected:
    // 302 bytes give two data blocks for either target, the second with 46 file bytes and fill
    // behind them, so the sequence, length and fill checks can all be reached.
    Bytes m_file = testFile(302);
    FirmwareTransfer m_transfer;
    FirmwareRebuild m_state;

    // blocks_taken must stay below the number of blocks, because the last one answers Complete and
    // would fail the check for Accepted. A failed ASSERT in here ends this helper, not the test
    // that called it.
    void start(FirmwareTarget target, std::size_t blocks_taken) {
        ASSERT_EQ(buildFirmwareTransfer(target, m_file, kName, m_transfer), FirmwareBuildResult::Ok);
        ASSERT_EQ(acceptFirmwareHeader(m_transfer.m_header, m_state), HeaderCheck::Accepted);
        for (std::size_t i = 0; i < blocks_taken; ++i) {
            ASSERT_EQ(acceptFirmwareBlock(m_transfer.m_blocks[i].m_bytes, m_state), BlockCheck::Accepted);
        }
    }

    // Offers a block and checks the outcome and that a refusal left the state alone.
    void expectRefused(const Bytes& block, BlockCheck expected) {
        // The snapshot is taken before the offer. Since a refused block changes neither the file,
        // the next counter nor the identification, a test can offer several bad blocks in a row
        // and then go on with the right one.
        const FirmwareRebuild before = m_state;
        EXPECT_EQ(acceptFirmwareBlock(block, m_state), expected);
        EXPECT_EQ(m_state.m_file, before.m_file);
        EXPECT_EQ(m_state.m_nextSequenceCounter, before.m_nextSequenceCounter);
        EXPECT_EQ(m_state.m_identification, before.m_identification);
    }
};

TEST_F(FirmwareReceiver, HeaderChecks) {
    // Must come first, while m_state has not yet taken a header.
    EXPECT_EQ(acceptFirmwareBlock(Bytes{0x81, 0, 0, 0, 0}, m_state), BlockCheck::NoHeader);
    EXPECT_EQ(acceptFirmwareHeader(Bytes{0x0C, 1, 0, 0}, m_state), HeaderCheck::WrongLength);
    EXPECT_EQ(acceptFirmwareHeader(Bytes{0x0C, 1, 0, 0, 0, 0}, m_state), HeaderCheck::WrongLength);
    // 0x0A is neither of the two target bytes, 0x09 and 0x0C. Length and size are valid, so
    // nothing else can cause the refusal.
    EXPECT_EQ(acceptFirmwareHeader(Bytes{0x0A, 1, 0, 0, 0}, m_state), HeaderCheck::UnknownTarget);
    EXPECT_EQ(acceptFirmwareHeader(Bytes{0x09, 0, 0, 0, 0}, m_state), HeaderCheck::EmptyFile);
    // The header just refused named a valid target, 0x09, so this shows that the target is not
    // stored until the whole header has passed. A good header is still accepted afterwards.
    EXPECT_EQ(m_state.m_target, FirmwareTarget::None);
    EXPECT_EQ(acceptFirmwareHeader(Bytes{0x09, 0x78, 0x56, 0x34, 0x12}, m_state), HeaderCheck::Accepted);
    EXPECT_EQ(m_state.m_fileSizeBytes, 0x12345678u);
}

TEST_F(FirmwareReceiver, PocketSoftwareFaults) {
    start(FirmwareTarget::PocketSoftware, 0);
    const auto& blocks = m_transfer.m_blocks;

    Bytes reserved = blocks[0].m_bytes;
    // Index 2 is one of the two zero bytes behind the sequence byte. Length and sequence stay
    // right, so the block is refused for this byte alone.
    reserved[2] = 0x55;
    expectRefused(reserved, BlockCheck::BadIdentification);
    expectRefused(blocks[1].m_bytes, BlockCheck::WrongSequence);  // skipped block 1
    // The block also has the wrong sequence byte, 0x84 where 0x81 is due. The answer WrongLength
    // therefore fixes the order of the checks: length before sequence.
    expectRefused(blocks[3].m_bytes, BlockCheck::WrongLength);    // data before identification

    ASSERT_EQ(acceptFirmwareBlock(blocks[0].m_bytes, m_state), BlockCheck::Accepted);
    expectRefused(blocks[0].m_bytes, BlockCheck::WrongSequence);  // repeated
    ASSERT_EQ(acceptFirmwareBlock(blocks[1].m_bytes, m_state), BlockCheck::Accepted);
    ASSERT_EQ(acceptFirmwareBlock(blocks[2].m_bytes, m_state), BlockCheck::Accepted);

    Bytes short_block = blocks[3].m_bytes;
    short_block.pop_back();
    expectRefused(short_block, BlockCheck::WrongLength);
    Bytes bad_unit = blocks[3].m_bytes;
    // Turns 0xAC (0x84 + 40) into 0xAD. The first unit is still right, so the receiver has to
    // check sequence bytes inside the block too, and must not keep the 40 good units that come
    // before the bad one.
    bad_unit[5 * 40] ^= 0x01;  // sequence byte of unit 41
    expectRefused(bad_unit, BlockCheck::WrongSequence);
    expectRefused(blocks[4].m_bytes, BlockCheck::WrongSequence);  // skipped data block

    ASSERT_EQ(acceptFirmwareBlock(blocks[3].m_bytes, m_state), BlockCheck::Accepted);
    Bytes bad_tail = blocks[4].m_bytes;
    // Unit 12 starts at index 55: the sequence byte, file bytes 300 and 301 at 56 and 57, then
    // padding at 58 and 59. Index 58 is thus the first byte behind the file.
    bad_tail[5 * 11 + 3] = 0x00;  // behind the file's end inside unit 12
    expectRefused(bad_tail, BlockCheck::BadFill);
    Bytes bad_fill = blocks[4].m_bytes;
    // Index 319, the very last byte of the block, so the fill check has to run to the end.
    bad_fill[5 * 63 + 4] = 0x00;  // last fill unit
    expectRefused(bad_fill, BlockCheck::BadFill);
    // The unchanged block is still accepted after both refusals and completes the file, so a
    // sender can repeat a block that arrived damaged.
    EXPECT_EQ(acceptFirmwareBlock(blocks[4].m_bytes, m_state), BlockCheck::Complete);
    EXPECT_EQ(m_state.m_file, m_file);
}

TEST_F(FirmwareReceiver, LanDriverFaults) {
    start(FirmwareTarget::LanDriver, 1);
    const auto& blocks = m_transfer.m_blocks;
    ASSERT_EQ(blocks.size(), 2u);

    expectRefused(blocks[0].m_bytes, BlockCheck::WrongSequence);  // repeated
    Bytes short_block = blocks[1].m_bytes;
    // 302 - 256 = 46 file bytes plus the sequence byte. The last block must have its full 257
    // bytes even though the receiver knows how many of them count.
    short_block.resize(47);  // the bytes carried, without the fill
    expectRefused(short_block, BlockCheck::WrongLength);
    Bytes bad_fill = blocks[1].m_bytes;
    // Index 0 is the sequence byte and 1 to 46 are file bytes, so 47 is where the fill begins.
    bad_fill[1 + 46] = 0x00;  // first byte behind the 46 file bytes
    expectRefused(bad_fill, BlockCheck::BadFill);
    EXPECT_EQ(acceptFirmwareBlock(blocks[1].m_bytes, m_state), BlockCheck::Complete);
    EXPECT_EQ(m_state.m_file, m_file);
}

}  // namespace
}  // namespace qal

namespace qal {
namespace {

// The plan builds each block on its own from the file where it lies; one block reused for
// every index gives the same blocks as building them all, in any order.
TEST(FirmwarePlan, BuildsEachBlockInPlace) {
    for (const auto target : {FirmwareTarget::PocketSoftware, FirmwareTarget::LanDriver}) {
        SCOPED_TRACE(static_cast<int>(target));
        // 1283 bytes: five full data blocks and a sixth with 3 bytes. That makes 6 blocks for the
        // LAN driver and 3 + 6 = 9 for the Pocket.
        std::vector<std::uint8_t> file(5 * 256 + 3);
        for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 13 + 1);
        FirmwareTransfer all;
        ASSERT_EQ(buildFirmwareTransfer(target, file, "POCKET_119.QSW", all), FirmwareBuildResult::Ok);

        FirmwarePlan plan;
        ASSERT_EQ(plan.start(target, file, "POCKET_119.QSW"), FirmwareBuildResult::Ok);
        EXPECT_EQ(plan.header(), all.m_header);
        ASSERT_EQ(plan.blockCount(), target == FirmwareTarget::PocketSoftware ? 9u : 6u);
        ASSERT_EQ(plan.blockCount(), all.m_blocks.size());
        FirmwareBlock block;
        // Counts down from the last index to 0; the test comes before the decrement, so the
        // unsigned index is never used after passing 0. Going backwards with one reused block
        // would expose any dependence on the block built before, or leftovers from it.
        for (std::size_t i = plan.blockCount(); i-- > 0;) {
            ASSERT_TRUE(plan.buildBlock(i, block));
            EXPECT_EQ(block.m_bytes, all.m_blocks[i].m_bytes) << i;
            EXPECT_EQ(block.m_firstSequenceCounter, all.m_blocks[i].m_firstSequenceCounter) << i;
            EXPECT_EQ(block.m_bytesSentAfter, all.m_blocks[i].m_bytesSentAfter) << i;
            EXPECT_EQ(block.m_restoresSendCaption, all.m_blocks[i].m_restoresSendCaption) << i;
        }
        // The first index past the end is refused, and the block is emptied although it still held
        // the bytes of block 0.
        EXPECT_FALSE(plan.buildBlock(plan.blockCount(), block));
        EXPECT_TRUE(block.m_bytes.empty());
        // The last data block reads the file's last bytes where they lie.
        file.back() = 0x5A;
        // The plan is not started again after the change, yet it must deliver the new byte. It
        // reads the caller's buffer, so that buffer has to stay alive and in place for as long as
        // blocks are built.
        ASSERT_TRUE(plan.buildBlock(plan.blockCount() - 1, block));
        EXPECT_EQ(block.m_bytes[3], 0x5A);  // the last file byte, behind a sequence byte and two file bytes
    }
}

TEST(FirmwarePlan, RefusesWhatTheTransferRefuses) {
    const std::vector<std::uint8_t> file(10, 1);
    FirmwarePlan plan;
    EXPECT_EQ(plan.start(FirmwareTarget::None, file, "POCKET_119.QSW"), FirmwareBuildResult::NoTarget);
    EXPECT_EQ(plan.start(FirmwareTarget::LanDriver, {}, "LAN_DRV_03.BIN"), FirmwareBuildResult::EmptyFile);
    EXPECT_EQ(plan.start(FirmwareTarget::PocketSoftware, file, "SHORT.QSW"), FirmwareBuildResult::NameTooShort);
    // After three refused starts the plan has no blocks and no header, so a caller that loops over
    // blockCount sends nothing.
    EXPECT_EQ(plan.blockCount(), 0u);
    EXPECT_TRUE(plan.header().empty());
}

}  // namespace
}  // namespace qal
