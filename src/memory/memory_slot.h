// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Memory slot record, its rendering into a grid row and the grid's edits.
//
// Memory image (also the content of a ".Mem" memory file, no header):
//
//   byte 0            256           512                 16128
//   +-----------------+-------------+---- ... ----------+
//   | record slot 1   | record 2    |     | record 63   |
//   +-----------------+-------------+---- ... ----------+
//   record of slot n (1..63) starts at (n - 1) * 256
//
// MemorySlotRecord, 256 bytes, multi-byte values little-endian; bytes not
// listed are carried unchanged and never shown:
//
//   off  size  field           shown in column
//     1    1   DigitByte       11  bits 0-3 a digit 0-15, bits 4-7 = 1100 after an edit
//    18   17   Name             1  8-bit text (Windows-1252), ends at first 0 or after 17
//    45    1   BandSelectB     10  0-7, table
//    46    1   BandSelectA      9  0-7, table
//    47    1   OhmSwitch        7  0: "50 Ohm", other: " 0 Ohm"
//    48    1   DbSwitch         8  0: " 0 dB",  other: "20 dB"
//    49    1   KhzSwitch        6  0: "75 kHz", other: " 1 kHz"
//    51    1   Mode             3  0-5, table
//   156    4   Frequency        2  signed 32-bit, tenths, padded to 12 characters
//   202    2   SignedValue      5  signed 16-bit, " +" or "  " in front
//   204    2   UnsignedValue    4  unsigned 16-bit
//
// All cell texts produced here are UTF-8. The record's 8-bit name is read and
// written in Windows-1252 so that a memory file means the same on every
// machine.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qal {

inline constexpr std::size_t kSlotCount = 63;
inline constexpr std::size_t kSlotRecordSize = 256;
inline constexpr std::size_t kMemoryImageSize = kSlotCount * kSlotRecordSize;  // 16128
inline constexpr std::size_t kSlotNameLength = 17;

// Byte offset of slot `slot` (1..63) in the memory image; the caller checks the range.
constexpr std::size_t slotRecordOffset(std::size_t slot) { return (slot - 1) * kSlotRecordSize; }

// The decoded fields of one 256-byte record.
struct MemorySlotRecord {
    static constexpr std::size_t kDigitByteOffset = 1;
    static constexpr std::size_t kNameOffset = 18;
    static constexpr std::size_t kBandSelectBOffset = 45;
    static constexpr std::size_t kBandSelectAOffset = 46;
    static constexpr std::size_t kOhmSwitchOffset = 47;
    static constexpr std::size_t kDbSwitchOffset = 48;
    static constexpr std::size_t kKhzSwitchOffset = 49;
    static constexpr std::size_t kModeOffset = 51;
    static constexpr std::size_t kFrequencyOffset = 156;
    static constexpr std::size_t kSignedValueOffset = 202;
    static constexpr std::size_t kUnsignedValueOffset = 204;

    std::uint8_t m_digitByte = 0;
    std::array<std::uint8_t, kSlotNameLength> m_name{};  // raw bytes, may lack a 0
    std::uint8_t m_bandSelectB = 0;
    std::uint8_t m_bandSelectA = 0;
    std::uint8_t m_ohmSwitch = 0;
    std::uint8_t m_dbSwitch = 0;
    std::uint8_t m_khzSwitch = 0;
    std::uint8_t m_mode = 0;
    std::int32_t m_frequency_tenths = 0;  // value x 0.1 is shown
    std::int16_t m_signedValue = 0;
    std::uint16_t m_unsignedValue = 0;

    // Reads the fields from `bytes`; nullopt unless exactly 256 bytes are given.
    static std::optional<MemorySlotRecord> fromBytes(std::span<const std::uint8_t> bytes);
};

// Columns of the slot grid. Column 0 is the fixed column; the fixed first row
// carries no text either, so the captions below are descriptive names only.
enum class SlotColumn : std::uint8_t {
    Fixed = 0,
    Name,
    Frequency,
    Mode,
    UnsignedValue,
    SignedValue,
    KhzSwitch,
    OhmSwitch,
    DbSwitch,
    BandSelectA,
    BandSelectB,
    DigitByte,
    Count
};

inline constexpr std::size_t kSlotColumnCount = static_cast<std::size_t>(SlotColumn::Count);  // 12
inline constexpr std::size_t kSlotCellCount = kSlotColumnCount - 1;                           // 11 text cells per row
inline constexpr std::size_t kSlotGridRowCount = kSlotCount + 1;                              // fixed row + 63 slots
inline constexpr int kSlotGridRowHeight_px = 20;
inline constexpr int kSlotGridDefaultColumnWidth_px = 40;

