// SPDX-License-Identifier: GPL-3.0-or-later
// A long run: one device link drives a thousand mixed jobs against pocket-sim on 127.0.0.1
// (mode and version queries, small scans, recording lists and copies, slot reads,
// keep-alives fired by the link's own timer), finds the device again every hundred jobs, and meets a connection reset
// about every fifty (pocket-sim resets the connection in place of every Nth request, counted
// over all its connections). After a job that failed with the connection down ("QAL doesn't
// respond to WLAN!" clears it), the run searches for the device again, as a user does.
// Resident memory and open file descriptors are reported at the start (after a first round
// of every job, so that one-time allocations are behind) and at the end. Goal: growth under
// 5 MB and no descriptor left over; every failed job is one that met a reset.
//
//   bench_soak [JOBS [FAULT]]   (default 1000 jobs; FAULT: pocket-sim's --fault, default
//                               reset-every=1000)

#include "display/scan_core.h"
#include "display/scan_operation.h"
#include "firmware/mode_sync.h"
#include "link/device_link.h"
#include "link/tcp_device_socket.h"
#include "memory/slot_operations.h"
#include "recorder/recorder_operations.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// pocket-sim resets the connection in place of every this many requests: about every fifty
// jobs of this mix.
constexpr int kResetEveryRequests = 1000;

long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

int openDescriptors() {
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

quint16 startSim(QProcess& sim, const QString& fault) {
    sim.start(QStringLiteral(POCKET_SIM_BIN),
              {QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QStringLiteral("0"),
               QStringLiteral("--fault"), fault});
    if (!sim.waitForStarted(10000)) return 0;
    QByteArray out;
    while (!out.contains('\n') && sim.waitForReadyRead(20000)) out += sim.readAllStandardOutput();
    const auto match =
        QRegularExpression(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)")).match(QString::fromLatin1(out));
    return match.hasMatch() ? static_cast<quint16>(match.captured(1).toUInt()) : 0;
}

struct Counts {
    int jobs = 0;
    int failed = 0;
    int lost = 0;
    int reconnects = 0;
    int recoveries = 0;  // searches after a job that left the connection down
    int failedByKind[10] = {};
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int jobs = argc > 1 ? std::atoi(argv[1]) : 1000;

    const QString fault =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("reset-every=%1").arg(kResetEveryRequests);
    QProcess sim;
    const quint16 port = startSim(sim, fault);
    if (port == 0) {
        std::fprintf(stderr, "pocket-sim did not start\n");
        return 1;
    }
    const qal::DeviceAddress address{QStringLiteral("127.0.0.1"), port};
    qal::DeviceLink link(std::make_unique<qal::TcpDeviceSocket>(address),
                         std::make_unique<qal::TcpDeviceProbe>(address));
    link.setInformer([](const QString&) {});
    bool recorderRouting = false;
    link.setRecorderRouting([&recorderRouting] { return recorderRouting; });
    Counts counts;
    QObject::connect(&link, &qal::DeviceLink::connectionLost, [&counts](const QString&) { ++counts.lost; });
    if (!QCoro::waitFor(link.OpenConnection())) {
        std::fprintf(stderr, "no connection to pocket-sim\n");
        return 1;
    }

    QTemporaryDir folder;
    QByteArray image;
    QByteArray workStream;
    qal::ScanPicture picture;

    const std::array<std::uint8_t, 1> modeQuery{qal::command::kModeQuery};

    // One job of the mix; `n` picks it.
    auto runJob = [&](int n) {
        bool ok = true;
        switch (n % 10) {
        case 0:
        case 5: {
            qal::ModeSyncOperation sync(link);
            ok = QCoro::waitFor(sync.run()).ok;
            break;
        }
        case 1: ok = QCoro::waitFor(qal::sendVersionQuery(link)).done() && !link.EWLANDevice().isEmpty(); break;
        case 2: {
            qal::ScanOperation scan(
                link,
                [] {
                    return qal::ScanArea{0, 0, 40, 30};
                },
                [&picture] { return picture.view(); });
            ok = QCoro::waitFor(scan.run()).ok;
            break;
        }
        case 3:
        case 7: {
            recorderRouting = true;
            qal::RecorderOperations recorder(link, workStream);
            recorder.decompress = [n] { return n % 20 == 7; };
            ok = QCoro::waitFor(n % 10 == 3 ? recorder.listRecordings() : recorder.copyRecording(0, folder.path())).ok;
            recorderRouting = false;
            break;
        }
        case 4: {
            qal::SlotTransfer transfer(link, image);
            ok = QCoro::waitFor(transfer.readAll(1)).ok && transfer.missingSlots().isEmpty();
            break;
        }
        default: {
            // A keep-alive from the link's own timer: a request sent while the time-out is
            // scaled down to 3 ms starts the keep-alive timer at 50000 * 3 / 3000 = 50 ms (the
            // request keeps its own 3000 ms limit). The keep-alive goes out 50 ms later and
            // its answer is read; the next one would come at 100 ms, after the wait, and the
            // next job's request sets the timer back to 50 s.
            link.setTimeout_ms(3);
            qal::ExchangeRule rule;
            rule.timeout_ms = qal::DeviceLink::kTimeout_ms;
            const qal::ExchangeResult answer = QCoro::waitFor(link.exchange(modeQuery, rule));
            link.setTimeout_ms(qal::DeviceLink::kTimeout_ms);
            QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(75)));
            ok = answer.done() && !link.replyOwed();
            break;
        }
        }
        ++counts.jobs;
        if (!ok) {
            ++counts.failed;
            ++counts.failedByKind[n % 10];
            if (!link.CB_WLAN()) {
                QCoro::waitFor(link.MI_WLANClick());  // the user finds the device again
                ++counts.recoveries;
            }
        }
    };

    for (int n = 0; n < 10; ++n) runJob(n);  // every kind once: first-use allocations
    const long rssStart = residentKiB();
    const int fdStart = openDescriptors();
    const Counts warm = counts;

    for (int n = 0; n < jobs; ++n) {
        if (n > 0 && n % 100 == 0) {
            QCoro::waitFor(link.MI_WLANClick());  // find the device again
            ++counts.reconnects;
        }
        runJob(n);
    }
    // The same state of the connection as at the start: open, after a job.
    QCoro::waitFor(link.MI_WLANClick());
    runJob(0);
    QCoreApplication::processEvents();
    const long rssEnd = residentKiB();
    const int fdEnd = openDescriptors();

    std::printf(
        "jobs %d (failed %d), connections reset %d, searches %d (every hundred jobs) + %d (after a failed job)\n",
        counts.jobs - warm.jobs, counts.failed - warm.failed, counts.lost - warm.lost, counts.reconnects,
        counts.recoveries - warm.recoveries);
    std::printf("failed by kind (job number mod 10):");
    for (int kind = 0; kind < 10; ++kind) std::printf(" %d", counts.failedByKind[kind]);
    std::printf("\n");
    std::printf("resident memory: start %.1f MB, end %.1f MB, growth %.2f MB (goal < 5 MB)\n", rssStart / 1024.0,
                rssEnd / 1024.0, (rssEnd - rssStart) / 1024.0);
    std::printf("open descriptors: start %d, end %d (goal: none left over)\n", fdStart, fdEnd);
    QCoro::waitFor(link.DrainAndClose());
    sim.terminate();
    sim.waitForFinished(3000);
    const bool flat = rssEnd - rssStart < 5 * 1024 && fdEnd <= fdStart;
    return flat ? 0 : 1;
}
