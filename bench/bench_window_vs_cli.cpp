// SPDX-License-Identifier: GPL-3.0-or-later
// The same job through the window and through the command line's path, against pocket-sim on
// 127.0.0.1: a full 800 x 480 display scan, a 4 MiB firmware update (Pocket software) and a
// 16 MiB recording copy (decompressed to WAV, the page's default).
//
//   window  `TFMain` on the offscreen platform, started up as at launch, with dialogs that answer
//           Yes; the page's button is clicked with the mouse and the run ends when the window
//           has no job running any more (its result box, the picture, the recording view and
//           the status bar done)
//   cli     the command line's path: the same job object on a `DeviceLink` over
//           `TcpDeviceSocket`, run to its end (for the update: the file read, the checks and
//           the transfer, as `qal-pocket firmware update` does them after its queries)
//
// Both keep a connection of their own, opened before the first run, so neither run pays for
// opening it. pocket-sim's log has no times, so each run is timed by the wall clock around the
// job, from the click (or the call) to its end. Each iteration runs the job once each way, the
// order alternating; the counters are the medians over the iterations:
//
//   window_ms, cli_ms   the two times
//   ratio               window_ms / cli_ms (goal: at most 1.2)
//   window_after_last_reply_ms   of the window's time, what came after the job's last exchange
//                       ended (the result shown, the picture or the recording view updated)
//   window_exchanges, cli_exchanges   the exchanges of the last run each way: the same, or the
//                       run is reported failed (the update's may differ by one: its clearing
//                       answer and its ready answer come in one read or in two)
//
//   bench_window_vs_cli [Google Benchmark options, e.g. --benchmark_filter=scan]

#include "app/dialogs.h"
#include "app/main_window.h"
#include "display/display_page.h"
#include "firmware/download_page.h"
#include "memory/memory_page.h"
#include "receiver/receiver_page.h"
#include "recorder/recorder_page.h"
#include "display/scan_core.h"
#include "display/scan_operation.h"
#include "firmware/firmware_transfer.h"
#include "firmware/mode_sync.h"
#include "link/device_link.h"
#include "link/tcp_device_socket.h"
#include "recorder/recorder_operations.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kFirmwareBytes = 4 << 20;
constexpr std::uint32_t kRecordingUnits = 65536;  // 256-byte units: 16 MiB of device data
constexpr int kJobLimit_ms = 120000;              // a run that takes longer has hung
const QString kFirmwareName = QStringLiteral("POCKET_119.QSW");

// ---- pocket-sim -----------------------------------------------------------------------------

std::unique_ptr<QProcess> g_sim;
quint16 g_port = 0;

bool startSim() {
    g_sim = std::make_unique<QProcess>();
    g_sim->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    g_sim->start(
        QStringLiteral(POCKET_SIM_BIN),
        {QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QStringLiteral("0"),
         QStringLiteral("--clear-ms"), QStringLiteral("0"), QStringLiteral("--no-builtin-recordings"),
         QStringLiteral("--add-recording"), QStringLiteral("Big,units=%1,signal=random").arg(kRecordingUnits)});
    if (!g_sim->waitForStarted(10000)) return false;
    static const QRegularExpression ready(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QByteArray out;
    while (g_port == 0 && g_sim->waitForReadyRead(20000)) {
        out += g_sim->readAllStandardOutput();
        const auto match = ready.match(QString::fromLatin1(out));
        if (match.hasMatch()) g_port = static_cast<quint16>(match.captured(1).toUInt());
    }
    return g_port != 0;
}

qal::DeviceAddress simAddress() { return {QStringLiteral("127.0.0.1"), g_port}; }

// ---- what both paths share -------------------------------------------------------------------

// The exchanges of a link during one run, and how the last one ended.
QElapsedTimer g_clock;  // started in main

struct ExchangeLog {
    int count = 0;
    qint64 lastEnd_ns = 0;  // when the last exchange ended, on g_clock
    qal::EndKind lastKind = qal::EndKind::Done;
    int lastState = qal::state::kDone;

    void watch(qal::DeviceLink& link) {
        QObject::connect(&link, &qal::DeviceLink::exchangeEnded, &link, [this](qal::EndKind kind, int state) {
            ++count;
            lastEnd_ns = g_clock.nsecsElapsed();
            lastKind = kind;
            lastState = state;
        });
    }
    void reset() {
        count = 0;
        lastKind = qal::EndKind::Done;
        lastState = qal::state::kDone;
    }
    // The job's last exchange was answered (a job that fails ends on a time-out, a refusal, a
    // lost connection...).
    bool endedDone() const { return count > 0 && lastKind == qal::EndKind::Done; }
    std::string describe() const {
        return std::to_string(count) + " exchanges, the last " + qal::endKindName(lastKind) + " with state " +
               std::to_string(lastState);
    }
};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void settle() {
    // Whatever a run left on the event loop (a repaint, a view's overview) runs here, outside
    // the next run's time.
    QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(100)));
}

