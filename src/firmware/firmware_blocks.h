// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Firmware update messages, as the utility sends them to the device.
// All multi-byte numbers are little-endian.
//
// Header, 5 bytes, sent first; the device answers 90 and clears its memory:
//
//   byte  0        1        2        3        4
//       +--------+--------+--------+--------+--------+
//       | target | N  0-7 | N 8-15 | N16-23 | N24-31 |
//       +--------+--------+--------+--------+--------+
//       target: 12 = Pocket software, 9 = LAN driver; N = file size in bytes
//
// Sequence byte: 0x80 | (counter mod 128). Counter 1 -> 0x81, 127 -> 0xFF,
// 128 -> 0x80, 129 -> 0x81. The counter starts at 1 for every update and goes
// up by 1 per identification block, per Pocket software unit, per LAN block.
//
// Pocket software:
//   identification blocks k = 1, 2, 3 (counters 1..3), 5 bytes each:
//       +-----+-------------------------------+
//       | seq | field bytes 4k-3 .. 4k        |
//       +-----+-------------------------------+
//     field, 12 bytes: | 0x00 | 0x00 | name char 1 .. name char 10 |
//     (block 3 ends with name char 10, the file's version digit)
//
//   data blocks, 320 bytes = 64 units of 5 bytes; the first unit has counter 4:
//       +-----+----+----+----+----+-----+----+----+----+----+ ... (64 units)
//       | seq | d0 | d1 | d2 | d3 | seq | d4 | d5 | d6 | d7 |
//       +-----+----+----+----+----+-----+----+----+----+----+
//     a full block carries 256 file bytes. The last block (R < 256 bytes left)
//     carries them in its first ceil(R/4) units; a unit holding fewer than 4
//     file bytes is padded with 0xFF; the remaining units are fill units
//     | seq | FF | FF | FF | FF |, each with a sequence byte of its own.
//
// LAN driver:
//   blocks of 257 bytes, the first with counter 1:
//       +-----+------------------------------+
//       | seq | 256 file bytes               |
//       +-----+------------------------------+
//     the last block holds the R remaining file bytes followed by 0xFF.
//
// Every message is acknowledged by the device before the next one goes out.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qal {

enum class FirmwareTarget {
    None,
    PocketSoftware,
    LanDriver,
};

inline constexpr std::uint8_t kPocketSoftwareTargetCode = 12;
inline constexpr std::uint8_t kLanDriverTargetCode = 9;
inline constexpr std::size_t kFirmwareHeaderBytes = 5;
inline constexpr std::uint32_t kMaxFirmwareFileBytes = 0xFFFFFFFFu;

inline constexpr std::size_t kIdentificationBlockCount = 3;
inline constexpr std::size_t kIdentificationBlockBytes = 5;
inline constexpr std::size_t kIdentificationFieldBytes = 12;
inline constexpr std::size_t kIdentificationNameChars = 10;

inline constexpr std::size_t kFileBytesPerBlock = 256;
inline constexpr std::size_t kUnitDataBytes = 4;
inline constexpr std::size_t kUnitBytes = 5;
inline constexpr std::size_t kUnitsPerPocketBlock = 64;
inline constexpr std::size_t kPocketBlockBytes = kUnitsPerPocketBlock * kUnitBytes;  // 320
inline constexpr std::size_t kLanBlockBytes = 1 + kFileBytesPerBlock;                // 257
inline constexpr std::uint32_t kFirstPocketDataCounter = 4;
inline constexpr std::uint8_t kFillByte = 0xFF;

// Texts and captions of the transfer.
inline constexpr std::string_view kTransferStartText = "File cannot be loaded into QAL!";
inline constexpr std::string_view kTransferSuccessText = "File transfer finished successfully!";
inline constexpr std::string_view kClearingMemoryCaption = "Clearing memory:";
inline constexpr std::string_view kBytesSentCaption = "Bytes sent:";

// 0x80 | (sequence_counter mod 128).
std::uint8_t sequenceByte(std::uint32_t sequence_counter);

// Header with the target code and the file size. False (out cleared) for
// FirmwareTarget::None or a size that does not fit 32 bits.
bool buildFirmwareHeader(FirmwareTarget target, std::uint64_t file_size_bytes, std::vector<std::uint8_t>& out);

// Identification block for counter 1, 2 or 3, from the first 10 characters of
// the bare file name. False (out cleared) for another counter or a name
// shorter than 10 characters.
bool buildIdentificationBlock(std::uint32_t sequence_counter, std::string_view bare_name,
                              std::vector<std::uint8_t>& out);

// One 320-byte Pocket software data block whose first unit has
// first_sequence_counter; file_bytes holds 1..256 bytes (fewer than 256 only
// for the last block). False (out cleared) otherwise.
bool buildPocketDataBlock(std::uint32_t first_sequence_counter, std::span<const std::uint8_t> file_bytes,
                          std::vector<std::uint8_t>& out);

