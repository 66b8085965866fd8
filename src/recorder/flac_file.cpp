// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/flac_file.h"

#include "recorder/delta_codec.h"
#include "recorder/flac_encoder.h"
#include "recorder/wav_header.h"

#include <QDir>
#include <QSaveFile>

namespace qal {

QString writeFlacFile(const QString& path, std::span<const std::uint8_t> pcm, std::uint8_t format,
                      const QString& title) {
    QSaveFile file(path);
    auto cannot = [&](const QString& reason) {
        return QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason);
    };
    if (!file.open(QIODevice::WriteOnly)) return cannot(file.errorString());
    FlacSink sink;
    sink.write = [&file](std::span<const std::uint8_t> bytes) {
        return file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size());
    };
    sink.seek = [&file](std::uint64_t offset) { return file.seek(static_cast<qint64>(offset)); };
    sink.tell = [&file](std::uint64_t& offset) {
        offset = static_cast<std::uint64_t>(file.pos());
        return true;
    };
    FlacEncoder encoder(std::move(sink));
    const std::uint64_t frames = pcm.size() / (2 * sampleBytes(format));
    FlacStatus status = encoder.begin(format, title.toStdString(), frames);
    if (status == FlacStatus::EncoderFailed) {
        file.cancelWriting();
        const WavRate rate = wavRateFor(format);
        return QStringLiteral("This recording's format (%1 bit, %2 Hz) does not fit FLAC: %3")
            .arg(rate.bits_per_sample)
            .arg(rate.samples_per_second)
            .arg(QString::fromStdString(encoder.error()));
    }
    // In pieces, so the library's sample buffer stays small.
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    for (std::size_t at = 0; status == FlacStatus::Ok && at < pcm.size(); at += kPiece)
        status = encoder.addPcm(pcm.subspan(at, std::min(kPiece, pcm.size() - at)));
    if (status == FlacStatus::Ok) status = encoder.finish();
    if (status != FlacStatus::Ok) {
        file.cancelWriting();
        if (status == FlacStatus::SinkFailed) return cannot(file.errorString());
        return cannot(QStringLiteral("The FLAC encoder failed: %1").arg(QString::fromStdString(encoder.error())));
    }
    if (!file.commit()) return cannot(file.errorString());
    return {};
}

}  // namespace qal
