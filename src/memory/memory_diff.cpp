// SPDX-License-Identifier: GPL-3.0-or-later
#include "memory/memory_diff.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace qal {

namespace {

// Compares two memory images slot by slot and reports each differing field with a text for either
// side. Both images are cut into zero-filled records, so a short image compares as if zeros
// followed it. A table maps the named fields to their bytes; differing bytes outside the table are
// gathered into one further entry per slot. Bytes decide what differs, and the grid's texts serve
// only to show it.
struct FieldBytes {
    SlotColumn m_column;
    std::size_t m_offset;
    std::size_t m_size;
};

// The order here is the order in which a slot's differences are reported. A byte range left out is
// not lost: it turns up among the other bytes.
constexpr std::array<FieldBytes, kSlotCellCount> kFields{{
    {SlotColumn::Name, MemorySlotRecord::kNameOffset, kSlotNameLength},
    {SlotColumn::Frequency, MemorySlotRecord::kFrequencyOffset, 4},
    {SlotColumn::Mode, MemorySlotRecord::kModeOffset, 1},
    {SlotColumn::UnsignedValue, MemorySlotRecord::kUnsignedValueOffset, 2},
    {SlotColumn::SignedValue, MemorySlotRecord::kSignedValueOffset, 2},
    {SlotColumn::KhzSwitch, MemorySlotRecord::kKhzSwitchOffset, 1},
    {SlotColumn::OhmSwitch, MemorySlotRecord::kOhmSwitchOffset, 1},
    {SlotColumn::DbSwitch, MemorySlotRecord::kDbSwitchOffset, 1},
    {SlotColumn::BandSelectA, MemorySlotRecord::kBandSelectAOffset, 1},
    {SlotColumn::BandSelectB, MemorySlotRecord::kBandSelectBOffset, 1},
    {SlotColumn::DigitByte, MemorySlotRecord::kDigitByteOffset, 1},
}};

using Record = std::array<std::uint8_t, kSlotRecordSize>;

Record recordOf(std::span<const std::uint8_t> image, int slot) {
    Record record{};
    const std::size_t start = slotRecordOffset(static_cast<std::size_t>(slot));
    // A slot that starts beyond the image stays all zeros, and one that is cut off keeps the bytes
    // it has.
    if (start < image.size()) {
        const std::size_t count = std::min(kSlotRecordSize, image.size() - start);
        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(start), count, record.begin());
    }
    return record;
}

// The grid's text of a field, or its bytes as hex where the grid shows no text.
std::string fieldText(const SlotRowTexts& row, const Record& record, const FieldBytes& field) {
    const auto& text = row[slotCellIndex(field.m_column)];
    if (text) return *text;
    std::string hex = "0x";
    char digits[3];
    // Runs from the last byte to the first because values are stored low byte first: the bytes 34
    // 12 give "0x1234".
    for (std::size_t i = field.m_size; i-- > 0;) {
        std::snprintf(digits, sizeof digits, "%02X", record[field.m_offset + i]);
        hex += digits;
    }
    return hex;
}

// "off=hex" for the first few differing bytes, then how many more.
std::string otherBytesText(const Record& record, const std::vector<std::size_t>& offsets) {
    constexpr std::size_t kShown = 8;
    std::string text;
    char item[16];
    for (std::size_t i = 0; i < offsets.size() && i < kShown; ++i) {
        std::snprintf(item, sizeof item, "%s%zu=%02X", i == 0 ? "" : " ", offsets[i], record[offsets[i]]);
        text += item;
    }
    // With 11 differing bytes, eight are written out and " (+3 more)" follows.
    if (offsets.size() > kShown) text += " (+" + std::to_string(offsets.size() - kShown) + " more)";
    return text;
}

}  // namespace

std::vector<SlotFieldDifference> diffMemoryImages(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                                                  NumberSeparators separators) {
    std::vector<SlotFieldDifference> differences;
    // Marks the bytes that the table covers, once for all slots, so that the last step of each
    // slot finds the remaining ones.
    std::array<bool, kSlotRecordSize> inField{};
    for (const FieldBytes& field : kFields)
        std::fill_n(inField.begin() + static_cast<std::ptrdiff_t>(field.m_offset), field.m_size, true);

    for (int slot = 1; slot <= static_cast<int>(kSlotCount); ++slot) {
        const Record ra = recordOf(a, slot);
        const Record rb = recordOf(b, slot);
        // Equal records are skipped before any texts are built.
        if (ra == rb) continue;
        const SlotRowTexts rowA = ShowMemorySlot(ra, separators);
        const SlotRowTexts rowB = ShowMemorySlot(rb, separators);
        for (const FieldBytes& field : kFields) {
            const auto begin = static_cast<std::ptrdiff_t>(field.m_offset);
            const auto end = begin + static_cast<std::ptrdiff_t>(field.m_size);
            if (std::equal(ra.begin() + begin, ra.begin() + end, rb.begin() + begin)) continue;
            differences.push_back({slot,
                                   field.m_column,
                                   std::string(kSlotColumns[static_cast<std::size_t>(field.m_column)].m_caption),
                                   fieldText(rowA, ra, field),
                                   fieldText(rowB, rb, field),
                                   {}});
        }
        SlotFieldDifference other{slot, SlotColumn::Fixed, std::string(kOtherBytesCaption), {}, {}, {}};
        // Picks the differing bytes that no field has claimed, so a byte is never reported twice.
        for (std::size_t i = 0; i < kSlotRecordSize; ++i)
            if (!inField[i] && ra[i] != rb[i]) other.m_offsets.push_back(i);
        if (!other.m_offsets.empty()) {
            // Both sides use the same offsets, so the two texts line up byte for byte.
            other.m_textA = otherBytesText(ra, other.m_offsets);
            other.m_textB = otherBytesText(rb, other.m_offsets);
            differences.push_back(std::move(other));
        }
    }
    return differences;
}

}  // namespace qal
