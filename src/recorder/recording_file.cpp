// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/recording_file.h"

#include "link/byte_order.h"
#include "recorder/delta_codec.h"
#include "recorder/wav_header.h"

#include <new>

namespace qal {

namespace {

// Finds the samples of a recording in two ways: one function walks the RIFF chunks in a file's
// first bytes for the rate code and the place of the samples, the other turns raw data blocks into
// samples. Neither opens a file; both work on bytes the caller has read. The format chunk must
// precede the data chunk, because the frame size comes from it. The tag helper checks no bounds,
// so its callers first make sure that four bytes remain.
bool tagIs(std::span<const std::uint8_t> b, std::size_t at, const char (&tag)[5]) {
    for (std::size_t i = 0; i < 4; ++i)
        if (b[at + i] != static_cast<std::uint8_t>(tag[i])) return false;
    return true;
}

}  // namespace

RecordingWavParse parseRecordingWav(std::span<const std::uint8_t> head, std::uint64_t file_size) {
    RecordingWavParse result;
    // The length test comes first because the tag reads after it reach byte 11.
    if (head.size() < 12 || !(tagIs(head, 0, "RIFF") || tagIs(head, 0, "RF64")) || !tagIs(head, 8, "WAVE")) {
        result.problem = "not a RIFF/WAVE file";
        return result;
    }
    const bool rf64 = tagIs(head, 0, "RF64");
    std::uint64_t ds64Data = 0;  // the data size of an RF64 file's ds64 chunk
    bool haveFormat = false;
    for (std::size_t at = 12; at + 8 <= head.size();) {
        const std::uint64_t size = le::load32(head, at + 4);
        const std::size_t body = at + 8;
        if (rf64 && tagIs(head, at, "ds64")) {
            if (size < 16 || body + 16 > head.size()) break;
            ds64Data = le::load64(head, body + 8);
        } else if (tagIs(head, at, "fmt ")) {
            if (size < 16 || body + 16 > head.size()) break;
            const std::uint32_t tag = le::load16(head, body);
            const std::uint32_t channels = le::load16(head, body + 2);
            const std::uint32_t rate = le::load32(head, body + 4);
            const std::uint32_t bits = le::load16(head, body + 14);
            int code = -1;
            // Rate and sample size must both match: 81920 with 32 bits gives 1, while 40960 with
            // 32 bits leaves -1.
            for (std::uint8_t c = 0; c < 4; ++c)
                if (wavRateFor(c).samples_per_second == rate && wavRateFor(c).bits_per_sample == bits) code = c;
            if (tag != 1 || channels != 2 || code < 0) {
                result.problem =
                    "not a recording of the device: it needs linear PCM in two channels, 24-bit samples "
                    "at 40960 samples/s or 32-bit samples at 81920, 122880 or 163840 samples/s";
                return result;
            }
            result.info.format = static_cast<std::uint8_t>(code);
            haveFormat = true;
        } else if (tagIs(head, at, "data")) {
            // Leaving the loop here reports the missing format chunk, since haveFormat is still
            // false.
            if (!haveFormat) break;
            const std::uint64_t rest = file_size > body ? file_size - body : 0;
            const std::uint64_t stated = rf64 && size == 0xFFFFFFFFu ? ds64Data : size;
            const std::uint64_t bytes = (stated == 0 || stated > rest) ? rest : stated;
            result.info.data_offset = body;
            // The division drops a partial frame: 1000 bytes at 6 bytes a frame give 166.
            result.info.frames = bytes / (2 * sampleBytes(result.info.format));
            result.ok = true;
            return result;
        }
        // Chunks start at even offsets, so a size of 5 moves on by 6.
        at = body + static_cast<std::size_t>(size + (size & 1));
        if (size > head.size()) break;
    }
    result.problem = haveFormat ? "the file has no samples (no \"data\" chunk)" : "the file has no format chunk";
    return result;
}

bool decodeRawRecording(std::span<const std::uint8_t> raw, std::uint8_t format, std::vector<std::uint8_t>& pcm) {
    try {
        // Reserves half the worst case; the vector still grows if the blocks decode to more.
        pcm.reserve(pcm.size() + raw.size() / kDataBlockBytes * kMaxDecodedBytesPerBlock / 2);
    } catch (const std::bad_alloc&) {
        // Only a hint.
    }
    for (std::size_t at = 0; at + kDataBlockBytes <= raw.size(); at += kDataBlockBytes)
        if (DecodeDataBlock(raw.subspan(at, kDataBlockBytes), format, pcm).status != DecodeStatus::Ok) return false;
    return true;
}

}  // namespace qal
