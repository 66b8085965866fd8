// SPDX-License-Identifier: GPL-3.0-or-later
#include "device_firmware.h"

#include "device_bytes.h"

#include <algorithm>

namespace qal::sim {

namespace {
// Rebuilds an update file from the messages of a transfer. An accepted header sets target and size
// and starts the counter again at 1; each block is then routed by target and, for Pocket software,
// by the counter. The counter moves only when a message is taken, so a refused one can be followed
// by a correct one. The update ends when m_file reaches m_size.
constexpr std::uint8_t kFill = 0xFF;
constexpr std::uint32_t kIdentificationBlocks = 3;
constexpr std::size_t kPocketUnitBytes = 5;
}  // namespace

UpdateCheck UpdateReceiver::header(std::span<const std::uint8_t> message) {
    if (message.size() != kUpdateHeaderBytes) return UpdateCheck::BadHeader;
    const std::uint32_t size = loadLe32(message, 1);
    // Checked before the reset below, so a bad header does not disturb an update under way. With
    // size 0 running() would never be true.
    if (size == 0 || (message[0] != kPocketSoftwareCode && message[0] != kLanDriverCode)) return UpdateCheck::BadHeader;
    *this = UpdateReceiver{};
    m_target = message[0] == kPocketSoftwareCode ? UpdateTarget::PocketSoftware : UpdateTarget::LanDriver;
    m_size = size;
    m_file.reserve(std::min<std::uint32_t>(size, 1u << 28));  // a header alone does not take memory
    return UpdateCheck::Taken;
}

int UpdateReceiver::nextBlockLength() const {
    if (m_target == UpdateTarget::LanDriver) return kLanBlockLength;
    // Counters 1 to 3 are identification blocks; data starts at 4.
    return m_counter <= kIdentificationBlocks ? kIdentificationBytes : kPocketBlockLength;
}

UpdateCheck UpdateReceiver::block(std::span<const std::uint8_t> message) {
    // Asked before running(), which is false both without a header and after the last byte.
    if (m_target == UpdateTarget::None) return UpdateCheck::NoHeader;
    if (!running()) return UpdateCheck::AlreadyComplete;
    if (message.size() != static_cast<std::size_t>(nextBlockLength())) return UpdateCheck::WrongLength;
    if (m_target == UpdateTarget::LanDriver) return units(message, kLanBlockLength);
    if (m_counter <= kIdentificationBlocks) return identificationBlock(message);
    return units(message, kPocketUnitBytes);
}

UpdateCheck UpdateReceiver::identificationBlock(std::span<const std::uint8_t> message) {
    if (message[0] != sequence(m_counter)) return UpdateCheck::WrongSequence;
    // Counters 1, 2 and 3 fill the field from bytes 0, 4 and 8.
    const std::size_t at = (m_counter - 1) * 4;
    if (at == 0 && (message[1] != 0 || message[2] != 0)) return UpdateCheck::BadIdentification;
    std::copy(message.begin() + 1, message.end(), m_identification.begin() + static_cast<std::ptrdiff_t>(at));
    ++m_counter;
    return UpdateCheck::Taken;
}

// Each unit is a sequence byte and unitBytes - 1 data bytes; the whole message is checked
// before anything is taken.
UpdateCheck UpdateReceiver::units(std::span<const std::uint8_t> message, std::size_t unitBytes) {
    const std::size_t dataBytes = unitBytes - 1;
    // Counts down in place of m_file, which this first pass must not change.
    std::size_t left = m_size - m_file.size();
    for (std::size_t unit = 0; unit * unitBytes < message.size(); ++unit) {
        const auto bytes = message.subspan(unit * unitBytes, unitBytes);
        if (bytes[0] != sequence(m_counter + static_cast<std::uint32_t>(unit))) return UpdateCheck::WrongSequence;
        // With 6 file bytes left and units of 4, the first takes 4, the second takes 2 and needs
        // two fill bytes, and the others take 0 and must be all fill.
        const std::size_t taken = std::min(left, dataBytes);
        if (std::any_of(bytes.begin() + 1 + static_cast<std::ptrdiff_t>(taken), bytes.end(),
                        [](std::uint8_t b) { return b != kFill; }))
            return UpdateCheck::BadFill;
        left -= taken;
    }
    for (std::size_t unit = 0; unit * unitBytes < message.size(); ++unit) {
        const auto bytes = message.subspan(unit * unitBytes + 1, dataBytes);
        const std::size_t taken = std::min<std::size_t>(m_size - m_file.size(), dataBytes);
        m_file.insert(m_file.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
        // Units that hold only fill count too, as in the check above.
        ++m_counter;
    }
    return running() ? UpdateCheck::Taken : UpdateCheck::Complete;
}

}  // namespace qal::sim
