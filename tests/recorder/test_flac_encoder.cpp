// SPDX-License-Identifier: GPL-3.0-or-later
// FLAC export: every rate code round-trips to the decoder's samples, the stream passes the
// reference tool's test, and the title tag is there.

#include "recorder/delta_codec.h"
#include "recorder/flac_encoder.h"
#include "recorder/wav_header.h"

#include <FLAC++/decoder.h>
#include <FLAC++/metadata.h>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

namespace qal {
namespace {

// Decodes a FLAC stream from memory into interleaved samples (and its title tag).
class MemoryDecoder final : public FLAC::Decoder::Stream {
public:
    // The decoder keeps only a reference, so the vector passed in must outlive it; a temporary
    // would leave m_bytes dangling before decoding starts.
    explicit MemoryDecoder(const std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}
    std::vector<std::int32_t> samples;
    unsigned bits = 0, rate = 0, channels = 0;
    std::string title;

protected:
    ::FLAC__StreamDecoderReadStatus read_callback(FLAC__byte buffer[], size_t* bytes) override {
        // The library passes its buffer size in `*bytes` and expects the delivered count back in
        // it. The last read is cut to what is left, and the one after it delivers 0 bytes, which
        // is reported as the end of the stream.
        const std::size_t n = std::min(*bytes, m_bytes.size() - m_at);
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at), n, buffer);
        m_at += n;
        *bytes = n;
        return n == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }
    ::FLAC__StreamDecoderWriteStatus write_callback(const ::FLAC__Frame* frame,
                                                    const FLAC__int32* const buffer[]) override {
        // libFLAC hands over one array per channel. Taking sample i of each channel in turn gives
        // the interleaved order of pcmSamples, so the two vectors can be compared directly.
        for (unsigned i = 0; i < frame->header.blocksize; ++i)
            for (unsigned ch = 0; ch < frame->header.channels; ++ch) samples.push_back(buffer[ch][i]);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    void metadata_callback(const ::FLAC__StreamMetadata* metadata) override {
        if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO) {
            bits = metadata->data.stream_info.bits_per_sample;
            rate = metadata->data.stream_info.sample_rate;
            channels = metadata->data.stream_info.channels;
        } else if (metadata->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
            const auto& comments = metadata->data.vorbis_comment;
            // An entry holds the whole "NAME=value" text, so the test compares with "TITLE=File3".
            // Each comment overwrites the one before; with several, the last one stays.
            for (unsigned i = 0; i < comments.num_comments; ++i)
                title.assign(reinterpret_cast<const char*>(comments.comments[i].entry), comments.comments[i].length);
        }
    }
    // libFLAC can report an error, find the next frame and still reach the end of the stream, so
    // this flag is checked apart from the result of process_until_end_of_stream.
    void error_callback(::FLAC__StreamDecoderErrorStatus) override { failed = true; }

public:
    bool failed = false;

private:
    const std::vector<std::uint8_t>& m_bytes;
    std::size_t m_at = 0;
};

// The samples of decoded PCM bytes, as signed values of their width.
std::vector<std::int32_t> pcmSamples(const std::vector<std::uint8_t>& pcm, std::size_t width) {
    std::vector<std::int32_t> samples;
    for (std::size_t i = 0; i + width <= pcm.size(); i += width) {
        std::uint32_t raw = 0;
        for (std::size_t b = 0; b < width; ++b) raw |= std::uint32_t(pcm[i + b]) << (8 * b);
        // A 3-byte value is moved up so that its sign bit 23 lands on bit 31, and the shift back
        // copies the sign down: FF FF FF gives 0x00FFFFFF, then 0xFFFFFF00, then -1. A 4-byte
        // value already fills the word.
        samples.push_back(width == 3 ? static_cast<std::int32_t>(raw << 8) >> 8 : static_cast<std::int32_t>(raw));
    }
    return samples;
}

// Decoded PCM of a random recording in `format`, as the copy produces it.
std::vector<std::uint8_t> decodedRecording(std::uint8_t format, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> block(kDataBlockBytes);
    std::vector<std::uint8_t> pcm;
    for (int b = 0; b < 3; ++b) {
        for (auto& byte : block) byte = static_cast<std::uint8_t>(rng());
        // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which does not
        // compile in a function that returns the samples.
        EXPECT_EQ(DecodeDataBlock(block, format, pcm).status, DecodeStatus::Ok);
    }
    return pcm;
}

