// SPDX-License-Identifier: GPL-3.0-or-later
// Decoded recordings read back by an independent WAV reader (sox): the header of each rate
// code after completion, and the samples, which must be the encoded ones.

#include "recorder/delta_codec.h"
#include "recorder/sox_reader.h"
#include "recorder/wav_header.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

namespace qal {
namespace {

// Builds a two-channel random walk for eight format bytes, encodes it into data blocks, decodes
// those behind a WAV header and lets sox judge the result. The header goes into the stream first,
// the decoded blocks are appended to it, and it is completed once they are all in. sox then
// reports rate, channels, width and count, and returns the samples for comparison with the source.
// The generator is seeded once, so a failure repeats. Without sox the test is skipped.
TEST(WavReadBack, EveryRateCodeAndLayoutAgreesWithSox) {
    if (!test::haveSox()) GTEST_SKIP() << "sox is not installed";
    QTemporaryDir dir;
    std::mt19937 rng(7);
    for (const std::uint8_t format : {0x00, 0x04, 0x01, 0x05, 0x02, 0x06, 0x03, 0x07}) {
        SCOPED_TRACE(static_cast<int>(format));
        const bool threeByte = sampleBytes(format) == 3;
        // A random walk, as a recording is: small differences with an occasional jump.
        std::vector<std::int32_t> source;
        std::int32_t level[2] = {0, 0};
        for (int i = 0; i < 6000; ++i) {
            for (int ch = 0; ch < 2; ++ch) {
                const int step = (rng() % 50 == 0) ? static_cast<int>(rng() % 2000001) - 1000000
                                                   : static_cast<int>(rng() % 4001) - 2000;
                // The step is scaled by 64 and both bounds are multiples of 64, so the level keeps
                // its low six bits clear and stays a signed 24-bit value, at most 8388544.
                level[ch] = std::clamp(level[ch] + step * 64, -(1 << 23), (1 << 23) - 64);
                // The wide layout uses the full 32 bits: the level moves up a byte and the low
                // byte is random, so losing low bits on the way shows.
                source.push_back(threeByte ? level[ch] : level[ch] * 256 + static_cast<std::int32_t>(rng() % 256));
            }
        }
        const EncodeResult encoded = encodeDataBlocks(source, format);
        ASSERT_EQ(encoded.status, EncodeStatus::Ok);
        const auto blocks = static_cast<std::uint32_t>(encoded.blocks.size() / kDataBlockBytes);

        std::vector<std::uint8_t> stream;
        WriteWavHeader(stream, format, blocks * 16);
        for (std::uint32_t b = 0; b < blocks; ++b) {
            const auto r = DecodeDataBlock(std::span(encoded.blocks).subspan(b * kDataBlockBytes, kDataBlockBytes),
                                           format, stream);
            ASSERT_EQ(r.status, DecodeStatus::Ok);
        }
        ASSERT_EQ(CompleteWavHeader(stream), WavCompletion::Completed);
        const QString path = dir.filePath(QStringLiteral("File%1.WAV").arg(format));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(stream.data()), static_cast<qint64>(stream.size()));
        file.close();

        const auto info = test::soxInfo(path);
        const long long samples = static_cast<long long>(source.size() + encoded.padding_samples);
        EXPECT_EQ(info.rate, 40960LL * (rateCode(format) + 1));
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.bits, threeByte ? 24 : 32);
        // samples counts both channels, padding included, while sox's count is per channel.
        EXPECT_EQ(info.samples, samples / 2);

        const auto read = test::soxSamples(path);
        ASSERT_TRUE(read.has_value());
        ASSERT_EQ(static_cast<long long>(read->size()), samples);
        for (std::size_t i = 0; i < source.size(); ++i) {
            // sox returns a 24-bit sample in the upper bits of 32, so the source value is
            // multiplied by 256 to match.
            const std::int32_t expected = threeByte ? source[i] * 256 : source[i];
            ASSERT_EQ((*read)[i], expected) << "sample " << i;
        }
        // The padding holds each channel's last value, or 0 in a sub-block of its own.
        for (std::size_t i = source.size(); i < read->size(); ++i)
            ASSERT_TRUE((*read)[i] == (*read)[i - 2] || (*read)[i] == 0) << "padding sample " << i;
    }
}

}  // namespace
}  // namespace qal
