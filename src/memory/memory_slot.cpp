// SPDX-License-Identifier: GPL-3.0-or-later
#include "memory/memory_slot.h"

#include "link/byte_order.h"
#include "link/code_page.h"

#include <algorithm>

namespace qal {

namespace {

// The index into each of these tables is the raw byte stored in the record, so the order of the
// entries is part of the data format: moving one changes what existing memory images show. A value
// past the end has no text.
constexpr std::array<std::string_view, 6> kModeTexts{"Auto", "DSB", "LSB", "USB", "SSB", "CW"};
constexpr std::array<std::string_view, 8> kBandATexts{"Auto", "1,8M", "3,5M", "7,0M", "10M", "14M", "50M", "AUS"};
constexpr std::array<std::string_view, 8> kBandBTexts{"Auto", "170k", "2,0M", "3,8M", "7,2M", "11M", "54M", "AUS"};

constexpr std::size_t kFrequencyTextLength = 12;

// Picks the shortest UTF-8 form for `c`. The euro sign U+20AC takes the three-byte branch and
// gives E2 82 AC. The value itself isn't checked: a surrogate or a number above U+10FFFF would be
// encoded like any other, so callers must pass real characters.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string toUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        appendUtf8(out, c);
    }
    return out;
}

// Strict UTF-8 decoding: no overlong forms, no surrogates, nothing above U+10FFFF.
std::optional<std::u32string> fromUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        std::size_t extra = 0;
        char32_t c = 0;
        // Smallest code point that needs a sequence of this length; anything below it is an
        // overlong form. C0 80, for example, decodes to 0, which is under 0x80, and is refused.
        char32_t minimum = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            c = lead & 0x1Fu;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            c = lead & 0x0Fu;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            c = lead & 0x07u;
            minimum = 0x10000;
        } else {
            return std::nullopt;
        }
        // `i` is below the size here, so the subtraction can't wrap. The test must come before the
        // loop below, which reads `text[i + k]` without a check of its own.
        if (text.size() - i - 1 < extra) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto follow = static_cast<std::uint8_t>(text[i + k]);
            if ((follow & 0xC0) != 0x80) {
                return std::nullopt;
            }
            c = (c << 6) | (follow & 0x3Fu);
        }
        if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return std::nullopt;
        }
        out.push_back(c);
        i += extra + 1;
    }
    return out;
}

// Collects the digits from the last to the first and turns them round at the end. The separator
// goes in only when a fourth digit really follows, so 123 stays "123" while 1234567 becomes
// "1.234.567" with a full stop as `thousands`. The do-while makes 0 come out as "0", not as an
// empty text.
std::u32string groupedDigits(std::uint64_t magnitude, char32_t thousands) {
    std::u32string reversed;
    int inGroup = 0;
    do {
        if (inGroup == 3) {
            if (thousands != 0) {
                reversed.push_back(thousands);
            }
            inGroup = 0;
        }
        reversed.push_back(static_cast<char32_t>(U'0' + magnitude % 10));
        magnitude /= 10;
        ++inGroup;
    } while (magnitude != 0);
    return {reversed.rbegin(), reversed.rend()};
}

// Negates in unsigned arithmetic, because the lowest 64-bit value has no positive counterpart and
// negating it as signed would overflow.
std::uint64_t magnitudeOf(std::int64_t value) {
    return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

// An unlisted value gives nullopt rather than an empty string; `applySlotRow` relies on the
// difference to leave the cell alone.
template <std::size_t N>
std::optional<std::string> tableText(const std::array<std::string_view, N>& table, std::uint8_t value) {
    if (value < table.size()) {
        return std::string(table[value]);
    }
    return std::nullopt;
}

}  // namespace

std::optional<MemorySlotRecord> MemorySlotRecord::fromBytes(std::span<const std::uint8_t> bytes) {
    // This one check covers all the fixed offsets below, the highest of which ends at byte 205.
    if (bytes.size() != kSlotRecordSize) {
        return std::nullopt;
    }
    MemorySlotRecord record;
    record.m_digitByte = bytes[kDigitByteOffset];
    std::copy_n(bytes.begin() + kNameOffset, kSlotNameLength, record.m_name.begin());
    record.m_bandSelectB = bytes[kBandSelectBOffset];
    record.m_bandSelectA = bytes[kBandSelectAOffset];
    record.m_ohmSwitch = bytes[kOhmSwitchOffset];
    record.m_dbSwitch = bytes[kDbSwitchOffset];
    record.m_khzSwitch = bytes[kKhzSwitchOffset];
    record.m_mode = bytes[kModeOffset];
    // Loaded as unsigned, then reinterpreted as two's complement: FF FF FF FF is -1 tenth.
    record.m_frequency_tenths = static_cast<std::int32_t>(le::load32(bytes, kFrequencyOffset));
    record.m_signedValue = static_cast<std::int16_t>(le::load16(bytes, kSignedValueOffset));
    record.m_unsignedValue = le::load16(bytes, kUnsignedValueOffset);
    return record;
}

