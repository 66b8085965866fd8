// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/frame_assembler.h"

#include "link/byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace qal {
namespace {

using Step = FrameAssembler::Step;

// Stands in for a socket read: the bytes go to the assembler's write pointer, then commit() counts
// them in. Nothing here compares the size with room(), so a caller must keep its bytes within it.
void put(FrameAssembler& assembler, const std::vector<std::uint8_t>& bytes) {
    std::memcpy(assembler.writePointer(), bytes.data(), bytes.size());
    assembler.commit(static_cast<int>(bytes.size()));
}

std::vector<std::uint8_t> frameOf(int length) {
    // At least two bytes, so that both length bytes exist even for a field of 0. frameOf(3) gives
    // 03 00 AB.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(length, 2)), 0xAB);
    // The length goes in low byte first: 14360 is 0x3818, so the frame starts with 18 38.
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
    // The length field counts the four head bytes too, so a payload is the field less 4: 14360
    // leaves 14356, and a field below 4 cannot be a frame.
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
        // A field of 0xFFFF would make 65535 bytes, more than the assembler has room for. The cut
        // keeps the copy in put() within the buffer, and next() must judge such a frame by its
        // length field.
        bytes.resize(std::min<std::size_t>(bytes.size(), kFrameLimit));
        put(assembler, bytes);
        EXPECT_EQ(assembler.next(), c.expected);
        if (c.expected == Step::Frame) {
            EXPECT_EQ(static_cast<int>(assembler.payload().size()), c.payload);
            // The payload is a view into the assembler's own buffer just behind the head, not a
            // copy, so it has to be read before consume() moves the bytes that follow.
            EXPECT_EQ(assembler.payload().data(), assembler.data() + 4);
            // True says that nothing is left behind the frame taken.
            EXPECT_TRUE(assembler.consume());
        }
    }
}

TEST(FrameAssembler, LoneFirstByteWaitsForTheSecond) {
    FrameAssembler assembler;
    put(assembler, {8});
    EXPECT_EQ(assembler.next(), Step::NeedMore);
    EXPECT_EQ(assembler.frameLength(), 0);  // the length field is not read from one byte
    // These seven bytes complete 08 00 00 00 55 00 00 00, a frame of 8 with the word 85 as its
    // payload.
    put(assembler, {0, 0, 0, 85, 0, 0, 0});
    EXPECT_EQ(assembler.next(), Step::Frame);
    EXPECT_EQ(assembler.frameLength(), 8);
}

TEST(FrameAssembler, FrameFollowedByTheHeadOfAnotherMovesTheHeadToTheFront) {
    FrameAssembler assembler;
    put(assembler, {8, 0, 0, 0, 85, 0, 0, 0, 8, 0, 9});
    ASSERT_EQ(assembler.next(), Step::Frame);
    // Eleven bytes less the frame's eight leave three, so the exchange goes on.
    EXPECT_FALSE(assembler.consume());
    EXPECT_EQ(assembler.receivedLength(), 3);
    // The 9 stood at offset 10 and is now at 2: the rest moved down by the eight bytes consumed.
    EXPECT_EQ(assembler.data()[2], 9);
    EXPECT_EQ(assembler.next(), Step::NeedMore);
    // The second frame is now 08 00 09 00 5A 00 00 00. The 9 in the head's third byte does not
    // change the length, and the payload starts with 90 as before.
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
    // A count beyond the room is cut to it: 100 bytes plus three times the limit end at the limit.
    assembler.commit(kFrameLimit * 3);
    EXPECT_EQ(assembler.receivedLength(), kFrameLimit);
}

TEST(FrameAssembler, ConsumeAfterANestedResetEndsTheExchange) {
    FrameAssembler assembler;
    // Without the reset, consume() would find the two bytes behind the frame and return false.
    put(assembler, {8, 0, 0, 0, 85, 0, 0, 0, 8, 0});
    ASSERT_EQ(assembler.next(), Step::Frame);
    assembler.reset();  // a nested exchange started while the frame was decoded
    EXPECT_TRUE(assembler.consume());
    EXPECT_EQ(assembler.receivedLength(), 0);
}

// The 24-bit samples: zero- and sign-extension at the edges of the range; a store keeps to
// its three bytes.
TEST(ByteOrder, TwentyFourBitValues) {
    struct Case {
        std::array<std::uint8_t, 3> bytes;
        std::uint32_t unsignedValue;
        std::int32_t signedValue;
    };
    // Low byte first. From 0x800000 on the signed value is the unsigned one less 0x1000000, so
    // 0xFFFFFF reads as -1.
    const Case cases[] = {
        {{0x00, 0x00, 0x00}, 0x000000, 0},       {{0x56, 0x34, 0x12}, 0x123456, 0x123456},
        {{0xFF, 0xFF, 0x7F}, 0x7FFFFF, 8388607}, {{0x00, 0x00, 0x80}, 0x800000, -8388608},
        {{0xFF, 0xFF, 0xFF}, 0xFFFFFF, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unsignedValue);
        EXPECT_EQ(le::load24(c.bytes.data()), c.unsignedValue);
        EXPECT_EQ(le::loadSigned24(c.bytes.data()), c.signedValue);
        std::array<std::uint8_t, 4> stored{0, 0, 0, 0xA5};
        // The cast of -1 gives 0xFFFFFFFF; the store takes its low three bytes, and the 0xA5
        // behind them shows an overrun.
        le::store24(stored.data(), static_cast<std::uint32_t>(c.signedValue));
        EXPECT_EQ((std::array<std::uint8_t, 3>{stored[0], stored[1], stored[2]}), c.bytes);
        EXPECT_EQ(stored[3], 0xA5);
    }
}

TEST(ByteOrder, SixtyFourBitValues) {
    struct Case {
        std::array<std::uint8_t, 8> bytes;
        std::uint64_t value;
    };
    // The middle two values lie on either side of bit 32, where a sign-extended low half or
    // swapped halves would show.
    const Case cases[] = {
        {{0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}, 0x0102030405060708u},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}, 0xFFFFFFFFu},
        {{0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}, 0x100000000u},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}, 0x8000000000000000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(le::load64(c.bytes.data()), c.value);
        EXPECT_EQ(le::load64(c.bytes, 0), c.value);
        std::array<std::uint8_t, 8> stored{};
        le::store64(stored.data(), c.value);
        EXPECT_EQ(stored, c.bytes);
    }
}

TEST(ByteOrder, AppendsAddTheValueAfterWhatIsThere) {
    // The byte already there must stay in front of the 2 + 4 + 8 appended ones.
    std::vector<std::uint8_t> out{0xAA};
    le::append16(out, 0x1BEEF);  // only the low 16 bits
    le::append32(out, 0xFFFFFFFFu);
    le::append64(out, 0x8000000000000001u);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0xAA, 0xEF, 0xBE, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00,
                                              0x00, 0x00, 0x80}));
}

}  // namespace
}  // namespace qal
