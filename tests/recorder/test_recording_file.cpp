// SPDX-License-Identifier: GPL-3.0-or-later
// Recordings read back from files: the WAV header the utility writes and the variants a file
// may still be read with, files that are not recordings, and raw copies decoded.

#include "recorder/delta_codec.h"
#include "recorder/recording_file.h"
#include "recorder/wav_header.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace qal {
namespace {

std::vector<std::uint8_t> wavFile(std::uint8_t format, std::size_t pcmBytes) {
    std::vector<std::uint8_t> file;
    WriteWavHeader(file, format, 1);
    file.resize(file.size() + pcmBytes, 0x11);
    EXPECT_EQ(CompleteWavHeader(file), WavCompletion::Completed);
    return file;
}

void put(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(RecordingFile, ReadsTheHeaderOfEveryRate) {
    for (std::uint8_t format = 0; format < 4; ++format) {
        SCOPED_TRACE(int(format));
        const std::size_t frame = 2 * sampleBytes(format);
        const auto file = wavFile(format, 10 * frame + 1);  // a last frame cut short
        const RecordingWavParse parse = parseRecordingWav(file, file.size());
        ASSERT_TRUE(parse.ok) << parse.problem;
        EXPECT_EQ(parse.info.format, format);
        EXPECT_EQ(parse.info.data_offset, 44u);
        EXPECT_EQ(parse.info.frames, 10u);
    }
}

TEST(RecordingFile, VariantsAndFilesThatAreNotRecordings) {
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> change;
        bool ok;
        std::uint64_t frames;
    };
    const Case cases[] = {
        {"data size never completed (0): to the end", [](auto& b) { put(b, 40, 0, 4); }, true, 8},
        {"data size past the end: to the end", [](auto& b) { put(b, 40, 1000, 4); }, true, 8},
        {"a chunk before the data",
         [](auto& b) {
             const std::uint8_t list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
             b.insert(b.begin() + 36, std::begin(list), std::end(list));
         },
         true, 8},
        {"one channel", [](auto& b) { put(b, 22, 1, 2); }, false, 0},
        {"16-bit samples", [](auto& b) { put(b, 34, 16, 2); }, false, 0},
        {"a rate the device does not record", [](auto& b) { put(b, 24, 44100, 4); }, false, 0},
        {"24-bit samples at a 32-bit rate", [](auto& b) { put(b, 24, 81920, 4); }, false, 0},
        {"not RIFF", [](auto& b) { b[0] = 'X'; }, false, 0},
        {"no data chunk", [](auto& b) { b.resize(36); }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = wavFile(0, 8 * 6);
        c.change(file);
        const RecordingWavParse parse = parseRecordingWav(file, file.size());
        EXPECT_EQ(parse.ok, c.ok);
        if (c.ok)
            EXPECT_EQ(parse.info.frames, c.frames);
        else
            EXPECT_FALSE(parse.problem.empty());
    }
}

// The reserved header of a long copy: a RIFF file with a JUNK chunk, or RF64 whose ds64 chunk
// holds the data size of more than 4 GiB (only the header is given; the file's size says how
// much follows).
TEST(RecordingFile, ReadsTheReservedHeaderAndRf64) {
    struct Case {
        const char* name;
        std::uint64_t data;
    };
    const Case cases[] = {{"RIFF with JUNK", 8000}, {"RF64", (std::uint64_t{5} << 30) + 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto header = completeReservedWavHeader(0x02, c.data);
        const RecordingWavParse parse = parseRecordingWav(header, kWavReservedHeaderBytes + c.data + 5);
        ASSERT_TRUE(parse.ok) << parse.problem;
        EXPECT_EQ(parse.info.format, 2);
        EXPECT_EQ(parse.info.data_offset, kWavReservedHeaderBytes);
        EXPECT_EQ(parse.info.frames, c.data / 8);
        // A file cut short is read to its end.
        const RecordingWavParse cut = parseRecordingWav(header, kWavReservedHeaderBytes + 800);
        ASSERT_TRUE(cut.ok);
        EXPECT_EQ(cut.info.frames, 100u);
    }
}

TEST(RecordingFile, ARawCopyDecodesBlockByBlock) {
    std::mt19937 rng(5);
    std::vector<std::uint8_t> raw(2 * kDataBlockBytes + 100);  // two blocks and a piece
    for (auto& b : raw) b = static_cast<std::uint8_t>(rng());
    for (const std::uint8_t format : {0x00, 0x07}) {
        SCOPED_TRACE(int(format));
        std::vector<std::uint8_t> expected;
        ASSERT_EQ(DecodeDataBlock(std::span(raw).first(kDataBlockBytes), format, expected).status, DecodeStatus::Ok);
        ASSERT_EQ(DecodeDataBlock(std::span(raw).subspan(kDataBlockBytes, kDataBlockBytes), format, expected).status,
                  DecodeStatus::Ok);
        std::vector<std::uint8_t> pcm;
        ASSERT_TRUE(decodeRawRecording(raw, format, pcm));
        EXPECT_EQ(pcm, expected);
    }
}

}  // namespace
}  // namespace qal