QByteArray firmwareContents() {
    QByteArray file(kFirmwareBytes, '\0');
    for (int i = 0; i < file.size(); ++i) file[i] = static_cast<char>((i * 131 + 17) & 0xFF);
    return file;
}

// ---- the window -----------------------------------------------------------------------------

// Every question answered Yes, the file dialog answered with the firmware file, every box
// counted (the result box is the last thing a job does before it ends).
class YesDialogs final : public qal::Dialogs {
public:
    QString firmwarePath;
    std::function<void()> onBox;
    int boxes = 0;

    void information(const QString&) override { box(); }
    void informationWithDetail(const QString&, const QString&) override { box(); }
    bool askYesNo(const QString&) override { return true; }
    void confirmOk(const QString&) override { box(); }
    std::optional<QString> openFile(const qal::FileDialogSettings&) override { return firmwarePath; }
    std::optional<QString> saveFile(const qal::FileDialogSettings&) override { return std::nullopt; }
    std::optional<QColor> chooseColour(const QColor&) override { return std::nullopt; }
    int showModal(QDialog&) override { return 0; }
    std::optional<qal::DeviceAddress> chooseDeviceAddress(const qal::DeviceAddress&) override { return std::nullopt; }

private:
    void box() {
        ++boxes;
        if (onBox) onBox();
    }
};

// The window against pocket-sim, started up as at launch.
struct WindowRig {
    WindowRig()
        : link(std::make_unique<qal::TcpDeviceSocket>(simAddress()),
               std::make_unique<qal::TcpDeviceProbe>(simAddress())),
          window(link, dialogs) {
        exchanges.watch(link);
        window.show();
        window.FormCreate();
        QElapsedTimer clock;
        clock.start();
        while (!window.startUpDone() && clock.elapsed() < 10000)
            QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(5)));
    }
    bool ready() const { return window.startUpDone() && link.CB_WLAN(); }

    // Runs the event loop until no job runs; false when that took longer than the limit.
    bool waitForIdle() {
        if (!window.jobRunning()) return true;
        QEventLoop loop;
        const auto check = [&] {
            if (!window.jobRunning()) loop.quit();
        };
        // The result box comes just before the job ends: look again as soon as it has.
        dialogs.onBox = [&] { QTimer::singleShot(0, &loop, check); };
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, &loop, check);
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        poll.start();
        limit.start(kJobLimit_ms);
        loop.exec();
        dialogs.onBox = nullptr;
        return !window.jobRunning();
    }

    // Clicks `button` with the mouse and returns the seconds until no job runs; nothing when
    // the job did not end.
    std::optional<double> clickAndWait(QPushButton* button) {
        exchanges.reset();
        const qint64 start = g_clock.nsecsElapsed();
        QTest::mouseClick(button, Qt::LeftButton);
        if (!waitForIdle()) return std::nullopt;
        const qint64 end = g_clock.nsecsElapsed();
        afterLastReply_ms = static_cast<double>(end - exchanges.lastEnd_ns) / 1e6;
        return static_cast<double>(end - start) / 1e6;
    }
    double afterLastReply_ms = 0;  // the last run's time from its last exchange to its end

    YesDialogs dialogs;
    qal::DeviceLink link;
    qal::TFMain window;
    ExchangeLog exchanges;
};

// ---- the command line's path ----------------------------------------------------------------

struct CliRig {
    CliRig()
        : link(std::make_unique<qal::TcpDeviceSocket>(simAddress()),
               std::make_unique<qal::TcpDeviceProbe>(simAddress())) {
        link.setInformer([](const QString&) {});
        link.setRecorderRouting([this] { return recorderRouting; });
        exchanges.watch(link);
        opened = QCoro::waitFor(link.OpenConnection());
        // As the command line does before an update: the version text for the checks.
        if (opened) QCoro::waitFor(qal::sendVersionQuery(link));
    }

    // Runs `job` to its end and returns the milliseconds it took and whether it succeeded.
    template <typename Job>
    std::optional<double> time(Job&& job) {
        exchanges.reset();
        QElapsedTimer clock;
        clock.start();
        const bool ok = job();
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        return ok ? std::optional<double>(ms) : std::nullopt;
    }

