// SPDX-License-Identifier: GPL-3.0-or-later
// Peak resident memory of the window copying a long recording: the Recorder page's Copy File
// clicked (WAV, FLAC with --flac, the device's data as sent with --raw) on the offscreen platform against pocket-sim's
// --long-recording MINUTES, then the recording view's whole overview. Prints the resident memory
// before the copy, the peak after the copy and after the overview, the file's size and times.
//
//   bench_window_copy_memory MINUTES [--flac|--raw]

#include "app/dialogs.h"
#include "app/main_window.h"
#include "display/display_page.h"
#include "firmware/download_page.h"
#include "memory/memory_page.h"
#include "receiver/receiver_page.h"
#include "recorder/recorder_page.h"
#include "link/device_link.h"
#include "link/tcp_device_socket.h"
#include "recorder/recording_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Stands in for the person at the screen, so that no box can hold up an unattended run: questions
// are answered Yes, and the file, colour and address choosers return nothing.
class QuietDialogs final : public qal::Dialogs {
public:
    // Text of the latest information box, which main prints as the outcome of the copy; it stays
    // empty if none was shown.
    QString last;
    void information(const QString& text) override { last = text; }
    void informationWithDetail(const QString& text, const QString&) override { last = text; }
    bool askYesNo(const QString&) override { return true; }
    void confirmOk(const QString&) override {}
    std::optional<QString> openFile(const qal::FileDialogSettings&) override { return std::nullopt; }
    std::optional<QString> saveFile(const qal::FileDialogSettings&) override { return std::nullopt; }
    std::optional<QColor> chooseColour(const QColor&) override { return std::nullopt; }
    int showModal(QDialog&) override { return 0; }
    std::optional<qal::DeviceAddress> chooseDeviceAddress(const qal::DeviceAddress&) override { return std::nullopt; }
};

// Linux gives ru_maxrss in KiB, so 204800 becomes 200 MB. It is a high-water mark that never
// falls: a later reading is at least as large as an earlier one, and start-up counts too.
double peakMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The second field of statm is the resident page count, taken here as pages of 4096 bytes: 25600
// pages give 100 MB. Unlike the peak, this figure can fall again. An unreadable file gives 0.
double residentMb() {
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1 << 20) : 0;
}

// Sleeping through QCoro keeps the event loop running, which the window needs to get on with its
// work. The condition is looked at about every 20 ms, so times measured around a call are that
// coarse. It returns in the same way when the limit passes.
void waitUntil(const std::function<bool()>& done, int limit_ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit_ms) QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(20)));
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication, which picks its platform when it is constructed. A value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("qal-pocket-bench"));
    QTemporaryDir settingsDir;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    // Text that is not a number reads as 0 and is raised to 1; with no argument the recording is
    // 10 minutes long.
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const bool flac = argc > 2 && QByteArray(argv[2]) == "--flac";
    const bool raw = argc > 2 && QByteArray(argv[2]) == "--raw";

    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 lets the system pick a free port, which is then read from the simulator's output.
    sim.start(
        QStringLiteral(POCKET_SIM_BIN),
        {QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QStringLiteral("0"),
         QStringLiteral("--no-builtin-recordings"), QStringLiteral("--long-recording"), QString::number(minutes)});
    quint16 port = 0;
    static const QRegularExpression ready(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QByteArray out;
    // Output may come in several pieces, so they are gathered and the whole is searched each time.
    // Twenty seconds without output end the loop with port still 0.
    while (port == 0 && sim.waitForReadyRead(20000)) {
        out += sim.readAllStandardOutput();
        const auto match = ready.match(QString::fromLatin1(out));
        if (match.hasMatch()) port = static_cast<quint16>(match.captured(1).toUInt());
    }
    if (port == 0) return 1;

    const qal::DeviceAddress address{QStringLiteral("127.0.0.1"), port};
    QuietDialogs dialogs;
    qal::DeviceLink link(std::make_unique<qal::TcpDeviceSocket>(address),
                         std::make_unique<qal::TcpDeviceProbe>(address));
    // Declared after the link and the dialogs it is given, so it is destroyed before them.
    qal::TFMain window(link, dialogs);
    window.show();
    window.FormCreate();
    waitUntil([&] { return window.startUpDone(); }, 10000);
    QTemporaryDir folder(QDir(qEnvironmentVariable("QAL_BENCH_DIR", QDir::tempPath())).filePath("bench-XXXXXX"));
    window.showVisiblePage(qal::TFMain::kPageRecorder);
    window.TS_Recorder->setRecorderFolder(folder.path());
    window.TS_Recorder->CB_Deco->setChecked(!raw);
    window.TS_Recorder->CB_Flac->setChecked(flac);
    // Taken with the window started and the page set up, so their memory is already in this
    // figure.
    const double before = residentMb();
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(window.TS_Recorder->B_Files, Qt::LeftButton);
    waitUntil([&] { return !window.jobRunning(); }, 3600000);
    const double copySeconds = clock.elapsed() / 1000.0;
    const double afterCopy = peakMb();
    waitUntil([&] { return window.TS_Recorder->RV_Recording->overviewComplete(); }, 3600000);
    // The clock runs on from the click: 95 s in all with a copy of 80 s leaves 15 s for the
    // overview.
    const double overviewSeconds = clock.elapsed() / 1000.0 - copySeconds;
    const QString name = flac  ? QStringLiteral("File0.FLAC")
                         : raw ? QStringLiteral("File0.HEX")
                               : QStringLiteral("File0.WAV");
    const QString file = QDir(folder.path()).filePath(name);
    // The file's size is in units of 1000000 bytes, the memory figures in units of 1048576.
    std::printf(
        "%d min %s: %s; file %.1f MB; resident before %.1f MB, peak after the copy %.1f MB, after the "
        "overview %.1f MB; copy %.1f s, overview %.1f s\n",
        minutes,
        flac  ? "FLAC"
        : raw ? "raw"
              : "WAV",
        qPrintable(dialogs.last), QFileInfo(file).size() / 1e6, before, afterCopy, peakMb(), copySeconds,
        overviewSeconds);
    sim.kill();
    sim.waitForFinished(3000);
    return 0;
}
