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
bool savePictureFile(const QString& path, PictureFormat format, const ConstPictureView& picture,
                     std::size_t width_px, std::size_t height_px, QString* error);

}  // namespace qal
