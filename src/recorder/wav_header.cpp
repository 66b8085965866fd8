// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/wav_header.h"

#include "link/byte_order.h"

#include <cstdint>
#include <limits>
#include <string_view>

#include "recorder/delta_codec.h"

namespace qal {

namespace {

constexpr std::uint32_t kBaseSamplesPerSecond = 40960;
constexpr std::uint32_t kUnitBytes = 256;
constexpr std::uint32_t kRiffSizeBeyondData = 36;

void appendText(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

void append16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void append32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

}  // namespace

WavRate wavRateFor(std::uint8_t format) noexcept {
    const std::uint32_t code = rateCode(format);
    const auto align = static_cast<std::uint16_t>(2 * sampleBytes(format));
    const std::uint32_t samples_per_second = kBaseSamplesPerSecond * (code + 1);
    return WavRate{samples_per_second, samples_per_second * align, align,
                   static_cast<std::uint16_t>(8 * sampleBytes(format))};
}

void WriteWavHeader(std::vector<std::uint8_t>& stream, std::uint8_t format, std::uint32_t recording_length_units) {
    const WavRate rate = wavRateFor(format);
    stream.reserve(stream.size() + kWavHeaderBytes);
    appendText(stream, "RIFF");
    append32(stream, recording_length_units * kUnitBytes + kRiffSizeBeyondData);  // mod 2^32
    appendText(stream, "WAVEfmt ");
    append32(stream, 16);
    append16(stream, 1);
    append16(stream, 2);
    append32(stream, rate.samples_per_second);
    append32(stream, rate.bytes_per_second);
    append16(stream, rate.block_align_bytes);
    append16(stream, rate.bits_per_sample);
    appendText(stream, "data");
    append32(stream, 0);
}

WavCompletion CompleteWavHeader(std::span<std::uint8_t> stream) noexcept {
    const std::size_t size = stream.size();
    if (size < kWavHeaderBytes) {
        return WavCompletion::StreamTooShort;
    }
    if (static_cast<std::uint64_t>(size) - 8 > std::numeric_limits<std::uint32_t>::max()) {
        return WavCompletion::StreamTooLarge;
    }
    le::store32(stream, kWavRiffSizeOffset, static_cast<std::uint32_t>(size - 8));
    le::store32(stream, kWavDataSizeOffset, static_cast<std::uint32_t>(size - kWavHeaderBytes));
    return WavCompletion::Completed;
}

}  // namespace qal
