// SPDX-License-Identifier: GPL-3.0-or-later
#include "device_test_screen.h"

#include <string>

namespace qal::sim {

namespace {

using Glyph = std::array<std::uint8_t, kTestFontHeight>;

// Pixel bytes are 3-3-2 with blue in the high bits and red in the low two, so 0x03 is full red,
// not blue. The mixed colours are ORs of the primaries: yellow 0x1F is 0x1C | 0x03, magenta 0xE3
// is 0xE0 | 0x03.
constexpr std::uint8_t kBlack = 0x00;
constexpr std::uint8_t kWhite = 0xFF;
constexpr std::uint8_t kRed = 0x03;
constexpr std::uint8_t kGreen = 0x1C;
constexpr std::uint8_t kBlue = 0xE0;
constexpr std::uint8_t kYellow = 0x1F;
constexpr std::uint8_t kCyan = 0xFC;
constexpr std::uint8_t kMagenta = 0xE3;
constexpr std::uint8_t kGrey = 0x6D;

// Fallback for characters without a glyph: 0x1F lights all five columns, 0x11 just the two outer
// ones, which gives a hollow box.
constexpr Glyph kBoxGlyph{0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F};

// Indexed by character - '0', so the order of the rows must stay. Only the low five bits of each
// byte count: 0x04 lights the middle column.
constexpr std::array<Glyph, 10> kDigitGlyphs{{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
}};

// Indexed by letter - 'A'. There are no lower case shapes; testFontGlyph folds the case before it
// looks here.
constexpr std::array<Glyph, 26> kLetterGlyphs{{
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // A
    {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},  // B
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E},  // C
    {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C},  // D
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F},  // E
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},  // F
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F},  // G
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // H
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},  // I
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C},  // J
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11},  // K
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},  // L
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11},  // M
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11},  // N
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // O
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},  // P
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D},  // Q
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},  // R
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E},  // S
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},  // T
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // U
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04},  // V
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A},  // W
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11},  // X
    {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04},  // Y
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F},  // Z
}};

// Keeps a reference to the caller's vector, which must outlive the painter and hold the full
// kTestScreenWidth * kTestScreenHeight bytes: put checks coordinates against those constants, not
// against the vector's size.
class ScreenPainter {
public:
    explicit ScreenPainter(std::vector<std::uint8_t>& screen) : m_screen(screen) {}

    void put(int x, int y, std::uint8_t colour) noexcept {
        if (x < 0 || y < 0 || x >= kTestScreenWidth || y >= kTestScreenHeight) return;
        m_screen[static_cast<std::size_t>(y) * kTestScreenWidth + static_cast<std::size_t>(x)] = colour;
    }

    // Covers left up to but not including left + width, and the same for rows. A width or height
    // of zero or less draws nothing, and parts off the screen are clipped pixel by pixel in put.
    void fill(int left, int top, int width, int height, std::uint8_t colour) noexcept {
        for (int y = top; y < top + height; ++y) {
            for (int x = left; x < left + width; ++x) put(x, y, colour);
        }
    }

    void text(int x, int y, std::string_view text, std::uint8_t colour, int scale) noexcept {
        drawTestText(m_screen, kTestScreenWidth, kTestScreenHeight, x, y, text, colour, scale);
    }

private:
    std::vector<std::uint8_t>& m_screen;
};