std::span<const std::string_view> slotModeTexts() { return kModeTexts; }
std::span<const std::string_view> slotBandATexts() { return kBandATexts; }
std::span<const std::string_view> slotBandBTexts() { return kBandBTexts; }

std::string windows1252ToUtf8(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::uint8_t b : bytes) {
        appendUtf8(out, windows1252ToChar(b));
    }
    return out;
}

// All or nothing: the first character without a byte in the code page discards the whole result,
// so no shortened text is returned.
std::optional<std::string> utf8ToWindows1252(std::string_view text) {
    const auto chars = fromUtf8(text);
    if (!chars) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(chars->size());
    for (char32_t c : *chars) {
        const auto byte = charToWindows1252(c);
        if (!byte) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(*byte));
    }
    return out;
}

std::string formatGroupedInteger(std::int64_t value, NumberSeparators separators) {
    std::u32string text;
    if (value < 0) {
        text.push_back(U'-');
    }
    text += groupedDigits(magnitudeOf(value), separators.m_thousands);
    return toUtf8(text);
}

// 70740 tenths split into 7074 and 0, which gives "7.074,0" with the default separators; padding
// then makes it "00.007.074,0". Lengths are counted on the UTF-32 text, so a separator that takes
// several bytes in UTF-8 still counts as one character. Texts already longer than 12, such as
// "214.748.364,7", are neither padded nor cut.
std::string formatFrequencyText(std::int32_t frequency_tenths, NumberSeparators separators) {
    // Value x 0.1 with exactly one decimal: integer arithmetic gives the exact tenths digit.
    const std::uint64_t magnitude = magnitudeOf(frequency_tenths);
    std::u32string text;
    if (frequency_tenths < 0) {
        text.push_back(U'-');
    }
    text += groupedDigits(magnitude / 10, separators.m_thousands);
    text.push_back(separators.m_decimal);
    text.push_back(static_cast<char32_t>(U'0' + magnitude % 10));
    // Pad in front to 12 characters: a full stop where the length is 5 or 9, a 0 elsewhere.
    while (text.size() < kFrequencyTextLength) {
        // Length 5 is three whole digits, the decimal separator and the tenths digit; length 9 is
        // one group and its separator more. These are the places where a group ends.
        const bool stop = text.size() == 5 || text.size() == 9;
        text.insert(text.begin(), stop ? U'.' : U'0');
    }
    return toUtf8(text);
}

std::string formatSignedValueText(std::int16_t value, NumberSeparators separators) {
    // Built by appending: GCC 12 at -O3 takes `std::string(" +") + text` for an overlapping
    // copy and warns (-Wrestrict) where nothing overlaps.
    std::string text(2, ' ');
    // Zero and negative numbers keep both spaces: 5 gives " +5", 0 gives "  0" and -5 gives "
    // -5".
    if (value > 0) {
        text[1] = '+';
    }
    text += formatGroupedInteger(value, separators);
    return text;
}

SlotRowTexts ShowMemorySlot(std::span<const std::uint8_t> record, NumberSeparators separators) {
    SlotRowTexts texts;
    const auto fields = MemorySlotRecord::fromBytes(record);
    if (!fields) {
        return texts;
    }
    const auto& r = *fields;
    auto cell = [&texts](SlotColumn column) -> std::optional<std::string>& { return texts[slotCellIndex(column)]; };

    // Without a 0 byte `find` returns the end, and all 17 bytes are the name. Filling spaces are
    // kept in the text.
    const auto nameEnd = std::find(r.m_name.begin(), r.m_name.end(), std::uint8_t{0});
    cell(SlotColumn::Name) = windows1252ToUtf8(std::span<const std::uint8_t>(r.m_name.begin(), nameEnd));
    cell(SlotColumn::Frequency) = formatFrequencyText(r.m_frequency_tenths, separators);
    cell(SlotColumn::Mode) = tableText(kModeTexts, r.m_mode);
    cell(SlotColumn::UnsignedValue) = formatGroupedInteger(r.m_unsignedValue, separators);
    cell(SlotColumn::SignedValue) = formatSignedValueText(r.m_signedValue, separators);
    cell(SlotColumn::KhzSwitch) = std::string(r.m_khzSwitch == 0 ? "75 kHz" : " 1 kHz");
    cell(SlotColumn::OhmSwitch) = std::string(r.m_ohmSwitch == 0 ? "50 Ohm" : " 0 Ohm");
    cell(SlotColumn::DbSwitch) = std::string(r.m_dbSwitch == 0 ? " 0 dB" : "20 dB");
    cell(SlotColumn::BandSelectA) = tableText(kBandATexts, r.m_bandSelectA);
    cell(SlotColumn::BandSelectB) = tableText(kBandBTexts, r.m_bandSelectB);
    // The upper four bits are masked off, so a stored 0xC7 shows as "7" and 0xCB as "11".
    cell(SlotColumn::DigitByte) = std::to_string(r.m_digitByte & 0x0F);
    return texts;
}

