// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A decoded recording written as a FLAC file through QSaveFile: nothing is left behind when
// the encoder or the file fails, and an existing file is replaced only by a complete one.

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace qal {

// Encodes `pcm` (two channels, the sample size of `format`'s rate code) into `path`, with
// `title` as the TITLE tag. Empty on success, else the reason.
QString writeFlacFile(const QString& path, std::span<const std::uint8_t> pcm, std::uint8_t format,
                      const QString& title);

// What a FLAC file's stream information says, when it is one of the device's formats.
struct FlacFileInfo {
    std::uint8_t format = 0;  // the rate code in bits 0-1 (the sub-block size is not known)
    std::uint64_t frames = 0;
};

// Reads the stream information of the FLAC file at `path`: nullopt with the reason in `error`
// when it is no FLAC file or not two channels at one of the device's rates and sample sizes.
std::optional<FlacFileInfo> readFlacFileInfo(const QString& path, QString* error);

// Decodes the FLAC file at `flacPath` into a WAV file at `wavPath` (through QSaveFile: nothing
// is left when it fails), one frame at a time; `cancelled` is asked between frames. Empty on
// success, else the reason.
QString decodeFlacToWav(const QString& flacPath, const QString& wavPath, std::uint8_t format,
                        const std::function<bool()>& cancelled);

}  // namespace qal
