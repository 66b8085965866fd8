// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/scan_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "display/pixel_codec.h"
#include "device_test_screen.h"

namespace qal {
namespace {

using namespace qal::sim;  // the simulated device's test screen

using Bytes = std::vector<std::uint8_t>;

// The screen is built on the first call and then shared by all the tests here, which only read it.
// The reference stays valid until the program ends.
const Bytes& testScreen() {
    static const Bytes screen = makeTestScreen();
    return screen;
}

std::uint8_t screenPixel(int x, int y) {
    return testScreen()[static_cast<std::size_t>(y) * kTestScreenWidth + static_cast<std::size_t>(x)];
}

// ---- requests ---------------------------------------------------------------------------

TEST(ScanRequest, BytesForAreas) {
    // A request is ten bytes: code 8, then X, Y, W and H as 16-bit values with the low byte first,
    // then a 0. Width 800 is 0x0320 and goes out as 0x20, 0x03; height 387 is 0x0183 and goes out
    // as 0x83, 0x01.
    const struct {
        ScanArea area;
        Bytes bytes;
    } cases[] = {
        {{0, 0, 800, 480}, {8, 0, 0, 0, 0, 0x20, 0x03, 0xE0, 0x01, 0}},
        {{0, 93, 520, 387}, {8, 0, 0, 93, 0, 0x08, 0x02, 0x83, 0x01, 0}},
        {{790, 470, 10, 10}, {8, 0x16, 0x03, 0xD6, 0x01, 10, 0, 10, 0, 0}},
        {{0, 0, 0, 0}, {8, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{-3, 70000, 1, 1}, {8, 0, 0, 0xFF, 0xFF, 1, 0, 1, 0, 0}},  // clamped into 16 bits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(buildScanRequest(c.area), c.bytes) << c.area.m_x << ',' << c.area.m_y;
    }
}

TEST(ScanRequest, DeviceSideParsesWhatIsSent) {
    const ScanArea area{12, 93, 648, 387};
    // All four values differ, and 648 and 387 need their high byte, so swapped fields or swapped
    // bytes would not survive the round trip.
    EXPECT_EQ(parseScanRequest(buildScanRequest(area)), area);

    // The parser takes exactly ten bytes starting with 8 and answers anything else with an empty
    // optional instead of a partly filled area.
    EXPECT_EQ(parseScanRequest(Bytes{}), std::nullopt);
    EXPECT_EQ(parseScanRequest(Bytes{8, 0, 0, 0, 0, 0, 0, 0, 0}), std::nullopt);        // 9 bytes
    EXPECT_EQ(parseScanRequest(Bytes{8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), std::nullopt);  // 11 bytes
    EXPECT_EQ(parseScanRequest(Bytes{9, 0, 0, 0, 0, 0, 0, 0, 0, 0}), std::nullopt);     // not code 8
}

TEST(ScanRequest, CancelAndAcknowledgementBytes) {
    EXPECT_EQ(buildScanCancelRequest(), Bytes{10});
    // An acknowledgement is one zero byte for each column, so a count of 0 gives an empty message.
    EXPECT_EQ(buildScanAcknowledgement(0), Bytes{});
    EXPECT_EQ(buildScanAcknowledgement(3), (Bytes{0, 0, 0}));
}

TEST(ScanRequest, ExpectedColumnLength) {
    // The length is the two index bytes plus one byte per row, rounded up to a multiple of 4. For
    // H 387 that is 389, rounded to 392; for H 478 it is 480 and needs no fill. A negative height
    // counts as 0 rows, which leaves the two index bytes rounded up to 4.
    const struct {
        int height;
        std::size_t length;
    } cases[] = {{480, 484}, {387, 392}, {1, 4}, {0, 4}, {2, 4}, {3, 8}, {6, 8}, {7, 12}, {478, 480}, {-5, 4}};
    for (const auto& c : cases) EXPECT_EQ(expectedColumnLength(c.height), c.length) << "H " << c.height;
}

// ---- replies ----------------------------------------------------------------------------

Bytes columnPayload(std::uint16_t index, std::size_t length, std::uint8_t fill = 0x55) {
    // The length must be at least 2, because the index is written over the first two bytes, low
    // byte first. Everything after it, rows and fill bytes alike, has the same value.
    Bytes payload(length, fill);
    payload[0] = static_cast<std::uint8_t>(index & 0xFF);
    payload[1] = static_cast<std::uint8_t>(index >> 8);
    return payload;
}

TEST(DecodeScanReply, Outcomes) {
    const ScanArea full{0, 0, 800, 480};
    const ScanArea oneRow{0, 0, 800, 1};
    struct Case {
        const char* name;
        Bytes payload;
        std::size_t expected_length;
        ScanArea area;
        ScanReplyKind kind;
        std::uint8_t status;
        std::uint32_t column_count;
        bool complete;
    };
    // A payload of 4 bytes is taken as a status before its length is compared with the expected
    // one: first byte 0 is a keep-alive, any other value ends the scan. A column needs the exact
    // expected length and an index below the area's present width. The index counts from the left
    // edge of the area, not of the screen, so the area at X 5 with one column is complete after
    // index 0. The column count is the index plus one.
    const std::vector<Case> cases = {
        {"keep-alive", {0, 9, 9, 9}, 484, full, ScanReplyKind::KeepAlive, 0, 0, false},
        {"end status", {3, 0, 0, 0}, 484, full, ScanReplyKind::EndStatus, 3, 0, false},
        {"first column", columnPayload(0, 484), 484, full, ScanReplyKind::Column, 0, 1, false},
        {"column 798", columnPayload(798, 484), 484, full, ScanReplyKind::Column, 0, 799, false},
        {"last column", columnPayload(799, 484), 484, full, ScanReplyKind::Column, 0, 800, true},
        {"last of a one-column area", columnPayload(0, 484), 484, {5, 0, 1, 480}, ScanReplyKind::Column, 0, 1, true},
        {"column index too large", columnPayload(800, 484), 484, full, ScanReplyKind::ColumnOutOfRange, 0, 0, false},
        {"width 0", columnPayload(0, 484), 484, {0, 0, 0, 480}, ScanReplyKind::ColumnOutOfRange, 0, 0, false},
        {"W shrunk during the scan",
         columnPayload(600, 484),
         484,
         {0, 0, 600, 480},
         ScanReplyKind::ColumnOutOfRange,
         0,
         0,
         false},
        {"one byte short", columnPayload(0, 483), 484, full, ScanReplyKind::LengthMismatch, 0, 0, false},
        {"one byte long", columnPayload(0, 485), 484, full, ScanReplyKind::LengthMismatch, 0, 0, false},
        // With fewer than 3 rows a column is 4 bytes long and reads as a status reply.
        {"H 1: column 0x0105 reads as status 5",
         {0x05, 0x01, 0x77, 0},
         4,
         oneRow,
         ScanReplyKind::EndStatus,
         5,
         0,
         false},
        {"H 1: column 0x0100 reads as keep-alive",
         {0x00, 0x01, 0x77, 0},
         4,
         oneRow,
         ScanReplyKind::KeepAlive,
         0,
         0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScanReplyOutcome outcome = DecodeScanReply(c.payload, c.expected_length, c.area);
        EXPECT_EQ(outcome.m_kind, c.kind);
        EXPECT_EQ(outcome.m_status, c.status);
        EXPECT_EQ(outcome.m_columnCount, c.column_count);
        EXPECT_EQ(outcome.m_scanComplete, c.complete);
        // Only an accepted column carries pixels, so a caller that ignores the kind has nothing to
        // draw.
        if (c.kind != ScanReplyKind::Column) {
            EXPECT_TRUE(outcome.m_pixels.empty());
        }
    }
}

TEST(DecodeScanReply, AcceptedColumnCarriesItsRows) {
    // Of the 392 bytes, 2 are the index and 387 are rows, which leaves 3 fill bytes. The bytes are
    // numbered by position so that they are not all alike.
    Bytes payload = columnPayload(0x0102, 392, 0);
    for (std::size_t i = 2; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i);
    const ScanReplyOutcome outcome = DecodeScanReply(payload, 392, ScanArea{0, 93, 520, 387});
    ASSERT_EQ(outcome.m_kind, ScanReplyKind::Column);
    EXPECT_EQ(outcome.m_columnIndex, 0x0102);
    EXPECT_EQ(outcome.m_columnCount, 0x0103u);
    // The pixels are a view into the payload, not a copy, so the payload has to outlive the
    // outcome.
    EXPECT_EQ(outcome.m_pixels.data(), payload.data() + 2);
    EXPECT_EQ(outcome.m_pixels.size(), 387u);  // the fill bytes are not rows
}

// Payloads shorter than a column head are judged by length alone. Each is a heap block of its
// exact size, so a read past it shows up under the address sanitizer.
TEST(DecodeScanReply, ShortPayloadsAreNeverRead) {
    // Size 4 is left out on purpose: it would be read as a status reply, here with status 1.
    for (std::size_t size : {0u, 1u, 2u, 3u, 5u}) {
        const Bytes payload(size, 0x01);
        EXPECT_EQ(DecodeScanReply(payload, 484, ScanArea{}).m_kind, ScanReplyKind::LengthMismatch) << size;
    }
    // Even an expected length that no scan start produces never makes a head-less reply a column.
    for (std::size_t size : {0u, 1u}) {
        const Bytes payload(size, 0x01);
        // Here the length does match the expected one, but without two bytes there is no column
        // index to read, so the reply still has to be refused.
        EXPECT_EQ(DecodeScanReply(payload, size, ScanArea{}).m_kind, ScanReplyKind::LengthMismatch) << size;
    }
}

TEST(DecodeScanReply, RowsNeverReachPastThePayload) {
    // The scan started with H 6 (E 8); the user has since changed H.
    const Bytes payload = columnPayload(3, 8);
    // The number of rows is the smaller of the present height and the 8 - 2 = 6 bytes behind the
    // index, and never below 0. A changed height does not turn the reply into a mismatch, because
    // the expected length was fixed when the scan started.
    const struct {
        int height_now;
        std::size_t rows;
    } cases[] = {{480, 6}, {7, 6}, {6, 6}, {3, 3}, {0, 0}, {-1, 0}};
    for (const auto& c : cases) {
        const ScanReplyOutcome outcome = DecodeScanReply(payload, 8, ScanArea{0, 0, 800, c.height_now});
        ASSERT_EQ(outcome.m_kind, ScanReplyKind::Column);
        EXPECT_EQ(outcome.m_pixels.size(), c.rows) << "H now " << c.height_now;
        EXPECT_LE(outcome.m_pixels.data() + outcome.m_pixels.size(), payload.data() + payload.size());
    }
}

TEST(ScanProgress, Positions) {
    // The positions follow count * 100 / (width - 1), rounded down and held at 100. With width
    // 800, count 8 gives 800 / 799 = 1 and count 798 gives 79800 / 799 = 99. Widths 1 and 0 have
    // no usable divisor and must give a full bar instead of a division by zero.
    const struct {
        std::uint32_t count;
        int width;
        int position;
    } cases[] = {
        {1, 800, 0},     {8, 800, 1}, {400, 800, 50}, {798, 800, 99}, {799, 800, 100},  // column 798 fills it
        {800, 800, 100},                                                                // held at the maximum
        {1, 3, 50},      {2, 3, 100}, {3, 3, 100},    {1, 2, 100},    {2, 2, 100},
        {1, 1, 100},  // a one-column area is complete after its column: full bar
        {0, 0, 100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scanProgressPosition(c.count, c.width, 100), c.position) << c.count << " of " << c.width;
    }
}

// ---- a whole scan -----------------------------------------------------------------------

// Plays the operation's part: applies each decoded reply to the column label and picture, and
// acknowledges after each receive pass.
class ScanSession : public ::testing::Test {
protected:
    // No device byte converts to this colour, since 0x12 is not one of the four red levels. A
    // frame pixel can therefore not be mistaken for a scanned one.
    static constexpr std::uint32_t kFrameColour = 0xFF123456u;

    void start(const ScanArea& area) {
        m_area = area;
        // The expected length is worked out once, from the height at the start, and deliver() uses
        // it for the whole scan. Only the visible part of the picture is filled; the rest keeps
        // what it had.
        m_expected = expectedColumnLength(area.m_height);
        fillPictureFrame(m_picture.view(), imageControlSize(area), kFrameColour);
        m_label = 0;
        m_acknowledged = 0;
        m_sent = 0;
        m_ended = false;
        m_complete = false;
        m_bestProgress = 0;
    }

    // Each kind of reply changes different state. A keep-alive sets only the label back to 0 and
    // leaves m_acknowledged alone, which is what keeps later acknowledgements right. A column is
    // painted, then sets the label, and ends the scan if it was the last one.
    ScanReplyKind deliver(std::span<const std::uint8_t> payload) {
        const ScanReplyOutcome outcome = DecodeScanReply(payload, m_expected, m_area);
        switch (outcome.m_kind) {
        case ScanReplyKind::KeepAlive: m_label = 0; break;
        case ScanReplyKind::Column:
            paintScanColumn(m_picture.view(), outcome.m_columnIndex, outcome.m_pixels);
            m_label = outcome.m_columnCount;
            // The maximum is kept because a repeated earlier column lowers the label and with it
            // the computed position.
            m_bestProgress = std::max(m_bestProgress, scanProgressPosition(m_label, m_area.m_width, 100));
            m_complete = outcome.m_scanComplete;
            m_ended = outcome.m_scanComplete;
            break;
        // These three end the scan without touching the picture, the label or m_complete, so
        // m_ended without m_complete means the scan broke off.
        case ScanReplyKind::EndStatus:
        case ScanReplyKind::LengthMismatch:
        case ScanReplyKind::ColumnOutOfRange: m_ended = true; break;
        }
        return outcome.m_kind;
    }

    void column(std::uint16_t index) {
        // The payload comes from the simulated device's own builder, so whole scans run both sides
        // of the protocol against each other. The index is relative to m_area.
        const Bytes payload = buildScanColumnPayload(testScreen(), kTestScreenWidth, kTestScreenHeight, m_area, index);
        // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
        ASSERT_EQ(deliver(payload), ScanReplyKind::Column);
    }

    void keepAlive() { ASSERT_EQ(deliver(buildScanStatusPayload(0)), ScanReplyKind::KeepAlive); }

    // The acknowledgement after a receive pass: how many zero bytes go out.
    std::uint32_t acknowledge() {
        // The bytes to send are the label minus the count already acknowledged, or none if the
        // label is not ahead, in which case the count stays as it was. Label 10 with 4
        // acknowledged sends 6; label 4 with 5 acknowledged sends 0 and keeps 5. Storing the
        // returned count is what prevents a column from being acknowledged twice.
        const ScanAcknowledgement ack = nextScanAcknowledgement(m_label, m_acknowledged);
        m_acknowledged = ack.m_acknowledgedCount;
        m_sent += ack.m_zeroBytes;
        return ack.m_zeroBytes;
    }

    // Every area pixel shows the screen's pixel; every other visible pixel the frame colour.
    void expectPictureShowsScreen() const {
        const PictureSize visible = imageControlSize(m_area);
        for (int y = 0; y < visible.m_height; ++y) {
            for (int x = 0; x < visible.m_width; ++x) {
                // The area starts five pixels in from the left and top of the control, so picture
                // (5, 5) is area pixel (0, 0), and negative values here belong to the frame.
                const int c = x - 5;
                const int r = y - 5;
                const bool inArea = c >= 0 && r >= 0 && c < m_area.m_width && r < m_area.m_height;
                const std::uint32_t expected =
                    inArea ? devicePixelToRgb32(screenPixel(m_area.m_x + c, m_area.m_y + r)) : kFrameColour;
                ASSERT_EQ(m_picture.pixel(x, y), expected) << x << ',' << y;
            }
        }
    }

    ScanArea m_area;
    std::size_t m_expected = 0;
    ScanPicture m_picture;
    std::uint32_t m_label = 0;
    std::uint32_t m_acknowledged = 0;
    std::uint32_t m_sent = 0;
    bool m_ended = false;
    bool m_complete = false;
    int m_bestProgress = 0;
};

TEST_F(ScanSession, FirstPassWithColumnZeroSendsOneByte) {
    start(ScanArea{});
    column(0);
    EXPECT_EQ(acknowledge(), 1u);
    EXPECT_EQ(acknowledge(), 0u);  // nothing new: nothing sent
}

TEST_F(ScanSession, ThreeColumnsInOnePassSendThreeBytes) {
    start(ScanArea{});
    for (std::uint16_t c = 0; c < 4; ++c) column(c);
    EXPECT_EQ(acknowledge(), 4u);
    column(4);
    column(5);
    column(6);
    EXPECT_EQ(m_label, 7u);
    EXPECT_EQ(acknowledge(), 3u);
}

TEST_F(ScanSession, JumpingColumnIndexSendsItsAdvance) {
    start(ScanArea{});
    for (std::uint16_t c = 0; c < 4; ++c) column(c);
    EXPECT_EQ(acknowledge(), 4u);
    // Index 9 makes the label 10, so 10 - 4 = 6 bytes go out: the skipped columns 4 to 8 are
    // acknowledged along with column 9.
    column(9);
    EXPECT_EQ(acknowledge(), 6u);
}

TEST_F(ScanSession, KeepAliveBeforeTheFirstColumnSendsNothing) {
    start(ScanArea{});
    keepAlive();
    EXPECT_EQ(acknowledge(), 0u);
    column(0);
    EXPECT_EQ(acknowledge(), 1u);
}

TEST_F(ScanSession, KeepAliveAfterColumnsNeitherAcknowledgesNorResetsTheCount) {
    start(ScanArea{});
    for (std::uint16_t c = 0; c < 5; ++c) column(c);
    EXPECT_EQ(acknowledge(), 5u);
    keepAlive();
    EXPECT_EQ(m_label, 0u);  // the label shows "0" again
    EXPECT_EQ(acknowledge(), 0u);
    EXPECT_EQ(m_acknowledged, 5u);
    column(5);
    EXPECT_EQ(acknowledge(), 1u);  // column 5 only, not columns 0..5 again
    // A keep-alive between a column and its acknowledgement loses nothing either.
    column(6);
    keepAlive();
    EXPECT_EQ(acknowledge(), 0u);
    // The label becomes 8 while 6 columns are acknowledged, so this pass also covers column 6,
    // whose label was wiped by the keep-alive. The total is 5 + 1 + 2 = 8.
    column(7);
    EXPECT_EQ(acknowledge(), 2u);
    EXPECT_EQ(m_sent, 8u);
}

TEST_F(ScanSession, RepeatedColumnIsNotAcknowledgedTwice) {
    start(ScanArea{});
    for (std::uint16_t c = 0; c < 5; ++c) column(c);
    EXPECT_EQ(acknowledge(), 5u);
    // The repeat moves the label back to 4, below the 5 already acknowledged. That count must not
    // follow it down, or column 5 would send 2 bytes instead of 1.
    column(3);
    EXPECT_EQ(acknowledge(), 0u);
    column(5);
    EXPECT_EQ(acknowledge(), 1u);
}

TEST_F(ScanSession, FullWvgaScanCopiesTheScreen) {
    start(ScanArea{});
    // Passes of one to three columns, with a keep-alive now and then.
    std::uint16_t next = 0;
    int pass = 0;
    while (!m_ended) {
        const int columns = 1 + pass % 3;
        for (int i = 0; i < columns && next < 800; ++i) column(next++);
        // A keep-alive in the last pass would set the label to 0 before acknowledge() and leave
        // the final columns unsent. It does not happen with these numbers: passes 0 to 399 deliver
        // 799 columns, pass 400 delivers the last one, and 400 % 7 is 1. Check this again when
        // changing the pattern.
        if (pass % 7 == 3) keepAlive();
        acknowledge();
        ++pass;
        // If the last column failed to end the scan, no columns would be left to deliver and the
        // loop would run on forever; this limit stops it.
        ASSERT_LE(pass, 800);
    }
    EXPECT_TRUE(m_complete);
    EXPECT_EQ(next, 800);
    EXPECT_EQ(m_sent, 800u);  // every column acknowledged exactly once
    EXPECT_EQ(m_bestProgress, 100);
    expectPictureShowsScreen();
}

TEST_F(ScanSession, DiagramVgaScanLandsAtTheFrameOffset) {
    start(applyScanPreset(ScanArea{}, ScanPreset::DiagramVga));
    // The height is 387, so 389 bytes are rounded up to 392, and the three fill bytes of each
    // column must not appear in the picture below row 386.
    ASSERT_EQ(m_expected, 392u);
    for (std::uint16_t c = 0; c < 520; ++c) {
        column(c);
        acknowledge();
    }
    EXPECT_TRUE(m_complete);
    EXPECT_EQ(m_sent, 520u);
    expectPictureShowsScreen();
    // Outside the visible control the picture keeps what it had (black from the start).
    EXPECT_EQ(m_picture.pixel(600, 50), kRgb32Black);
    EXPECT_EQ(m_picture.pixel(50, 450), kRgb32Black);
}

TEST_F(ScanSession, MismatchEndsTheScanWithoutDrawing) {
    start(ScanArea{0, 0, 800, 480});
    column(0);
    // Picture (6, 5) is where row 0 of column 1 would land. It still has the frame colour, and the
    // bad payload is filled with 0xFF, so drawing it would turn this pixel white.
    const std::uint32_t before = m_picture.pixel(6, 5);
    // 480 bytes would hold all rows of a 478-row area, but this scan expects 484.
    Bytes shortColumn = columnPayload(1, 480, 0xFF);
    EXPECT_EQ(deliver(shortColumn), ScanReplyKind::LengthMismatch);
    EXPECT_TRUE(m_ended);
    EXPECT_EQ(m_picture.pixel(6, 5), before);
    EXPECT_EQ(m_label, 1u);
}

// ---- painting ---------------------------------------------------------------------------

TEST(PaintScanColumn, PixelsGoToColumnPlusFiveRowPlusFive) {
    ScanPicture picture;
    fillPictureFrame(picture.view(), PictureSize{810, 490}, 0xFF00FF00u);
    // Pure red, pure blue and white, so both the order of the rows and the colour conversion can
    // be checked. Column 7 lands at x 12.
    const Bytes pixels{0x03, 0xE0, 0xFF};
    EXPECT_EQ(paintScanColumn(picture.view(), 7, pixels), 3u);
    EXPECT_EQ(picture.pixel(12, 5), 0xFFFF0000u);
    EXPECT_EQ(picture.pixel(12, 6), 0xFF0000FFu);
    EXPECT_EQ(picture.pixel(12, 7), 0xFFFFFFFFu);
    // The direct neighbours on all four sides must still have the green of the frame.
    for (const auto& [x, y] : {std::pair{11, 5}, {13, 5}, {12, 4}, {12, 8}}) {
        EXPECT_EQ(picture.pixel(x, y), 0xFF00FF00u) << x << ',' << y;
    }
}

TEST(PaintScanColumn, NeverPaintsPastThePayload) {
    // The reply sits in a larger receive buffer; what follows it must not be drawn, whatever
    // H says by now.
    Bytes buffer(64, 0xAA);
    // The reply has 8 bytes: the index and six red rows. Converted 0xAA bytes would not be red, so
    // they would be noticed if drawn.
    const Bytes head = columnPayload(2, 8, 0x03);
    std::copy(head.begin(), head.end(), buffer.begin());
    const std::span<const std::uint8_t> payload(buffer.data(), 8);

    ScanPicture picture;
    const ScanReplyOutcome outcome = DecodeScanReply(payload, 8, ScanArea{0, 0, 800, 480});
    ASSERT_EQ(outcome.m_kind, ScanReplyKind::Column);
    EXPECT_EQ(paintScanColumn(picture.view(), outcome.m_columnIndex, outcome.m_pixels), 6u);
    for (int r = 0; r < 6; ++r) EXPECT_EQ(picture.pixel(7, r + 5), 0xFFFF0000u) << r;
    // This is where a seventh row would go. The picture was never filled, so it must still be
    // black.
    EXPECT_EQ(picture.pixel(7, 11), kRgb32Black);
}

TEST(PaintScanColumn, StaysInsideThePicture) {
    ScanPicture picture;
    const Bytes tall(600, 0xFF);
    EXPECT_EQ(paintScanColumn(picture.view(), 0, tall), 485u);  // rows 5..489
    // Column 804 lands at x 809, the last one in the picture.
    EXPECT_EQ(paintScanColumn(picture.view(), 804, tall), 485u);
    EXPECT_EQ(paintScanColumn(picture.view(), 805, tall), 0u);  // x 810 is outside
    // Adding 5 to this index in 32 bits would wrap round to 4, which is inside the picture. The
    // range check must not be fooled by the overflow.
    EXPECT_EQ(paintScanColumn(picture.view(), 0xFFFFFFFFu, tall), 0u);
}

TEST(PaintScanColumn, HonoursStrideAndAShortBuffer) {
    // A 20 x 10 view with rows 32 pixels apart, as a padded image might have.
    std::vector<std::uint32_t> pixels(32 * 10, 0);
    // The last value is the distance between rows in pixels, so pixel (x, y) is found at y * 32 +
    // x. Column 1 lands at x 6, and its rows at y 5, 6 and 7.
    const PictureView view{pixels, 20, 10, 32};
    const Bytes column{0x03, 0x03, 0x03};
    EXPECT_EQ(paintScanColumn(view, 1, column), 3u);
    EXPECT_EQ(pixels[5 * 32 + 6], 0xFFFF0000u);
    EXPECT_EQ(pixels[7 * 32 + 6], 0xFFFF0000u);
    // Exactly three red pixels in the whole buffer, padding included, rules out stray writes
    // elsewhere.
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xFFFF0000u), 3);

    // A view claiming more rows than its span holds: writes past the span are skipped.
    std::vector<std::uint32_t> small(32 * 6, 0);
    const PictureView shortView{small, 20, 10, 32};
    const Bytes longColumn(5, 0x03);
    EXPECT_EQ(paintScanColumn(shortView, 1, longColumn), 1u);  // only row 0 (y 5) fits
}

TEST(FillPictureFrame, FillsTheVisibleControlOnly) {
    ScanPicture picture;
    // The control for Full VGA is 650 x 490, so (649, 489) is its last pixel and x 650 is the
    // first one outside.
    const PictureSize fullVga = imageControlSize(applyScanPreset(ScanArea{}, ScanPreset::FullVga));
    fillPictureFrame(picture.view(), fullVga, 0xFFFF0000u);
    EXPECT_EQ(picture.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(picture.pixel(649, 489), 0xFFFF0000u);
    EXPECT_EQ(picture.pixel(650, 0), kRgb32Black);  // beyond the control: kept
    EXPECT_EQ(picture.pixel(809, 489), kRgb32Black);

    fillPictureFrame(picture.view(), PictureSize{5000, 5000}, 0xFF0000FFu);  // limited to the picture
    EXPECT_TRUE(std::all_of(picture.pixels().begin(), picture.pixels().end(),
                            [](std::uint32_t p) { return p == 0xFF0000FFu; }));
    // A negative width must count as empty. Converted to an unsigned type it would become huge
    // and, cut to the picture, could fill everything.
    fillPictureFrame(picture.view(), PictureSize{-1, 10}, 0xFFFFFFFFu);  // nothing
    EXPECT_EQ(picture.pixel(0, 0), 0xFF0000FFu);
}

// ---- the simulated device's side ---------------------------------------------------------

TEST(ScanColumnPayload, LayoutAndPixelsOutsideTheScreen) {
    // Column 1 is at x 799, the last one on the screen, and its five rows are y 477 to 481. Two
    // index bytes and five rows make 7 bytes, rounded up to 8. Bytes 2 to 4 hold real pixels,
    // bytes 5 and 6 are rows below the screen, and byte 7 is fill.
    const ScanArea area{798, 477, 10, 5};  // reaches past the right and bottom edges
    const Bytes payload = buildScanColumnPayload(testScreen(), kTestScreenWidth, kTestScreenHeight, area, 1);
    ASSERT_EQ(payload.size(), 8u);
    EXPECT_EQ(payload[0], 1);
    EXPECT_EQ(payload[1], 0);
    EXPECT_EQ(payload[2], screenPixel(799, 477));
    EXPECT_EQ(payload[4], screenPixel(799, 479));
    EXPECT_EQ(payload[5], 0);  // row 480 is off the screen
    EXPECT_EQ(payload[7], 0);  // fill
    // Column 2 would be at x 800, so every row is 0. The reply still has its index, which is why
    // the check starts at the third byte.
    const Bytes offScreen = buildScanColumnPayload(testScreen(), kTestScreenWidth, kTestScreenHeight, area, 2);
    EXPECT_TRUE(std::all_of(offScreen.begin() + 2, offScreen.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(buildScanStatusPayload(7), (Bytes{7, 0, 0, 0}));
}

TEST(TestScreen, SizeFrameBarsAndText) {
    const Bytes& screen = testScreen();
    ASSERT_EQ(screen.size(), 800u * 480u);
    EXPECT_EQ(makeTestScreen(), screen);  // always the same picture

    for (int x = 0; x < 800; ++x) {
        ASSERT_EQ(screenPixel(x, 0), 0xFF) << x;
        ASSERT_EQ(screenPixel(x, 479), 0xFF) << x;
    }
    for (int y = 0; y < 480; ++y) {
        ASSERT_EQ(screenPixel(0, y), 0xFF) << y;
        ASSERT_EQ(screenPixel(799, y), 0xFF) << y;
    }

    // The bars show every device byte once, in rising order from the left, so a full scan
    // exercises the whole palette. They are sampled halfway down, away from their upper and lower
    // edges, and the set confirms that no value is missing.
    std::set<std::uint8_t> barValues;
    for (int x = kTestBarsLeft; x < kTestBarsLeft + 256 * kTestBarWidth; ++x) {
        const std::uint8_t value = screenPixel(x, kTestBarsTop + kTestBarsHeight / 2);
        EXPECT_EQ(value, (x - kTestBarsLeft) / kTestBarWidth);
        barValues.insert(value);
    }
    EXPECT_EQ(barValues.size(), 256u);

    // The corner markers tell the orientation apart.
    EXPECT_EQ(devicePixelToRgb(screenPixel(5, 5)), (RgbColor{255, 0, 0}));
    EXPECT_EQ(devicePixelToRgb(screenPixel(794, 5)), (RgbColor{0, 255, 0}));
    EXPECT_EQ(devicePixelToRgb(screenPixel(5, 474)), (RgbColor{0, 0, 255}));

    // The title's first letter at (16, 264), scale 3.
    const auto glyph = testFontGlyph('Q');
    for (int row = 0; row < kTestFontHeight; ++row) {
        for (int column = 0; column < kTestFontWidth; ++column) {
            // Each glyph row is one value whose bit 4 is the leftmost column, so column 0 shifts
            // by 4 and column 4 by 0.
            const bool set = (glyph[static_cast<std::size_t>(row)] >> (4 - column)) & 1;
            // Each font pixel becomes a 3 x 3 block, and the + 1 samples its centre. Font column 2
            // is read at x 16 + 6 + 1 = 23.
            EXPECT_EQ(screenPixel(16 + column * 3 + 1, 264 + row * 3 + 1), set ? 0xFF : 0x00) << row << ',' << column;
        }
    }
}

TEST(TestScreen, TextIsClippedAndUnknownCharactersAreBoxes) {
    Bytes small(10 * 10, 0);
    // Starting at (6, 6) leaves only a 4 x 4 corner of the buffer for the letter. The rest has to
    // be dropped and must not run on into the next row or past the end.
    drawTestText(small, 10, 10, 6, 6, "W", 0x1C, 1);  // runs off the right and bottom edges
    EXPECT_EQ(small[6 * 10 + 6], 0x1C);
    // Neither character has a shape of its own, so both get the same box. Lower case shares the
    // capitals' glyphs, while the letter O and the digit 0 must stay different to be readable.
    EXPECT_EQ(testFontGlyph('?'), testFontGlyph('\x01'));
    EXPECT_EQ(testFontGlyph('a'), testFontGlyph('A'));
    EXPECT_NE(testFontGlyph('O'), testFontGlyph('0'));
}

}  // namespace
}  // namespace qal
