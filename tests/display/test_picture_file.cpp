// SPDX-License-Identifier: GPL-3.0-or-later
// Bitmap and PNG files of the picture, read back by Qt's own image readers; the bitmap
// reader of the simulated device; a failed write leaves nothing behind.

#include "display/bitmap_codec.h"
#include "display/picture_file.h"
#include "display/scan_core.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qal {
namespace {

// A picture with a different colour in every pixel, so any shift or flip shows.
ScanPicture patternPicture() {
    ScanPicture picture;
    const PictureView view = picture.view();
    // The top byte stays 0xFF because QImage::pixel reports full alpha for images without an alpha
    // channel, and the tests compare whole 32-bit values. Only the lower 24 bits carry the
    // pattern: pixel (1, 0) becomes 0xFF001EEF and pixel (0, 1) becomes 0xFF019919.
    for (std::size_t y = 0; y < view.m_height_px; ++y)
        for (std::size_t x = 0; x < view.m_width_px; ++x)
            view.m_pixels[y * view.m_stride_px + x] =
                0xFF000000u | static_cast<std::uint32_t>((x * 7919u + y * 104729u) & 0xFFFFFFu);
    return picture;
}

// The view holds only a pointer into the picture, so the picture must outlive it. Passing a
// temporary works inside a single call expression, since the temporary lives until that full
// expression ends. The width given again at the end is the row stride, counted in pixels.
ConstPictureView constView(const ScanPicture& picture) {
    return ConstPictureView{picture.pixels(), static_cast<std::size_t>(kPictureWidth),
                            static_cast<std::size_t>(kPictureHeight), static_cast<std::size_t>(kPictureWidth)};
}

QImage readBack(const QByteArray& bytes, const char* format) {
    QBuffer buffer;
    // QBuffer ignores setData once it is open, so the bytes go in first.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // A failed read gives a null image, which expectSamePixels turns into a test failure.
    return reader.read();
}

// Compares the top left width x height corner, so the image may be smaller than the picture. The
// size is checked before the pixels so that no coordinate lies outside the image. The first
// mismatch ends the comparison, which avoids up to 396,900 messages for a whole picture. An ASSERT
// leaves only this helper; the calling test goes on.
void expectSamePixels(const QImage& image, const ScanPicture& picture, int width, int height) {
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.width(), width);
    ASSERT_EQ(image.height(), height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ASSERT_EQ(image.pixel(x, y), picture.pixel(x, y)) << x << ',' << y;
}

TEST(PictureFile, FormatsReadBackPixelForPixel) {
    const ScanPicture picture = patternPicture();
    struct Case {
        const char* name;
        int width;
        int height;
    };
    // Whole picture; widths whose rows need 0, 1, 2 and 3 padding bytes in a bitmap.
    const Case cases[] = {{"810 x 490", 810, 490}, {"4 x 3", 4, 3}, {"5 x 2", 5, 2}, {"6 x 7", 6, 7}, {"7 x 1", 7, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Except for the whole picture, the source stride of 810 is larger than the encoded width,
        // so an encoder that stepped through the rows by width would fail here.
        const std::vector<std::uint8_t> bmp = encodeBmp24(constView(picture), c.width, c.height);
        const QByteArray bmpBytes(reinterpret_cast<const char*>(bmp.data()), static_cast<qsizetype>(bmp.size()));
        expectSamePixels(readBack(bmpBytes, "bmp"), picture, c.width, c.height);
        expectSamePixels(readBack(encodePng(constView(picture), c.width, c.height), "png"), picture, c.width, c.height);
    }
}

TEST(PictureFile, BitmapHeaderIs24BitsPerPixel) {
    // The pixel values play no part here; only the header and the total size are checked.
    const std::vector<std::uint8_t> bmp = encodeBmp24(constView(ScanPicture()), 810, 490);
    // Reads a little-endian 32-bit field: 810 is stored as 2A 03 00 00, and 0x2A | 0x03 << 8 gives
    // 810. The bytes promote to int, so the result is signed and needs the cast when compared with
    // a size.
    const auto u32 = [&](std::size_t o) { return bmp[o] | bmp[o + 1] << 8 | bmp[o + 2] << 16 | bmp[o + 3] << 24; };
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(static_cast<std::size_t>(u32(2)), bmp.size());
    // Pixels start right after the 14-byte file header and the 40-byte info header.
    EXPECT_EQ(u32(10), 54);
    EXPECT_EQ(u32(18), 810);
    // A positive height means that the rows are stored bottom row first.
    EXPECT_EQ(u32(22), 490);
    EXPECT_EQ(bmp[28], 24);
    EXPECT_EQ(bmp.size(), 54u + 2432u * 490u);  // 810 * 3 = 2430, padded to 2432
}

TEST(PictureFile, BitmapReaderTakesWhatTheWriterWrites) {
    const ScanPicture picture = patternPicture();
    // A row of 13 pixels takes 39 bytes plus one of padding, which the reader has to skip. The
    // decoded pixels are packed, so the index below is y * 13 + x.
    const std::vector<std::uint8_t> bmp = encodeBmp24(constView(picture), 13, 9);
    const auto decoded = decodeBmp(bmp);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->m_width_px, 13u);
    ASSERT_EQ(decoded->m_height_px, 9u);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x)
            EXPECT_EQ(decoded->m_pixels[static_cast<std::size_t>(y * 13 + x)], picture.pixel(x, y));

