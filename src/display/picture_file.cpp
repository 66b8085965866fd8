#include "display/picture_file.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <array>

namespace qal {

namespace {

constexpr std::array<std::uint32_t, 256> makeCrcTable() noexcept {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

std::uint32_t crc32(const QByteArray& bytes) noexcept {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char byte : bytes) c = kCrcTable[(c ^ static_cast<std::uint8_t>(byte)) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void appendU32be(QByteArray& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>((value >> shift) & 0xFFu));
}

// A chunk: length, type, data, CRC over type and data.
void appendChunk(QByteArray& out, const char* type, const QByteArray& data) {
    appendU32be(out, static_cast<std::uint32_t>(data.size()));
    QByteArray typed(type, 4);
    typed.append(data);
    out.append(typed);
    appendU32be(out, crc32(typed));
}

}  // namespace

std::optional<PictureFormat> pictureFormatFor(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("bmp")) return PictureFormat::Bmp;
    if (suffix == QLatin1String("png")) return PictureFormat::Png;
    return std::nullopt;
}

QByteArray encodePng(const ConstPictureView& picture, std::size_t width_px, std::size_t height_px) {
    width_px = std::min(width_px, picture.m_width_px);
    height_px = std::min(height_px, picture.m_height_px);
    QByteArray raw;
    raw.reserve(static_cast<qsizetype>((width_px * 3 + 1) * height_px));
    for (std::size_t y = 0; y < height_px; ++y) {
        raw.append('\0');  // filter type 0: the row as it is
        for (std::size_t x = 0; x < width_px; ++x) {
            const std::size_t index = y * picture.m_stride_px + x;
            const std::uint32_t pixel = index < picture.m_pixels.size() ? picture.m_pixels[index] : 0u;
            raw.append(static_cast<char>((pixel >> 16) & 0xFFu));
            raw.append(static_cast<char>((pixel >> 8) & 0xFFu));
            raw.append(static_cast<char>(pixel & 0xFFu));
        }
    }
    QByteArray header;
    appendU32be(header, static_cast<std::uint32_t>(width_px));
    appendU32be(header, static_cast<std::uint32_t>(height_px));
    header.append(char{8});  // bit depth
    header.append(char{2});  // colour type: RGB
    header.append(3, '\0');  // deflate, adaptive filtering, no interlace

    // qCompress gives a zlib stream behind a 4-byte length of the uncompressed data.
    const QByteArray zlib = qCompress(raw, 6).mid(4);

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", zlib);
    appendChunk(png, "IEND", QByteArray());
    return png;
}

bool savePictureFile(const QString& path, PictureFormat format, const ConstPictureView& picture,
                     std::size_t width_px, std::size_t height_px, QString* error) {
    QByteArray bytes;
    if (format == PictureFormat::Bmp) {
        const std::vector<std::uint8_t> bmp = encodeBmp24(picture, width_px, height_px);
        bytes = QByteArray(reinterpret_cast<const char*>(bmp.data()), static_cast<qsizetype>(bmp.size()));
    } else {
        bytes = encodePng(picture, width_px, height_px);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

}  // namespace qal
