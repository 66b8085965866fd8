// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device's 8-bit code page, Windows-1252: names in memory slots and recordings.
// Bytes 0x80..0x9F map to the table below (the five open places keep their own number);
// every other byte is the Latin-1 character of the same number.

#include <cstdint>
#include <optional>

namespace qal {

// The character of one code page byte.
char32_t windows1252ToChar(std::uint8_t byte) noexcept;

// The code page byte of a character; nothing for a character the code page lacks.
std::optional<std::uint8_t> charToWindows1252(char32_t c) noexcept;

}  // namespace qal