// `cells` must hold the texts of the same row from before, since whatever has no new value stays
// visible.
void applySlotRow(SlotRowCells& cells, const SlotRowTexts& texts) {
    for (std::size_t i = 0; i < kSlotCellCount; ++i) {
        if (texts[i]) {
            cells[i] = *texts[i];
        }
    }
}

// Only works out the edit and touches no image. The column is tested first, then the row, then the
// text, so a fixed column reports NotEditable even when the row is out of range too.
SlotEdit CommitSlotEdit(int row, int column, std::string_view cell_text) {
    SlotEdit edit;
    const bool isName = column == static_cast<int>(SlotColumn::Name);
    const bool isDigit = column == static_cast<int>(SlotColumn::DigitByte);
    if (!isName && !isDigit) {
        edit.m_outcome = SlotEditOutcome::NotEditable;
        return edit;
    }
    if (row < 1 || row > static_cast<int>(kSlotCount)) {
        edit.m_outcome = SlotEditOutcome::RowOutOfRange;
        return edit;
    }
    if (cell_text.empty()) {
        edit.m_outcome = SlotEditOutcome::EmptyText;
        return edit;
    }
    auto chars = fromUtf8(cell_text);
    if (!chars) {
        edit.m_outcome = SlotEditOutcome::NotConvertible;
        return edit;
    }
    // The row check above has to come first: row 0 would wrap in the unsigned `slot - 1`.
    const std::size_t recordOffset = slotRecordOffset(static_cast<std::size_t>(row));

    if (isName) {
        // Cut by characters and before the conversion, so a character the code page lacks does no
        // harm from the 18th place on.
        if (chars->size() > kSlotNameLength) {
            chars->resize(kSlotNameLength);
        }
        std::vector<std::uint8_t> bytes;
        bytes.reserve(kSlotNameLength);
        for (char32_t c : *chars) {
            const auto byte = charToWindows1252(c);
            if (!byte) {
                edit.m_outcome = SlotEditOutcome::NotConvertible;
                return edit;
            }
            bytes.push_back(*byte);
        }
        // Filling to the full length overwrites what is left of a longer old name.
        bytes.resize(kSlotNameLength, static_cast<std::uint8_t>(' '));
        edit.m_outcome = SlotEditOutcome::Written;
        edit.m_offset = recordOffset + MemorySlotRecord::kNameOffset;
        // Decoded back from the final bytes, so the cell shows the cut and filled name. It must
        // run before `bytes` is moved from.
        edit.m_cellText = windows1252ToUtf8(bytes);
        edit.m_bytes = std::move(bytes);
        return edit;
    }

    // Non-empty valid UTF-8 decodes to at least one character, so `front()` is defined here.
    const char32_t first = chars->front();
    edit.m_outcome = SlotEditOutcome::Written;
    edit.m_offset = recordOffset + MemorySlotRecord::kDigitByteOffset;
    // '7' is 0x37: the low four bits give 7, and with 0xC0 the byte becomes 0xC7.
    edit.m_bytes = {static_cast<std::uint8_t>((first & 0x0Fu) | 0xC0u)};
    edit.m_cellText = std::string(cell_text);
    return edit;
}

void applySlotEdit(std::vector<std::uint8_t>& image, const SlotEdit& edit) {
    if (edit.m_outcome != SlotEditOutcome::Written) {
        return;
    }
    const std::size_t end = edit.m_offset + edit.m_bytes.size();
    // Grows only as far as this write needs and never shrinks: a name for slot 1 in an empty image
    // leaves 18 + 17 = 35 bytes, not a full image.
    if (image.size() < end) {
        image.resize(end, 0);
    }
    std::copy(edit.m_bytes.begin(), edit.m_bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(edit.m_offset));
}

// The edit is returned whatever its outcome, so the caller can tell a refused edit from a written
// one and take the cell text from it.
SlotEdit CommitSlotEdit(std::vector<std::uint8_t>& image, int row, int column, std::string_view cell_text) {
    SlotEdit edit = CommitSlotEdit(row, column, cell_text);
    applySlotEdit(image, edit);
    return edit;
}

}  // namespace qal
