// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Moving the 63 memory slots between the device, the memory image and memory files.
//
// Slot read request (1 byte):
//
//   +----+
//   | 16 |          the device answers with a slot reply carrying its own slot number
//   +----+
//
// Slot write / clear request (260 bytes):
//
//   0    1      2   3   4                                   260
//   +----+------+---+---+-----------------------------------+
//   | 17 | slot | 0 | 0 | 256-byte record  (clear: all 0)   |
//   +----+------+---+---+-----------------------------------+
//         1..63
//
// Slot reply item (the rest of the reply frame, starting at its code word):
//
//   0         4                 8                          264
//   +---------+-----------------+--------------------------+
//   | code 16 | slot n (u32 LE) | MemorySlotRecord of n    |
//   +---------+-----------------+--------------------------+
//   low byte of the code word is 16; its other three bytes are not read.
//   The item is accepted when it is 264 bytes long (the whole record) or 256 bytes long
//   (the record's first 248 bytes: the last 8 bytes of that slot in the image stay as they
//   were). Any other length is "Error on reading!".
//
// Memory file (".Mem"): the memory image as it is, 63 x 256 bytes, no header.
// A shorter file covers only the records its bytes reach; a longer one is kept
// whole, but only its first 16128 bytes are slot records.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "memory/memory_slot.h"

namespace qal {

inline constexpr std::uint8_t kSlotReadCode = 16;
inline constexpr std::uint8_t kSlotWriteCode = 17;
inline constexpr std::size_t kSlotWriteCommandSize = 260;
inline constexpr std::size_t kSlotReplyHeaderSize = 8;
inline constexpr std::size_t kSlotReplyItemSize = kSlotReplyHeaderSize + kSlotRecordSize;  // 264
inline constexpr std::size_t kSlotReplyShortItemSize = kSlotRecordSize;                    // 256

inline constexpr std::string_view kSlotReadErrorText = "Error on reading!";
inline constexpr std::string_view kSlotWriteErrorText = "Error on saving!";
inline constexpr std::string_view kSlotClearErrorText = "Fehler beim Speichern!";
inline constexpr std::string_view kSlotClearQuestion = "Wirklich alle Speicherplätze im QAL71 löschen?";
inline constexpr std::string_view kSlotsCompleteText = "16128  OK!";

// The slot read request: the code byte alone.
std::vector<std::uint8_t> buildSlotReadCommand();

// The 260-byte write request for slot `slot` (1..63) with that slot's record
// taken from `image`. Record bytes the image does not reach are sent as 0.
// nullopt for a slot outside 1..63.
std::optional<std::vector<std::uint8_t>> buildSlotWriteCommand(std::span<const std::uint8_t> image, int slot);

// The 260-byte clear request for slot `slot` (1..63); nullopt outside that range.
std::optional<std::vector<std::uint8_t>> buildSlotClearCommand(int slot);

enum class SlotReplyOutcome {
    Stored,          // slot 1..63: store m_record at its place, show it, state 0
    SlotOutOfRange,  // well formed, but the slot is not 1..63: store nothing, state 0
    WrongLength,     // neither 264 nor 256 bytes: show m_errorText, store nothing, state unchanged
};

struct SlotReply {
    SlotReplyOutcome m_outcome = SlotReplyOutcome::WrongLength;
    std::uint32_t m_slot = 0;
    std::array<std::uint8_t, kSlotRecordSize> m_record{};  // valid when Stored
    std::size_t m_recordBytes = 0;  // Stored: how many of m_record's first bytes the reply carried (256 or 248)
    std::string m_progressText;     // empty for WrongLength
    std::string_view m_errorText;   // set for WrongLength only
};

// Decodes a slot reply item; `item` runs from the item's code word to the end
// of the frame. No byte outside `item` is read.
SlotReply DecodeSlotReply(std::span<const std::uint8_t> item);

// Writes a Stored reply's record bytes (m_recordBytes of them) into `image` at its slot's
// place (extending a shorter image with zeros); returns false and leaves the image alone
// otherwise.
bool storeSlotReply(std::vector<std::uint8_t>& image, const SlotReply& reply);

// Progress text after slot `slot`: slot x 256 in decimal, or "16128  OK!" after slot 63.
std::string slotProgressText(std::uint32_t slot);

// Sizes the image for a read from the device: 16128 bytes, keeping the bytes
// it already holds there (a slot that gets no reply keeps its old record) and
// zero where it was shorter.
void sizeImageForRead(std::vector<std::uint8_t>& image);

// Record of slot `slot` (1..63) in a loaded memory file or image: nullopt when
// the file holds no byte of it; a record the file covers only in part comes
// with zeros for the missing bytes.
std::optional<std::array<std::uint8_t, kSlotRecordSize>> memoryFileRecord(std::span<const std::uint8_t> file, int slot);

// Row texts for every slot of a loaded memory file, in slot order. A slot the
// file does not cover gets empty texts in all eleven cells, so no row keeps
// what an earlier source showed.
std::array<SlotRowTexts, kSlotCount> memoryFileRows(std::span<const std::uint8_t> file, NumberSeparators separators);

}  // namespace qal
