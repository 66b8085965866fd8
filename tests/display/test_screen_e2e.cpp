// SPDX-License-Identifier: GPL-3.0-or-later
// Scans against pocket-sim on loopback: `qal-pocket screen` and the page of the window,
// compared pixel for pixel with the simulator's screen.

#include "app/main_window.h"
#include "display/display_page.h"
#include "firmware/download_page.h"
#include "memory/memory_page.h"
#include "receiver/receiver_page.h"
#include "recorder/recorder_page.h"
#include "display/bitmap_codec.h"
#include "display/pixel_codec.h"
#include "display/scan_area.h"
#include "device_test_screen.h"
#include "link/device_link.h"
#include "support/processes.h"
#include "support/wait_until.h"
#include "support/window_rig.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QProcess>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QFile>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <functional>

#include <csignal>
#include <sys/types.h>

namespace qal::test {
namespace {

using namespace qal::sim;  // the simulated device's test screen

const std::vector<std::uint8_t>& screen() {
    static const std::vector<std::uint8_t> bytes = makeTestScreen();
    return bytes;
}

std::uint32_t screenColour(const std::vector<std::uint8_t>& pixels, int x, int y) {
    return devicePixelToRgb32(pixels[static_cast<std::size_t>(y) * kTestScreenWidth + static_cast<std::size_t>(x)]);
}

// The framed area: area pixels from the screen at (c + 5, r + 5), the frame colour around.
void expectFramedArea(const QImage& image, const ScanArea& area, QRgb frame,
                      const std::vector<std::uint8_t>& pixels = screen()) {
    ASSERT_FALSE(image.isNull());
    for (int y = 0; y < area.m_height + 10; ++y) {
        for (int x = 0; x < area.m_width + 10; ++x) {
            const int c = x - 5;
            const int r = y - 5;
            const bool inArea = c >= 0 && r >= 0 && c < area.m_width && r < area.m_height;
            const QRgb expected = inArea ? screenColour(pixels, area.m_x + c, area.m_y + r) : frame;
            ASSERT_EQ(image.pixel(x, y), expected) << x << ',' << y;
        }
    }
}

// Waits up to two seconds for the simulator to log `text` (it logs a scan's summary once the
// connection has closed).
bool simLogged(SimProcess& sim, const char* text) {
    QString log;
    // Generous: the machine may be busy with other tests.
    if (waitForLog(sim, log, QString::fromLatin1(text), 10000).contains(QLatin1String(text))) return true;
    ADD_FAILURE() << "pocket-sim log: " << log.toStdString();
    return false;
}

QStringList screenArgs(const SimProcess& sim, const QStringList& extra) {
    return QStringList{QStringLiteral("--device"), sim.device(), QStringLiteral("screen")} + extra;
}

TEST(ScreenCommand, FullScreenHoweverTheDeviceSendsIt) {
    struct Case {
        const char* name;
        QStringList sim;
        const char* summary;  // the simulator's count of what it sent and what was acknowledged
    };
    // Columns decoded in the same receive pass as the last one are never acknowledged: the
    // scan is over by then.
    const Case cases[] = {
        {"one column per acknowledgement", {}, "800 columns sent, 799 acknowledged"},
        {"four columns ahead, keep-alives", {"--scan-window", "4", "--scan-keepalive-every", "64"}, "800 columns sent"},
        {"replies cut into pieces", {"--split", "1000", "--scan-window", "3"}, "800 columns sent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        SimProcess sim(c.sim);
        ASSERT_TRUE(sim.started());
        const QString path = dir.filePath(QStringLiteral("full.png"));
        const CliResult result = runCli(screenArgs(sim, {QStringLiteral("-o"), path}));
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_TRUE(result.out.startsWith(QStringLiteral("All data received!\n"))) << result.out.toStdString();
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), QByteArray("png"));
        const QImage image = reader.read();
        EXPECT_EQ(image.size(), QSize(810, 490));
        expectFramedArea(image, ScanArea{}, 0xFF000000u);
        EXPECT_TRUE(simLogged(sim, c.summary));
    }
}

TEST(ScreenCommand, DiagramAreaAsBitmapInItsFrameColour) {
    QTemporaryDir dir;
    SimProcess sim({});
    ASSERT_TRUE(sim.started());
    const QString path = dir.filePath(QStringLiteral("diagram.BMP"));
    const CliResult result = runCli(
        screenArgs(sim, {QStringLiteral("--preset"), QStringLiteral("diagram-wvga"), QStringLiteral("--frame-colour"),
                         QStringLiteral("#336699"), QStringLiteral("-o"), path}));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), QByteArray("bmp"));
    const QImage image = reader.read();
    EXPECT_EQ(image.size(), QSize(658, 397));
    expectFramedArea(image, ScanArea{0, 93, 648, 387}, 0xFF336699u);
}