struct SlotColumnDef {
    std::string_view m_caption;
    int m_width_px;
    bool m_editable;
};

inline constexpr std::array<SlotColumnDef, kSlotColumnCount> kSlotColumns{{
    {"", 40, false},
    {"Name", 152, true},
    {"Frequency", 75, false},
    {"Mode", 60, false},
    {"Unsigned", 58, false},
    {"Signed", 72, false},
    {"kHz", 55, false},
    {"Ohm", 48, false},
    {"dB", 72, false},
    {"Band A", 49, false},
    {"Band B", 47, false},
    {"Digit", 41, true},
}};

// True for the grid columns the user may edit (1 and 11); false for any other
// number, including ones outside the grid.
constexpr bool isSlotColumnEditable(int column) {
    if (column < 0 || column >= static_cast<int>(kSlotColumnCount)) {
        return false;
    }
    return kSlotColumns[static_cast<std::size_t>(column)].m_editable;
}

// Index of a grid column (1..11) inside SlotRowTexts.
constexpr std::size_t slotCellIndex(SlotColumn column) { return static_cast<std::size_t>(column) - 1; }

// Separators of the user's number format, as Unicode characters. A thousands
// separator of 0 means the locale groups without a character.
struct NumberSeparators {
    char32_t m_decimal = U',';
    char32_t m_thousands = U'.';
};

// Texts of the eleven cells of one grid row (index 0 is column 1). A cell
// without a value keeps the text it showed before (a Mode or band value that
// the tables do not list).
using SlotRowTexts = std::array<std::optional<std::string>, kSlotCellCount>;
using SlotRowCells = std::array<std::string, kSlotCellCount>;

// Renders a 256-byte record into its row texts. A span that is not 256 bytes
// long renders nothing (every cell nullopt).
SlotRowTexts ShowMemorySlot(std::span<const std::uint8_t> record, NumberSeparators separators);

// Puts the rendered texts into the cells shown so far; cells without a value keep theirs.
void applySlotRow(SlotRowCells& cells, const SlotRowTexts& texts);

// The value tables of Mode (0-5), BandSelectA and BandSelectB (0-7): the text of value v is
// entry v.
std::span<const std::string_view> slotModeTexts();
std::span<const std::string_view> slotBandATexts();
std::span<const std::string_view> slotBandBTexts();

// Number texts as the grid shows them.
std::string formatFrequencyText(std::int32_t frequency_tenths, NumberSeparators separators);
std::string formatGroupedInteger(std::int64_t value, NumberSeparators separators);
std::string formatSignedValueText(std::int16_t value, NumberSeparators separators);

// 8-bit name text <-> UTF-8. Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which the
// code page leaves open, map to the control characters of the same number.
std::string windows1252ToUtf8(std::span<const std::uint8_t> bytes);
// nullopt when `text` is not valid UTF-8 or holds a character the code page lacks.
std::optional<std::string> utf8ToWindows1252(std::string_view text);

// ---- Editing ---------------------------------------------------------------

enum class SlotEditOutcome {
    Written,         // m_offset/m_bytes go into the image, m_cellText into the cell
    NotEditable,     // column is not 1 or 11: nothing to write
    RowOutOfRange,   // row is not 1..63: nothing to write
    EmptyText,       // empty cell: the record keeps its bytes
    NotConvertible,  // the text is not valid UTF-8 or has a character the name cannot hold
};

struct SlotEdit {
    SlotEditOutcome m_outcome = SlotEditOutcome::NotEditable;
    std::size_t m_offset = 0;           // position in the memory image
    std::vector<std::uint8_t> m_bytes;  // bytes to write there (17 for a name, 1 for the digit)
    std::string m_cellText;             // text the cell shows afterwards (UTF-8)
};

// Works out what committing the cell (row, column) with `cell_text` (UTF-8)
// writes. Column 1: the first 17 characters, filled with spaces to 17, over the
// slot's Name. Column 11: (code of the first character AND 0x0F) OR 0xC0 over
// the slot's DigitByte; the cell keeps its text.
SlotEdit CommitSlotEdit(int row, int column, std::string_view cell_text);

// The same, and writes the bytes into `image` when the outcome is Written.
// An image shorter than the write is extended with zero bytes first.
SlotEdit CommitSlotEdit(std::vector<std::uint8_t>& image, int row, int column, std::string_view cell_text);

// Writes a Written edit into the image (extending it with zeros if needed);
// does nothing for any other outcome.
void applySlotEdit(std::vector<std::uint8_t>& image, const SlotEdit& edit);

}  // namespace qal
