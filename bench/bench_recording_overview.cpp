// SPDX-License-Identifier: GPL-3.0-or-later
// The recording view on a long recording: from opening a WAV file to the first picture and
// to the whole overview, and the longest time the window's event loop did not run meanwhile.
// Goals: first picture under 0.2 s, no stall over 50 ms.
//
//   bench_recording_overview [MINUTES [RATE_CODE]]   default: 60 minutes at rate code 0,
//                                                    then 54 minutes at rate code 3
// (a WAV file holds at most 4 GiB: 54 minutes at 163840 samples/s). The file is written
// into a temporary folder first and read once so that it is in the page cache, as after a
// copy; the view then maps it.

#include "recorder/recording_player.h"
#include "recorder/recording_view.h"
#include "recorder/wav_header.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// A tone whose loudness swells and fades, written in pieces.
bool writeRecording(const QString& path, double minutes, std::uint8_t format) {
    const qal::WavRate rate = qal::wavRateFor(format);
    const std::uint64_t frames = static_cast<std::uint64_t>(minutes * 60 * rate.samples_per_second);
    const std::size_t width = rate.bits_per_sample / 8;
    const std::uint64_t dataBytes = frames * 2 * width;
    if (dataBytes + 44 > 0xFFFFFFFFull) return false;
    std::vector<std::uint8_t> header;
    qal::WriteWavHeader(header, format, 0);
    for (int i = 0; i < 4; ++i) {
        header[4 + i] = static_cast<std::uint8_t>((dataBytes + 36) >> (8 * i));
        header[40 + i] = static_cast<std::uint8_t>(dataBytes >> (8 * i));
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(reinterpret_cast<const char*>(header.data()), 44);
    std::vector<std::uint8_t> piece;
    constexpr std::uint64_t kPieceFrames = 1 << 16;
    for (std::uint64_t f0 = 0; f0 < frames; f0 += kPieceFrames) {
        piece.clear();
        const double loudness = 0.5 - 0.45 * std::cos(2 * M_PI * 6 * double(f0) / double(frames));
        for (std::uint64_t f = f0; f < std::min(frames, f0 + kPieceFrames); ++f) {
            const double t = double(f) / rate.samples_per_second;
            for (double hz : {440.0, 660.0}) {
                auto s = static_cast<std::int32_t>(loudness * 2147483000.0 * std::sin(2 * M_PI * hz * t));
                const auto u = static_cast<std::uint32_t>(s);
                if (width == 3)
                    piece.insert(piece.end(),
                                 {std::uint8_t(u >> 8 & 0xC0), std::uint8_t(u >> 16), std::uint8_t(u >> 24)});
                else
                    piece.insert(piece.end(),
                                 {std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16), std::uint8_t(u >> 24)});
            }
        }
        if (file.write(reinterpret_cast<const char*>(piece.data()), qint64(piece.size())) != qint64(piece.size()))
            return false;
    }
    return true;
}

// A player that plays nothing: the measurement is the overview's.
class SilentPlayer final : public qal::RecordingPlayer {
public:
    void setSource(const QString&) override {}
    bool setOutput(const QString&) override { return true; }
    void play() override {}
    void pause() override {}
    void setPosition(qint64) override {}
    qint64 position() const override { return 0; }
    bool isPlaying() const override { return false; }
};

int measure(double minutes, std::uint8_t format) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.wav"));
    if (!writeRecording(path, minutes, format)) {
        std::fprintf(stderr, "cannot write %.0f minutes at rate code %d\n", minutes, format);
        return 1;
    }
    {
        QFile file(path);  // into the page cache, as a file just copied would be
        file.open(QIODevice::ReadOnly);
        while (!file.read(1 << 24).isEmpty()) {}
    }
    qal::RecordingView view;
    view.setPlayer(new SilentPlayer);
    view.resize(1000, 240);
    view.show();
    QApplication::processEvents();

    QElapsedTimer clock;
    qint64 lastTick = 0, longestStall = 0, firstPicture = -1, whole = -1;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
        if (firstPicture < 0 && !view.columns().empty()) firstPicture = now;
    });
    QObject::connect(&view, &qal::RecordingView::overviewFinished, [&] {
        whole = clock.nsecsElapsed();
        QApplication::quit();
    });
    clock.start();
    ticker.start();
    QString error;
    if (!view.openFile(path, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    longestStall = std::max(longestStall, clock.nsecsElapsed());  // the open itself
    lastTick = clock.nsecsElapsed();
    QApplication::exec();
    const double bytes = double(QFile(path).size());
    std::printf(
        "%5.1f min at %6u samples/s (%5.0f MB): first picture %6.3f s, whole overview %6.3f s "
        "(%5.0f MB/s), longest stall %5.1f ms\n",
        minutes, view.sampleRate(), bytes / 1e6, firstPicture / 1e9, whole / 1e9, bytes / 1e6 / (whole / 1e9),
        longestStall / 1e6);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 1) return measure(std::atof(argv[1]), static_cast<std::uint8_t>(argc > 2 ? std::atoi(argv[2]) : 0));
    return measure(60, 0) | measure(54, 3);
}
