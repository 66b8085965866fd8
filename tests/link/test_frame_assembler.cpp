// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/frame_assembler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace qal {
namespace {

using Step = FrameAssembler::Step;

// Fills the assembler the way a socket read does: bytes go to writePointer(), then commit() makes
// them count, so a second call appends to the first. The copy is not checked, and the caller must
// stay within room().
void put(FrameAssembler& assembler, const std::vector<std::uint8_t>& bytes) {
    std::memcpy(assembler.writePointer(), bytes.data(), bytes.size());
    assembler.commit(static_cast<int>(bytes.size()));
}

// Builds a frame with its length low byte first, 14360 becoming 0x18, 0x38. At least two bytes are
// made, so that a length of 0 still has its field.
std::vector<std::uint8_t> frameOf(int length) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(length, 2)), 0xAB);
    bytes[0] = static_cast<std::uint8_t>(length & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(length >> 8);
    return bytes;
}

TEST(FrameAssembler, LengthFieldBoundaries) {
    struct Case {
        const char* name;
        int lengthField;
        Step expected;
        int payload;
    };
    const Case cases[] = {
        {"empty payload", 4, Step::Frame, 0},
        {"one item", 8, Step::Frame, 4},
        {"at the frame limit", 14360, Step::Frame, 14356},
        {"one above the limit", 14361, Step::Broken, 0},
        {"largest field", 0xFFFF, Step::Broken, 0},
        {"below the head", 3, Step::Broken, 0},
        {"zero", 0, Step::Broken, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameAssembler assembler;
        auto bytes = frameOf(c.lengthField);
        // Lengths above the limit are cut to what the buffer can hold; the field alone must make
        // next() answer Broken.
        bytes.resize(std::min<std::size_t>(bytes.size(), kFrameLimit));
        put(assembler, bytes);
        EXPECT_EQ(assembler.next(), c.expected);
        if (c.expected == Step::Frame) {
            EXPECT_EQ(static_cast<int>(assembler.payload().size()), c.payload);
            // The payload is a view into the assembler's own buffer, just past the 4-byte head,
            // not a copy.
            EXPECT_EQ(assembler.payload().data(), assembler.data() + 4);
            // True means that no bytes are left behind the frame.
            EXPECT_TRUE(assembler.consume());
        }
    }
}

TEST(FrameAssembler, LoneFirstByteWaitsForTheSecond) {
    FrameAssembler assembler;
    put(assembler, {8});
    EXPECT_EQ(assembler.next(), Step::NeedMore);
    EXPECT_EQ(assembler.frameLength(), 0);  // the length field is not read from one byte
    // Seven more bytes complete the 8 that the field announces.
    put(assembler, {0, 0, 0, 85, 0, 0, 0});
    EXPECT_EQ(assembler.next(), Step::Frame);
    EXPECT_EQ(assembler.frameLength(), 8);
}

TEST(FrameAssembler, FrameFollowedByTheHeadOfAnotherMovesTheHeadToTheFront) {
    FrameAssembler assembler;
    // Eleven bytes: a whole frame of 8 and the first 3 of another. consume() returns false because
    // of those 3, and the 5 bytes put later complete them.
    put(assembler, {8, 0, 0, 0, 85, 0, 0, 0, 8, 0, 9});
    ASSERT_EQ(assembler.next(), Step::Frame);
    EXPECT_FALSE(assembler.consume());
    EXPECT_EQ(assembler.receivedLength(), 3);
    EXPECT_EQ(assembler.data()[2], 9);
    EXPECT_EQ(assembler.next(), Step::NeedMore);
    put(assembler, {0, 90, 0, 0, 0});
    ASSERT_EQ(assembler.next(), Step::Frame);
    EXPECT_EQ(assembler.payload()[0], 90);
    EXPECT_TRUE(assembler.consume());
}

TEST(FrameAssembler, ReadsNeverFillBeyondTheFrameLimit) {
    FrameAssembler assembler;
    EXPECT_EQ(assembler.room(), kFrameLimit);
    put(assembler, std::vector<std::uint8_t>(100, 0));
    EXPECT_EQ(assembler.room(), kFrameLimit - 100);
    assembler.commit(-1);  // a failed read adds nothing
    EXPECT_EQ(assembler.receivedLength(), 100);
    // The count stops at the limit instead of reaching 100 plus three times the limit.
    assembler.commit(kFrameLimit * 3);
    EXPECT_EQ(assembler.receivedLength(), kFrameLimit);
}

TEST(FrameAssembler, ConsumeAfterANestedResetEndsTheExchange) {
    FrameAssembler assembler;
    put(assembler, {8, 0, 0, 0, 85, 0, 0, 0, 8, 0});
    ASSERT_EQ(assembler.next(), Step::Frame);
    // The reset also drops the 2 bytes of the following frame. consume() must then not shift the
    // buffer by the old frame's 8 bytes, since nothing is held any more.
    assembler.reset();  // a nested exchange started while the frame was decoded
    EXPECT_TRUE(assembler.consume());
    EXPECT_EQ(assembler.receivedLength(), 0);
}

}  // namespace
}  // namespace qal