    // A 32-bit top-down bitmap as Qt writes it.
    QImage image(3, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, 0xFF112233u);
    image.setPixel(2, 1, 0xFFAABBCCu);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "BMP"));
    // Kept in a named variable because decodeBmp gets a bare pointer into these bytes.
    const QByteArray qtBytes = buffer.data();
    const auto fromQt = decodeBmp(
        {reinterpret_cast<const std::uint8_t*>(qtBytes.constData()), static_cast<std::size_t>(qtBytes.size())});
    ASSERT_TRUE(fromQt);
    EXPECT_EQ(fromQt->m_pixels[0], 0xFF112233u);
    // Index 5 is 1 * 3 + 2, the last pixel of the bottom row. With the rows swapped, this colour
    // would land at index 2 instead.
    EXPECT_EQ(fromQt->m_pixels[5], 0xFFAABBCCu);
}

TEST(PictureFile, BitmapReaderRefusesWhatItCannotRead) {
    // The good file is 102 bytes: 54 of header and four rows of 12, with no padding.
    const std::vector<std::uint8_t> good = encodeBmp24(constView(ScanPicture()), 4, 4);
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
    };
    // Header fields are little-endian, so changing one byte is enough. Width 4 sits entirely in
    // byte 18, and clearing it gives 0. Setting byte 21 makes the width 0x7F000004, whose row size
    // in bytes no longer fits 32 bits. Byte 13 likewise moves the pixel offset to 0x7F000036. Byte
    // 14 starts the info header size, 40 in the good file.
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"not BM", [](auto& b) { b[0] = 'X'; }},
        {"header only", [](auto& b) { b.resize(54); }},
        {"one byte short", [](auto& b) { b.pop_back(); }},
        {"8 bits per pixel", [](auto& b) { b[28] = 8; }},
        {"run-length compressed", [](auto& b) { b[30] = 1; }},
        {"width 0", [](auto& b) { b[18] = 0; }},
        {"huge width", [](auto& b) { b[21] = 0x7F; }},
        {"pixel offset past the end", [](auto& b) { b[13] = 0x7F; }},
        {"old header", [](auto& b) { b[14] = 12; }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so a refusal comes from that one change alone.
        std::vector<std::uint8_t> bytes = good;
        c.spoil(bytes);
        std::string reason;
        EXPECT_FALSE(decodeBmp(bytes, &reason)) << c.name;
        EXPECT_FALSE(reason.empty()) << c.name;
    }
}

