// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The names of recording copies (recorder copy --name PATTERN).
//
//   {row}   the recording's row in the list, in decimal
//   {name}  the recording's name, made safe for a file name
//   {date}  the day of the copy, YYYY-MM-DD
//
// The default pattern File{row} gives the window's names (File0.WAV); the extension follows
// the pattern.

#include <QString>

#include <cstdint>
#include <optional>

namespace qal {

// A name safe for a file of any common system: / \ : * ? " < > | and control characters
// become "_", outer blanks and trailing dots go, a leading dot becomes "_"; never empty.
QString fileNameSafe(const QString& name);

// Why a pattern cannot name files (a folder in it, an unknown field); nothing when it can.
std::optional<QString> checkNamePattern(const QString& pattern);

// The file name (without extension) of one copy.
QString expandNamePattern(const QString& pattern, std::uint32_t row, const QString& name, const QString& date);

}  // namespace qal
