// SPDX-License-Identifier: GPL-3.0-or-later
// A copy whose WAV file passes 4 GiB: an hour-long recording from pocket-sim copied block by
// block into an RF64 file, read back by sox. It moves about 3 GB over loopback and writes
// 4.4 GB, so it runs only when QAL_LONG_TESTS=1 (it takes a minute or two; the file is removed
// at the end).

#include "link/device_link.h"
#include "link/tcp_device_socket.h"
#include "recorder/delta_codec.h"
#include "recorder/recorder_operations.h"
#include "recorder/sox_reader.h"
#include "recorder/wav_header.h"
#include "support/processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace qal {
namespace {

bool longTestsWanted() { return qEnvironmentVariableIntValue("QAL_LONG_TESTS") == 1; }

// Frames [first, first + count) as sox reads them from `path`, interleaved.
std::optional<std::vector<std::int32_t>> soxFrames(const QString& path, std::uint64_t first, std::uint64_t count) {
    const auto out = test::runTool(
        QStringLiteral("sox"),
        {path, QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-e"), QStringLiteral("signed-integer"),
         QStringLiteral("-b"), QStringLiteral("32"), QStringLiteral("-L"), QStringLiteral("-"), QStringLiteral("trim"),
         QStringLiteral("%1s").arg(first), QStringLiteral("%1s").arg(count)});
    if (!out) return std::nullopt;
    std::vector<std::int32_t> samples(static_cast<std::size_t>(out->size()) / 4);
    std::memcpy(samples.data(), out->constData(), samples.size() * 4);
    return samples;
}

TEST(LongCopy, AnHourPassesFourGigabytesAsRf64) {
    if (!longTestsWanted()) GTEST_SKIP() << "set QAL_LONG_TESTS=1 to copy an hour (4.4 GB written)";
    if (!test::haveSox()) GTEST_SKIP() << "sox is not installed";
    // An hour at 163840 samples/s of 32-bit samples: about 4.7 GB of samples.
    test::SimProcess sim(
        {QStringLiteral("--no-builtin-recordings"), QStringLiteral("--long-recording"), QStringLiteral("60")});
    ASSERT_TRUE(sim.started());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const DeviceAddress address{QStringLiteral("127.0.0.1"), sim.port()};
    DeviceLink link(std::make_unique<TcpDeviceSocket>(address), std::make_unique<TcpDeviceProbe>(address));
    link.setRecorderRouting([] { return true; });
    ASSERT_TRUE(QCoro::waitFor(link.OpenConnection()));
    QByteArray workStream;
    RecorderOperations recorder(link, workStream);

    // The decoder's samples where the test looks: the start, across 4 GiB of samples, the end.
    constexpr std::uint64_t kLook = 4;
    const std::uint64_t across = (std::uint64_t{1} << 32) / 8 - 2;  // frames: 4 GiB of samples
    std::map<std::uint64_t, std::vector<std::int32_t>> expected;
    std::vector<std::int32_t> last;
    std::uint64_t frames = 0;
    recorder.blockStored = [&](std::span<const std::uint8_t>, std::span<const std::uint8_t> pcm) {
        const std::uint64_t count = pcm.size() / 8;
        std::vector<std::int32_t> samples(pcm.size() / 4);
        std::memcpy(samples.data(), pcm.data(), samples.size() * 4);
        for (const std::uint64_t at : {std::uint64_t{0}, across})
            for (std::uint64_t f = std::max(at, frames); f < std::min(at + kLook, frames + count); ++f) {
                expected[at].push_back(samples[2 * (f - frames)]);
                expected[at].push_back(samples[2 * (f - frames) + 1]);
            }
        last = samples;
        frames += count;
    };
    const OperationOutcome outcome = QCoro::waitFor(recorder.copyRecording(0, dir.path()));
    ASSERT_TRUE(outcome.ok) << outcome.text.toStdString();
    const QString path = recorder.copyPath();
    ASSERT_TRUE(recorder.copyIsRf64()) << frames * 8 << " bytes of samples";
    EXPECT_EQ(QFileInfo(path).size(), qint64(kWavReservedHeaderBytes + frames * 8));
    EXPECT_GT(frames * 8, std::uint64_t{0xFFFFFFFF});

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(4), QByteArray("RF64"));
    file.close();
    const test::SoxInfo info = test::soxInfo(path);
    EXPECT_EQ(info.samples, static_cast<long long>(frames));
    EXPECT_EQ(info.rate, 163840);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.bits, 32);
    for (const auto& [at, samples] : expected) {
        SCOPED_TRACE(at);
        EXPECT_EQ(soxFrames(path, at, kLook), samples);
    }
    const std::uint64_t tail = last.size() / 2;
    EXPECT_EQ(soxFrames(path, frames - tail, tail), last);
    EXPECT_TRUE(QFile::remove(path));
}

}  // namespace
}  // namespace qal
