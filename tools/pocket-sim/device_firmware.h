// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An update as the device receives it: it rebuilds the file from the messages and checks
// each one (numbers little-endian).
//
//   header, 5 bytes:   | 12 (Pocket software) or 9 (LAN driver) | file size N, u32 |
//
// Every unit of the block phase carries a sequence byte 0x80 | (counter mod 128); the counter
// starts at 1 for each update and goes up by 1 per unit.
//
//   Pocket software: three identification blocks of 5 bytes, | seq | 4 bytes |, carrying a
//     12-byte field: 2 bytes 0, then the 10 name characters of the file; then data blocks
//     of 320 bytes, 64 units | seq | 4 file bytes |. In the last block the file's end is
//     followed by 0xFF: in the unit it ends in and in every unit after it.
//   LAN driver: blocks of 257 bytes, | seq | 256 file bytes |; the last block is filled with
//     0xFF behind the file's end.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qal::sim {

inline constexpr std::uint8_t kPocketSoftwareCode = 12;
inline constexpr std::uint8_t kLanDriverCode = 9;
inline constexpr int kUpdateHeaderBytes = 5;
inline constexpr int kIdentificationBytes = 5;
inline constexpr int kPocketBlockLength = 320;
inline constexpr int kLanBlockLength = 257;
inline constexpr std::size_t kIdentificationField = 12;

enum class UpdateTarget { None, PocketSoftware, LanDriver };

enum class UpdateCheck {
    Taken,     // more to come
    Complete,  // taken; the file is whole
    NoHeader,
    AlreadyComplete,
    WrongLength,
    WrongSequence,
    BadIdentification,  // the field's first two bytes are not 0
    BadFill,            // a byte behind the file's end is not 0xFF
    BadHeader,          // not 5 bytes, an unknown target or an empty file
};

class UpdateReceiver {
public:
    // A header starts a new update; a refused one leaves the receiver as it was.
    UpdateCheck header(std::span<const std::uint8_t> message);
    // A message of the block phase; a refused one is not taken.
    UpdateCheck block(std::span<const std::uint8_t> message);

    // An update is under way and its file is not yet whole.
    bool running() const { return m_target != UpdateTarget::None && m_file.size() < m_size; }
    // The length of the next message of the block phase.
    int nextBlockLength() const;

    UpdateTarget target() const { return m_target; }
    std::uint32_t size() const { return m_size; }
    const std::vector<std::uint8_t>& file() const { return m_file; }
    const std::array<std::uint8_t, kIdentificationField>& identification() const { return m_identification; }

private:
    UpdateCheck identificationBlock(std::span<const std::uint8_t> message);
    UpdateCheck units(std::span<const std::uint8_t> message, std::size_t unitBytes);
    static std::uint8_t sequence(std::uint32_t counter) { return static_cast<std::uint8_t>(0x80 | (counter & 0x7F)); }

    UpdateTarget m_target = UpdateTarget::None;
    std::uint32_t m_size = 0;
    std::uint32_t m_counter = 1;
    std::array<std::uint8_t, kIdentificationField> m_identification{};
    std::vector<std::uint8_t> m_file;
};

}  // namespace qal::sim