TEST(ScreenCommand, AreaOptionAndAScreenFromAFile) {
    QTemporaryDir dir;
    // A bitmap screen: every pixel a device colour, so it comes back exactly.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kTestScreenWidth) * kTestScreenHeight);
    std::vector<std::uint8_t> expectedScreen(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        expectedScreen[i] = static_cast<std::uint8_t>((i * 37 + i / 800) & 0xFF);
        pixels[i] = devicePixelToRgb32(expectedScreen[i]);
    }
    const std::vector<std::uint8_t> bmp = encodeBmp24(ConstPictureView{pixels, 800, 480, 800}, 800, 480);
    const QString screenFile = dir.filePath(QStringLiteral("screen.bmp"));
    {
        QFile f(screenFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bmp.data()), static_cast<qint64>(bmp.size()));
    }
    SimProcess sim({QStringLiteral("--screen"), screenFile});
    ASSERT_TRUE(sim.started());
    const QString path = dir.filePath(QStringLiteral("part.png"));
    const CliResult result = runCli(
        screenArgs(sim, {QStringLiteral("--area"), QStringLiteral("700,400,100,80"), QStringLiteral("-o"), path}));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    expectFramedArea(QImage(path), ScanArea{700, 400, 100, 80}, 0xFF000000u, expectedScreen);

    SimProcess broken({QStringLiteral("--screen"), dir.filePath(QStringLiteral("part.png"))});
    EXPECT_FALSE(broken.started());
}

TEST(ScreenCommand, IncompleteScanWritesNoFile) {
    struct Case {
        const char* name;
        QStringList sim;
        QString message;
    };
    const QString noResponse = QStringLiteral("Device doesn't respond!");
    const QString timeout = QStringLiteral("Timeout: Device doesn't respond!");
    const Case cases[] = {
        {"end status", {"--scan-end", "3@10"}, noResponse},
        {"column of the wrong length", {"--scan-fault", "wrong-length@5"}, noResponse},
        {"column index past the area", {"--scan-fault", "bad-index@700"}, noResponse},
        {"device stops sending", {"--scan-fault", "stall@20"}, timeout},
        {"silent device", {"--fault", "silent"}, timeout},
        {"over-long frame", {"--fault", "overlong-frame"}, noResponse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        SimProcess sim(c.sim);
        ASSERT_TRUE(sim.started());
        const QString path = dir.filePath(QStringLiteral("kept.png"));
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("earlier shot");
        }
        // The shortest time-out the command takes: a silent device costs a second, not three.
        const CliResult result =
            runCli(screenArgs(sim, {QStringLiteral("-o"), path, QStringLiteral("--timeout"), QStringLiteral("1000")}));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.err.contains(c.message)) << result.err.toStdString();
        QFile kept(path);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("earlier shot"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    }
}

