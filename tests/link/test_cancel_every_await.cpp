// SPDX-License-Identifier: GPL-3.0-or-later
// A cancel at any await of any job ends the job there: the exchange that was just answered is
// the job's last (nothing more is sent), the job ends as cancelled, leaves no file, and the
// same job then runs to its end on the same connection. Against pocket-sim on loopback; the
// cancel comes as each exchange in turn ends, before the job goes on from it.

#include "firmware/firmware_transfer.h"
#include "firmware/mode_sync.h"
#include "link/device_link.h"
#include "link/operation.h"
#include "link/tcp_device_socket.h"
#include "memory/slot_operations.h"
#include "recorder/recorder_operations.h"
#include "support/processes.h"

#include <QDir>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace qal {
namespace {

constexpr int kTimeout_ms = 300;

QByteArray firmwareFile(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = char(i * 7 + 3);
    return bytes;
}

// One job, made anew for every run on the same link.
struct Job {
    const char* name;
    QStringList simArguments;
    std::function<std::unique_ptr<Operation>(DeviceLink&, QByteArray& image)> make;
    std::function<QCoro::Task<OperationOutcome>(Operation&, const QString& folder)> run;
    // The job awaits more after its last exchange (a copy completes its file): a cancel then
    // still ends it.
    bool awaitsAfterItsLastExchange = false;
};

template <typename T>
T& as(Operation& job) {
    return static_cast<T&>(job);
}

std::unique_ptr<Operation> recorder(DeviceLink& link, QByteArray& work, bool decompress, bool flac) {
    auto job = std::make_unique<RecorderOperations>(link, work);
    job->decompress = [decompress] { return decompress; };
    job->flac = [flac] { return flac; };
    return job;
}

const Job kJobs[] = {
    {"mode query",
     {},
     [](DeviceLink& link, QByteArray&) { return std::make_unique<ModeSyncOperation>(link); },
     [](Operation& job, const QString&) { return as<ModeSyncOperation>(job).run(); }},
    {"firmware update (header, clearing, blocks, busy answers)",
     {QStringLiteral("--clear-ms"), QStringLiteral("50"), QStringLiteral("--busy-every"), QStringLiteral("3"),
      QStringLiteral("--busy-delay-ms"), QStringLiteral("5")},
     [](DeviceLink& link, QByteArray&) { return std::make_unique<FirmwareTransferOperation>(link); },
     [](Operation& job, const QString&) {
         return as<FirmwareTransferOperation>(job).run(FirmwareTarget::PocketSoftware, firmwareFile(3000),
                                                       QByteArrayLiteral("POCKET_119.QSW"));
     }},
    {"recording list",
     {},
     [](DeviceLink& link, QByteArray& work) { return recorder(link, work, true, false); },
     [](Operation& job, const QString&) { return as<RecorderOperations>(job).listRecordings(); }},
    {"recording copy, raw",
     {QStringLiteral("--no-builtin-recordings"), QStringLiteral("--add-recording"), QStringLiteral("R,blocks=4")},
     [](DeviceLink& link, QByteArray& work) { return recorder(link, work, false, false); },
     [](Operation& job, const QString& folder) { return as<RecorderOperations>(job).copyRecording(0, folder); },
     true},
    {"recording copy, WAV",
     {QStringLiteral("--no-builtin-recordings"), QStringLiteral("--add-recording"), QStringLiteral("R,blocks=4")},
     [](DeviceLink& link, QByteArray& work) { return recorder(link, work, true, false); },
     [](Operation& job, const QString& folder) { return as<RecorderOperations>(job).copyRecording(0, folder); },
     true},
    {"recording copy, FLAC",
     {QStringLiteral("--no-builtin-recordings"), QStringLiteral("--add-recording"), QStringLiteral("R,blocks=4")},
     [](DeviceLink& link, QByteArray& work) { return recorder(link, work, true, true); },
     [](Operation& job, const QString& folder) { return as<RecorderOperations>(job).copyRecording(0, folder); },
     true},
    {"slot read",
     {},
     [](DeviceLink& link, QByteArray& image) { return std::make_unique<SlotTransfer>(link, image); },
     [](Operation& job, const QString&) { return as<SlotTransfer>(job).readAll(); }},
    {"slot write",
     {},
     [](DeviceLink& link, QByteArray& image) {
         image = QByteArray(63 * 256, '\x05');
         return std::make_unique<SlotTransfer>(link, image);
     },
     [](Operation& job, const QString&) { return as<SlotTransfer>(job).writeAll(); }},
    {"slot clear",
     {},
     [](DeviceLink& link, QByteArray& image) { return std::make_unique<SlotTransfer>(link, image); },
     [](Operation& job, const QString&) { return as<SlotTransfer>(job).clearAll(); }},
};

struct Ran {
    OperationOutcome outcome;
    int exchanges = 0;  // the exchanges that ended while the job ran
};

// Runs `job` once on `link`; with `cancelAt` > 0 the job is cancelled as its exchange number
// `cancelAt` ends.
Ran runOnce(const Job& job, DeviceLink& link, const QString& folder, int cancelAt) {
    QByteArray image;
    std::unique_ptr<Operation> operation = job.make(link, image);
    Ran ran;
    const auto counting = QObject::connect(&link, &DeviceLink::exchangeEnded, operation.get(), [&](EndKind, int) {
        if (++ran.exchanges == cancelAt) operation->cancel();
    });
    ran.outcome = QCoro::waitFor(job.run(*operation, folder));
    QObject::disconnect(counting);
    EXPECT_FALSE(operation->busy());
    EXPECT_FALSE(link.exchangeRunning());
    return ran;
}

TEST(CancelAtEveryAwait, EndsTheJobThereAndLeavesTheLinkReadyForTheNext) {
    for (const Job& job : kJobs) {
        SCOPED_TRACE(job.name);
        test::SimProcess sim(job.simArguments);
        ASSERT_TRUE(sim.started());
        const DeviceAddress address{QStringLiteral("127.0.0.1"), sim.port()};
        DeviceLink link(std::make_unique<TcpDeviceSocket>(address), std::make_unique<TcpDeviceProbe>(address));
        link.setTimeout_ms(kTimeout_ms);
        // The recorder's replies go to the recorder's jobs, as the command line routes them.
        const bool recorderJob = QByteArray(job.name).startsWith("recording");
        link.setRecorderRouting([recorderJob] { return recorderJob; });
        QStringList messages;
        link.setInformer([&messages](const QString& text) { messages << text; });
        ASSERT_TRUE(QCoro::waitFor(link.OpenConnection()));
        QTemporaryDir folder;

        const Ran whole = runOnce(job, link, folder.path(), 0);
        ASSERT_TRUE(whole.outcome.ok) << whole.outcome.text.toStdString();
        ASSERT_GE(whole.exchanges, 1);
        // Every await of a short job; the first ones, the middle and the last of a long one.
        std::set<int> points;
        for (int k = 1; k <= std::min(whole.exchanges, 8); ++k) points.insert(k);
        points.insert(whole.exchanges / 2);
        points.insert(whole.exchanges - 1);
        points.insert(whole.exchanges);
        points.erase(0);
        for (const int k : points) {
            SCOPED_TRACE(testing::Message() << "cancelled as exchange " << k << " of " << whole.exchanges << " ended");
            QDir(folder.path()).removeRecursively();
            QDir().mkpath(folder.path());
            const Ran cancelled = runOnce(job, link, folder.path(), k);
            EXPECT_EQ(cancelled.exchanges, k) << "the job went on after the cancel";
            if (k < whole.exchanges || job.awaitsAfterItsLastExchange) {
                EXPECT_EQ(cancelled.outcome.kind, EndKind::Cancelled) << cancelled.outcome.text.toStdString();
                EXPECT_FALSE(cancelled.outcome.ok);
                EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
            }
            // The next run of the job on the same connection goes through.
            const Ran again = runOnce(job, link, folder.path(), 0);
            EXPECT_TRUE(again.outcome.ok) << again.outcome.text.toStdString();
            EXPECT_EQ(again.exchanges, whole.exchanges);
        }
        EXPECT_TRUE(link.CB_WLAN());
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    }
}

}  // namespace
}  // namespace qal