TEST(FlacEncoder, EveryRateCodeRoundTripsToTheDecodedSamples) {
    // The low two bits of these codes are 0, 1, 2 and 3, so each of their values is tried once.
    for (const std::uint8_t format : {0x00, 0x05, 0x02, 0x07}) {
        SCOPED_TRACE(static_cast<int>(format));
        const std::vector<std::uint8_t> pcm = decodedRecording(format, format + 11u);
        std::vector<std::uint8_t> flac;
        std::string error;
        ASSERT_EQ(encodeFlac(pcm, format, "File3", flac, &error), FlacStatus::Ok) << error;

        MemoryDecoder decoder(flac);
        // By default libFLAC passes on only STREAMINFO. The title would stay empty without this
        // call, and it has to come before init().
        decoder.set_metadata_respond(FLAC__METADATA_TYPE_VORBIS_COMMENT);
        ASSERT_EQ(decoder.init(), FLAC__STREAM_DECODER_INIT_STATUS_OK);
        ASSERT_TRUE(decoder.process_until_end_of_stream());
        EXPECT_FALSE(decoder.failed);
        EXPECT_EQ(decoder.channels, 2u);
        EXPECT_EQ(decoder.rate, wavRateFor(format).samples_per_second);
        EXPECT_EQ(decoder.bits, wavRateFor(format).bits_per_sample);
        EXPECT_EQ(decoder.title, "TITLE=File3");
        EXPECT_EQ(decoder.samples, pcmSamples(pcm, sampleBytes(format)));
    }
}

TEST(FlacEncoder, PiecesOfAnySizeGiveTheSameStream) {
    const std::uint8_t format = 0x00;  // 6-byte frames: pieces of 7 bytes split every frame
    const std::vector<std::uint8_t> pcm = decodedRecording(format, 5);
    std::vector<std::uint8_t> whole;
    ASSERT_EQ(encodeFlac(pcm, format, "", whole), FlacStatus::Ok);

    std::vector<std::uint8_t> pieces;
    std::size_t at = 0;
    // The sink behaves like a seekable file: a write inside the bytes already there overwrites
    // them, and only a write past the end makes the vector grow. That lets the encoder go back to
    // an earlier offset without lengthening the stream.
    FlacEncoder encoder({[&](std::span<const std::uint8_t> b) {
                             if (at + b.size() > pieces.size()) pieces.resize(at + b.size());
                             std::copy(b.begin(), b.end(), pieces.begin() + static_cast<std::ptrdiff_t>(at));
                             at += b.size();
                             return true;
                         },
                         [&](std::uint64_t offset) { return (at = offset) <= pieces.size(); },
                         [&](std::uint64_t& offset) { return (offset = at), true; }});
    ASSERT_EQ(encoder.begin(format, "", pcm.size() / 6), FlacStatus::Ok);
    // The first piece ends one byte into the second frame, the next one two bytes into the third,
    // so the encoder must carry the odd bytes over to the next call. The last piece is cut to what
    // remains.
    for (std::size_t i = 0; i < pcm.size(); i += 7)
        ASSERT_EQ(encoder.addPcm(std::span(pcm).subspan(i, std::min<std::size_t>(7, pcm.size() - i))), FlacStatus::Ok);
    ASSERT_EQ(encoder.finish(), FlacStatus::Ok);
    EXPECT_EQ(encoder.framesEncoded(), pcm.size() / 6);
    EXPECT_EQ(pieces, whole);
}

TEST(FlacEncoder, RefusalsAreReported) {
    std::vector<std::uint8_t> out;
    const std::vector<std::uint8_t> partial(7, 0);  // one 6-byte frame and one byte
    EXPECT_EQ(encodeFlac(partial, 0x00, "", out), FlacStatus::PartialFrame);

    FlacEncoder notStarted({});
    EXPECT_EQ(notStarted.addPcm(partial), FlacStatus::NotStarted);

    // The header is written by begin() itself, so a sink that refuses is noticed there, before any
    // samples are added.
    FlacEncoder refusing({[](std::span<const std::uint8_t>) { return false; }, {}, {}});
    EXPECT_EQ(refusing.begin(0x01, "x"), FlacStatus::SinkFailed);
}

TEST(FlacEncoder, TheReferenceToolVerifiesTheFile) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("flac"));
    if (tool.isEmpty()) GTEST_SKIP() << "flac is not installed";
    QTemporaryDir dir;
    for (const std::uint8_t format : {0x04, 0x03}) {
        std::vector<std::uint8_t> flac;
        ASSERT_EQ(encodeFlac(decodedRecording(format, 3), format, "Rec", flac), FlacStatus::Ok);
        QFile file(dir.filePath(QStringLiteral("r%1.flac").arg(format)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(flac.data()), qsizetype(flac.size()));
        // Closing flushes the buffered bytes, so the tool, a separate process, sees the complete
        // file.
        file.close();
        QProcess process;
        process.start(tool, {QStringLiteral("-t"), QStringLiteral("-s"), file.fileName()});
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
}

}  // namespace
}  // namespace qal