TEST(ScreenCommand, SkippedColumnIsAcknowledgedByItsAdvance) {
    QTemporaryDir dir;
    SimProcess sim({QStringLiteral("--scan-fault"), QStringLiteral("skip@300")});
    ASSERT_TRUE(sim.started());
    const CliResult result = runCli(screenArgs(sim, {QStringLiteral("-o"), dir.filePath(QStringLiteral("s.png"))}));
    // The scan completes; column 300 keeps the frame colour, the rest is the screen.
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QImage image(dir.filePath(QStringLiteral("s.png")));
    EXPECT_EQ(image.pixel(305, 100), 0xFF000000u);
    EXPECT_EQ(image.pixel(306, 100), screenColour(screen(), 301, 95));
    // 799 columns sent; acknowledgements cover every column but the last, the skipped one too.
    // The skip leaves the device one column ahead, so the last two columns may arrive
    // together; the scan then ends on the last one before the one before it is acknowledged.
    QString log;
    waitForLog(sim, log, QStringLiteral("scan ended"), 10000);
    static const QRegularExpression summary(QStringLiteral("(\\d+) columns sent, (\\d+) acknowledged"));
    const auto match = summary.match(log);
    ASSERT_TRUE(match.hasMatch()) << log.toStdString();
    EXPECT_EQ(match.captured(1).toInt(), 799);
    EXPECT_GE(match.captured(2).toInt(), 798);
    EXPECT_LE(match.captured(2).toInt(), 799);
}

TEST(ScreenCommand, NoDeviceAndUsageErrors) {
    const QString nowhere = QStringLiteral("127.0.0.1:%1").arg(unusedPort());
    const CliResult none = runCli({QStringLiteral("--device"), nowhere, QStringLiteral("screen"), QStringLiteral("-o"),
                                   QStringLiteral("/nonexistent/x.png")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains(QStringLiteral("Access Point QAL Pocket not found!"))) << none.err.toStdString();

    const QList<QStringList> usage = {
        {"--area", "0,0,0,480"},
        {"--area", "0,0,800,2"},
        {"--area", "100,0,800,480"},
        {"--area", "0,0,800"},
        {"--area", "0,0,10,10", "--preset", "full-vga"},
        {"--preset", "quarter"},
        {"--frame-colour", "red"},
        {"-o", "shot.jpg"},
        {"extra"},
        {"--watch"},
        {"--watch", "-o", "-"},
        {"--watch", "--count", "2", "-o", "s-%d.png"},
        {"--count", "3", "-o", "-"},
        {"--count", "0", "-o", "s-%d.png"},
        {"--count", "3", "-o", "shot.png"},
        {"--count", "3", "-o", "s-%d-%d.png"},
        {"--count", "3", "-o", "s-%s.png"},
        {"--count", "3", "-o", "s-%d.jpg"},
        {"--interval", "100", "-o", "s.png"},
        {"--watch", "--interval", "-5", "-o", "s.png"},
        {"-o", "-", "--json"},
    };
    for (const QStringList& args : usage) {
        const CliResult result =
            runCli(QStringList{QStringLiteral("--device"), nowhere, QStringLiteral("screen")} + args);
        EXPECT_EQ(result.exitCode, 2) << args.join(' ').toStdString() << ": " << result.err.toStdString();
        EXPECT_FALSE(result.err.contains(QStringLiteral("not found"))) << args.join(' ').toStdString();
    }
}

// qal-pocket as a process of its own, for what a finished run's text cannot show: binary
// standard output, a signal.
struct CliProcess {
    explicit CliProcess(const QStringList& arguments) { startCli(process, arguments); }
    ~CliProcess() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    QProcess process;
};

// -o -: the PNG on standard output, byte for byte the picture, nothing else there.
TEST(ScreenCommand, PngOnStandardOutput) {
    SimProcess sim({QStringLiteral("--scan-window"), QStringLiteral("8")});
    ASSERT_TRUE(sim.started());
    CliProcess cli(screenArgs(
        sim, {QStringLiteral("--area"), QStringLiteral("10,20,300,200"), QStringLiteral("-o"), QStringLiteral("-")}));
    ASSERT_TRUE(cli.process.waitForFinished(30000));
    const QByteArray out = cli.process.readAllStandardOutput();
    ASSERT_EQ(cli.process.exitCode(), 0) << cli.process.readAllStandardError().toStdString();
    ASSERT_TRUE(out.startsWith("\x89PNG\r\n\x1a\n"));
    const QImage image = QImage::fromData(out, "PNG");
    ASSERT_EQ(image.size(), QSize(310, 210));
    expectFramedArea(image.convertToFormat(QImage::Format_RGB32), ScanArea{10, 20, 300, 200}, 0xFF000000u);
}

// --count 3: three numbered files, each a whole frame of the moving screen.
TEST(ScreenCommand, CountWritesANumberedSeries) {
    QTemporaryDir dir;
    SimProcess sim({QStringLiteral("--screen-animate"), QStringLiteral("--scan-window"), QStringLiteral("8")});
    ASSERT_TRUE(sim.started());
    const QString pattern = dir.filePath(QStringLiteral("shot-%03d.png"));
    const CliResult result = runCli(screenArgs(
        sim, {QStringLiteral("--preset"), QStringLiteral("full-vga"), QStringLiteral("--count"), QStringLiteral("3"),
              QStringLiteral("--interval"), QStringLiteral("150"), QStringLiteral("-o"), pattern}));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QStringList names{QStringLiteral("shot-001.png"), QStringLiteral("shot-002.png"),
                            QStringLiteral("shot-003.png")};
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), names);
    QList<QImage> images;
    for (const QString& name : names) {
        EXPECT_TRUE(result.out.contains(dir.filePath(name))) << result.out.toStdString();
        images << QImage(dir.filePath(name));
        ASSERT_EQ(images.last().size(), QSize(650, 490)) << name.toStdString();
    }
    // 150 ms apart at 10 steps a second: the bar has moved between any two of them.
    EXPECT_NE(images[0], images[1]);
    EXPECT_NE(images[1], images[2]);
}

