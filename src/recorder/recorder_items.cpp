// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/recorder_items.h"

#include "link/byte_order.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace qal {

namespace {

// Common checks of a typed item: room for the code word, the code, room for the item.
ItemStatus checkItem(std::span<const std::uint8_t> item, std::uint16_t code, std::size_t size_bytes) noexcept {
    if (item.size() < kCodeWordBytes) {
        return ItemStatus::NoCodeWord;
    }
    // Only the low 16 bits are compared, since the upper half of the code word carries parameters.
    // The code is tested before the full size, so a short item of another code reports WrongCode,
    // not Truncated.
    if (le::load16(item, 0) != code) {
        return ItemStatus::WrongCode;
    }
    // A longer span passes; the parsers ignore whatever follows the item.
    if (item.size() < size_bytes) {
        return ItemStatus::Truncated;
    }
    return ItemStatus::Ok;
}

RecorderRequest buildRequest(RecorderSubCommand sub_command, std::uint8_t row, RequestKind kind) noexcept {
    return RecorderRequest{kind == RequestKind::First ? kRecorderOpenCode : kRecorderNextCode,
                           static_cast<std::uint8_t>(sub_command), row, 0, 0};
}

}  // namespace

RecorderRequest buildListRequest(RequestKind kind) noexcept { return buildRequest(RecorderSubCommand::List, 0, kind); }

CopyRequestResult buildCopyRequest(std::uint32_t row, RequestKind kind) noexcept {
    // The check must come before the cast to 8 bits: row 256 would narrow to 0 and ask for the
    // first recording.
    if (row > kMaxCopyRow) {
        return {CopyRequestStatus::RowOutOfRange, RecorderRequest{}};
    }
    return {CopyRequestStatus::Ok, buildRequest(RecorderSubCommand::Copy, static_cast<std::uint8_t>(row), kind)};
}

std::string recordingFileName(std::uint32_t row, bool decompressed) {
    return "File" + std::to_string(row) + (decompressed ? ".WAV" : ".HEX");
}

ListEntry parseListEntry(std::span<const std::uint8_t> item) {
    ListEntry entry;
    entry.status = checkItem(item, kListEntryCode, kListEntryBytes);
    if (entry.status != ItemStatus::Ok) {
        return entry;
    }
    const auto field = item.subspan(kListNameOffset, kListNameMaxChars);
    // Without a zero byte the search stops at the field's end, so a name filling all 28 characters
    // is kept whole; a zero in the first byte gives an empty name.
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    entry.name.assign(field.begin(), end);
    return entry;
}

FileHeader parseFileHeader(std::span<const std::uint8_t> item) noexcept {
    FileHeader header;
    header.status = checkItem(item, kFileHeaderCode, kFileHeaderBytes);
    if (header.status != ItemStatus::Ok) {
        return header;
    }
    header.format = item[3];
    header.length_units = le::load32(item, 4);
    return header;
}

DataBlock parseDataBlock(std::span<const std::uint8_t> item) noexcept {
    DataBlock block;
    block.status = checkItem(item, kDataBlockCode, kDataBlockItemBytes);
    if (block.status != ItemStatus::Ok) {
        return block;
    }
    block.sequence_units = le::load16(item, 2);
    // A view into the caller's buffer, not a copy: it is valid only as long as the item's bytes
    // are.
    block.data = item.subspan(kDataBlockDataOffset, kDataBlockDataBytes);
    return block;
}

std::optional<int> copyProgressPercent(std::uint32_t units_received, std::uint32_t length_units) noexcept {
    if (length_units == 0) {
        return std::nullopt;
    }
    // Widened to 64 bits because the product overflows 32 bits from 42,949,673 units on. Blocks
    // count as 16 units, so the last can overshoot: 48 units of a 40-unit recording give 120,
    // capped to 100 below.
    const std::uint64_t percent = std::uint64_t{units_received} * 100 / length_units;
    return static_cast<int>(std::min<std::uint64_t>(percent, 100));
}

std::optional<double> compressionRate(std::uint64_t bytes_written, std::uint32_t units_received) noexcept {
    if (units_received == 0) {
        return std::nullopt;
    }
    // For example, 8192 bytes written from 16 units (4096 bytes) give 2.0.
    return static_cast<double>(bytes_written) / (static_cast<double>(units_received) * kDeviceUnitBytes);
}

std::string compressionRateCaption(double rate, std::string_view decimal_separator) {
    std::string caption = "Compression Rate: ";
    if (!std::isfinite(rate)) {
        return caption + "-";
    }
    // Room for any finite double: at most 309 digits before the point, plus sign, point and 3
    // decimals.
    char digits[400];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, rate, std::chars_format::fixed, 3);
    if (error != std::errc{}) {
        return caption + "-";
    }
    // to_chars writes a point whatever the locale, so the separator is swapped in here; it is
    // appended as a string because it may take several bytes.
    for (const char* p = digits; p != end; ++p) {
        if (*p == '.') {
            caption += decimal_separator;
        } else {
            caption += *p;
        }
    }
    return caption;
}

}  // namespace qal
