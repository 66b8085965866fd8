// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Two memory images compared slot by slot and field by field.
//
// The fields are the grid's columns, each over its bytes of the 256-byte record (offsets in
// memory_slot.h); every other byte of a record belongs to "Other bytes". A field differs when
// its bytes differ, even where the grid would show the same text (a Mode value the table does
// not list, say). An image shorter than 16128 bytes reads as zero past its end, as a write
// sends it.

#include "memory/memory_slot.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qal {

inline constexpr std::string_view kOtherBytesCaption = "Other bytes";

struct SlotFieldDifference {
    int m_slot = 0;                           // 1..63
    SlotColumn m_column = SlotColumn::Fixed;  // Fixed: the other bytes
    std::string m_caption;                    // the column's caption, or "Other bytes"
    std::string m_textA;                      // the field as the grid shows it (or the raw value)
    std::string m_textB;
    std::vector<std::size_t> m_offsets;  // other bytes only: the record offsets that differ
};

// Every difference, in slot order and, within a slot, in grid column order with the other
// bytes last. Empty when the images hold the same 63 records.
std::vector<SlotFieldDifference> diffMemoryImages(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                                                  NumberSeparators separators);

}  // namespace qal
