#include "firmware/firmware_blocks.h"

#include <algorithm>

namespace qal {

namespace {

void appendLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFFu));
    }
}

std::uint32_t readLe32(std::span<const std::uint8_t> bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    }
    return value;
}

// The 12-byte identification field: two zero bytes, then name characters 1-10.
std::array<std::uint8_t, kIdentificationFieldBytes> identificationField(std::string_view bare_name) {
    std::array<std::uint8_t, kIdentificationFieldBytes> field{};
    for (std::size_t i = 0; i < kIdentificationNameChars; ++i) {
        field[2 + i] = static_cast<std::uint8_t>(bare_name[i]);
    }
    return field;
}

}  // namespace

std::uint8_t sequenceByte(std::uint32_t sequence_counter) {
    return static_cast<std::uint8_t>(0x80u | (sequence_counter % 128u));
}

bool buildFirmwareHeader(FirmwareTarget target, std::uint64_t file_size_bytes,
                         std::vector<std::uint8_t>& out) {
    out.clear();
    if (file_size_bytes > kMaxFirmwareFileBytes) {
        return false;
    }
    std::uint8_t code = 0;
    switch (target) {
    case FirmwareTarget::PocketSoftware:
        code = kPocketSoftwareTargetCode;
        break;
    case FirmwareTarget::LanDriver:
        code = kLanDriverTargetCode;
        break;
    case FirmwareTarget::None:
        return false;
    }
    out.reserve(kFirmwareHeaderBytes);
    out.push_back(code);
    appendLe32(out, static_cast<std::uint32_t>(file_size_bytes));
    return true;
}

bool buildIdentificationBlock(std::uint32_t sequence_counter, std::string_view bare_name,
                              std::vector<std::uint8_t>& out) {
    out.clear();
    if (sequence_counter < 1 || sequence_counter > kIdentificationBlockCount ||
        bare_name.size() < kIdentificationNameChars) {
        return false;
    }
    const auto field = identificationField(bare_name);
    const std::size_t first = (sequence_counter - 1) * kUnitDataBytes;
    out.reserve(kIdentificationBlockBytes);
    out.push_back(sequenceByte(sequence_counter));
    out.insert(out.end(), field.begin() + static_cast<std::ptrdiff_t>(first),
               field.begin() + static_cast<std::ptrdiff_t>(first + kUnitDataBytes));
    return true;
}