// --json: one object on standard output naming every file written with its size and SHA-256.
TEST(ScreenCommand, JsonResultNamesEachFileWritten) {
    QTemporaryDir dir;
    SimProcess sim({QStringLiteral("--scan-window"), QStringLiteral("8")});
    ASSERT_TRUE(sim.started());
    const QString pattern = dir.filePath(QStringLiteral("s-%d.png"));
    const CliResult result =
        runCli(screenArgs(sim, {QStringLiteral("--preset"), QStringLiteral("diagram-vga"), QStringLiteral("--count"),
                                QStringLiteral("2"), QStringLiteral("--interval"), QStringLiteral("0"),
                                QStringLiteral("--json"), QStringLiteral("-o"), pattern}));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(result.out.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << result.out.toStdString();
    EXPECT_EQ(object.value(QStringLiteral("command")).toString(), QStringLiteral("screen"));
    EXPECT_TRUE(object.value(QStringLiteral("ok")).toBool());
    const QJsonArray files = object.value(QStringLiteral("files")).toArray();
    ASSERT_EQ(files.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString path = dir.filePath(QStringLiteral("s-%1.png").arg(i + 1));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QJsonObject entry = files.at(i).toObject();
        EXPECT_EQ(entry.value(QStringLiteral("file")).toString(), QFileInfo(path).absoluteFilePath());
        EXPECT_EQ(entry.value(QStringLiteral("bytes")).toInteger(), bytes.size());
        EXPECT_EQ(entry.value(QStringLiteral("sha256")).toString(),
                  QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    }
}

// --watch: the file is rewritten frame after frame; SIGINT cancels the scan under way and
// leaves the last complete frame, whole and valid, with exit 0.
TEST(ScreenCommand, WatchLeavesTheLastCompleteFrameAfterAnInterrupt) {
    QTemporaryDir dir;
    SimProcess sim({QStringLiteral("--screen-animate"), QStringLiteral("--scan-delay"), QStringLiteral("1")});
    ASSERT_TRUE(sim.started());
    const QString path = dir.filePath(QStringLiteral("live.png"));
    CliProcess cli(screenArgs(sim, {QStringLiteral("--area"), QStringLiteral("0,0,200,60"), QStringLiteral("--watch"),
                                    QStringLiteral("--interval"), QStringLiteral("0"), QStringLiteral("-o"), path}));
    ASSERT_TRUE(cli.process.waitForStarted(5000));
    // Wait for two versions of the file, then interrupt while a later frame is on its way.
    QByteArray first;
    bool rewritten = false;
    const QDeadlineTimer deadline(20000);
    while (!rewritten && !deadline.hasExpired() && cli.process.state() == QProcess::Running) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray now = file.readAll();
        ASSERT_FALSE(QImage::fromData(now, "PNG").isNull());  // never half a file
        if (first.isEmpty())
            first = now;
        else
            rewritten = now != first;
    }
    ASSERT_TRUE(rewritten) << cli.process.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(cli.process.processId()), SIGINT);
    ASSERT_TRUE(cli.process.waitForFinished(10000));
    EXPECT_EQ(cli.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.process.exitCode(), 0) << cli.process.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(cli.process.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral(" frames written"))) << out.toStdString();
    const QImage image(path);
    ASSERT_EQ(image.size(), QSize(210, 70));
    EXPECT_EQ(image.pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(image.pixel(209, 69), 0xFF000000u);
    // Nothing but the file: no temporary file of an interrupted write stays behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("live.png")});
}

