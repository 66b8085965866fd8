// SPDX-License-Identifier: GPL-3.0-or-later
// Throughput of the recording decoder, in output (PCM) bytes per second, next to a memcpy
// of the same output size.
//
//   g++ -std=c++20 -O2 -Isrc src/recorder/*.cpp bench/bench_delta_decoder.cpp -lbenchmark -pthread

#include "recorder/delta_codec.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
// Upper limit on the blocks in a case. The random, zeros and ones cases hold exactly this many,
// and realisticBlocks stops here at the latest.
constexpr std::size_t kPoolBlocks = 32;

// The benchmarks receive a pointer to a Case, not a copy, so it must stay at the same address
// until the run is over.
struct Case {
    std::string name;
    std::uint8_t format;
    std::vector<Bytes> blocks;
    // Zero until main fills it from outputBytes. The benchmarks multiply it by their iteration
    // count, so it must be set before they run.
    std::size_t output_bytes_per_pass = 0;  // all blocks of the pool
};

// Keeps the low 8 bits of each draw. The generator is shared with realisticBlocks, so changing the
// order or number of cases changes the data of the later ones.
std::vector<Bytes> randomBlocks(std::mt19937& rng) {
    std::vector<Bytes> blocks(kPoolBlocks, Bytes(qal::kDataBlockBytes));
    for (auto& block : blocks) {
        for (auto& b : block) {
            b = static_cast<std::uint8_t>(rng());
        }
    }
    return blocks;
}

// Two channels of music-like signal: a few sines and some noise, at the level the rate code
// carries (18 significant bits for 3-byte samples, 24 for 4-byte ones), encoded as the
// device would.
std::vector<Bytes> realisticBlocks(std::uint8_t format, std::mt19937& rng) {
    const bool three_byte = qal::sampleBytes(format) == 3;
    // For 3-byte samples this is 8388608 - 64 = 8388544, the largest positive 24-bit value whose
    // low six bits are clear. The sines add up to at most 0.6 of full scale and the noise has a
    // deviation of 1/2000 of it, so no clamp is applied.
    const double full_scale = three_byte ? (1 << 23) - 64 : (1 << 23);
    std::normal_distribution<double> noise(0.0, full_scale / 2000.0);
    std::vector<std::int32_t> samples;
    const std::size_t frames = 40960;
    for (std::size_t i = 0; i < frames; ++i) {
        for (int ch = 0; ch < 2; ++ch) {
            const double t = static_cast<double>(i) / 40960.0;
            double v = 0.3 * std::sin(2 * M_PI * 440.0 * t + ch) + 0.2 * std::sin(2 * M_PI * 1234.5 * t) +
                       0.1 * std::sin(2 * M_PI * 97.0 * t + 2 * ch);
            v = v * full_scale + noise(rng);
            auto s = static_cast<std::int32_t>(std::lround(v));
            if (three_byte) {
                // Clears the low six bits, which leaves 18 of 24. 1000 becomes 960, and -1 becomes
                // -64, since the mask rounds towards minus infinity.
                s &= ~63;
            }
            // The inner loop runs over the channels, so the samples are interleaved: channel 0
            // then channel 1 of each frame.
            samples.push_back(s);
        }
    }
    const qal::EncodeResult enc = qal::encodeDataBlocks(samples, format);
    std::vector<Bytes> blocks;
    // Takes whole blocks only and stops when the pool is full. If the encoder gave fewer blocks
    // the pool would simply be smaller, and the rates would still hold because outputBytes
    // measures the actual pool.
    for (std::size_t at = 0; at + qal::kDataBlockBytes <= enc.blocks.size() && blocks.size() < kPoolBlocks;
         at += qal::kDataBlockBytes) {
        blocks.emplace_back(enc.blocks.begin() + static_cast<std::ptrdiff_t>(at),
                            enc.blocks.begin() + static_cast<std::ptrdiff_t>(at + qal::kDataBlockBytes));
    }
    return blocks;
}

// Decodes the pool once and adds up what the decoder reports, so the total is right even when
// blocks decode to different sizes.
std::size_t outputBytes(const Case& c) {
    Bytes buffer(qal::kDecodeBufferBytes);
    std::size_t total = 0;
    for (const auto& block : c.blocks) {
        total += qal::DecodeDataBlock(block, c.format, std::span<std::uint8_t>(buffer)).bytes_written;
    }
    return total;
}

