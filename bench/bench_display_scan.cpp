// SPDX-License-Identifier: GPL-3.0-or-later
// A full 800 x 480 scan from pocket-sim on loopback.
//
//   BM_ScanFloor      a minimal blocking client: the request, then after each read the zero
//                     bytes for the columns it brought; no decoding, no painting.
//   BM_ScanOperation  the utility's scan operation over the device link, painting into the
//                     picture.
//
// Goal: BM_ScanOperation's wall time at most 1.3 times the floor's. The counter
// cpu_us_per_column is this process's CPU time (user + system) per column.

#include "display/scan_core.h"
#include "display/scan_operation.h"
#include "link/device_link.h"
#include "link/tcp_device_socket.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <sys/resource.h>

namespace {

// A full scan. floorScan stops once it has counted this many columns, and sends no zero bytes
// after the last of them.
constexpr int kColumns = 800;

// 0 means that the port is not known yet. main sets it before the benchmarks run.
quint16 g_port = 0;

// Covers all threads of this process but not pocket-sim, which is a child process and is not
// counted by RUSAGE_SELF.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One scan with the minimal client; returns the number of columns received.
int floorScan() {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), g_port);
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (!socket.waitForConnected(3000)) return 0;
    const std::vector<std::uint8_t> request = qal::buildScanRequest(qal::ScanArea{});
    socket.write(reinterpret_cast<const char*>(request.data()), static_cast<qint64>(request.size()));
    QByteArray buffer;
    int columns = 0;
    // Ends after 3 seconds without data as well, in which case the count returned is below 800 and
    // lowers the columns counter.
    while (columns < kColumns && socket.waitForReadyRead(3000)) {
        buffer += socket.readAll();
        // Counts the columns completed by this read. A frame that is still partial stays in the
        // buffer until the next read completes it.
        int fresh = 0;
        while (buffer.size() >= 2) {
            // The first two bytes are the length of the whole frame, low byte first, including its
            // 4-byte head. Bytes 08 00 give 8, so the payload is 4 bytes: a status frame, which is
            // removed but not counted.
            const int length = static_cast<std::uint8_t>(buffer[0]) | static_cast<std::uint8_t>(buffer[1]) << 8;
            if (length < 4 || buffer.size() < length) break;
            if (length - 4 != 4) ++fresh;  // a column (status frames are 4-byte payloads)
            buffer.remove(0, length);
        }
        columns += fresh;
        // One zero byte answers each new column, sent together for the whole read: three columns
        // in one read give three bytes.
        if (fresh > 0 && columns < kColumns) {
            socket.write(QByteArray(fresh, '\0'));
            socket.flush();
        }
    }
    socket.disconnectFromHost();
    return columns;
}

void BM_ScanFloor(benchmark::State& state) {
    int columns = 0;
    const double cpuStart = processCpuSeconds();
    for (auto _ : state) {
        columns += floorScan();
    }
    // kAvgIterations divides the sum by the number of scans, so complete scans show 800.
    state.counters["columns"] = benchmark::Counter(columns, benchmark::Counter::kAvgIterations);
    // The max avoids a division by zero when no column arrived.
    state.counters["cpu_us_per_column"] = (processCpuSeconds() - cpuStart) * 1e6 / std::max(columns, 1);
}

void BM_ScanOperation(benchmark::State& state) {
    const qal::DeviceAddress address{QStringLiteral("127.0.0.1"), g_port};
    // One link serves all iterations. It is opened before the timed loop and closed after it, so
    // neither step counts towards the scan time.
    qal::DeviceLink link(std::make_unique<qal::TcpDeviceSocket>(address),
                         std::make_unique<qal::TcpDeviceProbe>(address));
    link.setInformer([](const QString&) {});
    if (!QCoro::waitFor(link.OpenConnection())) {
        state.SkipWithError("no connection to pocket-sim");
        return;
    }
    qal::ScanPicture picture;
    int columns = 0;
    bool complete = true;
    const double cpuStart = processCpuSeconds();
    for (auto _ : state) {
        // Each iteration makes a new operation on the open link, with the same default area that
        // floorScan requests. The picture is shared and painted over by each scan.
        qal::ScanOperation scan(
            link, [] { return qal::ScanArea{}; }, [&picture] { return picture.view(); });
        const qal::OperationOutcome result = QCoro::waitFor(scan.run());
        // One failed scan keeps this false for the rest of the run, and the error is raised after
        // the loop.
        complete = complete && result.ok;
        columns += static_cast<int>(scan.columnLabel());
    }
    if (!complete) state.SkipWithError("a scan did not complete");
    state.counters["columns"] = benchmark::Counter(columns, benchmark::Counter::kAvgIterations);
    state.counters["cpu_us_per_column"] = (processCpuSeconds() - cpuStart) * 1e6 / std::max(columns, 1);
    // Comes after the CPU counter is computed, so that draining the link is not charged to the
    // columns.
    QCoro::waitFor(link.DrainAndClose());
}

// Much of a scan is spent waiting for the simulator, which CPU time would not show; real time is
// therefore the measure. At least 2 seconds are run to even out the variation between scans.
BENCHMARK(BM_ScanFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ScanOperation)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    // Has to exist before the process and the sockets, which rely on Qt's event handling.
    QCoreApplication app(argc, argv);
    QProcess sim;
    // Port 0 lets the system choose a free port; the simulator prints the one it got, and the loop
    // below reads it from there.
    sim.start(QStringLiteral(POCKET_SIM_BIN),
              {QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QStringLiteral("0")});
    if (!sim.waitForStarted(5000)) return 1;
    static const QRegularExpression ready(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QByteArray out;
    // The output can arrive in pieces, so it is collected and searched again after each read. A
    // wait of 5 seconds without output gives up.
    while (g_port == 0 && sim.waitForReadyRead(5000)) {
        out += sim.readAllStandardOutput();
        const auto match = ready.match(QString::fromUtf8(out));
        if (match.hasMatch()) g_port = static_cast<quint16>(match.captured(1).toUInt());
    }
    if (g_port == 0) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sim.kill();
    sim.waitForFinished(3000);
    return 0;
}