// ---- the window against pocket-sim ---------------------------------------------------------

// The window on its Display Copy page, over TCP to pocket-sim.
struct ScreenRig : WindowRig {
    explicit ScreenRig(quint16 port) : WindowRig(port, WindowOptions{.page = TFMain::kPageDisplay}) {}
    // Scan: the click starts the scan, which runs on the event loop to its end.
    void scan() {
        window->TS_Dispcpy->B_DispcpyClick();
        finishJob(30000);
    }
};

TEST(ScreenPage, ScansAgainstTheSimulator) {
    SimProcess sim({QStringLiteral("--scan-keepalive-every"), QStringLiteral("50"), QStringLiteral("--scan-window"),
                    QStringLiteral("2")});
    ASSERT_TRUE(sim.started());
    ScreenRig rig(sim.port());
    TFMain& w = *rig.window;
    ASSERT_TRUE(rig.connect());

    // Full WVGA, black frame.
    rig.scan();
    EXPECT_EQ(rig.dialogs.log.last(), QStringLiteral("information: All data received!"));
    expectFramedArea(w.TS_Dispcpy->picture(), ScanArea{}, 0xFF000000u);
    EXPECT_EQ(w.TS_Dispcpy->L_Spalte->text(), QStringLiteral("800"));

    // Diagram VGA in a new frame colour: nothing of the old scan stays in the bitmap.
    rig.dialogs.colourAnswers = {QColor(0x12, 0x34, 0x56)};
    w.TS_Dispcpy->RB_DVGA->setChecked(true);
    w.TS_Dispcpy->S_RahmenMouseUp();
    rig.scan();
    EXPECT_EQ(rig.dialogs.log.last(), QStringLiteral("information: All data received!"));
    expectFramedArea(w.TS_Dispcpy->picture(), ScanArea{0, 93, 520, 387}, 0xFF123456u);
    EXPECT_EQ(w.TS_Dispcpy->picture().pixel(700, 300), 0xFF123456u);
    EXPECT_EQ(w.TS_Dispcpy->picture().pixel(809, 489), 0xFF123456u);

    // W of 0: the device's column does not fit.
    w.TS_Dispcpy->SE_B->setValue(0);
    rig.scan();
    EXPECT_EQ(rig.dialogs.log.last(), QStringLiteral("information: Device doesn't respond!"));
    EXPECT_EQ(rig.link->OperationState(), 6);
}

