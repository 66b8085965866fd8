// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Decoding one reply frame's payload (`HandleDeviceReply`'s walk over the items).
//
// Every item starts with a u32 little-endian code word. Decoding takes each item's size off
// the remaining length and goes on with the byte after the item. The routing is asked per
// item:
//
//  * recorder routing (the Recorder page is shown): code = low 16 bits of the code word
//      0, 85, 90          4 bytes     none
//      2                  4 bytes     grip movement (offset in the high half of the word)
//      6                  4 bytes     OperationState = 6
//      0x010D            32 bytes     recording list entry
//      0x020D             8 bytes     recording file header
//      0x030D          4100 bytes     recording data block
//      other          rest of frame   OperationActive cleared, rest ignored
//  * general routing, a scan running: the rest of the payload is a scan reply
//  * general routing, no scan: code = low 8 bits of the code word
//      0, 85, 90          4 bytes     OperationState = code
//      2                  4 bytes     none
//      16             rest of frame   memory slot record
//      18                 8 bytes     version text (see versionText)
//      192                8 bytes     none
//      other          rest of frame   OperationActive cleared, rest ignored
//
// Fewer than 4 bytes left: ignored. A fixed-size feature item cut short by the end of the
// frame is handed over with the bytes that are there (its decoder reports it); the version
// item is decoded only when whole. Nothing past the payload is ever read.

#include "link/byte_order.h"

#include <cstdint>
#include <span>
#include <string>

namespace qal {

using ByteSpan = std::span<const std::uint8_t>;

namespace reply {
inline constexpr std::uint32_t kDone = 0;
inline constexpr std::uint32_t kNone = 2;
inline constexpr std::uint32_t kNoData = 6;
inline constexpr std::uint32_t kSlotRecord = 16;
inline constexpr std::uint32_t kVersion = 18;
inline constexpr std::uint32_t kPocketSoftware = 85;
inline constexpr std::uint32_t kFactoryImage = 90;
inline constexpr std::uint32_t kSkipWord = 192;
inline constexpr std::uint32_t kRecordingListEntry = 0x010D;
inline constexpr std::uint32_t kRecordingFileHeader = 0x020D;
inline constexpr std::uint32_t kRecordingDataBlock = 0x030D;
inline constexpr int kRecordingListEntrySize = 32;
inline constexpr int kRecordingFileHeaderSize = 8;
inline constexpr int kRecordingDataBlockSize = 4100;
inline constexpr int kVersionItemSize = 8;
}  // namespace reply

// The items that a job's decoders take (the one list of them). A job attaches a decoder per
// kind through the link (link/device_link.h); an item without one is consumed and ignored.
enum class ItemKind {
    ScanReply,            // the rest of the payload while a scan runs
    SlotRecord,           // code 16, the rest of the frame
    RecordingListEntry,   // 0x010D, 32 bytes
    RecordingFileHeader,  // 0x020D, 8 bytes
    RecordingDataBlock,   // 0x030D, 4100 bytes
    GripMovement,         // code 2 on the recorder routing, 4 bytes
    Count
};

// What decoding acts on. The device link implements it; tests and the fuzz target fake it.
class ReplySink {
public:
    virtual ~ReplySink() = default;
    virtual bool recorderRouting() = 0;  // asked for each item
    virtual bool scanActive() = 0;
    virtual void status(int code) = 0;  // a status item: the exchange's state becomes `code`
    virtual void unlisted() = 0;        // a code the tables do not list: the exchange ends
    virtual void showVersionText(const std::string& text) = 0;
    // A feature item, given the item's bytes from its code word on.
    virtual void item(ItemKind kind, ByteSpan item) = 0;
};

// Decodes one payload. A payload of length 0 does nothing.
void dispatchReply(ByteSpan payload, ReplySink& sink);

// The version text of a code-18 item:
//   "LAN V" + LAN driver version (bits 8-15 of the code word, 2 hex digits)
//   + "; QAL" + device number (bits 0-15 of the data word, 4 hex digits)
//   + " V" + firmware version (bits 16-31 of the data word as signed 16-bit; at least
//     3 hex digits; a negative value prints as the 8 digits of its 32-bit two's complement).
// Hex digits are upper case. For a 3-digit firmware version character 7 (counted from 1)
// is the last digit of the LAN driver version and character 21 the last firmware digit.
std::string versionText(std::uint32_t codeWord, std::uint32_t dataWord);

}  // namespace qal
