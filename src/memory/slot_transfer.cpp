// SPDX-License-Identifier: GPL-3.0-or-later
#include "memory/slot_transfer.h"

#include "link/byte_order.h"

#include <algorithm>

namespace qal {

namespace {

// Builds the one-slot requests, decodes the replies and copies 256-byte records between replies,
// images and files. On a read, a reply passes through DecodeSlotReply into a SlotReply, which
// storeSlotReply then writes into the image. On a write, buildSlotWriteCommand takes the record
// back out through memoryFileRecord, which also feeds the row texts. Slots count from 1, and the
// code here keeps no state between calls.
bool isSlotInRange(std::int64_t slot) { return slot >= 1 && slot <= static_cast<std::int64_t>(kSlotCount); }

// Everything after the slot number starts as zero, so this head is already a complete clear
// request.
std::vector<std::uint8_t> slotRequestHead(int slot) {
    std::vector<std::uint8_t> command(kSlotWriteCommandSize, 0);
    command[0] = kSlotWriteCode;
    command[1] = static_cast<std::uint8_t>(slot);
    return command;
}

}  // namespace

std::vector<std::uint8_t> buildSlotReadCommand() { return {kSlotReadCode}; }

std::optional<std::vector<std::uint8_t>> buildSlotWriteCommand(std::span<const std::uint8_t> image, int slot) {
    if (!isSlotInRange(slot)) {
        return std::nullopt;
    }
    auto command = slotRequestHead(slot);
    // A slot the image doesn't reach leaves the zeros in place, giving the same bytes as a clear
    // request.
    if (const auto record = memoryFileRecord(image, slot)) {
        std::copy(record->begin(), record->end(), command.begin() + 4);
    }
    return command;
}

std::optional<std::vector<std::uint8_t>> buildSlotClearCommand(int slot) {
    if (!isSlotInRange(slot)) {
        return std::nullopt;
    }
    return slotRequestHead(slot);
}

SlotReply DecodeSlotReply(std::span<const std::uint8_t> item) {
    SlotReply reply;
    if (item.size() != kSlotReplyItemSize && item.size() != kSlotReplyShortItemSize) {
        reply.m_outcome = SlotReplyOutcome::WrongLength;
        reply.m_errorText = kSlotReadErrorText;
        return reply;
    }
    reply.m_slot = le::load32(item, 4);
    // Set before the range check, so an out-of-range reply carries progress text too.
    reply.m_progressText = slotProgressText(reply.m_slot);
    // The unsigned slot widens to 64 bits, so a value such as 0xFFFFFFFF stays large and is
    // rejected instead of turning into -1.
    if (!isSlotInRange(reply.m_slot)) {
        reply.m_outcome = SlotReplyOutcome::SlotOutOfRange;
        return reply;
    }
    reply.m_outcome = SlotReplyOutcome::Stored;
    // A 256-byte reply carries the record's first 248 bytes; nothing past the item is read.
    reply.m_recordBytes = item.size() - kSlotReplyHeaderSize;
    std::copy_n(item.begin() + kSlotReplyHeaderSize, reply.m_recordBytes, reply.m_record.begin());
    return reply;
}

bool storeSlotReply(std::vector<std::uint8_t>& image, const SlotReply& reply) {
    if (reply.m_outcome != SlotReplyOutcome::Stored || !isSlotInRange(reply.m_slot)) {
        return false;
    }
    const std::size_t offset = slotRecordOffset(reply.m_slot);
    // Room is made for the whole record even when the reply carries only 248 bytes.
    if (image.size() < offset + kSlotRecordSize) {
        image.resize(offset + kSlotRecordSize, 0);
    }
    // Copying m_recordBytes rather than the full array keeps the zero tail of a short reply from
    // overwriting the image's last 8 bytes.
    std::copy_n(reply.m_record.begin(), reply.m_recordBytes, image.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
}

std::string slotProgressText(std::uint32_t slot) {
    if (slot == kSlotCount) {
        return std::string(kSlotsCompleteText);
    }
    // Slot 2 gives "512".
    return std::to_string(static_cast<std::uint64_t>(slot) * kSlotRecordSize);
}

// A longer image is cut to this size.
void sizeImageForRead(std::vector<std::uint8_t>& image) { image.resize(kMemoryImageSize, 0); }

std::optional<std::array<std::uint8_t, kSlotRecordSize>> memoryFileRecord(std::span<const std::uint8_t> file,
                                                                          int slot) {
    if (!isSlotInRange(slot)) {
        return std::nullopt;
    }
    const std::size_t offset = slotRecordOffset(static_cast<std::size_t>(slot));
    // Also keeps the subtraction below from wrapping. With a 300-byte file, slot 2 gets 44 bytes
    // and 212 zeros, while slot 3 gets nullopt.
    if (file.size() <= offset) {
        return std::nullopt;
    }
    std::array<std::uint8_t, kSlotRecordSize> record{};
    const std::size_t available = std::min(kSlotRecordSize, file.size() - offset);
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), available, record.begin());
    return record;
}

std::array<SlotRowTexts, kSlotCount> memoryFileRows(std::span<const std::uint8_t> file, NumberSeparators separators) {
    std::array<SlotRowTexts, kSlotCount> rows;
    for (std::size_t n = 1; n <= kSlotCount; ++n) {
        auto& row = rows[n - 1];
        if (const auto record = memoryFileRecord(file, static_cast<int>(n))) {
            row = ShowMemorySlot(*record, separators);
        } else {
            row.fill(std::string());
        }
    }
    return rows;
}

}  // namespace qal
