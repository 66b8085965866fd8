// SPDX-License-Identifier: GPL-3.0-or-later
// Command-line jobs of the Recorder page: recorder list, recorder copy.
//
//   recorder list [--json]                    the recordings, "ROW  NAME" per line
//   recorder copy ROW|--all [--raw|--flac] [--name PATTERN] [--force|--skip-existing] [-o DIR] [--json]
//
// A copy never replaces a file that is there: without --force it is refused (exit 1), with
// --skip-existing it is kept and said so. The recording is copied into a scratch folder beside
// its target first and only then moved to its name, so a failed copy leaves nothing behind.
// --name PATTERN names the files: {row}, {name} (the recording's name, made safe for a file
// name) and {date} (the day of the copy, YYYY-MM-DD); the extension follows. Default File{row}.
//
// A FLAC copy is the decoded recording (the WAV's samples) encoded losslessly, with the
// recording's name as its title; it is written through QSaveFile like every other copy.

#include "app/cli_commands.h"
#include "app/cli_json.h"
#include "app/cli_text.h"
#include "recorder/copy_names.h"
#include "recorder/delta_codec.h"
#include "recorder/recorder_items.h"
#include "recorder/recorder_operations.h"
#include "recorder/wav_header.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QJsonArray>
#include <QRegularExpression>

#include <qcoro/qcorotask.h>

#include <optional>
#include <system_error>

