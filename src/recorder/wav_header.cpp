// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/wav_header.h"

#include "link/byte_order.h"

#include <cstdint>
#include <limits>
#include <string_view>

#include "recorder/delta_codec.h"

namespace qal {

namespace {

// Builds the two WAV header layouts, 44 and 80 bytes, from the rate code in the format byte. A
// writer first puts down a provisional header, chosen by the upper bound of the decoded size, and
// later replaces it with a completed one of the same length, so the samples behind it never move.
// Both layouts take their format chunk from the same helper, which keeps their rate fields alike.
constexpr std::uint32_t kBaseSamplesPerSecond = 40960;
constexpr std::uint32_t kUnitBytes = 256;
constexpr std::uint32_t kRiffSizeBeyondData = 36;

void appendText(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// "fmt " and its 16 bytes.
void appendFormatChunk(std::vector<std::uint8_t>& out, std::uint8_t format) {
    const WavRate rate = wavRateFor(format);
    appendText(out, "fmt ");
    le::append32(out, 16);
    le::append16(out, 1);
    le::append16(out, 2);
    le::append32(out, rate.samples_per_second);
    le::append32(out, rate.bytes_per_second);
    le::append16(out, rate.block_align_bytes);
    le::append16(out, rate.bits_per_sample);
}

void appendReserved(std::vector<std::uint8_t>& out, std::uint8_t format, std::uint64_t data_bytes) {
    // At exactly 4294967223 data bytes the RIFF size is 4294967295 and still fits 32 bits; one
    // byte more needs RF64.
    const bool rf64 = data_bytes > kWavReservedDataLimit;
    const std::uint64_t riff = data_bytes + kWavReservedHeaderBytes - 8;
    appendText(out, rf64 ? "RF64" : "RIFF");
    le::append32(out, rf64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(riff));
    appendText(out, "WAVE");
    // Both chunks have a 28-byte body, so the format chunk starts at offset 48 either way.
    appendText(out, rf64 ? "ds64" : "JUNK");
    le::append32(out, 28);
    if (rf64) {
        le::append64(out, riff);
        le::append64(out, data_bytes);
        le::append64(out, data_bytes / wavRateFor(format).block_align_bytes);
        le::append32(out, 0);
    } else {
        out.insert(out.end(), 28, 0);
    }
    appendFormatChunk(out, format);
    appendText(out, "data");
    le::append32(out, rf64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(data_bytes));
}

}  // namespace

WavRate wavRateFor(std::uint8_t format) noexcept {
    const std::uint32_t code = rateCode(format);
    // Two channels of 3-byte samples give 6 for code 0; 4-byte samples give 8.
    const auto align = static_cast<std::uint16_t>(2 * sampleBytes(format));
    const std::uint32_t samples_per_second = kBaseSamplesPerSecond * (code + 1);
    return WavRate{samples_per_second, samples_per_second * align, align,
                   static_cast<std::uint16_t>(8 * sampleBytes(format))};
}

void WriteWavHeader(std::vector<std::uint8_t>& stream, std::uint8_t format, std::uint32_t recording_length_units) {
    stream.reserve(stream.size() + kWavHeaderBytes);
    appendText(stream, "RIFF");
    // The product wraps: 16777216 units are 2^32 bytes, which leaves 36 here.
    le::append32(stream, recording_length_units * kUnitBytes + kRiffSizeBeyondData);  // mod 2^32
    appendText(stream, "WAVE");
    appendFormatChunk(stream, format);
    appendText(stream, "data");
    le::append32(stream, 0);
}

std::uint64_t decodedBytesBound(std::uint64_t length_units) noexcept {
    // Rounds up to whole blocks: 17 units are 4352 bytes and count as 2 blocks.
    const std::uint64_t blocks = (length_units * kUnitBytes + kDataBlockBytes - 1) / kDataBlockBytes;
    return blocks * kMaxDecodedBytesPerBlock;
}

void WriteReservedWavHeader(std::vector<std::uint8_t>& stream, std::uint8_t format) {
    stream.reserve(stream.size() + kWavReservedHeaderBytes);
    // Zero data bytes select the RIFF form with JUNK, whatever the final size turns out to be.
    appendReserved(stream, format, 0);
}

std::vector<std::uint8_t> completePlainWavHeader(std::uint8_t format, std::uint32_t recording_length_units,
                                                 std::uint64_t data_bytes) {
    std::vector<std::uint8_t> header;
    WriteWavHeader(header, format, recording_length_units);
    // The cast keeps the value only within the plain limit, which also lets the 36 be added below
    // without wrapping.
    const auto data = static_cast<std::uint32_t>(data_bytes);
    // Replaces the size derived from the recording length, so that argument leaves no trace in the
    // result.
    le::store32(header, kWavRiffSizeOffset, data + kRiffSizeBeyondData);
    le::store32(header, kWavDataSizeOffset, data);
    return header;
}

std::vector<std::uint8_t> completeReservedWavHeader(std::uint8_t format, std::uint64_t data_bytes) {
    std::vector<std::uint8_t> header;
    header.reserve(kWavReservedHeaderBytes);
    // The actual byte count decides the form here, so a copy whose bound was too large for 44
    // bytes can still end as RIFF.
    appendReserved(header, format, data_bytes);
    return header;
}

WavCompletion CompleteWavHeader(std::span<std::uint8_t> stream) noexcept {
    const std::size_t size = stream.size();
    if (size < kWavHeaderBytes) {
        return WavCompletion::StreamTooShort;
    }
    // The subtraction cannot underflow, as sizes below 44 have already returned.
    if (static_cast<std::uint64_t>(size) - 8 > std::numeric_limits<std::uint32_t>::max()) {
        return WavCompletion::StreamTooLarge;
    }
    // A stream of 1044 bytes gets 1036 here and 1000 as its data size.
    le::store32(stream, kWavRiffSizeOffset, static_cast<std::uint32_t>(size - 8));
    le::store32(stream, kWavDataSizeOffset, static_cast<std::uint32_t>(size - kWavHeaderBytes));
    return WavCompletion::Completed;
}

}  // namespace qal
