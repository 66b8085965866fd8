// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lossless export of a decoded recording as FLAC.
//
// Input: the PCM bytes the delta decoder emits, two channels interleaved (channel 0 first),
// little-endian, `sampleBytes(format)` bytes per sample:
//
//   rate code c = 0   3-byte samples, signed 24-bit (bits 0-5 are always 0)  -> FLAC 24 bit
//   rate code c = 1-3 4-byte samples, signed 32-bit                          -> FLAC 32 bit
//   sample rate 40960 x (c + 1) Hz (40960 .. 163840)
//
// Both widths and all four rates are within the FLAC format (up to 32 bits, up to 1048575 Hz).
// 32-bit samples lie outside FLAC's streamable subset (at most 24 bits), so those files are
// written as non-subset streams; decoders of the reference library read them, some hardware
// players may not. The recording's name goes into a Vorbis comment TITLE tag.
//
// The encoder writes through a sink that can seek back: at the end the library rewrites the
// STREAMINFO block with the sample count and the MD5 sum of the samples, which `flac -t`
// checks.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qal {

// Where the encoded bytes go. `write` appends at the current position, `seek` moves it to an
// absolute offset, `tell` reports it. Each returns false on failure.
struct FlacSink {
    std::function<bool(std::span<const std::uint8_t>)> write;
    std::function<bool(std::uint64_t)> seek;
    std::function<bool(std::uint64_t&)> tell;
};

enum class FlacStatus {
    Ok,
    NotStarted,     // `addPcm` or `finish` before a successful `begin`
    EncoderFailed,  // the library refused a setting or a block (its state text in `error()`)
    SinkFailed,     // the sink refused a write or a seek
    PartialFrame,   // `finish` with bytes left that do not make a whole two-channel frame
};

class FlacEncoder {
public:
    explicit FlacEncoder(FlacSink sink);
    ~FlacEncoder();
    FlacEncoder(const FlacEncoder&) = delete;
    FlacEncoder& operator=(const FlacEncoder&) = delete;

    // Starts a stream for a recording of `format` (rate code in bits 0-1). `total_frames`, when
    // known, lets the library size its seek table; 0 means unknown.
    FlacStatus begin(std::uint8_t format, std::string_view title, std::uint64_t total_frames = 0);
    // Encodes decoded PCM bytes. Bytes that do not yet make a whole frame are kept for the
    // next call.
    FlacStatus addPcm(std::span<const std::uint8_t> pcm);
    // Flushes the last block and rewrites the stream header.
    FlacStatus finish();

    std::uint64_t framesEncoded() const { return m_frames; }
    const std::string& error() const { return m_error; }

private:
    class Stream;
    FlacStatus fail(FlacStatus status, std::string text);

    FlacSink m_sink;
    std::unique_ptr<Stream> m_stream;
    std::size_t m_sampleBytes = 0;
    std::vector<std::uint8_t> m_carry;    // bytes of a frame not yet complete
    std::vector<std::int32_t> m_samples;  // interleaved samples for the library
    std::uint64_t m_frames = 0;
    std::string m_error;
};

// Encodes a whole recording into `out` (replacing its contents).
FlacStatus encodeFlac(std::span<const std::uint8_t> pcm, std::uint8_t format, std::string_view title,
                      std::vector<std::uint8_t>& out, std::string* error = nullptr);

}  // namespace qal
