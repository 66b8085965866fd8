// SPDX-License-Identifier: GPL-3.0-or-later
// Export of a decoded recording made from 16 MiB of device data: FLAC (through libFLAC++ and
// QSaveFile) against the WAV file of the same samples (QSaveFile), each into a temporary
// folder, in bytes of samples per second.

#include "recorder/delta_codec.h"
#include "recorder/flac_file.h"
#include "recorder/wav_header.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// 16 x 1048576 = 16777216 bytes. It must be a whole multiple of kDataBlockBytes, because decoded
// takes full blocks up to the very end.
constexpr std::size_t kDeviceBytes = std::size_t{16} << 20;

// Music-like samples (a few tones and some noise) encoded as the device does, then decoded:
// the PCM a copy of 16 MiB of device data gives.
const std::vector<std::uint8_t>& decoded(std::uint8_t format) {
    // Keeps one result for each value of the low three bits of the format, so the WAV and FLAC
    // benchmarks share the same samples and only the first call generates them.
    static std::vector<std::uint8_t> pcm[8];
    std::vector<std::uint8_t>& out = pcm[format & 7];
    if (!out.empty()) return out;
    std::mt19937 rng(9);
    std::normal_distribution<double> noise(0, 0.01);
    // The low two bits select the rate: 0x04 gives 40960 x 1, and 0x07 gives 40960 x 4 = 163840
    // samples per second.
    const double rate = 40960.0 * ((format & 3) + 1);
    // 8388544 is 2^23 - 64, the top 24-bit value with six clear low bits. 2147483000 lies just
    // below the 32-bit maximum of 2147483647, so a sample of 1.0 still fits.
    const double scale = (format & 3) == 0 ? 8388544.0 : 2147483000.0;
    std::vector<std::int32_t> samples;
    std::vector<std::uint8_t> blocks;
    // Works in pieces of 65536 frames until there is enough device data. The time runs on from
    // piece to piece, so the tones have no jump at the joins.
    for (std::size_t i = 0; blocks.size() < kDeviceBytes; ++i) {
        samples.clear();
        for (std::size_t f = 0; f < 65536; ++f) {
            const double t = double(i * 65536 + f) / rate;
            for (int ch = 0; ch < 2; ++ch) {
                const double v =
                    0.3 * std::sin(2 * M_PI * 220 * (ch + 1) * t) + 0.2 * std::sin(2 * M_PI * 1330 * t) + noise(rng);
                // The noise has no upper bound, and converting a double outside the 32-bit range
                // is undefined; the clamp rules that out.
                auto s = static_cast<std::int32_t>(std::clamp(v, -1.0, 1.0) * scale);
                if ((format & 3) == 0) s &= ~63;
                samples.push_back(s);
            }
        }
        const qal::EncodeResult encoded = qal::encodeDataBlocks(samples, format);
        blocks.insert(blocks.end(), encoded.blocks.begin(), encoded.blocks.end());
    }
    // The last piece usually overshoots, so the surplus is cut off to leave exactly 16 MiB.
    blocks.resize(kDeviceBytes);
    for (std::size_t at = 0; at < blocks.size(); at += qal::kDataBlockBytes)
        qal::DecodeDataBlock(std::span(blocks).subspan(at, qal::kDataBlockBytes), format, out);
    return out;
}

void wavExport(benchmark::State& state) {
    const auto format = static_cast<std::uint8_t>(state.range(0));
    // Fetched before the timed loop, so generating the samples is not part of the export time.
    const auto& pcm = decoded(format);
    QTemporaryDir dir;
    for (auto _ : state) {
        std::vector<std::uint8_t> header;
        qal::WriteWavHeader(header, format, 0);
        // QSaveFile writes to a temporary file and puts it in place on commit, which also fails if
        // an earlier write did. The single check below therefore covers the writes too.
        QSaveFile file(dir.filePath(QStringLiteral("r.wav")));
        file.open(QIODevice::WriteOnly);
        file.write(reinterpret_cast<const char*>(header.data()), 44);
        file.write(reinterpret_cast<const char*>(pcm.data()), qint64(pcm.size()));
        if (!file.commit()) state.SkipWithError("cannot write");
    }
    // Counts the samples without the 44 header bytes. flacExport uses the same figure, so the two
    // rates compare directly.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(pcm.size()));
    state.counters["file_MB"] = double(pcm.size() + 44) / 1e6;
}

void flacExport(benchmark::State& state) {
    const auto format = static_cast<std::uint8_t>(state.range(0));
    const auto& pcm = decoded(format);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.flac"));
    for (auto _ : state) {
        // An empty string means success; otherwise it is the error text shown for the benchmark.
        const QString error = qal::writeFlacFile(path, pcm, format, QStringLiteral("Bench"));
        if (!error.isEmpty()) state.SkipWithError(qPrintable(error));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(pcm.size()));
    // The size of the last file written. Set against the WAV figure, it shows how far FLAC shrinks
    // the data.
    state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
}

}  // namespace

// 0x04 covers samples with the low six bits cleared at the lowest rate, 0x07 full-scale 32-bit
// samples at the highest.
BENCHMARK(wavExport)->Arg(0x04)->Arg(0x07)->Unit(benchmark::kMillisecond);
BENCHMARK(flacExport)->Arg(0x04)->Arg(0x07)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
