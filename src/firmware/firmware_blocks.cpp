// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/firmware_blocks.h"

#include "link/byte_order.h"

#include <algorithm>

namespace qal {

namespace {

// The 12-byte identification field: two zero bytes, then name characters 1-10.
std::array<std::uint8_t, kIdentificationFieldBytes> identificationField(std::string_view bare_name) {
    std::array<std::uint8_t, kIdentificationFieldBytes> field{};
    // Reads ten characters without a check, so bare_name must be at least that long;
    // buildIdentificationBlock tests this before the call.
    for (std::size_t i = 0; i < kIdentificationNameChars; ++i) {
        field[2 + i] = static_cast<std::uint8_t>(bare_name[i]);
    }
    return field;
}

}  // namespace

// The result stays within 0x80 to 0xFF: counter 4 gives 0x84, 127 gives 0xFF, 128 gives 0x80 and
// 132 gives 0x84 again. Builders and receiver both call this function, so the two sides agree on
// where the number wraps.
std::uint8_t sequenceByte(std::uint32_t sequence_counter) {
    return static_cast<std::uint8_t>(0x80u | (sequence_counter % 128u));
}

bool buildFirmwareHeader(FirmwareTarget target, std::uint64_t file_size_bytes, std::vector<std::uint8_t>& out) {
    out.clear();
    if (file_size_bytes > kMaxFirmwareFileBytes) {
        return false;
    }
    std::uint8_t code = 0;
    switch (target) {
    case FirmwareTarget::PocketSoftware: code = kPocketSoftwareTargetCode; break;
    case FirmwareTarget::LanDriver: code = kLanDriverTargetCode; break;
    case FirmwareTarget::None: return false;
    }
    out.reserve(kFirmwareHeaderBytes);
    out.push_back(code);
    le::append32(out, static_cast<std::uint32_t>(file_size_bytes));
    return true;
}

bool buildIdentificationBlock(std::uint32_t sequence_counter, std::string_view bare_name,
                              std::vector<std::uint8_t>& out) {
    out.clear();
    // The counter test also protects the subtraction below: counter 0 would wrap to a huge offset
    // into the 12-byte field.
    if (sequence_counter < 1 || sequence_counter > kIdentificationBlockCount ||
        bare_name.size() < kIdentificationNameChars) {
        return false;
    }
    const auto field = identificationField(bare_name);
    // Counters 1, 2 and 3 select field offsets 0, 4 and 8. For a name starting POCKET_119 the
    // blocks carry 00 00 P O, then C K E T, then _ 1 1 9.
    const std::size_t first = (sequence_counter - 1) * kUnitDataBytes;
    out.reserve(kIdentificationBlockBytes);
    out.push_back(sequenceByte(sequence_counter));
    out.insert(out.end(), field.begin() + static_cast<std::ptrdiff_t>(first),
               field.begin() + static_cast<std::ptrdiff_t>(first + kUnitDataBytes));
    return true;
}

bool buildPocketDataBlock(std::uint32_t first_sequence_counter, std::span<const std::uint8_t> file_bytes,
                          std::vector<std::uint8_t>& out) {
    out.clear();
    // An empty chunk is refused because it would yield a block made of nothing but fill, which
    // carries no part of the file.
    if (file_bytes.empty() || file_bytes.size() > kFileBytesPerBlock) {
        return false;
    }
    out.reserve(kPocketBlockBytes);
    std::size_t taken = 0;
    for (std::uint32_t unit = 0; unit < kUnitsPerPocketBlock; ++unit) {
        out.push_back(sequenceByte(first_sequence_counter + unit));
        for (std::size_t i = 0; i < kUnitDataBytes; ++i) {
            // taken runs on across the units and stops at the chunk's end; from there each
            // remaining position gets the fill byte. With 44 bytes left, units 0 to 10 carry data
            // and units 11 to 63 carry fill, yet all 64 get a sequence byte and the block keeps
            // its full length.
            out.push_back(taken < file_bytes.size() ? file_bytes[taken++] : kFillByte);
        }
    }
    return true;
}

bool buildLanDriverBlock(std::uint32_t sequence_counter, std::span<const std::uint8_t> file_bytes,
                         std::vector<std::uint8_t>& out) {
    out.clear();
    if (file_bytes.empty() || file_bytes.size() > kFileBytesPerBlock) {
        return false;
    }
    out.reserve(kLanBlockBytes);
    out.push_back(sequenceByte(sequence_counter));
    out.insert(out.end(), file_bytes.begin(), file_bytes.end());
    // Only grows the block: the size test above limits it to 1 + 256 bytes before this line, so no
    // file byte is cut off.
    out.resize(kLanBlockBytes, kFillByte);
    return true;
}

FirmwareBuildResult FirmwarePlan::start(FirmwareTarget target, std::span<const std::uint8_t> file_bytes,
                                        std::string_view bare_name) {
    // Clearing first means a refused start leaves no trace of an earlier file: the target is None
    // and blockCount gives 0.
    clear();
    if (target == FirmwareTarget::None) {
        return FirmwareBuildResult::NoTarget;
    }
    if (file_bytes.empty()) {
        return FirmwareBuildResult::EmptyFile;
    }
    if (file_bytes.size() > kMaxFirmwareFileBytes) {
        return FirmwareBuildResult::FileTooLarge;
    }
    // The name is needed only for the identification blocks, so a LAN driver file may have a name
    // of any length.
    const bool pocket = target == FirmwareTarget::PocketSoftware;
    if (pocket && bare_name.size() < kIdentificationNameChars) {
        return FirmwareBuildResult::NameTooShort;
    }
    m_target = target;
    // Stores only a view of the caller's bytes, whereas the name below is copied. The file buffer
    // must therefore stay in place and unchanged until the last buildBlock call, while the name
    // may go away after start.
    m_file = file_bytes;
    if (pocket) {
        m_name = std::string(bare_name.substr(0, kIdentificationNameChars));
    }
    // The result can be ignored because both reasons for a refusal, no target and an oversized
    // file, were ruled out above.
    buildFirmwareHeader(target, file_bytes.size(), m_header);
    return FirmwareBuildResult::Ok;
}

std::size_t FirmwarePlan::blockCount() const {
    if (m_target == FirmwareTarget::None) {
        return 0;
    }
    // Rounds up so that a partial tail gets a block of its own: 300 bytes give (300 + 255) / 256 =
    // 2 data blocks, and 256 bytes give exactly 1. A 300-byte Pocket file thus has 5 blocks in
    // all, a LAN file 2.
    const std::size_t data_blocks = (m_file.size() + kFileBytesPerBlock - 1) / kFileBytesPerBlock;
    return data_blocks + (m_target == FirmwareTarget::PocketSoftware ? kIdentificationBlockCount : 0);
}

bool FirmwarePlan::buildBlock(std::size_t index, FirmwareBlock& out) const {
    // This guard also covers an empty plan, whose count is 0. For data blocks it ensures that
    // offset lies inside the file, so the subspan below is valid and the chunk holds at least one
    // byte.
    if (index >= blockCount()) {
        out.m_bytes.clear();
        return false;
    }
    const bool pocket = m_target == FirmwareTarget::PocketSoftware;
    if (pocket && index < kIdentificationBlockCount) {
        // Block index is 0-based but the counter starts at 1, so indexes 0 to 2 become counters 1
        // to 3.
        out.m_firstSequenceCounter = static_cast<std::uint32_t>(index + 1);
        out.m_bytesSentAfter = 0;
        out.m_restoresSendCaption = false;
        return buildIdentificationBlock(out.m_firstSequenceCounter, m_name, out.m_bytes);
    }
    const std::size_t data_index = pocket ? index - kIdentificationBlockCount : index;
    const std::size_t offset = data_index * kFileBytesPerBlock;
    // In a 300-byte Pocket file, index 4 is data_index 1 with offset 256, and the chunk is the
    // remaining 44 bytes.
    const auto chunk = m_file.subspan(offset, std::min(kFileBytesPerBlock, m_file.size() - offset));
    // Counts whole blocks, so the 300-byte file ends at 512. progressPosition copes with a count
    // beyond the file size.
    out.m_bytesSentAfter = static_cast<std::uint64_t>(data_index + 1) * kFileBytesPerBlock;
    if (pocket) {
        // Counters 1..3 identify; data units run from 4, 64 to a block.
        out.m_firstSequenceCounter =
            static_cast<std::uint32_t>(kFirstPocketDataCounter + data_index * kUnitsPerPocketBlock);
        // First counters of Pocket data blocks are 4, 68, 132 and so on, so only 68, the second
        // data block, falls in this range. A change to the units per block or to the first counter
        // would move that hit.
        out.m_restoresSendCaption = out.m_firstSequenceCounter > 64 && out.m_firstSequenceCounter < 120;
        return buildPocketDataBlock(out.m_firstSequenceCounter, chunk, out.m_bytes);
    }
    out.m_firstSequenceCounter = static_cast<std::uint32_t>(1 + data_index);
    // LAN counters rise by 1 per block, so the flag is set for counters 2 to 119, not for one
    // block alone.
    out.m_restoresSendCaption = out.m_firstSequenceCounter > 1 && out.m_firstSequenceCounter < 120;
    return buildLanDriverBlock(out.m_firstSequenceCounter, chunk, out.m_bytes);
}

FirmwareBuildResult buildFirmwareTransfer(FirmwareTarget target, std::span<const std::uint8_t> file_bytes,
                                          std::string_view bare_name, FirmwareTransfer& out) {
    out = FirmwareTransfer{};
    FirmwarePlan plan;
    const FirmwareBuildResult result = plan.start(target, file_bytes, bare_name);
    if (result != FirmwareBuildResult::Ok) {
        return result;
    }
    FirmwareTransfer transfer;
    transfer.m_target = target;
    transfer.m_header = plan.header();
    transfer.m_blocks.resize(plan.blockCount());
    // Indexes stay below blockCount, so buildBlock has no past-the-end case to report here.
    for (std::size_t i = 0; i < transfer.m_blocks.size(); ++i) {
        plan.buildBlock(i, transfer.m_blocks[i]);
    }
    out = std::move(transfer);
    return FirmwareBuildResult::Ok;
}

int progressPosition(std::uint64_t bytes_sent, std::uint64_t file_size_bytes, int maximum) {
    if (maximum <= 0) {
        return 0;
    }
    // The >= matters because the sent count is rounded up to whole blocks. For 300 bytes and a
    // maximum of 100, the first block gives 100 * 256 / 300 = 85 and the second, at 512, gives 100
    // instead of 170.
    if (file_size_bytes == 0 || bytes_sent >= file_size_bytes) {
        return maximum;
    }
    // bytes_sent < file_size_bytes <= 2^32, so the product fits 64 bits.
    return static_cast<int>(static_cast<std::uint64_t>(maximum) * bytes_sent / file_size_bytes);
}

// The views point at string literals, so they remain valid for as long as the program runs.
std::string_view transferEndText(std::int32_t operation_state) {
    switch (operation_state) {
    case 1: return "NACK_TX_Port: Data can not be sent to external task!";
    case 2: return "NACK_TX_Queue: Data can not be sent to external task!";
    case 3: return "NACK_TX_Memory: Data can not be sent to external task!";
    case 4: return "NACK_RX_Queue: Configuration can not be saved!";
    case 5: return "NACK_RX_Time: Timeout at transfer!";
    case 6: return "NACK_RX_Data: Data failure at transfer!";
    default: return "Exception caused by device driver!";
    }
}

HeaderCheck acceptFirmwareHeader(std::span<const std::uint8_t> header, FirmwareRebuild& state) {
    if (header.size() != kFirmwareHeaderBytes) {
        return HeaderCheck::WrongLength;
    }
    FirmwareTarget target = FirmwareTarget::None;
    if (header[0] == kPocketSoftwareTargetCode) {
        target = FirmwareTarget::PocketSoftware;
    } else if (header[0] == kLanDriverTargetCode) {
        target = FirmwareTarget::LanDriver;
    } else {
        return HeaderCheck::UnknownTarget;
    }
    const std::uint32_t size = le::load32(header, 1);
    if (size == 0) {
        return HeaderCheck::EmptyFile;
    }
    state = FirmwareRebuild{};
    state.m_target = target;
    state.m_fileSizeBytes = size;
    state.m_nextSequenceCounter = 1;
    return HeaderCheck::Accepted;
}

BlockCheck acceptFirmwareBlock(std::span<const std::uint8_t> block, FirmwareRebuild& state) {
    if (state.m_target == FirmwareTarget::None) {
        return BlockCheck::NoHeader;
    }
    // Tested before the block's length or sequence, so once the file is whole even a well-formed
    // extra block gets this answer.
    if (state.m_file.size() >= state.m_fileSizeBytes) {
        return BlockCheck::AlreadyComplete;
    }
    const std::size_t left = state.m_fileSizeBytes - state.m_file.size();
    // The number of real file bytes this block must hold, known from the header's size: for 300
    // bytes, 256 in the first data block and 44 in the second. Whatever follows them must be fill.
    const std::size_t carried = std::min(left, kFileBytesPerBlock);
    const std::uint32_t counter = state.m_nextSequenceCounter;

    if (state.m_target == FirmwareTarget::LanDriver) {
        if (block.size() != kLanBlockBytes) {
            return BlockCheck::WrongLength;
        }
        if (block[0] != sequenceByte(counter)) {
            return BlockCheck::WrongSequence;
        }
        const auto payload = block.subspan(1);
        // The fill is checked before anything is appended, which keeps the state unchanged on a
        // refusal. A full block leaves an empty range here and passes.
        if (!std::all_of(payload.begin() + static_cast<std::ptrdiff_t>(carried), payload.end(),
                         [](std::uint8_t b) { return b == kFillByte; })) {
            return BlockCheck::BadFill;
        }
        state.m_file.insert(state.m_file.end(), payload.begin(),
                            payload.begin() + static_cast<std::ptrdiff_t>(carried));
        state.m_nextSequenceCounter = counter + 1;
    } else if (counter <= kIdentificationBlockCount) {
        if (block.size() != kIdentificationBlockBytes) {
            return BlockCheck::WrongLength;
        }
        if (block[0] != sequenceByte(counter)) {
            return BlockCheck::WrongSequence;
        }
        // Only the first block holds the field's two leading zero bytes; in blocks 2 and 3 these
        // positions are name characters.
        if (counter == 1 && (block[1] != 0 || block[2] != 0)) {
            return BlockCheck::BadIdentification;
        }
        std::copy(block.begin() + 1, block.end(),
                  state.m_identification.begin() + static_cast<std::ptrdiff_t>((counter - 1) * kUnitDataBytes));
        state.m_nextSequenceCounter = counter + 1;
        // Identification adds nothing to the file, so this path ends here and cannot complete it.
        return BlockCheck::Accepted;
    } else {
        if (block.size() != kPocketBlockBytes) {
            return BlockCheck::WrongLength;
        }
        // The units are collected aside first, because a wrong sequence byte can turn up as late
        // as unit 63, when earlier units must not have reached the file yet.
        std::vector<std::uint8_t> data;
        data.reserve(kFileBytesPerBlock);
        for (std::uint32_t unit = 0; unit < kUnitsPerPocketBlock; ++unit) {
            const auto bytes = block.subspan(unit * kUnitBytes, kUnitBytes);
            if (bytes[0] != sequenceByte(counter + unit)) {
                return BlockCheck::WrongSequence;
            }
            data.insert(data.end(), bytes.begin() + 1, bytes.end());
        }
        if (!std::all_of(data.begin() + static_cast<std::ptrdiff_t>(carried), data.end(),
                         [](std::uint8_t b) { return b == kFillByte; })) {
            return BlockCheck::BadFill;
        }
        state.m_file.insert(state.m_file.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(carried));
        // Moves on by one counter per unit, 4 to 68 to 132, matching the first counters that
        // FirmwarePlan::buildBlock hands out.
        state.m_nextSequenceCounter = counter + static_cast<std::uint32_t>(kUnitsPerPocketBlock);
    }
    return state.m_file.size() >= state.m_fileSizeBytes ? BlockCheck::Complete : BlockCheck::Accepted;
}

}  // namespace qal
