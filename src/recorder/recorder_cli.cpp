// Command-line jobs of the Recorder page: recorder list, recorder copy.

#include "app/cli_commands.h"
#include "recorder/recorder_items.h"
#include "recorder/recorder_operations.h"

#include <QDir>

namespace qal {

namespace {

const QString kRaw = QStringLiteral("raw");
const QString kAll = QStringLiteral("all");
const QString kOutput = QStringLiteral("o");

void addCopyOptions(QCommandLineParser& parser) {
    parser.addOption({kRaw, QStringLiteral("The device's data as received (.HEX), not decompressed.")});
    parser.addOption({kAll, QStringLiteral("Every recording of the list.")});
    parser.addOption({{kOutput, QStringLiteral("output")}, QStringLiteral("The folder to write into (default: the current one)."),
                      QStringLiteral("DIR")});
}

// A recorder job over the session's link: the link decodes recorder items throughout.
struct RecorderJob {
    explicit RecorderJob(CliContext& context) : session(context.address, context.err) {
        session.link().setRecorderRouting([] { return true; });
    }
    CliSession session;
    QByteArray workStream;
};

int listRows(CliContext& context, RecorderOperations& recorder, bool print) {
    const OperationOutcome result = recorder.listRecordings();
    if (print)
        for (const QString& name : recorder.names) context.out << name << '\n';
    context.out.flush();
    if (!result.ok) {
        if (!shownByLink(result.text)) context.err << result.text << Qt::endl;
        return kExitFailed;
    }
    return kExitOk;
}

int runList(CliContext& context) {
    if (!context.arguments.isEmpty()) return context.usage(QStringLiteral("takes no arguments"));
    RecorderJob job(context);
    if (!job.session.open()) return kExitFailed;
    RecorderOperations recorder(job.session.link(), job.workStream);
    return listRows(context, recorder, true);
}

bool copyOne(CliContext& context, RecorderOperations& recorder, std::uint32_t row, const QString& folder,
             bool named) {
    const QString file = QString::fromStdString(recordingFileName(row, recorder.decompress()));
    int percent = 0;  // a copy starts at nothing copied
    QString rate;
    auto show = [&] {
        context.progress(QStringLiteral("%1: %2 %").arg(file).arg(percent, 3) +
                         (rate.isEmpty() ? QString() : QStringLiteral("  ") + rate));
    };
    bool started = false;  // before the request goes out the bar is full: that is no copy's progress
    const auto busy = QObject::connect(&recorder, &Operation::busyChanged, [&](bool on) { started = started || on; });
    const auto progress = QObject::connect(&recorder, &Operation::progressChanged, [&](int value, int) {
        if (!started) return;
        percent = value;
        show();
    });
    const auto caption = QObject::connect(&recorder, &Operation::captionChanged, [&](const QString& text) {
        rate = text;
        show();
    });
    const OperationOutcome outcome = recorder.copyRecording(row, folder);
    QObject::disconnect(busy);
    QObject::disconnect(progress);
    QObject::disconnect(caption);
    context.endProgress();
    const QString line = named ? file + QStringLiteral(": ") + outcome.text : outcome.text;
    if (outcome.ok) {
        context.out << line << Qt::endl;
        return true;
    }
    if (named || !shownByLink(outcome.text)) context.err << line << Qt::endl;
    return false;
}

int runCopy(CliContext& context) {
    const bool all = context.parser.isSet(kAll);
    const QStringList& args = context.arguments;
    std::uint32_t row = 0;
    if (all) {
        if (!args.isEmpty()) return context.usage(QStringLiteral("--all takes no row"));
    } else {
        if (args.size() != 1) return context.usage(QStringLiteral("needs one row number (or --all)"));
        bool ok = false;
        row = args.at(0).toUInt(&ok, 10);
        if (!ok) return context.usage(QStringLiteral("not a row number: %1").arg(args.at(0)));
    }
    const QString folder =
        context.parser.isSet(kOutput) ? context.parser.value(kOutput) : QDir::currentPath();
    if (!QFileInfo(folder).isDir()) {
        context.err << QStringLiteral("No such folder: %1").arg(QDir::toNativeSeparators(folder)) << Qt::endl;
        return kExitFailed;
    }

    RecorderJob job(context);
    if (!job.session.open()) return kExitFailed;
    RecorderOperations recorder(job.session.link(), job.workStream);
    const bool raw = context.parser.isSet(kRaw);
    recorder.decompress = [raw] { return !raw; };

    if (!all) return copyOne(context, recorder, row, folder, false) ? kExitOk : kExitFailed;

    if (const int listed = listRows(context, recorder, false); listed != kExitOk) return listed;
    bool everyOne = true;
    const auto rows = static_cast<std::uint32_t>(recorder.names.size());
    for (std::uint32_t r = 0; r < rows; ++r) {
        context.setProgressStage(QStringLiteral("recording %1 of %2").arg(r + 1).arg(rows));
        everyOne = copyOne(context, recorder, r, folder, true) && everyOne;
    }
    context.setProgressStage({});
    return everyOne ? kExitOk : kExitFailed;
}

}  // namespace

const CliCommand kRecorderListCommand{
    "recorder list", "recorder list", "list the recordings, one name per line", "qal-pocket recorder list",
    nullptr, runList};

const CliCommand kRecorderCopyCommand{
    "recorder copy", "recorder copy ROW|--all [--raw] [-o DIR]",
    "copy one recording (or all) into File<ROW>.WAV, or File<ROW>.HEX with --raw",
    "qal-pocket recorder copy 0 -o ~/recordings", addCopyOptions, runCopy};

}  // namespace qal
