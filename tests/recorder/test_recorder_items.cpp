// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/recorder_items.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qal {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Items are built into vectors of exactly their given size, so any read past the span is
// caught by the address sanitizer.
Bytes item(std::uint32_t code_word, std::size_t size, std::uint8_t fill = 0) {
    Bytes b(size, fill);
    for (std::size_t i = 0; i < 4 && i < size; ++i) {
        b[i] = static_cast<std::uint8_t>(code_word >> (8 * i));
    }
    return b;
}

TEST(RecorderRequests, ListAndCopyBytes) {
    EXPECT_EQ(buildListRequest(RequestKind::First), (RecorderRequest{13, 1, 0, 0, 0}));
    EXPECT_EQ(buildListRequest(RequestKind::Next), (RecorderRequest{0, 1, 0, 0, 0}));

    struct Case {
        std::uint32_t row;
        RequestKind kind;
        RecorderRequest bytes;
    };
    const std::vector<Case> cases = {
        {0, RequestKind::First, {13, 2, 0, 0, 0}},
        {3, RequestKind::Next, {0, 2, 3, 0, 0}},
        {255, RequestKind::First, {13, 2, 255, 0, 0}},
    };
    for (const auto& c : cases) {
        const CopyRequestResult r = buildCopyRequest(c.row, c.kind);
        EXPECT_EQ(r.status, CopyRequestStatus::Ok);
        EXPECT_EQ(r.bytes, c.bytes);
    }
    // 8 bits of row: row 256 would ask for row 0's recording.
    EXPECT_EQ(buildCopyRequest(256, RequestKind::First).status, CopyRequestStatus::RowOutOfRange);
    EXPECT_EQ(buildCopyRequest(0xFFFFFFFF, RequestKind::Next).status, CopyRequestStatus::RowOutOfRange);
}

TEST(RecorderRequests, FileNames) {
    EXPECT_EQ(recordingFileName(3, true), "File3.WAV");
    EXPECT_EQ(recordingFileName(0, false), "File0.HEX");
    EXPECT_EQ(recordingFileName(300, true), "File300.WAV");
}

TEST(ListEntryItem, NameField) {
    struct Case {
        std::string field;  // bytes 4.. of the item, zero-filled to 28
        std::string name;
    };
    const std::vector<Case> cases = {
        {"A", "A"},
        {"", ""},
        {std::string("AB\0CD", 5), "AB"},
        {std::string(28, 'x'), std::string(28, 'x')},  // whole field, no zero byte
        {"Rec \xE4\xF6\xFC", "Rec \xE4\xF6\xFC"},      // 8-bit characters kept as they are
    };
    for (const auto& c : cases) {
        Bytes b = item(0xABCD010D, 32);
        std::copy(c.field.begin(), c.field.end(), b.begin() + 4);
        const ListEntry entry = parseListEntry(b);
        EXPECT_EQ(entry.status, ItemStatus::Ok);
        EXPECT_EQ(entry.name, c.name);
    }
}

TEST(ListEntryItem, TruncatedAndWrongCode) {
    const Bytes cut = item(0x010D, 31, 'x');
    EXPECT_EQ(parseListEntry(cut).status, ItemStatus::Truncated);
    EXPECT_EQ(parseListEntry(item(0x020D, 32)).status, ItemStatus::WrongCode);
    EXPECT_EQ(parseListEntry(Bytes{0x0D, 0x01, 0}).status, ItemStatus::NoCodeWord);
    // A longer span (the rest of a payload) is fine; the name stops at the field's end.
    Bytes longer = item(0x010D, 40, 'y');
    const ListEntry entry = parseListEntry(longer);
    EXPECT_EQ(entry.status, ItemStatus::Ok);
    EXPECT_EQ(entry.name, std::string(28, 'y'));
}

