// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/picture_file.h"

#include <QCoreApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>

namespace qal {

namespace {

// The texts of this file in the language chosen (app/language.h).
struct PictureFileText {
    // Gives the struct a static tr() with its own translation context, which the free functions
    // below use for their messages.
    Q_DECLARE_TR_FUNCTIONS(PictureFileText)
};

}  // namespace

// Only the text after the last dot counts, so "a.png.BMP" is a bitmap and a name without a dot
// gives nothing.
std::optional<PictureFormat> pictureFormatFor(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("bmp")) return PictureFormat::Bmp;
    if (suffix == QLatin1String("png")) return PictureFormat::Png;
    return std::nullopt;
}

// The size is first cut down to the view. A zero width or height leaves a null image, which the
// writer refuses, so the result is empty.
QByteArray encodePng(const ConstPictureView& picture, std::size_t width_px, std::size_t height_px) {
    width_px = std::min(width_px, picture.m_width_px);
    height_px = std::min(height_px, picture.m_height_px);
    QImage image(static_cast<int>(width_px), static_cast<int>(height_px), QImage::Format_RGB32);
    for (std::size_t y = 0; y < height_px; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        for (std::size_t x = 0; x < width_px; ++x) {
            const std::size_t index = y * picture.m_stride_px + x;
            // A view may promise more pixels than its span holds; the missing ones become black.
            // The top byte is forced to 0xFF, as Format_RGB32 expects.
            row[x] = 0xFF000000u | (index < picture.m_pixels.size() ? picture.m_pixels[index] : 0u);
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Dropping any partial output keeps an empty array as the one sign of failure that
    // savePictureFile tests.
    if (!writer.write(image)) return {};
    return png;
}

// The whole file is built in memory before `path` is opened, so an encoding failure never touches
// the disk. `error` may be null.
bool savePictureFile(const QString& path, PictureFormat format, const ConstPictureView& picture, std::size_t width_px,
                     std::size_t height_px, QString* error) {
    QByteArray bytes;
    if (format == PictureFormat::Bmp) {
        const std::vector<std::uint8_t> bmp = encodeBmp24(picture, width_px, height_px);
        // QByteArray copies the bytes, which it must, as `bmp` ends with this block.
        bytes = QByteArray(reinterpret_cast<const char*>(bmp.data()), static_cast<qsizetype>(bmp.size()));
    } else {
        bytes = encodePng(picture, width_px, height_px);
        if (bytes.isEmpty()) {
            if (error) *error = PictureFileText::tr("Cannot write %1: the PNG could not be encoded").arg(path);
            return false;
        }
    }
    QSaveFile file(path);
    // The order matters: commit() puts the file in place only after every byte was taken. A short
    // write counts as a failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // The message is read before cancelWriting(), which can replace it with its own.
        if (error) *error = PictureFileText::tr("Cannot write %1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

}  // namespace qal

namespace qal {

namespace {

// Walks the pattern: calls `field(width, zeroFill)` for every number field and `text(c)`
// for every other character. False at a percent sign that starts nothing known.
template <typename Field, typename Text>
bool walkPattern(const QString& pattern, Field field, Text text) {
    // Callbacks made before a bad field are not undone: "a%03d%x" reports the text and the field,
    // then returns false.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c != QLatin1Char('%')) {
            text(c);
            continue;
        }
        qsizetype j = i + 1;
        if (j < pattern.size() && pattern.at(j) == QLatin1Char('%')) {
            // "%%" passes on one percent sign; moving `i` to the second keeps that one from
            // starting a field.
            text(c);
            i = j;
            continue;
        }
        bool zeroFill = false;
        int width = 0;
        if (j < pattern.size() && pattern.at(j) == QLatin1Char('0')) {
            zeroFill = true;
            ++j;
        }
        if (j < pattern.size() && pattern.at(j) >= QLatin1Char('1') && pattern.at(j) <= QLatin1Char('9')) {
            width = pattern.at(j).digitValue();
            ++j;
        }
        // Also refuses a percent sign at the end, a two-digit width such as "%12d", and "%0d",
        // which fills to no width.
        if (j >= pattern.size() || pattern.at(j) != QLatin1Char('d') || (zeroFill && width == 0)) return false;
        field(width, zeroFill);
        i = j;
    }
    return true;
}

}  // namespace

bool isNumberedFilePattern(const QString& pattern, QString* problem) {
    int fields = 0;
    const bool known = walkPattern(
        pattern, [&](int, bool) { ++fields; }, [](QChar) {});
    if (!known) {
        if (problem)
            *problem = PictureFileText::tr("the pattern takes %d, %Nd or %0Nd (N 1 to 9) and %% only: ") + pattern;
        return false;
    }
    // Without a field every number would give the same name.
    if (fields != 1) {
        if (problem)
            *problem = PictureFileText::tr("the pattern needs exactly one number field such as %03d: ") + pattern;
        return false;
    }
    return true;
}

// The walk's result is ignored, so check the pattern with isNumberedFilePattern first; a bad one
// gives a name cut off at the bad field.
QString numberedFileName(const QString& pattern, int number) {
    QString name;
    walkPattern(
        pattern,
        [&](int width, bool zeroFill) {
            // Here %1 is QString's own marker. The width is a minimum: with %03d, 7 gives 007 and
            // 1234 stays whole.
            name += QStringLiteral("%1").arg(number, width, 10, zeroFill ? QLatin1Char('0') : QLatin1Char(' '));
        },
        [&](QChar c) { name += c; });
    return name;
}

}  // namespace qal
