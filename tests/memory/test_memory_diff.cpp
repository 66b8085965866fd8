// SPDX-License-Identifier: GPL-3.0-or-later
// Two memory images compared: equal images, one field of one slot, other bytes only, and a
// short image read as zeros.

#include "memory/memory_diff.h"

#include <gtest/gtest.h>

namespace qal {
namespace {

// Each test changes chosen bytes in one of two images and checks the entries diffMemoryImages
// returns: slot, column, caption and either the two field texts or the offsets of the other bytes.
constexpr NumberSeparators kPoint{U'.', U','};

std::vector<std::uint8_t> image() {
    std::vector<std::uint8_t> bytes(kMemoryImageSize, 0);
    // The cast keeps the low byte, so i = 37 gives 259, stored as 3. The pattern repeats every 256
    // bytes.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    return bytes;
}

TEST(MemoryDiff, EqualImagesHaveNoDifferences) { EXPECT_TRUE(diffMemoryImages(image(), image(), kPoint).empty()); }

TEST(MemoryDiff, OneFieldOfOneSlot) {
    auto a = image();
    auto b = a;
    const std::size_t at = slotRecordOffset(5) + MemorySlotRecord::kFrequencyOffset;
    // Flipping a bit changes the byte whatever the pattern put there; assigning a fixed value
    // might not.
    b[at] ^= 0x01;
    const auto diff = diffMemoryImages(a, b, kPoint);
    ASSERT_EQ(diff.size(), 1u);
    EXPECT_EQ(diff[0].m_slot, 5);
    EXPECT_EQ(diff[0].m_column, SlotColumn::Frequency);
    EXPECT_EQ(diff[0].m_caption, "Frequency");
    EXPECT_NE(diff[0].m_textA, diff[0].m_textB);
    // Offsets are filled for bytes outside the fields; a field's change shows in its two texts.
    EXPECT_TRUE(diff[0].m_offsets.empty());
}

TEST(MemoryDiff, OtherBytesOnlyAreNamedByOffset) {
    auto a = image();
    auto b = a;
    b[slotRecordOffset(63) + 0] = 0xAA;    // byte 0: in no field
    b[slotRecordOffset(63) + 255] = 0xBB;  // the record's last byte
    const auto diff = diffMemoryImages(a, b, kPoint);
    ASSERT_EQ(diff.size(), 1u);
    EXPECT_EQ(diff[0].m_slot, 63);
    EXPECT_EQ(diff[0].m_column, SlotColumn::Fixed);
    EXPECT_EQ(diff[0].m_caption, kOtherBytesCaption);
    // Both bytes share one entry, and their offsets count from the start of the record, not of the
    // image.
    EXPECT_EQ(diff[0].m_offsets, (std::vector<std::size_t>{0, 255}));
    EXPECT_EQ(diff[0].m_textB, "0=AA 255=BB");
}

TEST(MemoryDiff, AShortImageReadsAsZeros) {
    std::vector<std::uint8_t> zeros(kMemoryImageSize, 0);
    const std::vector<std::uint8_t> shortImage(100, 0);
    EXPECT_TRUE(diffMemoryImages(zeros, shortImage, kPoint).empty());
    // The 100 bytes of shortImage end before slot 2, so this 3 is compared with a byte it lacks.
    zeros[slotRecordOffset(2) + MemorySlotRecord::kModeOffset] = 3;
    // The short image is now the first argument, so the zero reading is checked on both sides.
    const auto diff = diffMemoryImages(shortImage, zeros, kPoint);
    ASSERT_EQ(diff.size(), 1u);
    EXPECT_EQ(diff[0].m_slot, 2);
    EXPECT_EQ(diff[0].m_column, SlotColumn::Mode);
}

}  // namespace
}  // namespace qal