// One 257-byte LAN driver block; file_bytes holds 1..256 bytes. False (out
// cleared) otherwise.
bool buildLanDriverBlock(std::uint32_t sequence_counter, std::span<const std::uint8_t> file_bytes,
                         std::vector<std::uint8_t>& out);

// One message of the block phase, in sending order.
struct FirmwareBlock {
    std::vector<std::uint8_t> m_bytes;
    // Counter of the block (LAN, identification) or of its first unit (data).
    std::uint32_t m_firstSequenceCounter = 0;
    // The transfer's count of sent file bytes once this block is built:
    // unchanged by identification blocks, +256 per data block (the last,
    // partial one included), so it ends at N rounded up to 256.
    std::uint64_t m_bytesSentAfter = 0;
    // Building this block turns the progress caption back from
    // "Clearing memory:" to "Bytes sent:" (the second data block).
    bool m_restoresSendCaption = false;
};

struct FirmwareTransfer {
    FirmwareTarget m_target = FirmwareTarget::None;
    std::vector<std::uint8_t> m_header;
    std::vector<FirmwareBlock> m_blocks;
};

enum class FirmwareBuildResult {
    Ok,
    NoTarget,
    EmptyFile,
    FileTooLarge,
    NameTooShort,  // Pocket software only: the name needs 10 characters
};

// The header and every block for one file, in sending order. On failure out
// is left empty. Holds every block at once (about 1.3 times the file): a
// transfer builds them one at a time with FirmwareBlockPlan instead.
FirmwareBuildResult buildFirmwareTransfer(FirmwareTarget target, std::span<const std::uint8_t> file_bytes,
                                          std::string_view bare_name, FirmwareTransfer& out);

// The header and the blocks of one file, each block built only when it is
// sent, from the file's bytes where they lie: nothing of the file is copied
// beyond the block at hand. The file must outlive the plan's use.
class FirmwarePlan {
public:
    // Checks as buildFirmwareTransfer does; on failure the plan is empty.
    FirmwareBuildResult start(FirmwareTarget target, std::span<const std::uint8_t> file_bytes,
                              std::string_view bare_name);
    void clear() { *this = FirmwarePlan{}; }

    FirmwareTarget target() const { return m_target; }
    const std::vector<std::uint8_t>& header() const { return m_header; }
    // Identification blocks and data blocks, in sending order.
    std::size_t blockCount() const;
    // Block `index` (0-based, sending order) into `out`, reusing its storage;
    // false past the last block.
    bool buildBlock(std::size_t index, FirmwareBlock& out) const;

private:
    FirmwareTarget m_target = FirmwareTarget::None;
    std::span<const std::uint8_t> m_file;
    std::string m_name;  // the bare name's first 10 characters (Pocket software)
    std::vector<std::uint8_t> m_header;
};

// Position of a progress bar running 0..maximum: maximum * bytes_sent / N
// (64-bit), never above maximum; a full bar when N is 0.
int progressPosition(std::uint64_t bytes_sent, std::uint64_t file_size_bytes, int maximum);

// Text for the end of a transfer on a state other than 0 and 85:
// 1..6 give the NACK texts, any other value "Exception caused by device driver!".
std::string_view transferEndText(std::int32_t operation_state);

// ---------------------------------------------------------------------------
// Receiving side: rebuilds the file from the messages, checking each one.

struct FirmwareRebuild {
    FirmwareTarget m_target = FirmwareTarget::None;  // None until a header is accepted
    std::uint32_t m_fileSizeBytes = 0;
    std::uint32_t m_nextSequenceCounter = 1;
    std::array<std::uint8_t, kIdentificationFieldBytes> m_identification{};
    std::vector<std::uint8_t> m_file;
};

enum class HeaderCheck {
    Accepted,
    WrongLength,
    UnknownTarget,
    EmptyFile,
};

enum class BlockCheck {
    Accepted,         // taken, more to come
    Complete,         // taken, the file is whole
    NoHeader,         // no header accepted yet
    AlreadyComplete,  // the file was already whole
    WrongLength,
    WrongSequence,
    BadIdentification,  // identification field bytes 1-2 not 0
    BadFill,            // a byte behind the file's end is not 0xFF
};

// Starts a new rebuild from a header; on any failure the state is unchanged.
HeaderCheck acceptFirmwareHeader(std::span<const std::uint8_t> header, FirmwareRebuild& state);

// Checks one block against the state and, when it fits, takes its payload
// (identification bytes or file bytes). On any failure the state is unchanged.
BlockCheck acceptFirmwareBlock(std::span<const std::uint8_t> block, FirmwareRebuild& state);

}  // namespace qal
