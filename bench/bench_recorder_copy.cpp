// SPDX-License-Identifier: GPL-3.0-or-later
// A 16 MiB recording copied from pocket-sim on loopback: the copy job (raw and decoded to
// WAV, written through QSaveFile) against a minimal client that sends the same requests and
// only collects the replies (the floor). The goal is at most 1.3 x the floor.

#include "link/device_link.h"
#include "link/tcp_device_socket.h"
#include "recorder/recorder_operations.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace {

// One unit is 256 bytes: 65536 x 256 = 16777216. Keep it a multiple of 16, the number of units
// minimalClient expects in each reply.
constexpr std::uint32_t kUnits = 65536;  // 16 MiB of device data
std::unique_ptr<QProcess> g_sim;
quint16 g_port = 0;

// Returns true only when the simulator runs and its port was found; g_port is then set for both
// clients.
bool startSim() {
    g_sim = std::make_unique<QProcess>();
    // With the built-in recordings left out, the added one is the only recording, and copyJob can
    // ask for it as number 0.
    g_sim->start(QStringLiteral(POCKET_SIM_BIN),
                 {QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                  QStringLiteral("0"), QStringLiteral("--no-builtin-recordings"), QStringLiteral("--add-recording"),
                  QStringLiteral("Big,units=%1,signal=random").arg(kUnits)});
    if (!g_sim->waitForStarted(10000)) return false;
    // Reads up to the first line end before matching, so that a port number split between two
    // reads is not cut short.
    QByteArray out;
    while (!out.contains('\n') && g_sim->waitForReadyRead(20000)) out += g_sim->readAllStandardOutput();
    const auto match =
        QRegularExpression(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)")).match(QString::fromLatin1(out));
    g_port = match.hasMatch() ? static_cast<quint16>(match.captured(1).toUInt()) : 0;
    return g_port != 0;
}

// Registered twice, with decompress false for the raw copy and true for WAV. The link is opened
// once, before the timed loop, and reused for each copy.
void copyJob(benchmark::State& state, bool decompress) {
    const qal::DeviceAddress address{QStringLiteral("127.0.0.1"), g_port};
    qal::DeviceLink link(std::make_unique<qal::TcpDeviceSocket>(address),
                         std::make_unique<qal::TcpDeviceProbe>(address));
    link.setRecorderRouting([] { return true; });
    if (!QCoro::waitFor(link.OpenConnection())) {
        state.SkipWithError("no pocket-sim");
        return;
    }
    QByteArray stream;
    qal::RecorderOperations recorder(link, stream);
    // Captures the flag by value, so the callback does not depend on the parameter's lifetime.
    recorder.decompress = [decompress] { return decompress; };
    QTemporaryDir dir;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const qal::OperationOutcome outcome = QCoro::waitFor(recorder.copyRecording(0, dir.path()));
        // Leaves the loop instead of the function, so the link is still drained and closed below.
        if (!outcome.ok) {
            state.SkipWithError(outcome.text.toStdString().c_str());
            break;
        }
        // Counts device bytes in both modes, not the size of the file written. This keeps the raw,
        // WAV and floor rates directly comparable.
        bytes += std::int64_t{kUnits} * 256;
    }
    state.SetBytesProcessed(bytes);
    QCoro::waitFor(link.DrainAndClose());
}

// The floor: the same requests, each reply frame read whole with blocking reads, the data
// collected and written to a file once.
void minimalClient(benchmark::State& state) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), g_port);
    if (!socket.waitForConnected(3000)) {
        state.SkipWithError("no pocket-sim");
        return;
    }
    // Returns one whole frame, head included, or an empty array after 3 seconds without data.
    auto readFrame = [&socket]() -> QByteArray {
        while (socket.bytesAvailable() < 2)
            if (!socket.waitForReadyRead(3000)) return {};
        // Peeking leaves the two length bytes in the socket, so the read below still returns the
        // complete frame. The low byte comes first: 08 10 is 8 + 16 x 256 = 4104.
        QByteArray head = socket.peek(2);
        const int length = static_cast<std::uint8_t>(head[0]) | (static_cast<std::uint8_t>(head[1]) << 8);
        while (socket.bytesAvailable() < length)
            if (!socket.waitForReadyRead(3000)) return {};
        return socket.read(length);
    };
    QTemporaryDir dir;
    QByteArray data;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        data.clear();
        // The requests contain zero bytes, so they are written with an explicit length; as C
        // strings they would end early.
        const char first[5] = {13, 2, 0, 0, 0};
        const char next[5] = {0, 2, 0, 0, 0};
        socket.write(first, 5);
        // The content of this reply is not used, but it must be read, or the loop would take it
        // for the first data frame.
        readFrame();
        // Each request brings 16 units, or 4096 bytes, so a copy takes 65536 / 16 = 4096 round
        // trips, each waiting for its reply before the next request.
        for (std::uint32_t units = 0; units < kUnits; units += 16) {
            socket.write(next, 5);
            const QByteArray reply = readFrame();
            // A data frame is 8 leading bytes plus 4096 of data. Any other size, including the
            // empty array of a timeout, ends the benchmark, so the append below never reads past
            // the reply.
            if (reply.size() != 4104) {
                state.SkipWithError("short reply");
                return;
            }
            data.append(reply.constData() + 8, 4096);
        }
        // Opening for writing truncates the file of the previous iteration. The file is closed at
        // the end of each iteration, so the final flush is timed too.
        QFile file(dir.filePath(QStringLiteral("File0.HEX")));
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) state.SkipWithError("write");
        bytes += std::int64_t{kUnits} * 256;
    }
    state.SetBytesProcessed(bytes);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The simulator must be up before any benchmark runs, since they all connect to g_port.
    if (!startSim()) return 1;
    benchmark::RegisterBenchmark("RecorderCopy/floor/minimal-client", minimalClient)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // The last argument is handed on to copyJob as decompress.
    benchmark::RegisterBenchmark("RecorderCopy/raw", copyJob, false)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("RecorderCopy/wav", copyJob, true)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_sim->kill();
    g_sim->waitForFinished();
    return 0;
}
