// SPDX-License-Identifier: GPL-3.0-or-later
// Upload of a 1 MiB Pocket software file to pocket-sim on 127.0.0.1 (no clearing delay):
// the utility's transfer (event-loop waits, reply decoding, progress signals) against the
// protocol's floor on this machine, a minimal blocking client that sends the same blocks and
// waits for each reply. Prints the median times, their ratio (goal: at most 1.3) and the
// utility's CPU time per block.
//
//   bench_firmware_upload [RUNS]

#include "firmware/firmware_blocks.h"
#include "firmware/firmware_transfer.h"
#include "link/device_link.h"
#include "link/tcp_device_socket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kFileBytes = 1 << 20;
const QByteArray kName = QByteArrayLiteral("POCKET_119.QSW");

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// ---- the floor: blocking POSIX socket, one frame read per reply -------------------------------

bool readExactly(int fd, std::uint8_t* into, int count) {
    while (count > 0) {
        const ssize_t got = ::recv(fd, into, static_cast<size_t>(count), 0);
        if (got <= 0) return false;
        into += got;
        count -= static_cast<int>(got);
    }
    return true;
}

// The status code of the next reply frame, -1 on failure.
int readStatus(int fd) {
    std::uint8_t head[4];
    if (!readExactly(fd, head, 4)) return -1;
    const int length = head[0] | (head[1] << 8);
    std::vector<std::uint8_t> payload(static_cast<std::size_t>(std::max(0, length - 4)));
    if (!payload.empty() && !readExactly(fd, payload.data(), static_cast<int>(payload.size()))) return -1;
    return payload.size() >= 4 ? payload[0] : -1;
}

bool sendAll(int fd, const std::vector<std::uint8_t>& bytes) {
    return ::send(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
}

bool floorUpload(quint16 port, const qal::FirmwareTransfer& plan) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && sendAll(fd, plan.m_header);
    int status = ok ? readStatus(fd) : -1;
    while (ok && status == 90) status = readStatus(fd);  // clearing, then ready
    ok = ok && status == 0;
    for (const auto& block : plan.m_blocks) {
        if (!ok) break;
        ok = sendAll(fd, block.m_bytes);
        status = ok ? readStatus(fd) : -1;
        while (ok && status == 85) status = readStatus(fd);
        ok = ok && status == 0;
    }
    ::close(fd);
    return ok;
}

// ---- the utility -------------------------------------------------------------------------------

// Times the connection and the transfer, up to the moment the result is known. Closing
// afterwards is left out: the close drains what the device may still send for 100 ms, which
// is part of disconnecting, not of the upload (the floor client closes without reading).
bool utilityUpload(quint16 port, const QByteArray& file, double* upload_ms, double* cpu_s) {
    QElapsedTimer clock;
    clock.start();
    const qal::DeviceAddress address{QStringLiteral("127.0.0.1"), port};
    qal::DeviceLink link(std::make_unique<qal::TcpDeviceSocket>(address),
                         std::make_unique<qal::TcpDeviceProbe>(address));
    if (!QCoro::waitFor(link.OpenConnection())) return false;
    qal::FirmwareTransferOperation transfer(link);
    const double before = cpuSeconds();
    const bool ok = QCoro::waitFor(transfer.run(qal::FirmwareTarget::PocketSoftware, file, kName)).ok;
    *cpu_s = cpuSeconds() - before;
    *upload_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    QCoro::waitFor(link.DrainAndClose());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    QProcess sim;
    sim.start(QStringLiteral(POCKET_SIM_BIN),
              {QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QStringLiteral("0"),
               QStringLiteral("--clear-ms"), QStringLiteral("0")});
    QByteArray banner;
    static const QRegularExpression ready(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    quint16 port = 0;
    while (port == 0 && sim.waitForReadyRead(5000)) {
        banner += sim.readAllStandardOutput();
        const auto match = ready.match(QString::fromUtf8(banner));
        if (match.hasMatch()) port = static_cast<quint16>(match.captured(1).toUInt());
    }
    if (port == 0) {
        std::fprintf(stderr, "pocket-sim did not start\n");
        return 1;
    }

    QByteArray file(kFileBytes, '\0');
    for (int i = 0; i < file.size(); ++i) file[i] = static_cast<char>((i * 131 + 17) & 0xFF);
    qal::FirmwareTransfer plan;
    qal::buildFirmwareTransfer(
        qal::FirmwareTarget::PocketSoftware,
        {reinterpret_cast<const std::uint8_t*>(file.constData()), static_cast<std::size_t>(file.size())},
        {kName.constData(), static_cast<std::size_t>(kName.size())}, plan);
    const auto blocks = static_cast<double>(plan.m_blocks.size());

    std::vector<double> utility_ms;
    std::vector<double> floor_ms;
    std::vector<double> cpu_us_per_block;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        if (!floorUpload(port, plan)) {
            std::fprintf(stderr, "floor client: upload failed\n");
            return 1;
        }
        floor_ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        sim.readAllStandardError();

        double cpu_s = 0;
        double upload_ms = 0;
        if (!utilityUpload(port, file, &upload_ms, &cpu_s)) {
            std::fprintf(stderr, "utility: upload failed\n");
            return 1;
        }
        utility_ms.push_back(upload_ms);
        cpu_us_per_block.push_back(cpu_s * 1e6 / blocks);
        sim.readAllStandardError();
    }
    sim.kill();
    sim.waitForFinished(3000);

    const double utility = median(utility_ms);
    const double floor = median(floor_ms);
    std::printf("firmware upload, 1 MiB Pocket software, %.0f messages, %d runs (medians)\n", blocks + 1, runs);
    std::printf("  utility        %9.1f ms\n", utility);
    std::printf("  blocking floor %9.1f ms\n", floor);
    std::printf("  ratio          %9.2f x  (goal <= 1.3)\n", utility / floor);
    std::printf("  utility CPU    %9.1f us per block\n", median(cpu_us_per_block));
    return 0;
}
