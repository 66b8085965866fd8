// SPDX-License-Identifier: GPL-3.0-or-later
// Command-line job of the Display Copy page: screen.
//
//   qal-pocket screen [--area X,Y,W,H | --preset full-vga|full-wvga|diagram-vga|diagram-wvga]
//                     [--frame-colour #RRGGBB] [-o FILE | -o - | --watch -o FILE |
//                     --count N -o PATTERN] [--interval MS]
//
// Copies the area into a picture framed by 5 pixels of the frame colour and writes the
// framed area (W + 10 by H + 10 pixels) as BMP or PNG, by the file's extension. Only a
// complete scan writes a file; every file goes through QSaveFile, so a reader never sees a
// half-written one.
//
// -o - writes the PNG to standard output and nothing else there. --watch scans again and
// again and rewrites FILE after each complete frame until SIGINT or SIGTERM: the scan under
// way is cancelled, FILE keeps the last complete frame and the exit code is 0 (1 when the
// device stops answering, with the scan's own text). --count N writes N frames into a
// numbered series, PATTERN holding one %d, %Nd or %0Nd field, counted from 1. --interval is
// the pause after each frame of a series (default 500 ms).

#include "app/cli_commands.h"
#include "app/cli_json.h"
#include "display/picture_file.h"
#include "display/pixel_codec.h"
#include "display/scan_area.h"
#include "display/scan_operation.h"

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <variant>