    qal::DeviceLink link;
    ExchangeLog exchanges;
    bool opened = false;
    bool recorderRouting = false;
    QByteArray workStream;
    qal::RecorderOperations recorder{link, workStream};
};

// ---- the benchmark --------------------------------------------------------------------------

std::unique_ptr<WindowRig> g_window;
std::unique_ptr<CliRig> g_cli;
QTemporaryDir* g_files = nullptr;

struct Job {
    std::function<bool()> prepareWindow;  // the page shown and set up, once
    std::function<QPushButton*()> button;
    std::function<void()> beforeRun;  // before either run (files of the last run removed)
    std::function<bool()> cliRun;
    // Whether the window's run did the whole job (the window keeps its outcome to itself).
    std::function<bool()> windowSucceeded = [] { return g_window->exchanges.endedDone(); };
};

void compare(benchmark::State& state, const Job& job) {
    if (!g_window->ready() || !g_cli->opened) {
        state.SkipWithError("no connection to pocket-sim");
        return;
    }
    if (!job.prepareWindow()) {
        state.SkipWithError("the window's page could not be set up");
        return;
    }
    std::vector<double> window_ms;
    std::vector<double> cli_ms;
    std::vector<double> windowTail_ms;
    int windowExchanges = 0;
    int cliExchanges = 0;
    static int round = 0;  // across repetitions too, so that the order alternates when each has one iteration
    for (auto _ : state) {
        const auto runWindow = [&]() -> bool {
            job.beforeRun();
            const auto ms = g_window->clickAndWait(job.button());
            if (!ms || !job.windowSucceeded()) return false;
            window_ms.push_back(*ms);
            windowTail_ms.push_back(g_window->afterLastReply_ms);
            windowExchanges = g_window->exchanges.count;
            return true;
        };
        const auto runCli = [&]() -> bool {
            job.beforeRun();
            const auto ms = g_cli->time(job.cliRun);
            if (!ms) return false;
            cli_ms.push_back(*ms);
            cliExchanges = g_cli->exchanges.count;
            return true;
        };
        state.PauseTiming();
        settle();
        state.ResumeTiming();
        const bool windowFirst = round++ % 2 == 0;
        bool ok = windowFirst ? runWindow() : runCli();
        state.PauseTiming();
        settle();
        state.ResumeTiming();
        ok = ok && (windowFirst ? runCli() : runWindow());
        // The update's clearing answer and its ready answer come in one read or in two, so
        // the count may differ by one.
        if (!ok || std::abs(windowExchanges - cliExchanges) > 1) {
            const std::string error = std::string(ok ? "not the same exchanges" : "a run failed") +
                                      "; window: " + g_window->exchanges.describe() +
                                      "; command line: " + g_cli->exchanges.describe();
            state.SkipWithError(error.c_str());
            return;
        }
    }
    const double window = median(window_ms);
    const double cli = median(cli_ms);
    state.counters["window_ms"] = window;
    state.counters["cli_ms"] = cli;
    state.counters["ratio"] = cli > 0 ? window / cli : 0;
    state.counters["window_after_last_reply_ms"] = median(windowTail_ms);
    state.counters["window_exchanges"] = windowExchanges;
    state.counters["cli_exchanges"] = cliExchanges;
}

void displayScan(benchmark::State& state) {
    static qal::ScanPicture picture;
    const Job job{
        [] {
            qal::TFMain& w = g_window->window;
            w.showVisiblePage(qal::TFMain::kPageDisplay);
            QTest::mouseClick(w.TS_Dispcpy->RB_GWVGA, Qt::LeftButton);  // Full WVGA: 800 x 480 from the top left
            return w.TS_Dispcpy->SE_X->value() == 0 && w.TS_Dispcpy->SE_Y->value() == 0 &&
                   w.TS_Dispcpy->SE_B->value() == 800 && w.TS_Dispcpy->SE_H->value() == 480;
        },
        [] { return g_window->window.TS_Dispcpy->B_Dispcpy; },
        [] { g_window->window.TS_Dispcpy->PB_Scan->setValue(0); },
        [] {
            qal::ScanOperation scan(
                g_cli->link,
                [] {
                    return qal::ScanArea{0, 0, 800, 480};
                },
                [] { return picture.view(); });
            return QCoro::waitFor(scan.run()).ok;
        },
        // The last column ends a scan's last exchange as a reply the exchange does not wait
        // for, with the state 0; the progress bar is full only when every column came.
        [] {
            const QProgressBar& bar = *g_window->window.TS_Dispcpy->PB_Scan;
            return g_window->exchanges.lastState == qal::state::kDone && bar.value() == bar.maximum();
        },
    };
    compare(state, job);
}

