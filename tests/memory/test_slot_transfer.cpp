// SPDX-License-Identifier: GPL-3.0-or-later
#include "memory/slot_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace qal {
namespace {

// Checks how 256-byte slot records travel between a memory image or file, the commands that write
// them and the replies that bring them back. Two generators supply the data: one builds an image
// whose bytes depend only on their index, the other a reply item with its head words laid over a
// filler. Replies go through DecodeSlotReply first, and storeSlotReply then puts the result into
// the image, so the store tests also depend on the decoder's outcome. Slots count from 1, so the
// record of slot n starts at byte (n - 1) * 256. The last tests cut plain files into records and
// display rows by the same rule.
std::vector<std::uint8_t> patternImage(std::size_t size) {
    std::vector<std::uint8_t> image(size);
    for (std::size_t i = 0; i < size; ++i) {
        // i * 31 alone repeats after 256 bytes, which would make all records equal and hide a
        // wrong slot offset. Adding i / 256 shifts each record by its index: byte 0 is 0, byte 256
        // is 1, byte 512 is 2.
        image[i] = static_cast<std::uint8_t>((i * 31 + i / 256) & 0xFF);
    }
    return image;
}

// A slot reply item of exactly `size` bytes: code word, slot number, record bytes.
std::vector<std::uint8_t> slotReplyItem(std::size_t size, std::uint32_t slot, std::uint32_t code_word = 16) {
    std::vector<std::uint8_t> item(size);
    for (std::size_t i = 0; i < size; ++i) {
        // A different filler from patternImage, so record bytes that came from a reply show up
        // against the image. The head words are written over it afterwards.
        item[i] = static_cast<std::uint8_t>(i ^ 0xA5);
    }
    // Both words go in low byte first. The size checks let items too short for a whole head be
    // built: size 3 gets three code bytes and no slot byte.
    for (std::size_t i = 0; i < 4 && i < size; ++i) {
        item[i] = static_cast<std::uint8_t>(code_word >> (8 * i));
    }
    for (std::size_t i = 0; i < 4 && 4 + i < size; ++i) {
        item[4 + i] = static_cast<std::uint8_t>(slot >> (8 * i));
    }
    return item;
}

// ---- Commands -------------------------------------------------------------

TEST(SlotCommandTest, ReadIsTheCodeByteAlone) { EXPECT_EQ(buildSlotReadCommand(), std::vector<std::uint8_t>{16}); }

TEST(SlotCommandTest, WriteCarriesTheSlotRecordFromTheImage) {
    const auto image = patternImage(kMemoryImageSize);
    // 1 and 63 are the ends of the slot range. Slot 2 is the first with a non-zero offset, where
    // counting from 0 by mistake would fetch the wrong record.
    for (int slot : {1, 2, 40, 63}) {
        const auto command = buildSlotWriteCommand(image, slot);
        ASSERT_TRUE(command.has_value()) << slot;
        // 260 = 4 head bytes + 256 record bytes. This is an ASSERT because the lines below index
        // into the command.
        ASSERT_EQ(command->size(), 260u);
        EXPECT_EQ((*command)[0], 17);
        EXPECT_EQ((*command)[1], slot);
        EXPECT_EQ((*command)[2], 0);
        EXPECT_EQ((*command)[3], 0);
        // Slot 63 gives 62 * 256 = 15872, the start of the last record.
        const auto first = image.begin() + (slot - 1) * 256;
        EXPECT_TRUE(std::equal(command->begin() + 4, command->end(), first, first + 256)) << slot;
    }
}

// Clearing uses the same code byte 17 and the same length as a write; only the record differs,
// being all zeros.
TEST(SlotCommandTest, ClearIsSlotAndZeros) {
    const auto command = buildSlotClearCommand(7);
    ASSERT_TRUE(command.has_value());
    std::vector<std::uint8_t> expected(260, 0);
    expected[0] = 17;
    expected[1] = 7;
    EXPECT_EQ(*command, expected);
}

TEST(SlotCommandTest, SlotOutsideTheRangeBuildsNothing) {
    const auto image = patternImage(kMemoryImageSize);
    // 0 and 64 lie just outside the range. -1 and 256 do not fit the single slot byte (256 would
    // become 0), so the range has to be checked on the int before it is narrowed.
    for (int slot : {0, 64, -1, 256}) {
        EXPECT_FALSE(buildSlotWriteCommand(image, slot).has_value()) << slot;
        EXPECT_FALSE(buildSlotClearCommand(slot).has_value()) << slot;
    }
}

TEST(SlotCommandTest, WriteFromAShortFileSendsZerosItDoesNotCover) {
    const auto file = patternImage(300);  // slot 1 whole, 44 bytes of slot 2

    const auto slot1 = buildSlotWriteCommand(file, 1);
    ASSERT_TRUE(slot1.has_value());
    EXPECT_TRUE(std::equal(slot1->begin() + 4, slot1->end(), file.begin(), file.begin() + 256));

    // Slot 2 starts at file byte 256, so 44 bytes are left for it. They fill command bytes 4 to
    // 47, and the remaining 212 must be zero rather than read past the file.
    const auto slot2 = buildSlotWriteCommand(file, 2);
    ASSERT_TRUE(slot2.has_value());
    ASSERT_EQ(slot2->size(), 260u);
    EXPECT_TRUE(std::equal(slot2->begin() + 4, slot2->begin() + 48, file.begin() + 256, file.end()));
    EXPECT_TRUE(std::all_of(slot2->begin() + 48, slot2->end(), [](std::uint8_t b) { return b == 0; }));

    // Slot 3 would start at byte 512, beyond the 300 bytes. A command is still built, with the
    // slot number and a zero record: a short file is not an error here, only a bad slot number is.
    const auto slot3 = buildSlotWriteCommand(file, 3);
    ASSERT_TRUE(slot3.has_value());
    ASSERT_EQ(slot3->size(), 260u);
    EXPECT_EQ((*slot3)[1], 3);
    EXPECT_TRUE(std::all_of(slot3->begin() + 2, slot3->end(), [](std::uint8_t b) { return b == 0; }));

    // Even an empty file gives a full-length command.
    const auto fromEmpty = buildSlotWriteCommand({}, 63);
    ASSERT_TRUE(fromEmpty.has_value());
    EXPECT_EQ(fromEmpty->size(), 260u);
}

// The last record covers bytes 15872 to 16127; what follows in the 20000-byte file must not shift
// or enter it.
TEST(SlotCommandTest, WriteFromALongFileUsesOnlyTheSlotRecords) {
    const auto file = patternImage(20000);
    const auto command = buildSlotWriteCommand(file, 63);
    ASSERT_TRUE(command.has_value());
    EXPECT_TRUE(std::equal(command->begin() + 4, command->end(), file.begin() + 15872, file.begin() + 16128));
}

// ---- Slot reply -------------------------------------------------------------

TEST(DecodeSlotReplyTest, OnlyItemsOf264Or256BytesAreAccepted) {
    // Each item lives in a buffer of exactly its own size, so a read past it is caught.
    for (std::size_t size : {0u, 1u, 3u, 4u, 8u, 248u, 255u, 257u, 263u, 265u, 512u, 528u}) {
        // Sizes below 8 cannot hold both head words, 255, 257, 263 and 265 are the neighbours of
        // the accepted lengths, and 512 and 528 are twice those lengths. The slot number 5 is
        // valid throughout, so the length alone causes the rejection.
        const auto item = slotReplyItem(size, 5);
        const SlotReply reply = DecodeSlotReply(item);
        EXPECT_EQ(reply.m_outcome, SlotReplyOutcome::WrongLength) << size;
        EXPECT_EQ(reply.m_errorText, "Error on reading!") << size;
        EXPECT_TRUE(reply.m_progressText.empty()) << size;
    }
    for (std::size_t size : {264u, 256u}) {
        const auto item = slotReplyItem(size, 5);
        const SlotReply reply = DecodeSlotReply(item);
        EXPECT_EQ(reply.m_outcome, SlotReplyOutcome::Stored) << size;
        // The 8 head bytes are not counted: 264 leaves a whole record of 256 bytes, 256 leaves
        // only 248.
        EXPECT_EQ(reply.m_recordBytes, size - 8) << size;
        // Progress is the slot number times 256, here 5 * 256, and does not shrink for the shorter
        // item.
        EXPECT_EQ(reply.m_progressText, "1280") << size;
    }
}

TEST(DecodeSlotReplyTest, StoredReplyCarriesItsRecordAndProgress) {
    const auto item = slotReplyItem(264, 5, 0xABCDEF10);  // upper bytes of the code word are not read
    const SlotReply reply = DecodeSlotReply(item);
    ASSERT_EQ(reply.m_outcome, SlotReplyOutcome::Stored);
    EXPECT_EQ(reply.m_slot, 5u);
    // The form with four iterators also compares lengths, so m_record must hold exactly the 256
    // bytes after the head.
    EXPECT_TRUE(std::equal(reply.m_record.begin(), reply.m_record.end(), item.begin() + 8, item.end()));
    EXPECT_EQ(reply.m_progressText, "1280");
    EXPECT_TRUE(reply.m_errorText.empty());
}

TEST(DecodeSlotReplyTest, SlotNumbersAndTheirProgressTexts) {
    struct Case {
        std::uint32_t slot;
        SlotReplyOutcome outcome;
        std::string progress;
    };
    // The products need more than 32 bits: 0x01000001 * 256 is 4294967552, but cut to 32 bits it
    // would be 256, the text of slot 1. The "OK!" ending belongs to the last slot, 63, and not to
    // numbers beyond it.
    const std::vector<Case> cases{
        {1, SlotReplyOutcome::Stored, "256"},
        {62, SlotReplyOutcome::Stored, "15872"},
        {63, SlotReplyOutcome::Stored, "16128  OK!"},
        {0, SlotReplyOutcome::SlotOutOfRange, "0"},
        {64, SlotReplyOutcome::SlotOutOfRange, "16384"},
        {0x0100'0001, SlotReplyOutcome::SlotOutOfRange, "4294967552"},  // not slot 1 by its low byte
        {0xFFFF'FFFF, SlotReplyOutcome::SlotOutOfRange, "1099511627520"},
    };
    for (const auto& c : cases) {
        const auto item = slotReplyItem(264, c.slot);
        const SlotReply reply = DecodeSlotReply(item);
        EXPECT_EQ(reply.m_outcome, c.outcome) << c.slot;
        // The slot number is reported as received, also when it is out of range.
        EXPECT_EQ(reply.m_slot, c.slot);
        EXPECT_EQ(reply.m_progressText, c.progress) << c.slot;
        EXPECT_EQ(slotProgressText(c.slot), c.progress) << c.slot;
    }
}

// Gives each test a freshly patterned image to change and an untouched copy, from which the
// expected result is built.
class SlotImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_image = patternImage(kMemoryImageSize);
        m_before = m_image;
    }

    std::vector<std::uint8_t> m_image;
    std::vector<std::uint8_t> m_before;
};

TEST_F(SlotImageTest, StoredReplyLandsAtItsSlotOnly) {
    const auto item = slotReplyItem(264, 5);
    ASSERT_TRUE(storeSlotReply(m_image, DecodeSlotReply(item)));

    auto expected = m_before;
    // Slot 5 starts at 4 * 256 = 1024. Comparing the whole image afterwards also catches a write
    // into a neighbouring slot.
    std::copy(item.begin() + 8, item.end(), expected.begin() + 1024);
    EXPECT_EQ(m_image, expected);
}

TEST_F(SlotImageTest, RejectedRepliesStoreNothing) {
    // The temporary item lives until the full expression ends, so it is still there while the
    // reply is stored. The first two replies fail by slot number, the last two by length.
    EXPECT_FALSE(storeSlotReply(m_image, DecodeSlotReply(slotReplyItem(264, 0))));
    EXPECT_FALSE(storeSlotReply(m_image, DecodeSlotReply(slotReplyItem(264, 64))));
    EXPECT_FALSE(storeSlotReply(m_image, DecodeSlotReply(slotReplyItem(257, 5))));
    EXPECT_FALSE(storeSlotReply(m_image, DecodeSlotReply(slotReplyItem(248, 5))));
    EXPECT_EQ(m_image, m_before);
}

TEST_F(SlotImageTest, ShortReplyKeepsTheSlotsLastEightBytes) {
    // 256 bytes: the 248 record bytes that are there; bytes 248..255 of slot 5 stay.
    const auto item = slotReplyItem(256, 5);
    ASSERT_TRUE(storeSlotReply(m_image, DecodeSlotReply(item)));

    auto expected = m_before;
    // Copies 248 bytes, to 1024 through 1271; bytes 1272 to 1279 keep the old pattern.
    std::copy(item.begin() + 8, item.end(), expected.begin() + 1024);
    EXPECT_EQ(m_image, expected);
    EXPECT_TRUE(std::equal(m_image.begin() + 1024 + 248, m_image.begin() + 1280, m_before.begin() + 1024 + 248));
}

TEST_F(SlotImageTest, SizingForAReadKeepsHeldBytes) {
    std::vector<std::uint8_t> shortImage(m_before.begin(), m_before.begin() + 1000);
    sizeImageForRead(shortImage);
    ASSERT_EQ(shortImage.size(), kMemoryImageSize);
    EXPECT_TRUE(std::equal(shortImage.begin(), shortImage.begin() + 1000, m_before.begin()));
    EXPECT_TRUE(std::all_of(shortImage.begin() + 1000, shortImage.end(), [](std::uint8_t b) { return b == 0; }));

    // Pattern bytes depend only on their index, so cutting 20000 bytes to the image size must give
    // exactly m_before.
    auto longImage = patternImage(20000);
    sizeImageForRead(longImage);
    EXPECT_EQ(longImage, m_before);
}

TEST(SlotImageShortTest, StoreExtendsAShortImage) {
    std::vector<std::uint8_t> image;
    const auto item = slotReplyItem(264, 3);
    ASSERT_TRUE(storeSlotReply(image, DecodeSlotReply(item)));
    // The image grows only to the end of the stored slot, 3 * 256, not to full size. The skipped
    // slots 1 and 2 become zeros.
    ASSERT_EQ(image.size(), 768u);
    EXPECT_TRUE(std::all_of(image.begin(), image.begin() + 512, [](std::uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::equal(image.begin() + 512, image.end(), item.begin() + 8));
}

// ---- Memory files -----------------------------------------------------------

TEST(MemoryFileTest, RecordsAFileCovers) {
    const auto file = patternImage(1000);  // slots 1-3 whole, 232 bytes of slot 4

    for (int slot = 1; slot <= 3; ++slot) {
        const auto record = memoryFileRecord(file, slot);
        ASSERT_TRUE(record.has_value()) << slot;
        const auto first = file.begin() + (slot - 1) * 256;
        EXPECT_TRUE(std::equal(record->begin(), record->end(), first, first + 256)) << slot;
    }

    // Slot 4 starts at byte 768, leaving 232 bytes; the rest of its record is filled with zeros.
    const auto partial = memoryFileRecord(file, 4);
    ASSERT_TRUE(partial.has_value());
    EXPECT_TRUE(std::equal(partial->begin(), partial->begin() + 232, file.begin() + 768, file.end()));
    EXPECT_TRUE(std::all_of(partial->begin() + 232, partial->end(), [](std::uint8_t b) { return b == 0; }));

    // Slots 5 and 63 are valid but start past the file's end; 0 and 64 are no slots at all. Both
    // cases give no record, whereas buildSlotWriteCommand builds a zero record for an uncovered
    // slot.
    for (int slot : {5, 63, 0, 64}) {
        EXPECT_FALSE(memoryFileRecord(file, slot).has_value()) << slot;
    }

    const auto exact = patternImage(768);  // ends where slot 4 would start
    EXPECT_TRUE(memoryFileRecord(exact, 3).has_value());
    EXPECT_FALSE(memoryFileRecord(exact, 4).has_value());
    EXPECT_FALSE(memoryFileRecord({}, 1).has_value());
}

TEST(MemoryFileTest, RowsOfAShortFileClearUncoveredSlots) {
    std::vector<std::uint8_t> file(512, 0);  // slots 1 and 2, all zero
    // Byte 18 of slot 2's record; it must appear in that row's Name cell.
    file[256 + 18] = 'X';
    const auto rows = memoryFileRows(file, NumberSeparators{U',', U'.'});

    // A covered record of zeros still shows a frequency, unlike an uncovered slot. The text also
    // shows the order of the separators: decimal first, then grouping.
    EXPECT_EQ(rows[0][slotCellIndex(SlotColumn::Frequency)], "00.000.000,0");
    EXPECT_EQ(rows[1][slotCellIndex(SlotColumn::Name)], "X");
    for (std::size_t row = 2; row < kSlotCount; ++row) {
        for (const auto& cell : rows[row]) {
            // The cell must hold a text and that text must be empty; a cell without a value would
            // not pass.
            ASSERT_TRUE(cell.has_value()) << row;
            EXPECT_TRUE(cell->empty()) << row;
        }
    }
}

TEST(MemoryFileTest, RowsOfAFullFileMatchEachRecord) {
    const auto file = patternImage(kMemoryImageSize);
    const NumberSeparators separators{U'.', U','};
    const auto rows = memoryFileRows(file, separators);
    for (std::size_t n = 1; n <= kSlotCount; ++n) {
        const auto record = std::span(file).subspan((n - 1) * 256, 256);
        // Rows count from 0 and slots from 1, so record n belongs to row n - 1.
        EXPECT_EQ(rows[n - 1], ShowMemorySlot(record, separators)) << n;
    }
}

}  // namespace
}  // namespace qal