void drawFrameAndCorners(ScreenPainter& painter) {
    painter.fill(0, 0, kTestScreenWidth, 1, kWhite);
    painter.fill(0, kTestScreenHeight - 1, kTestScreenWidth, 1, kWhite);
    painter.fill(0, 0, 1, kTestScreenHeight, kWhite);
    painter.fill(kTestScreenWidth - 1, 0, 1, kTestScreenHeight, kWhite);

    constexpr int kMarker = 8;
    constexpr int kInset = 3;
    // The inset is measured from the screen's edge and so includes the frame. 800 - 3 - 8 = 789
    // puts the right markers in columns 789..796, with two black columns before the frame at 799,
    // as on the left.
    constexpr int kRight = kTestScreenWidth - kInset - kMarker;
    constexpr int kBottom = kTestScreenHeight - kInset - kMarker;
    painter.fill(kInset, kInset, kMarker, kMarker, kRed);
    painter.fill(kRight, kInset, kMarker, kMarker, kGreen);
    painter.fill(kInset, kBottom, kMarker, kMarker, kBlue);
    painter.fill(kRight, kBottom, kMarker, kMarker, kYellow);
}

void drawColourBars(ScreenPainter& painter) {
    // The counter is an int because an 8-bit one would wrap before reaching 256 and never end the
    // loop. The last bar, 255, starts at x 781 and ends at 783.
    for (int value = 0; value < 256; ++value) {
        painter.fill(kTestBarsLeft + value * kTestBarWidth, kTestBarsTop, kTestBarWidth, kTestBarsHeight,
                     static_cast<std::uint8_t>(value));
    }
}

void drawGradients(ScreenPainter& painter) {
    constexpr int kLeft = 16;
    constexpr int kWidth = 768;
    constexpr int kTop = 120;
    constexpr int kStripe = 32;
    for (int i = 0; i < kWidth; ++i) {
        // Integer division makes steps, not a smooth ramp: level8 rises every 96 columns (i 95
        // gives 0, i 96 gives 1) up to 7, level4 every 192 columns up to 3, the largest values
        // that fit the three-bit and two-bit channels.
        const int level8 = i * 8 / kWidth;
        const int level4 = i * 4 / kWidth;
        const auto blue = static_cast<std::uint8_t>(level8 << 5);
        const auto green = static_cast<std::uint8_t>(level8 << 2);
        const auto red = static_cast<std::uint8_t>(level4);
        // Red has only two bits, so the three-bit level is halved for it. Level 3 gives 0x60 |
        // 0x0C | 0x01 = 0x6D, the same byte as kGrey.
        const auto grey = static_cast<std::uint8_t>(blue | green | (level8 >> 1));
        painter.fill(kLeft + i, kTop, 1, kStripe, blue);
        painter.fill(kLeft + i, kTop + kStripe, 1, kStripe, green);
        painter.fill(kLeft + i, kTop + 2 * kStripe, 1, kStripe, red);
        painter.fill(kLeft + i, kTop + 3 * kStripe, 1, kStripe, grey);
    }
}

// Between them the lines use each character that has a glyph of its own. A line is 7 * scale rows
// high, so the first, at scale 3, ends at row 284, clear of the next at 296.
void drawTextBlock(ScreenPainter& painter) {
    painter.text(16, 264, "QAL POCKET TEST SCREEN", kWhite, 3);
    painter.text(16, 296, "800 X 480 - 3-3-2 PIXELS", kYellow, 2);
    painter.text(16, 320, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", kCyan, 2);
    painter.text(16, 340, "0123456789 -:./", kGreen, 2);
}

void drawVgaEdge(ScreenPainter& painter) {
    constexpr int kEdge = kTestScreenWidth - 161;  // x 639, the last column of a 640 area
    // Four rows on, four off. The last dash covers rows 440..443 and so stops just above the
    // ruler's long ticks, which start at 444.
    for (int y = 256; y < 448; y += 8) painter.fill(kEdge, y, 1, 4, kMagenta);
    // Three advances are 18 pixels, so the word starts at x 619 and its cells end at 636, left of
    // the line; the other label starts to the right of it.
    painter.text(kEdge - 3 * kTestFontAdvance - 2, 258, "VGA", kMagenta, 1);
    painter.text(kEdge + 4, 258, "WVGA", kMagenta, 1);
}

void drawRuler(ScreenPainter& painter) {
    constexpr int kBase = 456;  // first row below the ticks
    for (int x = 0; x < kTestScreenWidth; x += 10) {
        const bool major = x % 100 == 0;
        // Ticks grow upwards from a common lower end at row 455: long ones cover 444..455, short
        // ones 452..455.
        const int length = major ? 12 : 4;
        painter.fill(x, kBase - length, 1, length, major ? kWhite : kGrey);
        // The number stands in rows 436..442, above its long tick. x 0 gets a tick but no number.
        if (major && x > 0) painter.text(x + 2, kBase - 20, std::to_string(x), kWhite, 1);
    }
}

}  // namespace