void firmwareUpdate(benchmark::State& state) {
    static const QString path = [] {
        const QString file = QDir(g_files->path()).filePath(kFirmwareName);
        QFile out(file);
        if (out.open(QIODevice::WriteOnly)) out.write(firmwareContents());
        return file;
    }();
    const Job job{
        [] {
            qal::TFMain& w = g_window->window;
            w.showVisiblePage(qal::TFMain::kPageDownload);
            g_window->dialogs.firmwarePath = path;
            w.MI_Oeffnen->trigger();  // File > Open: the dialog answers with the file
            QTest::mouseClick(w.TS_Download->RB_Pocket, Qt::LeftButton);
            return w.TS_Download->FirmwarePath == path && w.TS_Download->RB_Pocket->isChecked() &&
                   w.TS_Download->B_Start->isEnabled();
        },
        [] { return g_window->window.TS_Download->B_Start; },
        [] {},
        [] {
            // As `qal-pocket firmware update FILE --target pocket --yes` after its queries.
            const auto file = qal::readFirmwareFile(path, nullptr);
            if (!file) return false;
            const QByteArray versionText = g_cli->link.EWLANDevice().toLatin1();
            const qal::FirmwareStartInput input = qal::firmwareStartInput(
                *file, qal::FirmwareTarget::PocketSoftware, g_cli->link.CB_WLAN(),
                std::string_view(versionText.constData(), static_cast<std::size_t>(versionText.size())));
            const qal::FirmwareStartOutcome start =
                qal::decideFirmwareStart(input, [](const QString&) { return true; });
            if (start.m_verdict != qal::StartVerdict::Go) return false;
            qal::FirmwareTransferOperation transfer(g_cli->link);
            transfer.setProgressMaximum(100);
            return QCoro::waitFor(transfer.run(start.m_target, file->contents, file->bareName)).ok;
        },
    };
    compare(state, job);
}

void recordingCopy(benchmark::State& state) {
    static QTemporaryDir windowFolder;
    static QTemporaryDir cliFolder;
    g_cli->recorder.decompress = [] { return true; };  // as the page's "Decompress to WAV", ticked
    const Job job{
        [] {
            qal::TFMain& w = g_window->window;
            w.showVisiblePage(qal::TFMain::kPageRecorder);
            w.TS_Recorder->setRecorderFolder(windowFolder.path());
            // As a person does: load the list, then choose the first recording.
            if (!g_window->clickAndWait(w.TS_Recorder->B_List) || !g_window->exchanges.endedDone()) return false;
            w.TS_Recorder->SG_Files->setCurrentCell(0, 0);
            return w.isRecorderPageShown();
        },
        [] { return g_window->window.TS_Recorder->B_Files; },
        [] {
            for (const QTemporaryDir* folder : {&windowFolder, &cliFolder})
                for (const QString& name : QDir(folder->path()).entryList(QDir::Files))
                    QFile::remove(QDir(folder->path()).filePath(name));
        },
        [] {
            g_cli->recorderRouting = true;
            const bool ok = QCoro::waitFor(g_cli->recorder.copyRecording(0, cliFolder.path())).ok;
            g_cli->recorderRouting = false;
            return ok;
        },
    };
    compare(state, job);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Settings go to a folder of this run's own: the window starts as on a first launch.
    QCoreApplication::setOrganizationName(QStringLiteral("qal-pocket-bench"));
    QCoreApplication::setApplicationName(QStringLiteral("qal-pocket"));
    QTemporaryDir settingsDir;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());

    benchmark::Initialize(&argc, argv);
    g_clock.start();
    if (!startSim()) {
        std::fprintf(stderr, "pocket-sim did not start\n");
        return 1;
    }
    QTemporaryDir files;
    g_files = &files;
    g_window = std::make_unique<WindowRig>();
    g_cli = std::make_unique<CliRig>();

    benchmark::RegisterBenchmark("WindowVsCli/display_scan_800x480", displayScan)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2.0);
    benchmark::RegisterBenchmark("WindowVsCli/firmware_update_4MiB", firmwareUpdate)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(4.0);
    benchmark::RegisterBenchmark("WindowVsCli/recording_copy_16MiB_wav", recordingCopy)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(4.0);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    g_cli.reset();
    g_window.reset();
    g_sim->kill();
    g_sim->waitForFinished(3000);
    return 0;
}
