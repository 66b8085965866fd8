// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/flac_file.h"

#include "recorder/delta_codec.h"
#include "recorder/flac_encoder.h"
#include "recorder/wav_header.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <FLAC++/decoder.h>

#include <vector>

namespace qal {

namespace {

// The texts of this file in the language chosen (app/language.h).
struct FlacFileText {
    // Gives the free functions below a tr() whose texts are looked up under the context
    // FlacFileText.
    Q_DECLARE_TR_FUNCTIONS(FlacFileText)
};

}  // namespace

QString writeFlacFile(const QString& path, std::span<const std::uint8_t> pcm, std::uint8_t format,
                      const QString& title) {
    QSaveFile file(path);
    auto cannot = [&](const QString& reason) {
        return FlacFileText::tr("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason);
    };
    if (!file.open(QIODevice::WriteOnly)) return cannot(file.errorString());
    FlacSink sink;
    sink.write = [&file](std::span<const std::uint8_t> bytes) {
        // A short write counts as a failure, as does the -1 of an error.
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
    // A refused setting gets a text that names the format. A sink failure in begin skips the loop
    // and is reported below with the file's own error.
    if (status == FlacStatus::EncoderFailed) {
        file.cancelWriting();
        const WavRate rate = wavRateFor(format);
        return FlacFileText::tr("This recording's format (%1 bit, %2 Hz) does not fit FLAC: %3")
            .arg(rate.bits_per_sample)
            .arg(rate.samples_per_second)
            .arg(QString::fromStdString(encoder.error()));
    }
    // In pieces, so the library's sample buffer stays small.
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    // A piece may end inside a frame: 1048576 bytes are 174762 frames of 6 bytes and 4 bytes more,
    // which the encoder carries into the next piece. The loop stops at the first status that is
    // not Ok.
    for (std::size_t at = 0; status == FlacStatus::Ok && at < pcm.size(); at += kPiece)
        status = encoder.addPcm(pcm.subspan(at, std::min(kPiece, pcm.size() - at)));
    if (status == FlacStatus::Ok) status = encoder.finish();
    if (status != FlacStatus::Ok) {
        file.cancelWriting();
        if (status == FlacStatus::SinkFailed) return cannot(file.errorString());
        return cannot(FlacFileText::tr("The FLAC encoder failed: %1").arg(QString::fromStdString(encoder.error())));
    }
    // Buffered bytes are flushed and the file takes its final name here, so a full disk may show
    // only now.
    if (!file.commit()) return cannot(file.errorString());
    return {};
}

// ---- reading -------------------------------------------------------------------------------

namespace {

// A FLAC file decoder that keeps the stream information and hands each frame's samples on.
class FlacFileReader final : public FLAC::Decoder::File {
public:
    // Returning false aborts the decoding. Left empty when only the stream information is read.
    std::function<bool(const FLAC__Frame*, const FLAC__int32* const buffer[])> onFrame;
    FLAC__StreamMetadata_StreamInfo info{};
    bool haveInfo = false;
    // Needed besides the return values: after a damaged frame the library looks for the next one
    // and can reach the end with success.
    bool failed = false;

protected:
    ::FLAC__StreamDecoderWriteStatus write_callback(const ::FLAC__Frame* frame,
                                                    const FLAC__int32* const buffer[]) override {
        if (onFrame && !onFrame(frame, buffer)) return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    void metadata_callback(const ::FLAC__StreamMetadata* metadata) override {
        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO) return;
        info = metadata->data.stream_info;
        haveInfo = true;
    }
    void error_callback(::FLAC__StreamDecoderErrorStatus) override { failed = true; }
};

// The device format whose rate and sample size the stream has.
std::optional<std::uint8_t> deviceFormatOf(const FLAC__StreamMetadata_StreamInfo& info) {
    // Rate and sample size must both match the same code: by the table in flac_encoder.h, 81920 Hz
    // with 32 bits gives 1, with 24 bits nothing.
    for (std::uint8_t format = 0; format < 4; ++format) {
        const WavRate rate = wavRateFor(format);
        if (rate.samples_per_second == info.sample_rate && rate.bits_per_sample == info.bits_per_sample) return format;
    }
    return std::nullopt;
}

}  // namespace

// Decodes no audio: the reader stops at the end of the metadata. error must not be null; it is
// written only on failure.
std::optional<FlacFileInfo> readFlacFileInfo(const QString& path, QString* error) {
    const QString shown = QDir::toNativeSeparators(path);
    FlacFileReader reader;
    reader.set_md5_checking(false);
    if (reader.init(QFile::encodeName(path).toStdString()) != FLAC__STREAM_DECODER_INIT_STATUS_OK ||
        !reader.process_until_end_of_metadata() || !reader.haveInfo) {
        *error = FlacFileText::tr("\"%1\" cannot be shown: it is no FLAC file.").arg(shown);
        return std::nullopt;
    }
    const auto format = deviceFormatOf(reader.info);
    if (reader.info.channels != 2 || !format) {
        *error = FlacFileText::tr(
                     "\"%1\" cannot be shown: %2 channel(s) at %3 samples/s, %4-bit is not a recording "
                     "of the device.")
                     .arg(shown)
                     .arg(reader.info.channels)
                     .arg(reader.info.sample_rate)
                     .arg(reader.info.bits_per_sample);
        return std::nullopt;
    }
    // total_samples counts per channel, so it is the frame count; FLAC uses 0 for an unknown
    // length, which passes through as it is.
    return FlacFileInfo{*format, reader.info.total_samples};
}

// format has to be the one readFlacFileInfo found for this file: the sample width and the two
// channels are taken as given and not compared with the frames.
QString decodeFlacToWav(const QString& flacPath, const QString& wavPath, std::uint8_t format,
                        const std::function<bool()>& cancelled) {
    QSaveFile wav(wavPath);
    if (!wav.open(QIODevice::WriteOnly))
        return FlacFileText::tr("Cannot create file \"%1\". %2")
            .arg(QDir::toNativeSeparators(wavPath), wav.errorString());
    std::vector<std::uint8_t> bytes;
    // Holds the header's place until the data size is known. The completed header must have the
    // same length, since the samples follow directly.
    WriteReservedWavHeader(bytes, format);
    const std::size_t width = sampleBytes(format);
    std::uint64_t dataBytes = 0;
    bool written = wav.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size());
    FlacFileReader reader;
    reader.onFrame = [&](const FLAC__Frame* frame, const FLAC__int32* const buffer[]) {
        if (!written || (cancelled && cancelled())) return false;
        const unsigned samples = frame->header.blocksize;
        // Block sizes can differ, as the last one is often shorter, so the buffer is fitted to
        // each frame; 4096 frames of 3-byte samples take 24576 bytes.
        bytes.resize(std::size_t(samples) * 2 * width);
        std::uint8_t* out = bytes.data();
        for (unsigned i = 0; i < samples; ++i)
            for (int channel = 0; channel < 2; ++channel) {
                const auto value = static_cast<std::uint32_t>(buffer[channel][i]);
                // Low byte first, the reverse of loadSample: -2 at 3 bytes is FE FF FF, and the
                // byte dropped holds only the sign.
                for (std::size_t b = 0; b < width; ++b) *out++ = static_cast<std::uint8_t>(value >> (8 * b));
            }
        written = wav.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size());
        dataBytes += bytes.size();
        return written;
    };
    // written is tested too, because a stream without frames never reaches the callback that would
    // report a failed header write.
    const bool decoded =
        reader.init(QFile::encodeName(flacPath).toStdString()) == FLAC__STREAM_DECODER_INIT_STATUS_OK &&
        reader.process_until_end_of_stream() && !reader.failed && written;
    if (!decoded) {
        wav.cancelWriting();
        // The library reports only an abort, so the cause is asked for again; cancelled must go on
        // answering true once it has.
        if (cancelled && cancelled()) return FlacFileText::tr("cancelled");
        return written ? FlacFileText::tr("\"%1\" does not decode as FLAC.").arg(QDir::toNativeSeparators(flacPath))
                       : FlacFileText::tr("Cannot write file \"%1\". %2")
                             .arg(QDir::toNativeSeparators(wavPath), wav.errorString());
    }
    const std::vector<std::uint8_t> header = completeReservedWavHeader(format, dataBytes);
    // The commit comes last, so a header that could not be written whole leaves wavPath untouched.
    if (!wav.seek(0) ||
        wav.write(reinterpret_cast<const char*>(header.data()), qint64(header.size())) != qint64(header.size()) ||
        !wav.commit())
        return FlacFileText::tr("Cannot write file \"%1\". %2")
            .arg(QDir::toNativeSeparators(wavPath), wav.errorString());
    return {};
}

}  // namespace qal