// Lower case is folded before the A-Z test, so 'q' becomes 'Q' and index 16. The range checks keep
// both table indices in bounds, and whatever matches nothing, control characters and non-ASCII
// bytes included, gets the box.
std::array<std::uint8_t, kTestFontHeight> testFontGlyph(char character) noexcept {
    if (character >= '0' && character <= '9') return kDigitGlyphs[static_cast<std::size_t>(character - '0')];
    if (character >= 'a' && character <= 'z') character = static_cast<char>(character - 'a' + 'A');
    if (character >= 'A' && character <= 'Z') return kLetterGlyphs[static_cast<std::size_t>(character - 'A')];
    switch (character) {
    case ' ': return {0, 0, 0, 0, 0, 0, 0};
    case '-': return {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00};
    case ':': return {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00};
    case '.': return {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C};
    case '/': return {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10};
    default: return kBoxGlyph;
    }
}

// Works byte by byte without wrapping lines: a newline is drawn as a box, and a two-byte UTF-8
// character as two boxes. Unlit font pixels are left alone, so the background shows through.
void drawTestText(std::span<std::uint8_t> screen, int width, int height, int x, int y, std::string_view text,
                  std::uint8_t colour, int scale) noexcept {
    if (width <= 0 || height <= 0 || scale <= 0) return;
    int left = x;
    for (const char character : text) {
        const Glyph glyph = testFontGlyph(character);
        for (int row = 0; row < kTestFontHeight; ++row) {
            for (int column = 0; column < kTestFontWidth; ++column) {
                // The leftmost column is the highest of the five bits: column 0 tests bit 4,
                // column 4 tests bit 0.
                if (((glyph[static_cast<std::size_t>(row)] >> (kTestFontWidth - 1 - column)) & 1u) == 0) continue;
                for (int dy = 0; dy < scale; ++dy) {
                    for (int dx = 0; dx < scale; ++dx) {
                        // The offsets are added to x and y in 64 bits, so that a position near the
                        // int limit fails the clip test below instead of wrapping to a negative
                        // one.
                        const long long px = static_cast<long long>(left) + column * scale + dx;
                        const long long py = static_cast<long long>(y) + row * scale + dy;
                        if (px < 0 || py < 0 || px >= width || py >= height) continue;
                        const auto index = static_cast<std::size_t>(py * width + px);
                        // A second bound besides width and height: a span shorter than width *
                        // height just loses the pixels it has no room for.
                        if (index < screen.size()) screen[index] = colour;
                    }
                }
            }
        }
        // Moves on for spaces and clipped characters too. The sixth column of the advance is the
        // gap between letters, scaled with them.
        left += kTestFontAdvance * scale;
    }
}

std::vector<std::uint8_t> makeTestScreen() {
    std::vector<std::uint8_t> screen(static_cast<std::size_t>(kTestScreenWidth) * kTestScreenHeight, kBlack);
    ScreenPainter painter(screen);
    drawColourBars(painter);
    drawGradients(painter);
    drawTextBlock(painter);
    drawVgaEdge(painter);
    drawRuler(painter);
    // Later painters overwrite earlier ones, so the border comes last and stays whole where the
    // ruler's tick at x 0 meets it.
    drawFrameAndCorners(painter);
    return screen;
}

}  // namespace qal::sim