bool buildPocketDataBlock(std::uint32_t first_sequence_counter,
                          std::span<const std::uint8_t> file_bytes,
                          std::vector<std::uint8_t>& out) {
    out.clear();
    if (file_bytes.empty() || file_bytes.size() > kFileBytesPerBlock) {
        return false;
    }
    out.reserve(kPocketBlockBytes);
    std::size_t taken = 0;
    for (std::uint32_t unit = 0; unit < kUnitsPerPocketBlock; ++unit) {
        out.push_back(sequenceByte(first_sequence_counter + unit));
        for (std::size_t i = 0; i < kUnitDataBytes; ++i) {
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
    out.resize(kLanBlockBytes, kFillByte);
    return true;
}

FirmwareBuildResult buildFirmwareTransfer(FirmwareTarget target,
                                          std::span<const std::uint8_t> file_bytes,
                                          std::string_view bare_name, FirmwareTransfer& out) {
    out = FirmwareTransfer{};
    if (target == FirmwareTarget::None) {
        return FirmwareBuildResult::NoTarget;
    }
    if (file_bytes.empty()) {
        return FirmwareBuildResult::EmptyFile;
    }
    if (file_bytes.size() > kMaxFirmwareFileBytes) {
        return FirmwareBuildResult::FileTooLarge;
    }
    const bool pocket = target == FirmwareTarget::PocketSoftware;
    if (pocket && bare_name.size() < kIdentificationNameChars) {
        return FirmwareBuildResult::NameTooShort;
    }

    FirmwareTransfer transfer;
    transfer.m_target = target;
    buildFirmwareHeader(target, file_bytes.size(), transfer.m_header);

    std::uint32_t counter = 1;
    std::uint64_t bytes_sent = 0;
    if (pocket) {
        for (; counter <= kIdentificationBlockCount; ++counter) {
            FirmwareBlock block;
            block.m_firstSequenceCounter = counter;
            block.m_bytesSentAfter = bytes_sent;
            buildIdentificationBlock(counter, bare_name, block.m_bytes);
            transfer.m_blocks.push_back(std::move(block));
        }
    }

    std::size_t offset = 0;
    while (offset < file_bytes.size()) {
        const std::size_t chunk_bytes = std::min(kFileBytesPerBlock, file_bytes.size() - offset);
        const auto chunk = file_bytes.subspan(offset, chunk_bytes);
        FirmwareBlock block;
        block.m_firstSequenceCounter = counter;
        if (pocket) {
            block.m_restoresSendCaption = counter > 64 && counter < 120;
            buildPocketDataBlock(counter, chunk, block.m_bytes);
            counter += static_cast<std::uint32_t>(kUnitsPerPocketBlock);
        } else {
            block.m_restoresSendCaption = counter > 1 && counter < 120;
            buildLanDriverBlock(counter, chunk, block.m_bytes);
            counter += 1;
        }
        bytes_sent += kFileBytesPerBlock;
        block.m_bytesSentAfter = bytes_sent;
        transfer.m_blocks.push_back(std::move(block));
        offset += chunk_bytes;
    }

    out = std::move(transfer);
    return FirmwareBuildResult::Ok;
}

int progressPosition(std::uint64_t bytes_sent, std::uint64_t file_size_bytes, int maximum) {
    if (maximum <= 0) {
        return 0;
    }
    if (file_size_bytes == 0 || bytes_sent >= file_size_bytes) {
        return maximum;
    }
    // bytes_sent < file_size_bytes <= 2^32, so the product fits 64 bits.
    return static_cast<int>(static_cast<std::uint64_t>(maximum) * bytes_sent / file_size_bytes);
}

std::string_view transferEndText(std::int32_t operation_state) {
    switch (operation_state) {
    case 1:
        return "NACK_TX_Port: Data can not be sent to external task!";
    case 2:
        return "NACK_TX_Queue: Data can not be sent to external task!";
    case 3:
        return "NACK_TX_Memory: Data can not be sent to external task!";
    case 4:
        return "NACK_RX_Queue: Configuration can not be saved!";
    case 5:
        return "NACK_RX_Time: Timeout at transfer!";
    case 6:
        return "NACK_RX_Data: Data failure at transfer!";
    default:
        return "Exception caused by device driver!";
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
    const std::uint32_t size = readLe32(header.subspan(1, 4));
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
    if (state.m_file.size() >= state.m_fileSizeBytes) {
        return BlockCheck::AlreadyComplete;
    }
    const std::size_t left = state.m_fileSizeBytes - state.m_file.size();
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
        if (counter == 1 && (block[1] != 0 || block[2] != 0)) {
            return BlockCheck::BadIdentification;
        }
        std::copy(block.begin() + 1, block.end(),
                  state.m_identification.begin() +
                      static_cast<std::ptrdiff_t>((counter - 1) * kUnitDataBytes));
        state.m_nextSequenceCounter = counter + 1;
        return BlockCheck::Accepted;
    } else {
        if (block.size() != kPocketBlockBytes) {
            return BlockCheck::WrongLength;
        }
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
        state.m_file.insert(state.m_file.end(), data.begin(),
                            data.begin() + static_cast<std::ptrdiff_t>(carried));
        state.m_nextSequenceCounter = counter + static_cast<std::uint32_t>(kUnitsPerPocketBlock);
    }
    return state.m_file.size() >= state.m_fileSizeBytes ? BlockCheck::Complete
                                                        : BlockCheck::Accepted;
}

}  // namespace qal
