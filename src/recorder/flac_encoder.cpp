// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/flac_encoder.h"

#include "link/byte_order.h"
#include "recorder/delta_codec.h"
#include "recorder/wav_header.h"

#include <FLAC++/encoder.h>
#include <FLAC++/metadata.h>

#include <utility>

namespace qal {

namespace {

// Turns decoded PCM bytes into a FLAC stream through the library's C++ encoder. `begin` creates
// and configures a `Stream`, `addPcm` cuts the bytes into whole two-channel frames and hands them
// over as 32-bit integers, and `finish` lets the library flush and rewrite its header. Output
// returns through the `Stream` callbacks to the caller's sink. A non-null `m_stream` marks a
// started encoder; a library or sink failure drops it, so later calls report NotStarted until the
// next `begin`. `encodeFlac` runs the whole sequence into a memory buffer.
constexpr unsigned kChannels = 2;
constexpr unsigned kCompressionLevel = 5;
// Bounds `m_samples`: one library call gets at most 4096 x 2 = 8192 values, however large the
// caller's span is.
constexpr std::size_t kFramesPerCall = 4096;

// Little-endian sample of 3 or 4 bytes as a signed value of that width.
std::int32_t loadSample(const std::uint8_t* bytes, std::size_t width) {
    if (width == 3) return le::loadSigned24(bytes);
    return static_cast<std::int32_t>(le::load32(bytes));
}

}  // namespace

// The library's stream encoder, writing to the sink.
class FlacEncoder::Stream final : public FLAC::Encoder::Stream {
public:
    explicit Stream(FlacSink& sink) : m_sink(sink) {}
    // The library's destructor finishes the stream, which may still call back: do it here,
    // while these callbacks exist, with the sink closed to anything after a failure.
    ~Stream() override {
        m_closed = true;
        (void)finish();
    }
    // Lets the caller tell a refusing sink from a library error, since the library reports both as
    // a plain false.
    bool sinkFailed = false;
    // Kept beside the encoder because the library holds a pointer to this block, not a copy, until
    // the stream is finished.
    FLAC::Metadata::VorbisComment comment;

protected:
    ::FLAC__StreamEncoderWriteStatus write_callback(const FLAC__byte buffer[], size_t bytes, uint32_t,
                                                    uint32_t) override {
        if (m_closed || !m_sink.write({buffer, bytes})) {
            sinkFailed = true;
            return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
        }
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    }
    ::FLAC__StreamEncoderSeekStatus seek_callback(FLAC__uint64 offset) override {
        // Without a seekable sink the library still encodes, but cannot go back to complete the
        // header.
        if (m_closed || !m_sink.seek) return FLAC__STREAM_ENCODER_SEEK_STATUS_UNSUPPORTED;
        if (m_sink.seek(offset)) return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
        sinkFailed = true;
        return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    }
    ::FLAC__StreamEncoderTellStatus tell_callback(FLAC__uint64* offset) override {
        if (m_closed || !m_sink.tell) return FLAC__STREAM_ENCODER_TELL_STATUS_UNSUPPORTED;
        std::uint64_t position = 0;
        if (!m_sink.tell(position)) return FLAC__STREAM_ENCODER_TELL_STATUS_ERROR;
        *offset = position;
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    }

private:
    FlacSink& m_sink;
    bool m_closed = false;
};

FlacEncoder::FlacEncoder(FlacSink sink) : m_sink(std::move(sink)) {}

// Defined here, where `Stream` is a complete type, as `unique_ptr` needs for deletion. `m_stream`
// is declared after `m_sink`, so it goes first and its reference to the sink stays valid.
FlacEncoder::~FlacEncoder() = default;

// `text` is taken by value, so a state string read from the stream is copied before the reset
// destroys that stream.
FlacStatus FlacEncoder::fail(FlacStatus status, std::string text) {
    m_error = std::move(text);
    m_stream.reset();
    return status;
}

FlacStatus FlacEncoder::begin(std::uint8_t format, std::string_view title, std::uint64_t total_frames) {
    m_stream = std::make_unique<Stream>(m_sink);
    m_sampleBytes = sampleBytes(format);
    m_carry.clear();
    m_frames = 0;
    m_error.clear();
    const unsigned bits = wavRateFor(format).bits_per_sample;
    Stream& stream = *m_stream;
    // The setters work only before `init`; the first one refused stops the chain. The subset flag
    // is true for 24-bit samples and false for 32-bit ones, which the library would otherwise
    // reject.
    bool ok = stream.set_channels(kChannels) && stream.set_bits_per_sample(bits) &&
              stream.set_sample_rate(wavRateFor(format).samples_per_second) &&
              stream.set_compression_level(kCompressionLevel) && stream.set_streamable_subset(bits <= 24) &&
              stream.set_verify(false);
    if (ok && total_frames > 0) ok = stream.set_total_samples_estimate(total_frames);
    if (ok && !title.empty()) {
        FLAC::Metadata::VorbisComment::Entry entry("TITLE", std::string(title).c_str());
        ok = entry.is_valid() && stream.comment.append_comment(entry);
        FLAC::Metadata::Prototype* blocks[] = {&stream.comment};
        ok = ok && stream.set_metadata(blocks, 1);
    }
    if (!ok) return fail(FlacStatus::EncoderFailed, "the encoder refused its settings");
    const FLAC__StreamEncoderInitStatus init = stream.init();
    // `init` already writes the stream header through the sink, so a sink failure can show up
    // here.
    if (init != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        return fail(stream.sinkFailed ? FlacStatus::SinkFailed : FlacStatus::EncoderFailed,
                    FLAC__StreamEncoderInitStatusString[init]);
    return FlacStatus::Ok;
}

FlacStatus FlacEncoder::addPcm(std::span<const std::uint8_t> pcm) {
    if (!m_stream) return FlacStatus::NotStarted;
    const std::size_t frameBytes = m_sampleBytes * kChannels;
    // Complete a frame begun by the previous call.
    if (!m_carry.empty()) {
        // Example with 3-byte samples (6-byte frames): 4 bytes carried and 10 new ones. Two
        // complete the carried frame, the next 6 make another, and the last 2 are carried on.
        const std::size_t take = std::min(frameBytes - m_carry.size(), pcm.size());
        m_carry.insert(m_carry.end(), pcm.begin(), pcm.begin() + static_cast<std::ptrdiff_t>(take));
        pcm = pcm.subspan(take);
        if (m_carry.size() < frameBytes) return FlacStatus::Ok;
        std::vector<std::uint8_t> frame;
        // The swap empties `m_carry`, so the nested call skips this branch and encodes exactly one
        // frame.
        frame.swap(m_carry);
        if (const FlacStatus status = addPcm(frame); status != FlacStatus::Ok) return status;
    }
    while (pcm.size() >= frameBytes) {
        const std::size_t frames = std::min(pcm.size() / frameBytes, kFramesPerCall);
        m_samples.resize(frames * kChannels);
        for (std::size_t i = 0; i < m_samples.size(); ++i)
            m_samples[i] = loadSample(pcm.data() + i * m_sampleBytes, m_sampleBytes);
        if (!m_stream->process_interleaved(m_samples.data(), static_cast<uint32_t>(frames))) {
            const bool sink = m_stream->sinkFailed;
            return fail(sink ? FlacStatus::SinkFailed : FlacStatus::EncoderFailed, m_stream->get_state().as_cstring());
        }
        m_frames += frames;
        pcm = pcm.subspan(frames * frameBytes);
    }
    m_carry.assign(pcm.begin(), pcm.end());
    return FlacStatus::Ok;
}

FlacStatus FlacEncoder::finish() {
    if (!m_stream) return FlacStatus::NotStarted;
    // Checked before the library finishes: failing here destroys the stream with its sink closed,
    // so no final header is written.
    if (!m_carry.empty()) return fail(FlacStatus::PartialFrame, "the samples end inside a frame");
    if (!m_stream->finish()) {
        const bool sink = m_stream->sinkFailed;
        return fail(sink ? FlacStatus::SinkFailed : FlacStatus::EncoderFailed, m_stream->get_state().as_cstring());
    }
    m_stream.reset();
    return FlacStatus::Ok;
}

FlacStatus encodeFlac(std::span<const std::uint8_t> pcm, std::uint8_t format, std::string_view title,
                      std::vector<std::uint8_t>& out, std::string* error) {
    out.clear();
    // Declared before `encoder`, hence destroyed after it: the sink's lambdas refer to this
    // variable.
    std::size_t position = 0;
    FlacSink sink;
    sink.write = [&](std::span<const std::uint8_t> bytes) {
        // Grows only past the end, so after a seek back the header bytes are overwritten in place:
        // 34 bytes at position 8 of a 1000-byte buffer leave its size at 1000.
        if (position + bytes.size() > out.size()) out.resize(position + bytes.size());
        std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(position));
        position += bytes.size();
        return true;
    };
    sink.seek = [&](std::uint64_t offset) {
        if (offset > out.size()) return false;
        position = static_cast<std::size_t>(offset);
        return true;
    };
    sink.tell = [&](std::uint64_t& offset) {
        offset = position;
        return true;
    };
    FlacEncoder encoder(std::move(sink));
    const std::size_t frameBytes = sampleBytes(format) * kChannels;
    // Rounds down, so 13 bytes of 6-byte frames announce 2 frames and `finish` then returns
    // PartialFrame. Empty input gives 0, meaning unknown.
    FlacStatus status = encoder.begin(format, title, pcm.size() / frameBytes);
    if (status == FlacStatus::Ok) status = encoder.addPcm(pcm);
    if (status == FlacStatus::Ok) status = encoder.finish();
    if (error) *error = encoder.error();
    return status;
}

}  // namespace qal
