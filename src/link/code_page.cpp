// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/code_page.h"

#include <array>

namespace qal {

namespace {

// Characters of Windows-1252 bytes 0x80..0x9F; the open places keep their own number.
constexpr std::array<char32_t, 32> kHighControlBlock{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

char32_t windows1252ToChar(std::uint8_t byte) noexcept {
    // Byte 0x80 takes entry 0 (U+20AC), byte 0x9F entry 31 (U+0178).
    if (byte >= 0x80 && byte <= 0x9F) return kHighControlBlock[byte - 0x80u];
    return byte;
}

std::optional<std::uint8_t> charToWindows1252(char32_t c) noexcept {
    // Characters U+0080..U+009F are left to the table search: U+0081 finds itself at entry 1 and
    // gives byte 0x81, while U+0080 has no entry and gives nothing, since byte 0x80 stands for
    // U+20AC.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<std::uint8_t>(c);
    for (std::size_t i = 0; i < kHighControlBlock.size(); ++i)
        if (kHighControlBlock[i] == c) return static_cast<std::uint8_t>(0x80 + i);
    return std::nullopt;
}

}  // namespace qal
