// SPDX-License-Identifier: GPL-3.0-or-later
#include "memory/memory_slot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace qal {
namespace {

using Record = std::array<std::uint8_t, kSlotRecordSize>;

// The decimal separator comes first in the initialiser and the grouping separator second, so the
// notes at the line ends read in the opposite order. Swapping the two values would still compile,
// since both are plain characters.
constexpr NumberSeparators kFullStopComma{U',', U'.'};  // thousands '.', decimal ','
constexpr NumberSeparators kCommaFullStop{U'.', U','};  // thousands ',', decimal '.'

// Writes the low `size` bytes of `value`, lowest first, so 2400 (0x0960) at offset 204 becomes
// 0x60, 0x09. Keep `size` at 4 or less, since a shift by 32 is undefined for a 32-bit value, and
// keep `offset + size` within the record because nothing here checks it.
void putLe(Record& r, std::size_t offset, std::uint32_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        r[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The result stays an optional so that a case can tell "no text for this value" (nullopt) from a
// text that is empty. The index goes through slotCellIndex because the cells leave out the fixed
// column 0: cell 0 belongs to column 1.
std::optional<std::string> cellOf(const SlotRowTexts& texts, SlotColumn column) { return texts[slotCellIndex(column)]; }

// ---- Record layout and columns --------------------------------------------

TEST(MemorySlotRecordTest, DecodesEveryFieldFromItsOffset) {
    // The record starts as zeros and the fields get differing values, so a field read from a
    // neighbour's offset fails its own expectation.
    Record r{};
    r[1] = 0xC7;
    // Fills all 17 name bytes with 'a' to 'q' and no zero byte. Checking index 0 and index 16
    // below pins both ends of the field.
    for (std::size_t i = 0; i < kSlotNameLength; ++i) {
        r[18 + i] = static_cast<std::uint8_t>('a' + i);
    }
    // The two band bytes are stored B first: byte 45 is band B and byte 46 is band A. The
    // expectations 2 and 3 would trade places if the decoder took them in alphabetical order.
    r[45] = 2;
    r[46] = 3;
    r[47] = 4;
    r[48] = 5;
    r[49] = 6;
    r[51] = 7;
    // Little-endian on the wire: bytes low to high.
    r[156] = 0x20;
    r[157] = 0xBC;
    r[158] = 0x33;
    r[159] = 0x84;
    // The bytes 0x38, 0xFF form 0xFF38, which is 65336 unsigned and -200 as a signed 16-bit value.
    // The next pair forms 0x0960, which is 2400.
    r[202] = 0x38;
    r[203] = 0xFF;
    r[204] = 0x60;
    r[205] = 0x09;

    const auto decoded = MemorySlotRecord::fromBytes(r);
    // An assertion rather than an expectation, because the lines below dereference the optional
    // and that is undefined when it is empty.
    ASSERT_TRUE(decoded.has_value());
    // Decoding keeps the whole byte, high bits included. The cut to the low four bits happens when
    // the cell text is made.
    EXPECT_EQ(decoded->m_digitByte, 0xC7);
    EXPECT_EQ(decoded->m_name[0], 'a');
    EXPECT_EQ(decoded->m_name[16], 'a' + 16);
    EXPECT_EQ(decoded->m_bandSelectB, 2);
    EXPECT_EQ(decoded->m_bandSelectA, 3);
    EXPECT_EQ(decoded->m_ohmSwitch, 4);
    EXPECT_EQ(decoded->m_dbSwitch, 5);
    EXPECT_EQ(decoded->m_khzSwitch, 6);
    EXPECT_EQ(decoded->m_mode, 7);
    // The top bit of 0x8433BC20 is set, so the field must come out negative (-2076984288). A
    // decoder that widened the value or treated it as unsigned would fail here.
    EXPECT_EQ(decoded->m_frequency_tenths, static_cast<std::int32_t>(0x8433BC20u));
    EXPECT_EQ(decoded->m_signedValue, -200);
    EXPECT_EQ(decoded->m_unsignedValue, 2400);
}

// A record is exactly 256 bytes, so one byte fewer, one byte more and an empty span are all
// refused instead of being padded or cut.
TEST(MemorySlotRecordTest, RejectsSpansThatAreNotOneRecord) {
    const std::vector<std::uint8_t> shortRecord(255, 0);
    const std::vector<std::uint8_t> longRecord(257, 0);
    EXPECT_FALSE(MemorySlotRecord::fromBytes(shortRecord).has_value());
    EXPECT_FALSE(MemorySlotRecord::fromBytes(longRecord).has_value());
    EXPECT_FALSE(MemorySlotRecord::fromBytes({}).has_value());

    // Rendering a refused span yields a row in which each cell is nullopt, not a row of empty
    // strings and not the texts of a zero record.
    for (const auto& text : ShowMemorySlot(shortRecord, kFullStopComma)) {
        EXPECT_FALSE(text.has_value());
    }
}

TEST(SlotGridColumnsTest, WidthsAndEditableColumns) {
    // These counts are checked at compile time. There is one cell fewer than columns because
    // column 0 is fixed, and one slot fewer than the 64 rows because row 0 is fixed too, which
    // leaves slots in rows 1 to 63.
    static_assert(kSlotColumnCount == 12);
    static_assert(kSlotCellCount == 11);
    static_assert(kSlotGridRowCount == 64);
    const std::array<int, 12> widths{40, 152, 75, 60, 58, 72, 55, 48, 72, 49, 47, 41};
    for (std::size_t c = 0; c < kSlotColumnCount; ++c) {
        EXPECT_EQ(kSlotColumns[c].m_width_px, widths[c]) << "column " << c;
        const bool editable = c == 1 || c == 11;
        EXPECT_EQ(isSlotColumnEditable(static_cast<int>(c)), editable) << "column " << c;
    }
    // The column is a signed int, so both sides of the range need a check: -1 and 12 are the first
    // values outside 0 to 11.
    EXPECT_FALSE(isSlotColumnEditable(-1));
    EXPECT_FALSE(isSlotColumnEditable(12));
}

// ---- Rendering ------------------------------------------------------------

TEST(ShowMemorySlotTest, AllZeroRecordInBothLocales) {
    const Record zero{};
    // Texts for columns 1 to 11 in grid order. A zero signed value has two leading spaces and no
    // plus sign, and a zero frequency is still filled up to 12 characters.
    const std::array<std::string, kSlotCellCount> fullStopComma{
        "", "00.000.000,0", "Auto", "0", "  0", "75 kHz", "50 Ohm", " 0 dB", "Auto", "Auto", "0"};
    const std::array<std::string, kSlotCellCount> commaFullStop{
        "", "00.000.000.0", "Auto", "0", "  0", "75 kHz", "50 Ohm", " 0 dB", "Auto", "Auto", "0"};

    const auto a = ShowMemorySlot(zero, kFullStopComma);
    const auto b = ShowMemorySlot(zero, kCommaFullStop);
    for (std::size_t i = 0; i < kSlotCellCount; ++i) {
        ASSERT_TRUE(a[i].has_value());
        ASSERT_TRUE(b[i].has_value());
        EXPECT_EQ(*a[i], fullStopComma[i]) << "column " << i + 1;
        EXPECT_EQ(*b[i], commaFullStop[i]) << "column " << i + 1;
    }
}

// Sets each byte outside the fields to 0xFF and each field byte to zero, then expects the same row
// as an all-zero record. If rendering read one stray byte, such as byte 50 between the last switch
// and the mode, the rows would differ. A field added to the record needs its bytes in this list.
TEST(ShowMemorySlotTest, BytesOutsideTheFieldsAreNeverShown) {
    Record noisy{};
    noisy.fill(0xFF);
    const std::vector<std::size_t> fieldBytes{1,  18, 19, 20, 21, 22, 23, 24, 25,  26,  27,  28,  29,  30,  31,  32,
                                              33, 34, 45, 46, 47, 48, 49, 51, 156, 157, 158, 159, 202, 203, 204, 205};
    for (std::size_t i : fieldBytes) {
        noisy[i] = 0;
    }
    EXPECT_EQ(ShowMemorySlot(noisy, kFullStopComma), ShowMemorySlot(Record{}, kFullStopComma));
}

// One rendering check: `setup` changes a zeroed record, the row is rendered with `separators`, and
// the text of `column` is compared. An `expected` of nullopt means the cell must yield no text at
// all.
struct CellCase {
    const char* what;
    // Held as std::function because the helper lambdas in the test return closures of different
    // types.
    std::function<void(Record&)> setup;
    SlotColumn column;
    NumberSeparators separators;
    std::optional<std::string> expected;
};

TEST(ShowMemorySlotTest, CellTexts) {
    // Copies the bytes from offset 18 without padding or a length limit. Shorter names end at the
    // record's own zero bytes, while an 18th byte lands on offset 35, just past the field. The
    // closure captures a copy because the parameter is gone by the time it runs.
    auto name = [](std::vector<std::uint8_t> bytes) {
        return [bytes](Record& r) { std::copy(bytes.begin(), bytes.end(), r.begin() + 18); };
    };
    auto byteAt = [](std::size_t offset, std::uint8_t value) { return [=](Record& r) { r[offset] = value; }; };
    auto frequency = [](std::int32_t value) {
        return [=](Record& r) { putLe(r, 156, static_cast<std::uint32_t>(value), 4); };
    };
    // The cast to 16 bits keeps the two's complement pattern, so -200 is stored as 0xFF38.
    auto signedValue = [](std::int16_t value) {
        return [=](Record& r) { putLe(r, 202, static_cast<std::uint16_t>(value), 2); };
    };
    auto unsignedValue = [](std::uint16_t value) { return [=](Record& r) { putLe(r, 204, value, 2); }; };
    const auto fs = kFullStopComma;
    const auto cf = kCommaFullStop;
    const NumberSeparators nbsp{U',', U'\u00A0'};
    // A grouping separator of zero means that no grouping is done, not that a zero character is
    // inserted.
    const NumberSeparators noGrouping{U',', 0};
    using C = SlotColumn;

    std::vector<std::uint8_t> seventeen(17);
    for (std::size_t i = 0; i < 17; ++i) {
        seventeen[i] = static_cast<std::uint8_t>('A' + i);
    }
    auto seventeenThenMore = seventeen;
    seventeenThenMore.push_back('Z');  // byte 35 is outside the name

    // Frequencies are in tenths, so 70500000 is 7.050.000,0. Shorter texts are filled on the left
    // from the fixed pattern 00.000.000,0: "12,3" has 4 characters and takes the first 8, giving
    // "00.000.0" + "12,3". The fill ignores the sign, hence "00.000.0-0,5" for -5. Longer texts
    // are not cut. Positive signed values get a space and a plus, negative ones two spaces before
    // the minus. A switch is set by any nonzero byte, and the digit is the byte modulo 16, so 0x3C
    // gives 12.
    const std::vector<CellCase> cases{
        // Name
        {"name up to the zero byte", name({'A', 'B', 'C', 0, 'X'}), C::Name, fs, "ABC"},
        {"name of 17 characters without a zero", name(seventeenThenMore), C::Name, fs, "ABCDEFGHIJKLMNOPQ"},
        {"name in the 8-bit code page", name({'K', 0xE4, 's', 'e', 0x80}), C::Name, fs, "K\u00e4se\u20ac"},
        {"name with leading zero byte", name({0, 'A'}), C::Name, fs, ""},
        // Frequency, examples of the grid, full stop/comma locale
        {"frequency 0", frequency(0), C::Frequency, fs, "00.000.000,0"},
        {"frequency 123", frequency(123), C::Frequency, fs, "00.000.012,3"},
        {"frequency 5000", frequency(5000), C::Frequency, fs, "00.000.500,0"},
        {"frequency 70500000", frequency(70500000), C::Frequency, fs, "07.050.000,0"},
        {"frequency 140700000", frequency(140700000), C::Frequency, fs, "14.070.000,0"},
        {"frequency 10", frequency(10), C::Frequency, fs, "00.000.001,0"},
        {"frequency 999999999 fills 12 exactly", frequency(999999999), C::Frequency, fs, "99.999.999,9"},
        {"frequency 1000000000 is longer", frequency(1000000000), C::Frequency, fs, "100.000.000,0"},
        {"frequency largest", frequency(2147483647), C::Frequency, fs, "214.748.364,7"},
        {"frequency smallest", frequency(-2147483647 - 1), C::Frequency, fs, "-214.748.364,8"},
        {"frequency -5", frequency(-5), C::Frequency, fs, "00.000.0-0,5"},
        {"frequency -123", frequency(-123), C::Frequency, fs, "00.000.-12,3"},
        {"frequency -70500000 is 12 already", frequency(-70500000), C::Frequency, fs, "-7.050.000,0"},
        // Frequency, comma/full-stop locale: the padding still uses full stops
        {"frequency 123, comma locale", frequency(123), C::Frequency, cf, "00.000.012.3"},
        {"frequency 70500000, comma locale", frequency(70500000), C::Frequency, cf, "07,050,000.0"},
        {"frequency 140700000, comma locale", frequency(140700000), C::Frequency, cf, "14,070,000.0"},
        {"frequency -123, comma locale", frequency(-123), C::Frequency, cf, "00.000.-12.3"},
        // Padding counts characters, not bytes
        {"frequency, two-byte separator", frequency(70500000), C::Frequency, nbsp, "07\u00A0050\u00A0000,0"},
        {"frequency, no group separator", frequency(70500000), C::Frequency, noGrouping, "00.7050000,0"},
        // Mode
        {"mode 0", byteAt(51, 0), C::Mode, fs, "Auto"},
        {"mode 1", byteAt(51, 1), C::Mode, fs, "DSB"},
        {"mode 2", byteAt(51, 2), C::Mode, fs, "LSB"},
        {"mode 3", byteAt(51, 3), C::Mode, fs, "USB"},
        {"mode 4", byteAt(51, 4), C::Mode, fs, "SSB"},
        {"mode 5", byteAt(51, 5), C::Mode, fs, "CW"},
        {"mode 6 is outside", byteAt(51, 6), C::Mode, fs, std::nullopt},
        {"mode 255 is outside", byteAt(51, 255), C::Mode, fs, std::nullopt},
        // Unsigned value
        {"unsigned 999", unsignedValue(999), C::UnsignedValue, fs, "999"},
        {"unsigned 1000", unsignedValue(1000), C::UnsignedValue, fs, "1.000"},
        {"unsigned 2400", unsignedValue(2400), C::UnsignedValue, fs, "2.400"},
        {"unsigned 2400, comma locale", unsignedValue(2400), C::UnsignedValue, cf, "2,400"},
        {"unsigned 65535", unsignedValue(65535), C::UnsignedValue, fs, "65.535"},
        // Signed value
        {"signed 250", signedValue(250), C::SignedValue, fs, " +250"},
        {"signed 1", signedValue(1), C::SignedValue, fs, " +1"},
        {"signed -1", signedValue(-1), C::SignedValue, fs, "  -1"},
        {"signed -200 (0xFF38)", signedValue(-200), C::SignedValue, fs, "  -200"},
        {"signed 32767", signedValue(32767), C::SignedValue, fs, " +32.767"},
        {"signed -32768", signedValue(-32768), C::SignedValue, fs, "  -32.768"},
        {"signed -32768, comma locale", signedValue(-32768), C::SignedValue, cf, "  -32,768"},
        // Switches
        {"kHz set", byteAt(49, 1), C::KhzSwitch, fs, " 1 kHz"},
        {"kHz 0x80", byteAt(49, 0x80), C::KhzSwitch, fs, " 1 kHz"},
        {"Ohm set", byteAt(47, 255), C::OhmSwitch, fs, " 0 Ohm"},
        {"dB set", byteAt(48, 2), C::DbSwitch, fs, "20 dB"},
        // Bands: A at byte 46, B at byte 45
        {"band A 1", byteAt(46, 1), C::BandSelectA, fs, "1,8M"},
        {"band A 2", byteAt(46, 2), C::BandSelectA, fs, "3,5M"},
        {"band A 3", byteAt(46, 3), C::BandSelectA, fs, "7,0M"},
        {"band A 4", byteAt(46, 4), C::BandSelectA, fs, "10M"},
        {"band A 5", byteAt(46, 5), C::BandSelectA, fs, "14M"},
        {"band A 6", byteAt(46, 6), C::BandSelectA, fs, "50M"},
        {"band A 7", byteAt(46, 7), C::BandSelectA, fs, "AUS"},
        {"band A 8 is outside", byteAt(46, 8), C::BandSelectA, fs, std::nullopt},
        {"band B 1", byteAt(45, 1), C::BandSelectB, fs, "170k"},
        {"band B 2", byteAt(45, 2), C::BandSelectB, fs, "2,0M"},
        {"band B 3", byteAt(45, 3), C::BandSelectB, fs, "3,8M"},
        {"band B 4", byteAt(45, 4), C::BandSelectB, fs, "7,2M"},
        {"band B 5", byteAt(45, 5), C::BandSelectB, fs, "11M"},
        {"band B 6", byteAt(45, 6), C::BandSelectB, fs, "54M"},
        {"band B 7", byteAt(45, 7), C::BandSelectB, fs, "AUS"},
        {"band B 200 is outside", byteAt(45, 200), C::BandSelectB, fs, std::nullopt},
        // Digit: bits 0-3 only
        {"digit 0x0F", byteAt(1, 0x0F), C::DigitByte, fs, "15"},
        {"digit 0xC1", byteAt(1, 0xC1), C::DigitByte, fs, "1"},
        {"digit 0x3C", byteAt(1, 0x3C), C::DigitByte, fs, "12"},
        {"digit 0xF0", byteAt(1, 0xF0), C::DigitByte, fs, "0"},
    };

    for (const auto& c : cases) {
        // A fresh zeroed record for each case, so that no bytes carry over from the one before.
        Record r{};
        c.setup(r);
        EXPECT_EQ(cellOf(ShowMemorySlot(r, c.separators), c.column), c.expected) << c.what;
    }
}

TEST(ShowMemorySlotTest, ValueOutsideATableKeepsThePreviousText) {
    // A row shown on the grid holds plain strings, whereas a rendered row holds optionals.
    // applySlotRow merges the second into the first, and a cell without a text leaves the shown
    // string alone.
    SlotRowCells shown{};
    Record first{};
    first[51] = 3;  // USB
    first[46] = 4;  // 10M
    first[45] = 5;  // 11M
    applySlotRow(shown, ShowMemorySlot(first, kFullStopComma));

    Record second{};
    // The values 6 and 8 are the first past the ends of their tables: modes run from 0 to 5 and
    // bands from 0 to 7.
    second[51] = 6;
    second[46] = 8;
    second[45] = 255;
    // The name and the unsigned value are valid here, which proves that three cells without a text
    // do not stop the rest of the row from updating.
    second[18] = 'N';
    putLe(second, 204, 2400, 2);
    applySlotRow(shown, ShowMemorySlot(second, kFullStopComma));

    EXPECT_EQ(shown[slotCellIndex(SlotColumn::Mode)], "USB");
    EXPECT_EQ(shown[slotCellIndex(SlotColumn::BandSelectA)], "10M");
    EXPECT_EQ(shown[slotCellIndex(SlotColumn::BandSelectB)], "11M");
    EXPECT_EQ(shown[slotCellIndex(SlotColumn::Name)], "N");
    EXPECT_EQ(shown[slotCellIndex(SlotColumn::UnsignedValue)], "2.400");
}

// ---- Editing --------------------------------------------------------------

struct EditCase {
    const char* what;
    // A grid row, counted from 1 for the first slot, since row 0 is fixed.
    int row;
    int column;
    std::string text;
    SlotEditOutcome outcome;
    // Position in the whole image: (row - 1) * 256 plus the field's offset. A name in row 5 is at
    // 4 * 256 + 18 = 1042, and the digit in row 63 at 62 * 256 + 1 = 15873.
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
    std::string cellText;
};

// Brings a name to the full 17 bytes with spaces, as an edit stores it. There is no terminating
// zero, so the padding is part of the stored name. An input above 17 bytes would be cut by the
// same resize.
std::vector<std::uint8_t> paddedName(std::vector<std::uint8_t> bytes) {
    bytes.resize(kSlotNameLength, ' ');
    return bytes;
}

// Copies the characters as they stand, with no conversion to the code page, so it suits ASCII
// only. Cases with an umlaut or the euro sign spell out their code page bytes instead.
std::vector<std::uint8_t> asBytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(CommitSlotEditTest, BytesAndCellText) {
    using O = SlotEditOutcome;
    // Names are cut to 17 characters before conversion, so an unconvertible 18th character does no
    // harm. The digit byte is 0xC0 plus the low four bits of the first character's code: '1' is
    // 0x31 and gives 0xC1, 'A' is 0x41 and gives the same, '?' is 0x3F and gives 0xCF. The cell
    // text still keeps everything typed, so "12" stays "12". Broken or overlong UTF-8 is refused
    // for both columns.
    const std::vector<EditCase> cases{
        {"short name in row 5", 5, 1, "Abc", O::Written, 1042, paddedName(asBytes("Abc")),
         "Abc" + std::string(14, ' ')},
        {"long name is cut to 17", 1, 1, "12345678901234567890", O::Written, 18, asBytes("12345678901234567"),
         "12345678901234567"},
        {"name of exactly 17 in row 63", 63, 1, "ABCDEFGHIJKLMNOPQ", O::Written, 15890, asBytes("ABCDEFGHIJKLMNOPQ"),
         "ABCDEFGHIJKLMNOPQ"},
        {"name with umlaut and euro", 2, 1, "K\u00e4se\u20ac", O::Written, 274, paddedName({'K', 0xE4, 's', 'e', 0x80}),
         "K\u00e4se\u20ac" + std::string(12, ' ')},
        {"name of spaces only", 1, 1, " ", O::Written, 18, paddedName({}), std::string(17, ' ')},
        {"unconvertible character past 17 is cut first", 1, 1, std::string(17, 'A') + "\u65e5", O::Written, 18,
         asBytes(std::string(17, 'A')), std::string(17, 'A')},
        {"name the code page cannot hold", 1, 1, "\u65e5\u672c", O::NotConvertible, 0, {}, ""},
        {"name that is not UTF-8", 1, 1, "A\xC3", O::NotConvertible, 0, {}, ""},
        {"name with an overlong form", 1, 1, "\xC0\xAF", O::NotConvertible, 0, {}, ""},
        {"empty name", 5, 1, "", O::EmptyText, 0, {}, ""},
        {"digit 12 in row 5", 5, 11, "12", O::Written, 1025, {0xC1}, "12"},
        {"digit 0", 1, 11, "0", O::Written, 1, {0xC0}, "0"},
        {"digit letter A", 1, 11, "A", O::Written, 1, {0xC1}, "A"},
        {"digit question mark", 1, 11, "?", O::Written, 1, {0xCF}, "?"},
        {"digit non-ASCII first character", 1, 11, "\u00e4x", O::Written, 1, {0xC4}, "\u00e4x"},
        {"digit in row 63", 63, 11, "7", O::Written, 15873, {0xC7}, "7"},
        {"digit that is not UTF-8", 1, 11, "\xFF", O::NotConvertible, 0, {}, ""},
        {"empty digit", 1, 11, "", O::EmptyText, 0, {}, ""},
        {"column 4 is not editable", 5, 4, "2400", O::NotEditable, 0, {}, ""},
        {"fixed column", 5, 0, "x", O::NotEditable, 0, {}, ""},
        {"column past the grid", 5, 12, "x", O::NotEditable, 0, {}, ""},
        {"negative column", 5, -1, "x", O::NotEditable, 0, {}, ""},
        {"fixed row", 0, 1, "x", O::RowOutOfRange, 0, {}, ""},
        {"row past the grid", 64, 11, "1", O::RowOutOfRange, 0, {}, ""},
        {"negative row", -3, 1, "x", O::RowOutOfRange, 0, {}, ""},
    };

    for (const auto& c : cases) {
        const SlotEdit edit = CommitSlotEdit(c.row, c.column, c.text);
        EXPECT_EQ(edit.m_outcome, c.outcome) << c.what;
        // Offset and cell text count only for a written edit. For a refused one just the empty
        // byte list is checked, so the zeros and empty strings in those table rows are not
        // compared.
        if (c.outcome == O::Written) {
            EXPECT_EQ(edit.m_offset, c.offset) << c.what;
            EXPECT_EQ(edit.m_bytes, c.bytes) << c.what;
            EXPECT_EQ(edit.m_cellText, c.cellText) << c.what;
        } else {
            EXPECT_TRUE(edit.m_bytes.empty()) << c.what;
        }
    }
}

// Gives each test a full-size image with a known pattern and an untouched copy, so a test can
// build the expected image from the copy and compare every byte, not just the edited ones.
class SlotImageEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_image.resize(kMemoryImageSize);
        for (std::size_t i = 0; i < m_image.size(); ++i) {
            // The factor 7 is odd, so the values within any 256 bytes in a row are all different
            // and a write shifted by one byte shows up. The pattern repeats every 256 bytes, which
            // means that all slots start out with equal contents.
            m_image[i] = static_cast<std::uint8_t>(i * 7 + 3);
        }
        // Must come after the fill, or the copy would not match the image the edit starts from.
        m_before = m_image;
    }

    std::vector<std::uint8_t> m_image;
    std::vector<std::uint8_t> m_before;
};

TEST_F(SlotImageEditTest, NameEditChangesOnlyTheSlotName) {
    // This overload takes the image as well and writes the edit straight into it, besides
    // returning the same kind of result.
    const SlotEdit edit = CommitSlotEdit(m_image, 5, 1, "Abc");
    ASSERT_EQ(edit.m_outcome, SlotEditOutcome::Written);

    auto expected = m_before;
    const auto name = paddedName(asBytes("Abc"));
    std::copy(name.begin(), name.end(), expected.begin() + 1042);
    EXPECT_EQ(m_image, expected);
    // Byte 1058 is the last of the name (1042 + 16) and must hold padding. Byte 1059 is the first
    // one after it and must keep its old value.
    EXPECT_EQ(m_image[1058], ' ');
    EXPECT_EQ(m_image[1059], m_before[1059]);

    // Grid row 5 is the fifth slot, so its record begins after four others, at byte 1024.
    // Rendering keeps the trailing spaces, which is why the text equals the 17-character cell text
    // of the edit.
    const auto row = ShowMemorySlot(std::span(m_image).subspan(4 * kSlotRecordSize, kSlotRecordSize), kFullStopComma);
    EXPECT_EQ(cellOf(row, SlotColumn::Name), edit.m_cellText);
}

TEST_F(SlotImageEditTest, DigitEditRendersItsLowBits) {
    ASSERT_EQ(CommitSlotEdit(m_image, 5, 11, "12").m_outcome, SlotEditOutcome::Written);

    auto expected = m_before;
    // The pattern puts 0x0A at this byte. The result 0xC1 therefore shows that the high bits are
    // set by the edit and not kept from the old value.
    expected[1025] = 0xC1;
    EXPECT_EQ(m_image, expected);
    const auto row = ShowMemorySlot(std::span(m_image).subspan(4 * kSlotRecordSize, kSlotRecordSize), kFullStopComma);
    // Only the first typed character reached the image, so rendering the slot again gives "1",
    // although the edit's own cell text for this input is "12".
    EXPECT_EQ(cellOf(row, SlotColumn::DigitByte), "1");
}

// One edit for each way of being refused: a column that is not editable, an empty text, a row out
// of range and a character the code page lacks. The comparison comes once at the end, so a failure
// does not tell which of the four wrote something.
TEST_F(SlotImageEditTest, EditsThatWriteNothingLeaveTheImage) {
    CommitSlotEdit(m_image, 5, 4, "2400");
    CommitSlotEdit(m_image, 5, 1, "");
    CommitSlotEdit(m_image, 0, 11, "3");
    CommitSlotEdit(m_image, 5, 1, "\u65e5");
    EXPECT_EQ(m_image, m_before);
}

TEST(SlotImageEditShortTest, ShortImageIsExtendedWithZeros) {
    std::vector<std::uint8_t> image(100, 0xEE);
    ASSERT_EQ(CommitSlotEdit(image, 5, 1, "Q").m_outcome, SlotEditOutcome::Written);
    // The image grows only as far as the edit needs, to 1042 + 17 = 1059 bytes, and not to a whole
    // record or the full image size.
    ASSERT_EQ(image.size(), 1059u);
    EXPECT_EQ(image[99], 0xEE);
    // The gap between the old end at 100 and the name at 1042 is filled with zeros, while the
    // bytes that were already there stay as they were.
    EXPECT_EQ(image[100], 0);
    EXPECT_EQ(image[1041], 0);
    EXPECT_EQ(image[1042], 'Q');
    EXPECT_EQ(image[1058], ' ');
}

}  // namespace
}  // namespace qal
