// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A decoded recording written as a FLAC file through QSaveFile: nothing is left behind when
// the encoder or the file fails, and an existing file is replaced only by a complete one.

#include <QString>

#include <cstdint>
#include <span>

namespace qal {

// Encodes `pcm` (two channels, the sample size of `format`'s rate code) into `path`, with
// `title` as the TITLE tag. Empty on success, else the reason.
QString writeFlacFile(const QString& path, std::span<const std::uint8_t> pcm, std::uint8_t format,
                      const QString& title);

}  // namespace qal