// A slow device: the picture fills column by column in sight, the bar shows its percent, and
// Cancel sends the cancel byte, which ends the scan on the device.
TEST(ScreenPage, ScanDrawsAsItGoesAndCancels) {
    SimProcess sim({QStringLiteral("--scan-delay"), QStringLiteral("15")});
    ASSERT_TRUE(sim.started());
    ScreenRig rig(sim.port());
    TFMain& w = *rig.window;
    ASSERT_TRUE(rig.connect());
    w.show();
    w.TS_Dispcpy->CD_Rahmen = QColor(1, 2, 3);  // a colour the device's screen does not show
    const QRgb frame = w.TS_Dispcpy->CD_Rahmen.rgb();
    struct During {
        bool seen = false;
        bool imageVisible = false;
        bool abortEnabled = false;
        int drawnColumns = 0;
        QString barText;
        QString job;
    } during;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (during.seen || w.TS_Dispcpy->L_Spalte->text().toInt() < 20) return;
        during.seen = true;
        during.imageVisible = w.TS_Dispcpy->I_Scan->isVisible();
        during.abortEnabled = w.TS_Dispcpy->B_Abort->isEnabled();
        during.barText = w.TS_Dispcpy->PB_Scan->text();
        during.job = w.L_StatusJob->text();
        // The columns drawn so far: the area starts at the picture's (5, 5).
        for (int x = 5; x < 805 && w.TS_Dispcpy->picture().pixel(x, 100) != frame; ++x) ++during.drawnColumns;
        w.TS_Dispcpy->B_Abort->click();
    });
    watch.start();
    rig.scan();
    watch.stop();
    ASSERT_TRUE(during.seen);
    EXPECT_TRUE(during.imageVisible);
    EXPECT_TRUE(during.abortEnabled);
    EXPECT_GE(during.drawnColumns, 20);
    EXPECT_LT(during.drawnColumns, 800);
    EXPECT_TRUE(during.barText.endsWith(QLatin1Char('%'))) << during.barText.toStdString();
    EXPECT_TRUE(during.job.startsWith(QStringLiteral("Display scan: "))) << during.job.toStdString();
    EXPECT_EQ(rig.dialogs.log.last(), QStringLiteral("information: Device doesn't respond!"));
    EXPECT_LT(w.TS_Dispcpy->L_Spalte->text().toInt(), 800);
    EXPECT_TRUE(w.L_StatusJob->text().isEmpty());
    EXPECT_TRUE(w.TS_Dispcpy->B_Dispcpy->isEnabled());
    EXPECT_FALSE(w.TS_Dispcpy->B_Abort->isEnabled());
    QString log;
    EXPECT_TRUE(waitForLog(sim, log, QStringLiteral("cancelled")).contains(QStringLiteral("cancelled")))
        << log.toStdString();
}

// Live against a screen that changes: frames keep coming, each drawn as it comes, until
// Cancel; the picture then shows the last complete frame, and no box is shown.
TEST(ScreenPage, LiveFollowsAMovingScreenUntilCancel) {
    SimProcess sim({QStringLiteral("--screen-animate"), QStringLiteral("--scan-window"), QStringLiteral("8")});
    ASSERT_TRUE(sim.started());
    ScreenRig rig(sim.port());
    TFMain& w = *rig.window;
    ASSERT_TRUE(rig.connect());
    w.TS_Dispcpy->SE_H->setValue(20);
    QImage firstFrame;
    QString status;
    QTimer watch;
    watch.setInterval(10);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (firstFrame.isNull() && w.TS_Dispcpy->liveFrames() >= 1)
            firstFrame = w.TS_Dispcpy->lastCompleteFrame().copy();
        if (w.TS_Dispcpy->liveFrames() >= 3 && clock.elapsed() > 400 && status.isEmpty()) {
            status = w.L_StatusJob->text();
            w.TS_Dispcpy->B_Abort->click();
        }
        if (clock.elapsed() > 30000) w.TS_Dispcpy->B_Live->setChecked(false);  // a guard: never hang
    });
    watch.start();
    w.TS_Dispcpy->B_Live->setChecked(true);
    ASSERT_TRUE(waitUntil(40000, [&] { return !w.TS_Dispcpy->liveRunning(); }));
    watch.stop();
    EXPECT_FALSE(w.TS_Dispcpy->liveRunning());
    EXPECT_FALSE(w.TS_Dispcpy->B_Live->isChecked());
    EXPECT_GE(w.TS_Dispcpy->liveFrames(), 3);
    EXPECT_TRUE(status.startsWith(QStringLiteral("Live: "))) << status.toStdString();
    EXPECT_TRUE(rig.dialogs.log.isEmpty()) << rig.dialogs.log.join('\n').toStdString();
    EXPECT_EQ(w.TS_Dispcpy->picture(), w.TS_Dispcpy->lastCompleteFrame());
    ASSERT_FALSE(firstFrame.isNull());
    EXPECT_NE(firstFrame, w.TS_Dispcpy->lastCompleteFrame());  // the screen moved meanwhile
    EXPECT_TRUE(w.TS_Dispcpy->B_Dispcpy->isEnabled());
    EXPECT_FALSE(w.TS_Dispcpy->B_Abort->isEnabled());
}

}  // namespace
}  // namespace qal::test
