// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/reply_dispatch.h"

#include <algorithm>
#include <cstdio>

namespace qal {

namespace {

// Walks a reply payload from the front, passes what its items carry to the sink and steps on by
// each item's size. The routing is asked again before each item, so what the sink does with one
// item can change how the next is read. An early return either drops the rest of the payload or
// has just handed it over whole.
ByteSpan itemSpan(const std::uint8_t* at, int remaining, int size) {
    return {at, static_cast<std::size_t>(std::min(remaining, size))};
}

}  // namespace

void dispatchReply(ByteSpan payload, ReplySink& sink) {
    const std::uint8_t* at = payload.data();
    int remaining = static_cast<int>(payload.size());
    while (remaining > 0) {
        int size = 4;
        if (sink.recorderRouting()) {
            if (remaining < 4) return;
            const std::uint32_t word = le::load32(at);
            // The codes 0x010D, 0x020D and 0x030D share the low byte 0x0D, so this routing has to
            // compare 16 bits.
            switch (word & 0xFFFFu) {
            case reply::kDone:
            case reply::kPocketSoftware:
            case reply::kFactoryImage: break;
            case reply::kNone: sink.item(ItemKind::GripMovement, itemSpan(at, remaining, size)); break;
            case reply::kNoData: sink.status(6); break;
            case reply::kRecordingListEntry:
                size = reply::kRecordingListEntrySize;
                sink.item(ItemKind::RecordingListEntry, itemSpan(at, remaining, size));
                break;
            case reply::kRecordingFileHeader:
                size = reply::kRecordingFileHeaderSize;
                sink.item(ItemKind::RecordingFileHeader, itemSpan(at, remaining, size));
                break;
            case reply::kRecordingDataBlock:
                size = reply::kRecordingDataBlockSize;
                sink.item(ItemKind::RecordingDataBlock, itemSpan(at, remaining, size));
                break;
            default: sink.unlisted(); return;
            }
        } else if (sink.scanActive()) {
            // No length check comes first: even one to three leftover bytes reach the scan
            // decoder.
            sink.item(ItemKind::ScanReply, {at, static_cast<std::size_t>(remaining)});
            return;
        } else {
            if (remaining < 4) return;
            const std::uint32_t word = le::load32(at);
            // Only the low byte is the code here, as higher bits can carry data: 0x0312 is code
            // 0x12 (18) with LAN version 03.
            switch (word & 0xFFu) {
            case reply::kDone:
            case reply::kPocketSoftware:
            case reply::kFactoryImage: sink.status(static_cast<int>(word & 0xFFu)); break;
            case reply::kNone: break;
            case reply::kSlotRecord: sink.item(ItemKind::SlotRecord, {at, static_cast<std::size_t>(remaining)}); return;
            case reply::kVersion:
                size = reply::kVersionItemSize;
                // The data word is read only if all eight bytes are there. A shorter item shows
                // nothing, and the step below ends the walk.
                if (remaining >= size) sink.showVersionText(versionText(word, le::load32(at + 4)));
                break;
            case reply::kSkipWord: size = 8; break;
            default: sink.unlisted(); return;
            }
        }
        // The pointer stops at the payload's end, while the remainder may go negative and so end
        // the loop: with 20 bytes left and a size of 32, it becomes -12.
        at += std::min(size, remaining);
        remaining -= size;
    }
}

std::string versionText(std::uint32_t codeWord, std::uint32_t dataWord) {
    const unsigned lan = (codeWord >> 8) & 0xFFu;
    const unsigned device = dataWord & 0xFFFFu;
    // The cast to 16 bits brings in the sign: 0x0123 stays 123, but 0xFFF0 prints as FFFFFFF0.
    // Code word 0x0312 with data word 0x01234567 gives "LAN V03; QAL4567 V123".
    const auto firmware = static_cast<std::int32_t>(static_cast<std::int16_t>(dataWord >> 16));
    // The longest result, with an eight-digit firmware version, is 26 characters and the closing
    // NUL.
    char text[48];
    std::snprintf(text, sizeof text, "LAN V%02X; QAL%04X V%03X", lan, device, static_cast<std::uint32_t>(firmware));
    return text;
}

}  // namespace qal