TEST(FileHeaderItem, FieldsAndBoundaries) {
    Bytes b = item(0x0500020D, 8);
    b[2] = 0x99;  // not interpreted
    b[4] = 0x12;
    b[5] = 0x34;
    b[6] = 0x56;
    b[7] = 0x78;
    const FileHeader header = parseFileHeader(b);
    EXPECT_EQ(header.status, ItemStatus::Ok);
    EXPECT_EQ(header.format, 0x05);
    EXPECT_EQ(header.length_units, 0x78563412u);

    const Bytes cut(b.begin(), b.begin() + 7);
    EXPECT_EQ(parseFileHeader(cut).status, ItemStatus::Truncated);
    EXPECT_EQ(parseFileHeader(item(0x030D, 8)).status, ItemStatus::WrongCode);
}

TEST(DataBlockItem, SequenceDataAndBoundaries) {
    Bytes b = item(0xFFF0030D, 4100);
    for (std::size_t i = 4; i < b.size(); ++i) {
        b[i] = static_cast<std::uint8_t>(i);
    }
    const DataBlock block = parseDataBlock(b);
    EXPECT_EQ(block.status, ItemStatus::Ok);
    EXPECT_EQ(block.sequence_units, 0xFFF0);
    ASSERT_EQ(block.data.size(), 4096u);
    EXPECT_EQ(block.data.data(), b.data() + 4);

    const Bytes cut(b.begin(), b.end() - 1);
    const DataBlock short_block = parseDataBlock(cut);
    EXPECT_EQ(short_block.status, ItemStatus::Truncated);
    EXPECT_TRUE(short_block.data.empty());

    Bytes longer = b;
    longer.resize(4200, 0xEE);
    EXPECT_EQ(parseDataBlock(longer).data.size(), 4096u);
}

TEST(CopyBookkeeping, SequenceAndCompletion) {
    EXPECT_TRUE(isBlockInSequence(0, 0));
    EXPECT_TRUE(isBlockInSequence(16, 16));
    EXPECT_TRUE(isBlockInSequence(0, 65536));  // the 16-bit number wraps
    EXPECT_TRUE(isBlockInSequence(16, 65552));
    EXPECT_FALSE(isBlockInSequence(32, 16));

    // A length of 20 units is complete after two blocks (32 units).
    EXPECT_FALSE(isCopyComplete(16, 20));
    EXPECT_TRUE(isCopyComplete(32, 20));
    EXPECT_FALSE(isCopyComplete(0, 0));
    EXPECT_FALSE(isCopyComplete(0xFFFFFFF0, 0));
}

TEST(CopyBookkeeping, ProgressPercent) {
    EXPECT_EQ(copyProgressPercent(16, 20), 80);
    EXPECT_EQ(copyProgressPercent(32, 20), 100);  // above 100 shows as full
    EXPECT_EQ(copyProgressPercent(0, 20), 0);
    EXPECT_EQ(copyProgressPercent(16, 0), std::nullopt);
    // No 32-bit overflow of units x 100.
    EXPECT_EQ(copyProgressPercent(50000000, 100000000), 50);
    EXPECT_EQ(copyProgressPercent(0xFFFFFFFF, 0xFFFFFFFF), 100);
}

TEST(CopyBookkeeping, CompressionRateCaption) {
    EXPECT_EQ(compressionRate(100, 0), std::nullopt);
    // A raw copy: 4096 bytes per 16 units.
    EXPECT_DOUBLE_EQ(*compressionRate(2 * 4096, 32), 1.0);
    EXPECT_EQ(compressionRateCaption(*compressionRate(4096, 16), ","), "Compression Rate: 1,000");
    // One zero block, L set, 3-byte samples: 2592 / 4096.
    EXPECT_EQ(compressionRateCaption(*compressionRate(2592, 16), "."), "Compression Rate: 0.633");
    EXPECT_EQ(compressionRateCaption(21800.0 / 4096.0, "<>"), "Compression Rate: 5<>322");
    // No overflow of units x 256 in 32 bits.
    EXPECT_DOUBLE_EQ(*compressionRate(0x100000000ull, 0x01000000), 1.0);
}

}  // namespace
}  // namespace qal