TEST(PictureFile, FormatByExtension) {
    EXPECT_EQ(pictureFormatFor(QStringLiteral("a.png")), PictureFormat::Png);
    EXPECT_EQ(pictureFormatFor(QStringLiteral("/x/y/A.PNG")), PictureFormat::Png);
    EXPECT_EQ(pictureFormatFor(QStringLiteral("shot.Bmp")), PictureFormat::Bmp);
    EXPECT_FALSE(pictureFormatFor(QStringLiteral("shot.jpg")));
    EXPECT_FALSE(pictureFormatFor(QStringLiteral("shot")));
    // Without a dot the whole name is a base name, not an extension.
    EXPECT_FALSE(pictureFormatFor(QStringLiteral("png")));
}

TEST(PictureFile, FailedWriteLeavesNothingAndKeepsTheOldFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ScanPicture picture = patternPicture();
    QString error;
    // A folder that does not exist.
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/shot.bmp"));
    EXPECT_FALSE(savePictureFile(missing, PictureFormat::Bmp, constView(picture), 810, 490, &error));
    EXPECT_TRUE(error.contains(missing)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(missing));

    // A read-only folder holding an older file: the file stays as it was.
    const QString folder = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString old = folder + QStringLiteral("/shot.png");
    {
        // The inner scope closes the file, so its contents are written out before the save is
        // tried.
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old contents");
    }
    // On Unix this stops files being created, renamed or removed in the folder, while shot.png
    // keeps its own permissions. The execute bit stays so that paths inside can still be reached.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    const bool written = savePictureFile(old, PictureFormat::Png, constView(picture), 810, 490, &error);
    // Write permission comes back before any check can leave the test, so that QTemporaryDir can
    // delete the folder.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!written) {  // (as root the folder is writable all the same)
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("old contents"));
        // The listing also shows a partly written file left beside the old one.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("shot.png")});
    }

    // And a good write replaces it.
    const QString good = dir.filePath(QStringLiteral("shot.png"));
    ASSERT_TRUE(savePictureFile(good, PictureFormat::Png, constView(picture), 20, 10, &error));
    expectSamePixels(QImage(good), picture, 20, 10);
}

TEST(PictureFile, NumberedFilePatterns) {
    struct Case {
        const char* pattern;
        bool valid;
        const char* third;  // the name for 3 when valid
    };
    // A doubled percent sign stands for a plain one and does not count as a number field:
    // "100%%-%02d.png" has one field, "100%%.png" has none. Without a leading zero the width is
    // filled with spaces.
    const Case cases[] = {
        {"shot-%03d.png", true, "shot-003.png"},
        {"shot-%d.png", true, "shot-3.png"},
        {"%4d.bmp", true, "   3.bmp"},
        {"100%%-%02d.png", true, "100%-03.png"},
        {"dir/%09d.png", true, "dir/000000003.png"},
        {"shot.png", false, nullptr},       // no number field
        {"%d-%d.png", false, nullptr},      // two
        {"shot-%s.png", false, nullptr},    // not a number field
        {"shot-%0d.png", false, nullptr},   // zero fill without a width
        {"shot-%10d.png", false, nullptr},  // a width past 9
        {"shot-%", false, nullptr},         // a percent sign at the end
        {"100%%.png", false, nullptr},      // only a percent sign
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // Declared inside the loop so that a message from an earlier case cannot affect the empty
        // check.
        QString problem;
        const QString pattern = QString::fromUtf8(c.pattern);
        EXPECT_EQ(isNumberedFilePattern(pattern, &problem), c.valid);
        if (c.valid) {
            EXPECT_TRUE(problem.isEmpty());
            EXPECT_EQ(numberedFileName(pattern, 3), QString::fromUtf8(c.third));
        } else {
            EXPECT_TRUE(problem.contains(pattern)) << problem.toStdString();
        }
    }
    // The width is a minimum: 1234 has four digits and keeps them all in a field of two.
    EXPECT_EQ(numberedFileName(QStringLiteral("s%02d.png"), 1234), QStringLiteral("s1234.png"));  // never cut
}

}  // namespace
}  // namespace qal