namespace qal {

namespace {

// The texts of this file in the language chosen (app/language.h).
struct RecorderCli {
    Q_DECLARE_TR_FUNCTIONS(RecorderCli)
};

const QString kRaw = QStringLiteral("raw");
const QString kFlac = QStringLiteral("flac");
const QString kAll = QStringLiteral("all");
const QString kSkipExisting = QStringLiteral("skip-existing");
const QString kForce = QStringLiteral("force");
const QString kName = QStringLiteral("name");
const QString kDefaultPattern = QStringLiteral("File{row}");
const QString kOutput = QStringLiteral("o");

void addListOptions(CliOptions& options) {
    addJsonOption(options,
                  RecorderCli::tr("The recordings as JSON: {\"recordings\": [{\"row\": 0, \"name\": \"…\"}, …]}."));
}

void addCopyOptions(CliOptions& options) {
    options.addOption({kRaw, RecorderCli::tr("The device's data as received (.HEX), not decompressed.")});
    options.addOption(
        {kFlac, RecorderCli::tr("The decoded recording as FLAC (File<ROW>.FLAC), its name as the title.")});
    options.addOption({kAll, RecorderCli::tr("Every recording of the list.")});
    options.addOption(
        {kSkipExisting, RecorderCli::tr("Keep a file that is already there (said so) and copy nothing into it.")});
    options.addOption(
        {kForce, RecorderCli::tr("Replace a file that is already there (without it, such a copy is refused).")});
    options.addOption({kName,
                       RecorderCli::tr("The files' names without extension: {row}, {name} (the recording's name, made "
                                       "safe for a file name) and {date} (today, YYYY-MM-DD); default File{row}."),
                       QStringLiteral("PATTERN")});
    options.addOption({{kOutput, QStringLiteral("output")},
                       RecorderCli::tr("The folder to write into (default: the current one)."),
                       QStringLiteral("DIR")});
    addJsonOption(options, RecorderCli::tr("The result as a JSON object on standard output."));
}

// A recorder job over the session's link: the link decodes recorder items throughout.
struct RecorderJob {
    explicit RecorderJob(CliContext& context) : session(context.address, context.err) {
        session.link().setRecorderRouting([] { return true; });
    }
    CliSession session;
    QByteArray workStream;
};

// Prints the list the job got ("ROW  NAME" lines, or JSON).
void printRows(CliContext& context, const RecorderOperations& recorder) {
    if (wantsJson(context.parser)) {
        QJsonArray rows;
        for (qsizetype row = 0; row < recorder.names.size(); ++row)
            rows.append(QJsonObject{{QStringLiteral("row"), row}, {QStringLiteral("name"), recorder.names.at(row)}});
        context.result->fields().insert(QStringLiteral("recordings"), rows);
    } else {
        context.out << "ROW  NAME\n";
        for (qsizetype row = 0; row < recorder.names.size(); ++row)
            context.out << QString::number(row).leftJustified(3) << "  " << shownText(recorder.names.at(row)) << '\n';
    }
}

// How a list ended, for the exit code; its message when the link has not shown one.
int listEnd(CliContext& context, const OperationOutcome& result) {
    context.out.flush();
    if (!result.ok) {
        if (!connectionGone(result.kind)) context.err << result.text << Qt::endl;
        context.failed(failureOf(result.kind), result.text);
        return kExitFailed;
    }
    return kExitOk;
}

QCoro::Task<int> listRows(CliContext& context, RecorderOperations& recorder, bool print) {
    const OperationOutcome result = co_await recorder.listRecordings();
    if (print && result.ok) printRows(context, recorder);
    co_return listEnd(context, result);
}

QCoro::Task<int> runList(CliContext& context) {
    if (!context.arguments.isEmpty()) co_return context.usage(RecorderCli::tr("takes no arguments"));
    RecorderJob job(context);
    if (!co_await job.session.open()) co_return kExitFailed;
    RecorderOperations recorder(job.session.link(), job.workStream);
    co_return co_await listRows(context, recorder, true);
}

struct CopyJob {
    CliContext& context;
    RecorderOperations& recorder;
    QByteArray& workStream;
    QString folder;
    bool flac = false;
    bool skipExisting = false;
    bool force = false;
    bool named = false;  // --all: each line starts with the file's name
    JobResult& json;
    QString pattern;  // --name
    QString date;     // {date}
};

// Says that a FLAC file of 32-bit samples lies outside the streamable subset.
void noteFlacSubset(const CopyJob& job, const QString& path) {
    const WavRate rate = wavRateFor(job.recorder.RecordingFormat);
    if (rate.bits_per_sample > 24)
        job.context.err << RecorderCli::tr(
                               "%1: %2-bit samples lie outside FLAC's streamable subset; players that "
                               "take only that subset may refuse the file.")
                               .arg(QFileInfo(path).fileName())
                               .arg(rate.bits_per_sample)
                        << Qt::endl;
}

// What one copy goes into: its file, its line and its JSON entry.
struct CopyTarget {
    QString file;  // the file's name
    QString path;
    QJsonObject entry;
};

}  // namespace

QString fileNameSafe(const QString& name) {
    QString safe;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool control = u < 0x20 || (u >= 0x7F && u <= 0x9F);
        safe += control || QStringLiteral("/\\:*?\"<>|").contains(c) ? QLatin1Char('_') : c;
    }
    safe = safe.trimmed();
    while (safe.endsWith(QLatin1Char('.'))) safe.chop(1);  // "." and ".." too
    if (safe.startsWith(QLatin1Char('.'))) safe[0] = QLatin1Char('_');
    return safe.isEmpty() ? QStringLiteral("_") : safe;
}

std::optional<QString> checkNamePattern(const QString& pattern) {
    if (pattern.isEmpty()) return RecorderCli::tr("--name: no pattern given");
    if (pattern.contains(QLatin1Char('/')) || pattern.contains(QLatin1Char('\\')))
        return RecorderCli::tr("--name names a file, not a folder (-o DIR gives the folder): %1").arg(pattern);
    static const QRegularExpression field(QStringLiteral("\\{([^}]*)\\}"));
    for (const auto& match : field.globalMatch(pattern)) {
        const QString name = match.captured(1);
        if (name != QLatin1String("row") && name != QLatin1String("name") && name != QLatin1String("date"))
            return RecorderCli::tr("--name: unknown field {%1} (the fields are {row}, {name} and {date})").arg(name);
    }
    return std::nullopt;
}