// Every block is decoded over the previous one, so the buffer needs room for one block and stays
// the same memory throughout the run.
void decodeIntoBuffer(benchmark::State& state, const Case* c) {
    Bytes buffer(qal::kDecodeBufferBytes);
    for (auto _ : state) {
        for (const auto& block : c->blocks) {
            const auto r = qal::DecodeDataBlock(block, c->format, std::span<std::uint8_t>(buffer));
            // The result and the buffer are otherwise unused; without these calls the optimizer
            // could drop the work being timed.
            benchmark::DoNotOptimize(r);
            benchmark::DoNotOptimize(buffer.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c->output_bytes_per_pass));
}

// Appending to a growing stream, as the copy does; the stream is cleared (capacity kept)
// once per pass over the pool.
void decodeAppend(benchmark::State& state, const Case* c) {
    Bytes stream;
    // Reserved before timing starts, so that the first pass does not pay for regrowing the stream.
    // The extra decode buffer is slack beyond one pass of output.
    stream.reserve(c->output_bytes_per_pass + qal::kDecodeBufferBytes);
    for (auto _ : state) {
        stream.clear();
        for (const auto& block : c->blocks) {
            const auto r = qal::DecodeDataBlock(block, c->format, stream);
            benchmark::DoNotOptimize(r);
        }
        benchmark::DoNotOptimize(stream.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c->output_bytes_per_pass));
}

// memcpy of the same output size, block by block (each block's decoded size).
void memcpyBaseline(benchmark::State& state, const Case* c) {
    // The sizes are found before the timed loop, which then holds nothing but the copies. Each
    // fits both buffers, since the block was decoded into a scratch buffer of that same length.
    std::vector<std::size_t> sizes;
    Bytes scratch(qal::kDecodeBufferBytes);
    for (const auto& block : c->blocks) {
        sizes.push_back(qal::DecodeDataBlock(block, c->format, std::span<std::uint8_t>(scratch)).bytes_written);
    }
    const Bytes source(qal::kDecodeBufferBytes, 0x5A);
    Bytes target(qal::kDecodeBufferBytes);
    for (auto _ : state) {
        for (const std::size_t size : sizes) {
            std::memcpy(target.data(), source.data(), size);
            benchmark::DoNotOptimize(target.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c->output_bytes_per_pass));
}

}  // namespace

int main(int argc, char** argv) {
    // A fixed seed gives the same blocks in each run, so that results can be compared.
    std::mt19937 rng(2024);
    // Static, and complete before anything is registered: the benchmarks keep pointers into this
    // vector.
    static std::vector<Case> cases;
    for (const std::uint8_t format : {std::uint8_t{0x00}, std::uint8_t{0x04}, std::uint8_t{0x01}, std::uint8_t{0x05}}) {
        const std::string suffix = std::string(qal::sampleBytes(format) == 3 ? "/3byte" : "/4byte") +
                                   (qal::hasSubBlockLayout(format) ? "/L1" : "/L0");
        cases.push_back({"random" + suffix, format, randomBlocks(rng)});
        cases.push_back({"realistic" + suffix, format, realisticBlocks(format, rng)});
        cases.push_back({"zeros" + suffix, format, std::vector<Bytes>(kPoolBlocks, Bytes(qal::kDataBlockBytes, 0x00))});
        cases.push_back({"ones" + suffix, format, std::vector<Bytes>(kPoolBlocks, Bytes(qal::kDataBlockBytes, 0xFF))});
    }
    for (auto& c : cases) {
        c.output_bytes_per_pass = outputBytes(c);
    }
    for (const auto& c : cases) {
        // Adding a case from here on could reallocate the vector and leave the pointers already
        // registered dangling.
        benchmark::RegisterBenchmark(("DecodeDataBlock/buffer/" + c.name).c_str(), decodeIntoBuffer, &c);
        benchmark::RegisterBenchmark(("DecodeDataBlock/append/" + c.name).c_str(), decodeAppend, &c);
        benchmark::RegisterBenchmark(("memcpy/" + c.name).c_str(), memcpyBaseline, &c);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
