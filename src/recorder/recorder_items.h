// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Recorder exchanges with the device: the requests the utility sends and the items the
// device answers with. Multi-byte numbers are little-endian.
//
// Request, always 5 bytes:
//
//   byte   0          1             2              3    4
//        +----------+-------------+--------------+----+----+
//        | 13 or 0  | sub-command | row (copy)   | 0  | 0  |
//        +----------+-------------+--------------+----+----+
//   13 opens an exchange, 0 asks for its next item; sub-command 1 = list, 2 = copy;
//   byte 2 is the recording's list row for a copy (0..255), 0 for the list.
//
// Reply items start with a 32-bit code word; its low 16 bits are the code, its upper
// bits carry the item's parameters:
//
//   list entry 0x010D, 32 bytes
//     0-1 code | 2-3 unused | 4-31 name: up to 28 8-bit characters, zero-ended if shorter
//   file header 0x020D, 8 bytes
//     0-1 code | 2 unused | 3 format byte | 4-7 recording length, u32, 256-byte units
//   data block 0x030D, 4100 bytes
//     0-1 code | 2-3 sequence, u16, position in 256-byte units (0, 16, 32, ...) |
//     4-4099 data, 4096 bytes
//   end 6, and the status codes 0, 85, 90 and the receiver's code 2: 4 bytes
//   any other code: the rest of the frame (the exchange is broken off)
//
// Every parser reads only inside the span it is given; an item whose span is shorter than
// its code announces is reported as Truncated.

#include "link/reply_dispatch.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qal {

// ---- Requests ----

inline constexpr std::size_t kRecorderRequestBytes = 5;
inline constexpr std::uint8_t kRecorderOpenCode = 13;
inline constexpr std::uint8_t kRecorderNextCode = 0;
inline constexpr std::uint32_t kMaxCopyRow = 255;

enum class RecorderSubCommand : std::uint8_t {
    List = 1,
    Copy = 2,
};

using RecorderRequest = std::array<std::uint8_t, kRecorderRequestBytes>;

enum class RequestKind {
    First,  // opens the exchange (code 13)
    Next,   // asks for the next item (code 0)
};

// (13 or 0, 1, 0, 0, 0)
RecorderRequest buildListRequest(RequestKind kind) noexcept;

enum class CopyRequestStatus {
    Ok,
    RowOutOfRange,  // the request carries 8 bits of row; a higher row would copy another recording
};

struct CopyRequestResult {
    CopyRequestStatus status = CopyRequestStatus::Ok;
    RecorderRequest bytes{};
};

// (13 or 0, 2, row, 0, 0) for rows 0..255.
CopyRequestResult buildCopyRequest(std::uint32_t row, RequestKind kind) noexcept;

// "File" + row in decimal + ".WAV" (decompressed) or ".HEX" (as received).
std::string recordingFileName(std::uint32_t row, bool decompressed);

// ---- Reply items ----

inline constexpr std::size_t kCodeWordBytes = 4;
// The item codes and sizes are the link's reply table (link/reply_dispatch.h).
inline constexpr std::uint16_t kListEntryCode = reply::kRecordingListEntry;
inline constexpr std::uint16_t kFileHeaderCode = reply::kRecordingFileHeader;
inline constexpr std::uint16_t kDataBlockCode = reply::kRecordingDataBlock;
inline constexpr std::uint16_t kEndCode = reply::kNoData;
inline constexpr std::size_t kListEntryBytes = reply::kRecordingListEntrySize;
inline constexpr std::size_t kFileHeaderBytes = reply::kRecordingFileHeaderSize;
inline constexpr std::size_t kDataBlockItemBytes = reply::kRecordingDataBlockSize;
inline constexpr std::size_t kListNameOffset = 4;
inline constexpr std::size_t kListNameMaxChars = 28;
inline constexpr std::size_t kDataBlockDataOffset = 4;
inline constexpr std::size_t kDataBlockDataBytes = 4096;
inline constexpr std::uint32_t kUnitsPerDataBlock = 16;  // 4096 bytes in 256-byte units
inline constexpr std::uint32_t kDeviceUnitBytes = 256;

enum class ItemStatus {
    Ok,
    NoCodeWord,  // fewer than 4 bytes: no item
    Truncated,   // fewer bytes than the code announces
    WrongCode,   // a parser was given an item of another code
};

struct ListEntry {
    ItemStatus status = ItemStatus::Ok;
    std::string name;  // raw 8-bit characters (system ANSI code page), at most 28
};

struct FileHeader {
    ItemStatus status = ItemStatus::Ok;
    std::uint8_t format = 0;         // bits 0-1 rate code, bit 2 sub-block layout
    std::uint32_t length_units = 0;  // recording length in 256-byte units
};

struct DataBlock {
    ItemStatus status = ItemStatus::Ok;
    std::uint16_t sequence_units = 0;    // position in 256-byte units
    std::span<const std::uint8_t> data;  // the 4096 data bytes, inside the given span
};

ListEntry parseListEntry(std::span<const std::uint8_t> item);
FileHeader parseFileHeader(std::span<const std::uint8_t> item) noexcept;
DataBlock parseDataBlock(std::span<const std::uint8_t> item) noexcept;

// ---- Copy bookkeeping ----

// A block is accepted when its sequence number equals the units received so far, mod 65536.
constexpr bool isBlockInSequence(std::uint16_t sequence_units, std::uint32_t units_received) noexcept {
    return sequence_units == static_cast<std::uint16_t>(units_received);
}

// The copy is complete once the units received reach a non-zero recording length.
constexpr bool isCopyComplete(std::uint32_t units_received, std::uint32_t length_units) noexcept {
    return length_units != 0 && units_received >= length_units;
}

// Progress in percent (0..100, capped); no value while the length is 0.
std::optional<int> copyProgressPercent(std::uint32_t units_received, std::uint32_t length_units) noexcept;

// Output bytes per byte of device data: bytes_written / (units_received x 256);
// no value while no unit has been received.
std::optional<double> compressionRate(std::uint64_t bytes_written, std::uint32_t units_received) noexcept;

// "Compression Rate: " + rate in fixed notation with 3 decimals, using `decimal_separator`
// (the user's separator) in place of the point, e.g. "Compression Rate: 0,633".
std::string compressionRateCaption(double rate, std::string_view decimal_separator);

}  // namespace qal