QString expandNamePattern(const QString& pattern, std::uint32_t row, const QString& name, const QString& date) {
    QString text = pattern;
    text.replace(QStringLiteral("{row}"), QString::number(row))
        .replace(QStringLiteral("{date}"), date)
        .replace(QStringLiteral("{name}"), fileNameSafe(name));
    return text;
}

namespace {

CopyTarget copyTarget(const CopyJob& job, std::uint32_t row) {
    CopyTarget target;
    const QString extension = job.flac                    ? QStringLiteral(".FLAC")
                              : job.recorder.decompress() ? QStringLiteral(".WAV")
                                                          : QStringLiteral(".HEX");
    target.file = expandNamePattern(job.pattern, row, job.recorder.names.value(static_cast<qsizetype>(row)), job.date) +
                  extension;
    target.path = QDir(job.folder).filePath(target.file);
    target.entry.insert(QStringLiteral("row"), static_cast<qint64>(row));
    target.entry.insert(QStringLiteral("file"), QFileInfo(target.path).absoluteFilePath());
    if (row < static_cast<std::uint32_t>(job.recorder.names.size()))
        target.entry.insert(QStringLiteral("name"), job.recorder.names.at(row));
    return target;
}

// A file that is already there with --skip-existing: kept, and said so.
void reportSkipped(CopyJob& job, CopyTarget& target, std::uint32_t row) {
    if (wantsJson(job.context.parser)) {
        target.entry.insert(QStringLiteral("skipped"), true);
        job.json.addFile(target.entry);
    } else {
        job.context.out << RecorderCli::tr("%1: already there, kept; recording %2 was not copied (--skip-existing).")
                               .arg(target.file)
                               .arg(row)
                        << Qt::endl;
    }
}

// A file that is already there without --force or --skip-existing: nothing is replaced.
void reportExisting(CopyJob& job, CopyTarget& target, std::uint32_t row) {
    const QString text = RecorderCli::tr("%1: already there; recording %2 was not copied.").arg(target.file).arg(row);
    const QString why =
        RecorderCli::tr("--force replaces the file, --skip-existing keeps it, --name chooses other names.");
    job.context.fail(EndKind::FileError, text, why);
    target.entry.insert(QStringLiteral("skipped"), false);
    target.entry.insert(QStringLiteral("error"), text);
    job.json.addFile(target.entry);
}

// The copy's progress line on a terminal: "File0.WAV:  42 %  Compression Rate: 0.633". It
// starts with the copy's first request (before it the bar is full: that is no copy's
// progress) and draws only when its text changes, at most as often as the terminal redraws.
class CopyProgress {
public:
    CopyProgress(CliContext& context, RecorderOperations& recorder, const QString& file)
        : m_context(context), m_file(file) {
        m_connections[0] =
            QObject::connect(&recorder, &Operation::busyChanged, [this](bool on) { m_started = m_started || on; });
        m_connections[1] = QObject::connect(&recorder, &Operation::progressChanged, [this](int value, int) {
            if (!m_started || value == m_percent) return;
            m_percent = value;
            show();
        });
        m_connections[2] = QObject::connect(&recorder, &Operation::captionChanged, [this](const QString& text) {
            if (text == m_rate) return;
            m_rate = text;
            show();
        });
    }
    ~CopyProgress() {
        for (const auto& connection : m_connections) QObject::disconnect(connection);
    }
    CopyProgress(const CopyProgress&) = delete;
    CopyProgress& operator=(const CopyProgress&) = delete;

private:
    void show() {
        if (!m_context.terminal) return;  // no text is built that nobody sees
        m_context.progress(QStringLiteral("%1: %2 %").arg(m_file).arg(m_percent, 3) +
                           (m_rate.isEmpty() ? QString() : QStringLiteral("  ") + m_rate));
    }

