// Command-line jobs of the Recorder page: recorder list, recorder copy.
//
//   recorder list [--json]                    the recordings, "ROW  NAME" per line
//   recorder copy ROW|--all [--raw|--flac] [--skip-existing] [-o DIR] [--json]
//
// A FLAC copy is the decoded recording (the WAV's samples) encoded losslessly, with the
// recording's name as its title; it is written through QSaveFile like every other copy.

#include "app/cli_commands.h"
#include "app/cli_json.h"
#include "recorder/delta_codec.h"
#include "recorder/flac_file.h"
#include "recorder/recorder_items.h"
#include "recorder/recorder_operations.h"
#include "recorder/wav_header.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>

#include <optional>

namespace qal {

namespace {

const QString kRaw = QStringLiteral("raw");
const QString kFlac = QStringLiteral("flac");
const QString kAll = QStringLiteral("all");
const QString kSkipExisting = QStringLiteral("skip-existing");
const QString kOutput = QStringLiteral("o");

void addListOptions(QCommandLineParser& parser) {
    addJsonOption(parser,
                  QStringLiteral("The recordings as JSON: {\"recordings\": [{\"row\": 0, \"name\": \"…\"}, …]}."));
}

void addCopyOptions(QCommandLineParser& parser) {
    parser.addOption({kRaw, QStringLiteral("The device's data as received (.HEX), not decompressed.")});
    parser.addOption({kFlac, QStringLiteral("The decoded recording as FLAC (File<ROW>.FLAC), its name as the title.")});
    parser.addOption({kAll, QStringLiteral("Every recording of the list.")});
    parser.addOption({kSkipExisting, QStringLiteral("Leave a file that is already there and copy nothing into it.")});
    parser.addOption({{kOutput, QStringLiteral("output")},
                      QStringLiteral("The folder to write into (default: the current one)."),
                      QStringLiteral("DIR")});
    addJsonOption(parser, QStringLiteral("The result as a JSON object on standard output."));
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
    if (print && result.ok) {
        if (wantsJson(context.parser)) {
            QJsonArray rows;
            for (qsizetype row = 0; row < recorder.names.size(); ++row)
                rows.append(
                    QJsonObject{{QStringLiteral("row"), row}, {QStringLiteral("name"), recorder.names.at(row)}});
            printJson(context.out, QJsonObject{{QStringLiteral("recordings"), rows}});
        } else {
            context.out << "ROW  NAME\n";
            for (qsizetype row = 0; row < recorder.names.size(); ++row)
                context.out << QString::number(row).leftJustified(3) << "  " << recorder.names.at(row) << '\n';
        }
    }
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

struct CopyJob {
    CliContext& context;
    RecorderOperations& recorder;
    QByteArray& workStream;
    QString folder;
    bool flac = false;
    bool skipExisting = false;
    bool named = false;  // --all: each line starts with the file's name
    JobResult& json;
};

// Encodes the decoded recording in the work stream (a WAV file) as FLAC into `path`; false
// with the reason in `error`.
bool writeFlac(const CopyJob& job, const QString& path, const QString& title, QString* error) {
    const std::uint8_t format = job.recorder.RecordingFormat;
    const std::size_t frameBytes = 2 * sampleBytes(format);
    std::span<const std::uint8_t> pcm(reinterpret_cast<const std::uint8_t*>(job.workStream.constData()),
                                      static_cast<std::size_t>(job.workStream.size()));
    pcm = pcm.subspan(std::min(pcm.size(), kWavHeaderBytes));
    if (const std::size_t rest = pcm.size() % frameBytes; rest != 0) {
        job.context.err << QStringLiteral(
                               "%1: the last %2 bytes do not make a sample of both channels; FLAC leaves them out.")
                               .arg(QFileInfo(path).fileName())
                               .arg(rest)
                        << Qt::endl;
        pcm = pcm.first(pcm.size() - rest);
    }
    if (QString reason = writeFlacFile(path, pcm, format, title); !reason.isEmpty()) {
        *error = reason;
        return false;
    }
    const WavRate rate = wavRateFor(format);
    if (rate.bits_per_sample > 24)
        job.context.err << QStringLiteral(
                               "%1: %2-bit samples lie outside FLAC's streamable subset; players that "
                               "take only that subset may refuse the file.")
                               .arg(QFileInfo(path).fileName())
                               .arg(rate.bits_per_sample)
                        << Qt::endl;
    return true;
}

bool copyOne(CopyJob& job, std::uint32_t row) {
    CliContext& context = job.context;
    RecorderOperations& recorder = job.recorder;
    const bool asJson = wantsJson(context.parser);
    const QString file = job.flac ? QStringLiteral("File%1.FLAC").arg(row)
                                  : QString::fromStdString(recordingFileName(row, recorder.decompress()));
    const QString path = QDir(job.folder).filePath(file);
    QJsonObject entry{{QStringLiteral("row"), static_cast<qint64>(row)},
                      {QStringLiteral("file"), QFileInfo(path).absoluteFilePath()}};
    if (row < static_cast<std::uint32_t>(recorder.names.size()))
        entry.insert(QStringLiteral("name"), recorder.names.at(row));

    if (job.skipExisting && QFileInfo::exists(path)) {
        const QString line = QStringLiteral("%1: already there; not copied.").arg(file);
        if (asJson) {
            entry.insert(QStringLiteral("skipped"), true);
            job.json.addFile(entry);
        } else {
            context.out << line << Qt::endl;
        }
        return true;
    }

    // A FLAC copy is decoded into a WAV file of a folder of its own first; only the FLAC
    // file reaches the target folder.
    std::optional<QTemporaryDir> scratch;
    if (job.flac) {
        scratch.emplace();
        if (!scratch->isValid()) {
            context.err
                << QStringLiteral("%1: no temporary folder for the decoded copy. %2").arg(file, scratch->errorString())
                << Qt::endl;
            return false;
        }
    }
    int percent = 0;  // a copy starts at nothing copied
    QString rate;
    auto show = [&] {
        if (!context.terminal) return;  // no text is built that nobody sees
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
    OperationOutcome outcome = recorder.copyRecording(row, scratch ? scratch->path() : job.folder);
    QObject::disconnect(busy);
    QObject::disconnect(progress);
    QObject::disconnect(caption);
    context.endProgress();
    if (outcome.ok && job.flac) {
        QString error;
        if (!writeFlac(job, path, recorder.names.value(static_cast<qsizetype>(row)), &error))
            outcome = {false, state::kFileError, error};
    }
    const QString line = job.named ? file + QStringLiteral(": ") + outcome.text : outcome.text;
    if (outcome.ok) {
        if (asJson) {
            QFile written(path);
            entry.insert(QStringLiteral("skipped"), false);
            if (written.open(QIODevice::ReadOnly)) {
                const QJsonObject facts = writtenFile(path, written.readAll());
                entry.insert(QStringLiteral("bytes"), facts.value(QStringLiteral("bytes")));
                entry.insert(QStringLiteral("sha256"), facts.value(QStringLiteral("sha256")));
            }
            job.json.addFile(entry);
        } else {
            context.out << line << Qt::endl;
        }
        return true;
    }
    if (job.named || !shownByLink(outcome.text)) context.err << line << Qt::endl;
    if (asJson) {
        entry.insert(QStringLiteral("error"), outcome.text);
        job.json.addFile(entry);
    }
    return false;
}

int runCopy(CliContext& context) {
    JobResult json(context.command.name);
    const bool asJson = wantsJson(context.parser);
    auto done = [&](int code) { return asJson ? json.print(context.out, code) : code; };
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
    const bool raw = context.parser.isSet(kRaw);
    const bool flac = context.parser.isSet(kFlac);
    if (raw && flac) return context.usage(QStringLiteral("--raw or --flac, not both"));
    const QString folder = context.parser.isSet(kOutput) ? context.parser.value(kOutput) : QDir::currentPath();
    if (!QFileInfo(folder).isDir()) {
        context.err << QStringLiteral("No such folder: %1").arg(QDir::toNativeSeparators(folder)) << Qt::endl;
        return done(kExitFailed);
    }

    RecorderJob recorderJob(context);
    if (!recorderJob.session.open()) return done(kExitFailed);
    RecorderOperations recorder(recorderJob.session.link(), recorderJob.workStream);
    recorder.decompress = [raw] { return !raw; };
    CopyJob job{context, recorder, recorderJob.workStream, folder, flac, context.parser.isSet(kSkipExisting),
                all,     json};

    // The list gives the names (a FLAC file's title, the JSON's names) and, for --all, the rows.
    if (all || flac || wantsJson(context.parser))
        if (const int listed = listRows(context, recorder, false); listed != kExitOk) return done(listed);
    if (!all) return done(copyOne(job, row) ? kExitOk : kExitFailed);

    bool everyOne = true;
    const auto rows = static_cast<std::uint32_t>(recorder.names.size());
    for (std::uint32_t r = 0; r < rows; ++r) {
        context.setProgressStage(QStringLiteral("recording %1 of %2").arg(r + 1).arg(rows));
        everyOne = copyOne(job, r) && everyOne;
    }
    context.setProgressStage({});
    return done(everyOne ? kExitOk : kExitFailed);
}

}  // namespace

const CliCommand kRecorderListCommand{"recorder list",
                                      "recorder list [--json]",
                                      "list the recordings: a \"ROW  NAME\" header, then one row per line",
                                      "qal-pocket recorder list",
                                      addListOptions,
                                      runList};

const CliCommand kRecorderCopyCommand{
    "recorder copy",
    "recorder copy ROW|--all [--raw] [-o DIR] [--flac] [--skip-existing] [--json]",
    "copy one recording (or all) into File<ROW>.WAV, File<ROW>.HEX with --raw, File<ROW>.FLAC with --flac",
    "qal-pocket recorder copy 0 --flac -o ~/recordings",
    addCopyOptions,
    runCopy};

}  // namespace qal