namespace qal {

namespace {

// The texts of this file in the language chosen (app/language.h).
struct DisplayCli {
    Q_DECLARE_TR_FUNCTIONS(DisplayCli)
};

const QString kAreaOption = QStringLiteral("area");
const QString kPresetOption = QStringLiteral("preset");
const QString kFrameColourOption = QStringLiteral("frame-colour");
const QString kOutputOption = QStringLiteral("output");
const QString kWatchOption = QStringLiteral("watch");
const QString kCountOption = QStringLiteral("count");
const QString kIntervalOption = QStringLiteral("interval");
const QString kStandardOutput = QStringLiteral("-");
constexpr int kDefaultInterval_ms = 500;
constexpr int kMaximumInterval_ms = 3600 * 1000;
constexpr int kMaximumCount = 999999999;

void addScreenOptions(CliOptions& options) {
    options.addOptions({
        {kAreaOption, DisplayCli::tr("The area to copy, X,Y,W,H in device pixels."), QStringLiteral("X,Y,W,H")},
        {kPresetOption, DisplayCli::tr("full-vga, full-wvga (default), diagram-vga or diagram-wvga."),
         QStringLiteral("PRESET")},
        {kFrameColourOption, DisplayCli::tr("The colour of the 5-pixel frame (default #000000)."),
         QStringLiteral("#RRGGBB")},
        {{QStringLiteral("o"), kOutputOption},
         DisplayCli::tr("The picture file, .png or .bmp (default qal-screen-<date>-<time>.png); - writes the PNG to "
                        "standard output. With --count, a pattern with one number field such as shot-%03d.png."),
         QStringLiteral("FILE")},
        {kWatchOption, DisplayCli::tr("Scan again and again, rewriting FILE after each complete frame, until "
                                      "interrupted (Ctrl-C keeps the last complete frame; exit 0).")},
        {kCountOption, DisplayCli::tr("Write N frames into the numbered files of PATTERN, counted from 1."),
         QStringLiteral("N")},
        {kIntervalOption, DisplayCli::tr("With --watch or --count: the pause after each frame in ms (default 500)."),
         QStringLiteral("MS")},
    });
    addJsonOption(options,
                  DisplayCli::tr("The files written (path, bytes, SHA-256) as a JSON object on standard output."));
}

std::optional<ScanPreset> presetNamed(const QString& name) {
    if (name == QLatin1String("full-vga")) return ScanPreset::FullVga;
    if (name == QLatin1String("full-wvga")) return ScanPreset::FullWvga;
    if (name == QLatin1String("diagram-vga")) return ScanPreset::DiagramVga;
    if (name == QLatin1String("diagram-wvga")) return ScanPreset::DiagramWvga;
    return std::nullopt;
}

// "X,Y,W,H" inside the 800 x 480 screen, with at least one column and three rows (fewer rows
// make column replies as short as status replies).
std::optional<ScanArea> parseArea(const QString& text, QString* problem) {
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{1,5})\\s*,\\s*(\\d{1,5})\\s*,\\s*(\\d{1,5})\\s*,\\s*(\\d{1,5})\\s*$"));
    const auto match = form.match(text);
    if (!match.hasMatch()) {
        *problem = DisplayCli::tr("--area takes four numbers X,Y,W,H, not \"%1\"").arg(text);
        return std::nullopt;
    }
    const ScanArea area{match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                        match.captured(4).toInt()};
    const bool inRanges = area.m_x <= areaFieldRange(AreaField::X).m_maximum &&
                          area.m_y <= areaFieldRange(AreaField::Y).m_maximum &&
                          area.m_x + area.m_width <= kWvgaScreenWidth && area.m_y + area.m_height <= kScreenHeight;
    if (!inRanges) {
        *problem = DisplayCli::tr("--area %1 does not fit the %2 x %3 screen")
                       .arg(text)
                       .arg(kWvgaScreenWidth)
                       .arg(kScreenHeight);
        return std::nullopt;
    }
    switch (findScanAreaProblem(area)) {
    case ScanAreaProblem::None: return area;
    case ScanAreaProblem::NoColumns: *problem = DisplayCli::tr("--area needs a width of at least 1"); break;
    case ScanAreaProblem::TooFewRows:
        *problem = DisplayCli::tr("--area needs a height of at least %1").arg(kMinimumScanRows);
        break;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> parseColour(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^#([0-9A-Fa-f]{6})$"));
    const auto match = form.match(text);
    if (!match.hasMatch()) return std::nullopt;
    return kRgb32Opaque | match.captured(1).toUInt(nullptr, 16);
}

QString defaultFileName() {
    return QDateTime::currentDateTime().toString(QStringLiteral("'qal-screen-'yyyyMMdd'-'HHmmss'.png'"));
}

// SIGINT and SIGTERM during --watch: the handler only raises the flag; a timer on the event
// loop (which runs while the scan awaits the device) sees it and cancels the scan under way.
std::atomic<bool> g_interrupted{false};

void onInterrupt(int) { g_interrupted.store(true); }

class InterruptGuard {
public:
    InterruptGuard() {
        g_interrupted.store(false);
        m_previousInt = std::signal(SIGINT, onInterrupt);
        m_previousTerm = std::signal(SIGTERM, onInterrupt);
    }
    ~InterruptGuard() {
        std::signal(SIGINT, m_previousInt);
        std::signal(SIGTERM, m_previousTerm);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    void (*m_previousInt)(int) = SIG_DFL;
    void (*m_previousTerm)(int) = SIG_DFL;
};

struct ScreenJob {
    ScanArea area;
    std::uint32_t frameColour = kRgb32Black;
    QString output;  // a file, "-" or a pattern
    bool watch = false;
    int count = 0;  // 0: a single frame (or --watch)
    int interval_ms = kDefaultInterval_ms;
};

std::optional<int> parseCount(const QString& text, int minimum, int maximum) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < minimum || value > maximum) return std::nullopt;
    return value;
}

// The options into a job; a usage error's exit code otherwise.
std::variant<ScreenJob, int> readScreenJob(CliContext& context) {
    const QCommandLineParser& parser = context.parser;
    if (!context.arguments.isEmpty()) return context.usage(DisplayCli::tr("takes no arguments"));
    if (parser.isSet(kAreaOption) && parser.isSet(kPresetOption))
        return context.usage(DisplayCli::tr("give either --area or --preset, not both"));

    ScreenJob job;
    if (parser.isSet(kPresetOption)) {
        const auto preset = presetNamed(parser.value(kPresetOption));
        if (!preset)
            return context.usage(DisplayCli::tr("--preset is full-vga, full-wvga, diagram-vga or diagram-wvga"));
        job.area = applyScanPreset(job.area, *preset);
    } else if (parser.isSet(kAreaOption)) {
        QString problem;
        const auto parsed = parseArea(parser.value(kAreaOption), &problem);
        if (!parsed) return context.usage(problem);
        job.area = *parsed;
    }

    if (parser.isSet(kFrameColourOption)) {
        const auto colour = parseColour(parser.value(kFrameColourOption));
        if (!colour) return context.usage(DisplayCli::tr("--frame-colour takes a colour #RRGGBB"));
        job.frameColour = *colour;
    }

    job.watch = parser.isSet(kWatchOption);
    if (job.watch && parser.isSet(kCountOption))
        return context.usage(DisplayCli::tr("give either --watch or --count, not both"));
    if (parser.isSet(kCountOption)) {
        const auto count = parseCount(parser.value(kCountOption), 1, kMaximumCount);
        if (!count) return context.usage(DisplayCli::tr("--count takes a number of frames from 1"));
        job.count = *count;
    }
    if (parser.isSet(kIntervalOption)) {
        if (!job.watch && job.count == 0)
            return context.usage(DisplayCli::tr("--interval goes with --watch or --count"));
        const auto interval = parseCount(parser.value(kIntervalOption), 0, kMaximumInterval_ms);
        if (!interval)
            return context.usage(DisplayCli::tr("--interval takes milliseconds from 0 to %1").arg(kMaximumInterval_ms));
        job.interval_ms = *interval;
    }

    if ((job.watch || job.count > 0) && !parser.isSet(kOutputOption))
        return context.usage(job.watch ? DisplayCli::tr("--watch needs -o FILE")
                                       : DisplayCli::tr("--count needs -o PATTERN"));
    job.output = parser.isSet(kOutputOption) ? parser.value(kOutputOption) : defaultFileName();
    if (job.output == kStandardOutput) {
        if (job.watch || job.count > 0)
            return context.usage(DisplayCli::tr("-o - writes one picture; --watch and --count need files"));
        if (wantsJson(parser))
            return context.usage(DisplayCli::tr("-o - writes the PNG to standard output; --json needs a file"));
        if (const QString problem = binaryOutputProblem(context); !problem.isEmpty()) return context.usage(problem);
        return job;
    }
    QString nameToCheck = job.output;
    if (job.count > 0) {
        QString problem;
        if (!isNumberedFilePattern(job.output, &problem)) return context.usage(problem);
        nameToCheck = numberedFileName(job.output, 1);
    }
    if (!pictureFormatFor(nameToCheck))
        return context.usage(DisplayCli::tr("the file name must end in .png or .bmp: %1").arg(job.output));
    return job;
}

// The PNG on standard output, with nothing else there.
bool writeToStandardOutput(const QByteArray& png, QTextStream& err) {
    QFile out;
    if (png.isEmpty() || !out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        out.write(png) != png.size()) {
        err << DisplayCli::tr("Cannot write the PNG to standard output: %1")
                   .arg(png.isEmpty() ? DisplayCli::tr("the PNG could not be encoded") : out.errorString())
            << Qt::endl;
        return false;
    }
    std::fflush(stdout);
    return true;
}

// The pause after a frame of a series: `interval_ms`, or less when an interrupt comes
// (looked at every 50 ms) and `interruptible`.
QCoro::Task<> pauseUnlessInterrupted(int interval_ms, bool interruptible) {
    constexpr int kLook_ms = 50;
    QElapsedTimer clock;
    clock.start();
    while (!(interruptible && g_interrupted.load())) {
        const qint64 left = interval_ms - clock.elapsed();
        if (left <= 0) break;
        co_await QCoro::sleepFor(std::chrono::milliseconds(std::min<qint64>(left, kLook_ms)));
    }
}

QCoro::Task<int> runScreen(CliContext& context) {
    const auto read = readScreenJob(context);
    if (const int* code = std::get_if<int>(&read)) co_return *code;
    const ScreenJob& job = std::get<ScreenJob>(read);
    const ScanArea area = job.area;
    const bool toStandardOutput = job.output == kStandardOutput;
    const bool series = job.watch || job.count > 0;
    const bool json = wantsJson(context.parser);
    JobResult& jsonResult = *context.result;
    auto failed = [&] { return json ? jsonResult.finish(kExitFailed) : kExitFailed; };

    CliSession session(context.address, context.err);
    DeviceLink& link = session.link();
    if (!co_await session.open()) co_return failed();

    std::optional<InterruptGuard> interrupts;
    if (job.watch) interrupts.emplace();
    bool scanning = false;
    QTimer interruptWatch;
    interruptWatch.setInterval(50);
    QObject::connect(&interruptWatch, &QTimer::timeout, [&] {
        // Between two passes of the scan no exchange runs: the next tick cancels the pass after.
        if (g_interrupted.load() && scanning && link.exchangeRunning()) cancelScan(link);
    });
    if (job.watch) interruptWatch.start();

    ScanPicture picture;
    const PictureSize framed = imageControlSize(area);
    const std::vector<std::uint32_t>& pixels = picture.pixels();
    const ConstPictureView view{pixels, static_cast<std::size_t>(kPictureWidth),
                                static_cast<std::size_t>(kPictureHeight), static_cast<std::size_t>(kPictureWidth)};
    int frame = 0;
    const int frames = job.watch ? 0 : std::max(job.count, 1);  // 0: until interrupted
    while (frames == 0 || frame < frames) {
        fillPictureFrame(picture.view(), framed, job.frameColour);
        ScanOperation scan(
            link, [area] { return area; }, [&picture] { return picture.view(); });
        QObject::connect(&scan, &Operation::progressChanged, [&](int percent, int) {
            if (!context.terminal) return;  // no text is built that nobody sees
            const QString columns =
                DisplayCli::tr("Column: %1 of %2 (%3 %)").arg(scan.columnLabel()).arg(area.m_width).arg(percent);
            context.progress(series ? DisplayCli::tr("Frame %1: %2").arg(frame + 1).arg(columns) : columns);
        });
        if (job.watch && g_interrupted.load()) break;
        scanning = true;
        const OperationOutcome result = co_await scan.run();
        scanning = false;
        // --watch rewrites one progress line frame after frame; it ends when the watch does.
        if (!job.watch) context.endProgress();
        if (job.watch && g_interrupted.load()) break;
        if (!result.ok) {
            context.clearProgress();
            // A connection that went away has had its message from the session; a failure
            // that closed the connection before the scan (no connection) too.
            if ((link.CB_WLAN() || result.kind == EndKind::Timeout) && !connectionGone(result.kind))
                context.fail(failureOf(result.kind), result.text);
            co_return failed();
        }

        ++frame;
        if (toStandardOutput)
            co_return writeToStandardOutput(
                encodePng(view, static_cast<std::size_t>(framed.m_width), static_cast<std::size_t>(framed.m_height)),
                context.err)
                ? kExitOk
                : kExitFailed;
        const QString path = job.count > 0 ? numberedFileName(job.output, frame) : job.output;
        QString error;
        if (!savePictureFile(path, *pictureFormatFor(path), view, static_cast<std::size_t>(framed.m_width),
                             static_cast<std::size_t>(framed.m_height), &error)) {
            context.fail(EndKind::FileError, error);
            co_return failed();
        }
        if (json) {
            QFile written(path);
            if (job.watch) jsonResult.clearFiles();  // the file holds the last frame only
            jsonResult.addFile(writtenFile(path, written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray()));
        }
        if (!series) {
            if (json) co_return jsonResult.finish(kExitOk, result.text);
            context.out << result.text << Qt::endl << path << Qt::endl;
            co_return kExitOk;
        }
        if (job.count > 0 && !json) context.out << path << Qt::endl;
        if (frames != 0 && frame >= frames) break;
        // The pause before the next frame; an interrupt ends it at once.
        co_await pauseUnlessInterrupted(job.interval_ms, job.watch);
        if (job.watch && g_interrupted.load()) break;
    }
    if (job.watch) {
        context.endProgress();
        if (frame == 0) {
            context.fail(
                EndKind::Cancelled,
                DisplayCli::tr("Interrupted before the first complete frame: %1 was not written").arg(job.output));
            co_return failed();
        }
        if (!json)
            context.out << DisplayCli::tr("%1 frames written, the last one kept in").arg(frame) << Qt::endl
                        << job.output << Qt::endl;
    }
    if (json) {
        jsonResult.fields().insert(QStringLiteral("frames"), frame);
        co_return jsonResult.finish(kExitOk);
    }
    co_return kExitOk;
}

}  // namespace

const CliCommand kScreenCommand{
    "screen",
    "screen [--area X,Y,W,H | --preset full-vga|full-wvga|diagram-vga|diagram-wvga] [--frame-colour #RRGGBB] "
    "[-o FILE|- | --watch -o FILE | --count N -o PATTERN] [--interval MS] [--json]",
    QT_TRANSLATE_NOOP(
        "CliCommand",
        "copy the device's screen into a PNG or BMP file (default qal-screen-<date>-<time>.png), to standard output, "
        "again and again (--watch) or as a numbered series (--count)"),
    "qal-pocket screen --preset diagram-wvga -o diagram.png",
    addScreenOptions,
    runScreen};

}  // namespace qal