    CliContext& m_context;
    QString m_file;
    int m_percent = 0;  // a copy starts at nothing copied
    QString m_rate;
    bool m_started = false;
    QMetaObject::Connection m_connections[3];
};

// Reports how one copy ended; true when its file was written.
bool reportCopy(CopyJob& job, CopyTarget& target, const OperationOutcome& outcome, const QString& why) {
    CliContext& context = job.context;
    const bool asJson = wantsJson(context.parser);
    const QString line = job.named ? target.file + QStringLiteral(": ") + outcome.text : outcome.text;
    if (outcome.ok) {
        if (asJson) {
            target.entry.insert(QStringLiteral("skipped"), false);
            if (const QJsonObject facts = writtenFile(target.path); !facts.isEmpty()) {
                target.entry.insert(QStringLiteral("bytes"), facts.value(QStringLiteral("bytes")));
                target.entry.insert(QStringLiteral("sha256"), facts.value(QStringLiteral("sha256")));
            }
            job.json.addFile(target.entry);
        } else {
            context.out << line << Qt::endl;
        }
        return true;
    }
    // The link has shown why the connection went; with --all the line names the file still.
    if (job.named || !connectionGone(outcome.kind)) {
        context.fail(failureOf(outcome.kind), line, why);
    }
    if (asJson) {
        target.entry.insert(QStringLiteral("error"), outcome.text);
        job.json.addFile(target.entry);
    }
    return false;
}

QCoro::Task<bool> copyOne(CopyJob& job, std::uint32_t row) {
    CliContext& context = job.context;
    RecorderOperations& recorder = job.recorder;
    CopyTarget target = copyTarget(job, row);
    if (QFileInfo::exists(target.path) && !job.force) {
        if (job.skipExisting) {
            reportSkipped(job, target, row);
            co_return true;
        }
        reportExisting(job, target, row);
        co_return false;
    }

    OperationOutcome outcome;
    {
        const CopyProgress progress(context, recorder, target.file);
        outcome = co_await recorder.copyRecording(row, job.folder, target.file);
    }
    context.endProgress();
    if (outcome.ok && job.flac) noteFlacSubset(job, target.path);
    // Why, on the line after the system's text.
    QString why;
    // "No file to receive!": the device had no (further) data for the row.
    if (!outcome.ok && outcome.kind == EndKind::Refused && outcome.endState == state::kNoData) {
        if (recorder.names.isEmpty()) co_await listRows(context, recorder, false);
        const auto rows = static_cast<std::uint32_t>(recorder.names.size());
        if (row >= rows)
            why = rows == 0
                      ? RecorderCli::tr("The device holds no recordings.")
                      : RecorderCli::tr("There is no row %1: the device holds rows 0 to %2.").arg(row).arg(rows - 1);
        else
            why = RecorderCli::tr("The device ended the copy after %1 of %2 units of 256 bytes.")
                      .arg(recorder.UnitsReceived)
                      .arg(recorder.RecordingLength);
    } else if (!outcome.ok && !recorder.blockFault().isEmpty()) {
        why = RecorderCli::tr("The copy broke: %1 (the recording has %2 units of 256 bytes).")
                  .arg(recorder.blockFault())
                  .arg(recorder.RecordingLength);
    }
    co_return reportCopy(job, target, outcome, why);
}

// The options of a copy, checked before the device is asked; a usage error's exit code when
// they do not fit together.
struct CopyOptions {
    bool all = false;
    std::uint32_t row = 0;
    bool raw = false;
    bool flac = false;
    QString folder;
    QString pattern = kDefaultPattern;
};

std::optional<int> readCopyOptions(CliContext& context, CopyOptions& options) {
    options.all = context.parser.isSet(kAll);
    const QStringList& args = context.arguments;
    if (options.all) {
        if (!args.isEmpty()) return context.usage(RecorderCli::tr("--all takes no row"));
    } else {
        if (args.size() != 1) return context.usage(RecorderCli::tr("needs one row number (or --all)"));
        bool ok = false;
        options.row = args.at(0).toUInt(&ok, 10);
        if (!ok) return context.usage(RecorderCli::tr("not a row number: %1").arg(args.at(0)));
    }
    options.raw = context.parser.isSet(kRaw);
    options.flac = context.parser.isSet(kFlac);
    if (options.raw && options.flac) return context.usage(RecorderCli::tr("--raw or --flac, not both"));
    if (context.parser.isSet(kForce) && context.parser.isSet(kSkipExisting))
        return context.usage(RecorderCli::tr("--force or --skip-existing, not both"));
    if (context.parser.isSet(kName)) {
        options.pattern = context.parser.value(kName);
        if (const auto problem = checkNamePattern(options.pattern)) return context.usage(*problem);
    }
    options.folder = context.parser.isSet(kOutput) ? context.parser.value(kOutput) : QDir::currentPath();
    return std::nullopt;
}

QCoro::Task<int> runCopy(CliContext& context) {
    JobResult& json = *context.result;
    const bool asJson = wantsJson(context.parser);
    auto done = [&](int code) { return asJson ? json.finish(code) : code; };
    CopyOptions options;
    if (const auto usage = readCopyOptions(context, options)) co_return *usage;
    if (!QFileInfo(options.folder).isDir()) {
        context.fail(EndKind::FileError,
                     RecorderCli::tr("No such folder: %1").arg(QDir::toNativeSeparators(options.folder)));
        co_return done(kExitFailed);
    }

    RecorderJob recorderJob(context);
    if (!co_await recorderJob.session.open()) co_return done(kExitFailed);
    RecorderOperations recorder(recorderJob.session.link(), recorderJob.workStream);
    const bool raw = options.raw;
    const bool flac = options.flac;
    recorder.decompress = [raw] { return !raw; };
    recorder.flac = [flac] { return flac; };
    CopyJob job{context,
                recorder,
                recorderJob.workStream,
                options.folder,
                options.flac,
                context.parser.isSet(kSkipExisting),
                context.parser.isSet(kForce),
                options.all,
                json,
                options.pattern,
                QDate::currentDate().toString(Qt::ISODate)};

    // The list gives the names (a FLAC file's title, the JSON's names, {name}) and, for
    // --all, the rows.
    if (options.all || options.flac || asJson || options.pattern.contains(QLatin1String("{name}"))) {
        const int listed = co_await listRows(context, recorder, false);
        if (listed != kExitOk) co_return done(listed);
    }
    if (!options.all) {
        const bool copied = co_await copyOne(job, options.row);
        co_return done(copied ? kExitOk : kExitFailed);
    }

    bool everyOne = true;
    const auto rows = static_cast<std::uint32_t>(recorder.names.size());
    for (std::uint32_t r = 0; r < rows; ++r) {
        context.setProgressStage(RecorderCli::tr("recording %1 of %2").arg(r + 1).arg(rows));
        const bool copied = co_await copyOne(job, r);
        everyOne = copied && everyOne;
    }
    context.setProgressStage(QString());
    co_return done(everyOne ? kExitOk : kExitFailed);
}

}  // namespace

const CliCommand kRecorderListCommand{
    "recorder list",
    "recorder list [--json]",
    QT_TRANSLATE_NOOP("CliCommand", "list the recordings: a \"ROW  NAME\" header, then one row per line"),
    "qal-pocket recorder list",
    addListOptions,
    runList};

const CliCommand kRecorderCopyCommand{
    "recorder copy",
    "recorder copy ROW|--all [--raw] [-o DIR] [--flac] [--name PATTERN] [--force|--skip-existing] [--json]",
    QT_TRANSLATE_NOOP(
        "CliCommand",
        "copy one recording (or all) into File<ROW>.WAV, File<ROW>.HEX with --raw, File<ROW>.FLAC with --flac (or the "
        "names of --name); a file that is there is replaced only with --force"),
    "qal-pocket recorder copy 0 --flac -o ~/recordings",
    addCopyOptions,
    runCopy};

}  // namespace qal
