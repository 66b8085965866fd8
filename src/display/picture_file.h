// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing the picture to a file: a Windows bitmap (24 bits per pixel, see bitmap_codec.h; its
// header bytes are fixed by the format) or a PNG (8-bit RGB, through QImageWriter).
//
// Files are written through QSaveFile: a failed write leaves no file behind and an existing
// file of that name untouched.

#include "display/bitmap_codec.h"

#include <QByteArray>
#include <QString>

namespace qal {

enum class PictureFormat { Bmp, Png };

// The format for a file name's extension (case does not matter); nothing for another one.
std::optional<PictureFormat> pictureFormatFor(const QString& fileName);

// The PNG file of the top left `width_px` x `height_px` pixels of `picture` (empty when it
// could not be encoded).
QByteArray encodePng(const ConstPictureView& picture, std::size_t width_px, std::size_t height_px);

// Writes the top left `width_px` x `height_px` pixels of `picture` to `path` in `format`.
// False (with the reason in `error`) when the file could not be written.
bool savePictureFile(const QString& path, PictureFormat format, const ConstPictureView& picture, std::size_t width_px,
                     std::size_t height_px, QString* error);

}  // namespace qal

namespace qal {

// A numbered series of file names: `pattern` holds one number field, %d, %Nd or %0Nd with
// N from 1 to 9 ("shot-%03d.png" gives shot-001.png, shot-002.png...); %% stands for a
// percent sign. True when the pattern has exactly one such field and nothing else after a
// percent sign; otherwise false with the reason in `problem`.
bool isNumberedFilePattern(const QString& pattern, QString* problem);
// The name for `number` (the pattern is a valid one).
QString numberedFileName(const QString& pattern, int number);

}  // namespace qal
