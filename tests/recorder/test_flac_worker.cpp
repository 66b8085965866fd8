// SPDX-License-Identifier: GPL-3.0-or-later
// The FLAC encoder on its worker thread: the stream is the one the encoder writes on the
// caller's thread, whatever the pieces and however full the queue runs; a sink that fails
// stops the worker and ends every wait; a worker let go of half-way stops at once.

#include "recorder/flac_encoder.h"
#include "recorder/flac_worker.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <random>

namespace qal {
namespace {

// Random PCM bytes of whole two-channel frames in `format`.
std::vector<std::uint8_t> randomPcm(std::uint8_t format, std::size_t frames, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> pcm(frames * 2 * (format & 0x03 ? 4 : 3));
    // Quiet samples, as a recording's mostly are: small values, sign-extended.
    const std::size_t width = format & 0x03 ? 4 : 3;
    for (std::size_t at = 0; at < pcm.size(); at += width) {
        const auto value = static_cast<std::uint32_t>(static_cast<std::int32_t>(rng() % 4001) - 2000);
        for (std::size_t b = 0; b < width; ++b) pcm[at + b] = static_cast<std::uint8_t>(value >> (8 * b));
    }
    return pcm;
}

// A sink into memory that refuses every write once `limit` bytes were written. Used from the
// worker thread; read only after the worker is joined.
struct MemorySink {
    std::vector<std::uint8_t> bytes;
    std::size_t at = 0;
    std::size_t limit = SIZE_MAX;

    FlacSink sink() {
        return {[this](std::span<const std::uint8_t> b) {
                    if (at + b.size() > limit) return false;
                    if (at + b.size() > bytes.size()) bytes.resize(at + b.size());
                    std::copy(b.begin(), b.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
                    at += b.size();
                    return true;
                },
                [this](std::uint64_t offset) { return (at = offset) <= bytes.size(); },
                [this](std::uint64_t& offset) { return (offset = at), true; }};
    }
};

TEST(FlacWorker, TheStreamIsTheEncodersWhateverThePiecesAndTheQueue) {
    struct Case {
        const char* name;
        std::uint8_t format;
        std::size_t ring;
        std::size_t piece;
        bool awaitRoom;  // as a copy does; otherwise `add` waits for room itself
    };
    const Case cases[] = {
        {"24-bit, pieces of 7 bytes through a queue of 1000", 0x00, 1000, 7, false},
        {"32-bit, a block's samples at a time, awaiting room", 0x07, 64 << 10, 6000, true},
        {"32-bit, pieces larger than the queue", 0x07, 4096, 10000, false},
        {"24-bit, the default queue, awaiting room", 0x00, FlacWorker::kCapacityBytes, 21800, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t frameBytes = c.format & 0x03 ? 8 : 6;
        const std::vector<std::uint8_t> pcm = randomPcm(c.format, 40000, c.format + 3u);
        std::vector<std::uint8_t> expected;
        ASSERT_EQ(encodeFlac(pcm, c.format, "Rec", expected), FlacStatus::Ok);

        MemorySink memory;
        {
            FlacWorker worker(memory.sink(), c.ring);
            ASSERT_EQ(worker.begin(c.format, "Rec", pcm.size() / frameBytes), FlacStatus::Ok);
            for (std::size_t at = 0; at < pcm.size(); at += c.piece) {
                if (c.awaitRoom && worker.wantsRoom()) QCoro::waitFor(worker.room());
                const std::size_t count = std::min(c.piece, pcm.size() - at);
                ASSERT_EQ(worker.add(std::span(pcm).subspan(at, count)), FlacStatus::Ok);
            }
            if (c.awaitRoom) {
                QCoro::waitFor(worker.drained());
                EXPECT_FALSE(worker.wantsRoom());
            }
            ASSERT_EQ(worker.finish(), FlacStatus::Ok) << worker.error();
            EXPECT_EQ(worker.add(std::span(pcm).first(frameBytes)), FlacStatus::NotStarted);  // finished
        }
        EXPECT_EQ(memory.bytes, expected);
    }
}

TEST(FlacWorker, AFailingSinkStopsTheWorkerAndEndsEveryWait) {
    const std::vector<std::uint8_t> pcm = randomPcm(0x07, 100000, 9);
    MemorySink memory;
    memory.limit = 20000;  // the header goes through, the frames stop soon after
    FlacWorker worker(memory.sink(), 64 << 10);
    ASSERT_EQ(worker.begin(0x07, "Rec"), FlacStatus::Ok);
    FlacStatus status = FlacStatus::Ok;
    for (std::size_t at = 0; at < pcm.size() && status == FlacStatus::Ok; at += 8000)
        status = worker.add(std::span(pcm).subspan(at, std::min<std::size_t>(8000, pcm.size() - at)));
    // The waits a copy makes all come back, and the failure is told by the next call.
    QCoro::waitFor(worker.room());
    QCoro::waitFor(worker.drained());
    EXPECT_FALSE(worker.wantsRoom());
    if (status == FlacStatus::Ok) status = worker.finish();
    EXPECT_EQ(status, FlacStatus::SinkFailed);
    EXPECT_FALSE(worker.error().empty());
    EXPECT_EQ(worker.add(std::span(pcm).first(8)), FlacStatus::SinkFailed);
}

TEST(FlacWorker, LetGoOfHalfWayItStopsWithoutFinishingTheStream) {
    const std::vector<std::uint8_t> pcm = randomPcm(0x07, 500000, 4);  // 4 MB: far more than one piece
    std::vector<std::uint8_t> whole;
    ASSERT_EQ(encodeFlac(pcm, 0x07, "", whole), FlacStatus::Ok);
    MemorySink memory;
    {
        FlacWorker worker(memory.sink());
        ASSERT_EQ(worker.begin(0x07, ""), FlacStatus::Ok);
        ASSERT_EQ(worker.add(pcm), FlacStatus::Ok);
    }  // joined here, with most of the samples still queued
    EXPECT_LT(memory.bytes.size(), whole.size());
    ASSERT_GE(memory.bytes.size(), 4u);
    EXPECT_TRUE(std::equal(memory.bytes.begin(), memory.bytes.begin() + 4, "fLaC"));
}

}  // namespace
}  // namespace qal
