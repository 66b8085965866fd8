// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a command-line job gets: its arguments, the terminal, and a device session.
//
// Each job is a module (name, synopsis, options, run) listed in cli.cpp; its run function is
// a coroutine that the one event loop (`QCoreApplication::exec`) runs, and it ends with the
// exit code: 0 success, 1 the device or a file refused, 2 a usage error.

#include "link/device_address.h"
#include "link/device_link.h"

#include <QCommandLineParser>
#include <QStringList>
#include <QTextStream>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace qal {

class TcpDeviceSocket;
class TcpDeviceProbe;
class JobResult;

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// One connection to the device for a job: the link over TCP, its messages on the terminal.
// A connection or device failure is shown in the system's words on one line and, on the
// next, where and why: the address and the reason (refused, unreachable, timed out, closed
// or reset by the device, no answer within the time-out). The options of the command line
// (--timeout, --verbose) apply to every session.
class CliSession {
public:
    CliSession(const DeviceAddress& address, QTextStream& err);
    // Hands the link to the drain and close that the command line awaits before it exits.
    ~CliSession();
    DeviceLink& link() { return *m_link; }
    // Probes and opens; false (its message printed) when the device is not there.
    QCoro::Task<bool> open();
    // Quiet: the link's messages are not shown (a job that asks again until the device is
    // back reports the outcome itself).
    void setQuiet(bool quiet) { m_quiet = quiet; }

private:
    std::unique_ptr<DeviceLink> m_link;
    TcpDeviceSocket* m_socket = nullptr;  // owned by the link
    TcpDeviceProbe* m_probe = nullptr;    // owned by the link
    QString m_lostReason;
    bool m_quiet = false;
};

struct CliContext {
    const QCommandLineParser& parser;
    QStringList arguments;  // the positional arguments after the command's name(s)
    const struct CliCommand& command;
    DeviceAddress address;
    QTextStream& out;
    QTextStream& err;
    bool terminal;                             // standard error is a terminal: show progress lines
    int timeout_ms = DeviceLink::kTimeout_ms;  // --timeout: the device's time-out
    bool verbose = false;                      // --verbose: each step of the job on stderr
    // The command's one JSON object (app/cli_json.h): the command adds its fields, files and
    // error; the command line prints it when the command ends, with --json only.
    JobResult* result = nullptr;

    // A step of the job, on standard error with --verbose (nothing otherwise).
    void step(const QString& text) const;

    // A progress line on a terminal (nothing otherwise). It rewrites itself at most ten
    // times a second and only when its text changes; with TERM=dumb or NO_COLOR it uses no
    // escape codes and prints one line per stage (the text before its first digit).
    void progress(const QString& line) const;
    // A transfer's progress line: the caption, bytes done of the total (never past it; the
    // last block is padded), percent, rate and time left. Cheap on the hot path: nothing is
    // built without a terminal, nor before the next redraw is due.
    void progressBytes(const QString& caption, qint64 done, qint64 total) const;
    // A text that goes before every progress line ("recording 2 of 5"); empty for none.
    void setProgressStage(const QString& stage) const;
    // Shows the last progress text and ends the line.
    void endProgress() const;
    // Clears a progress line so that a message gets a line of its own.
    void clearProgress() const;

    struct ProgressLine {
        QString shown;    // on the terminal now
        QString pending;  // the newest text, not drawn yet
        QString stage;
        qint64 drawn_ms = -1000;
        // progressBytes: the newest numbers (their text is built when it is drawn) and
        // where the rate is measured from.
        QString caption;
        qint64 done = -1;
        qint64 total = 0;
        qint64 rateFrom_ms = -1;
        qint64 rateFromBytes = 0;
        QString prefix;  // setProgressStage
    };
    mutable ProgressLine progressLine{};
    // Prints `text` on one line and the command's usage line to standard error, and makes it
    // the JSON's error (kind "usage"); returns kExitUsage.
    int usage(const QString& text) const;
    // A failure: `text` on standard error and, when given, `reason` on the next line; the same
    // is the JSON's error with its kind. Returns kExitFailed.
    int fail(EndKind kind, const QString& text, const QString& reason = {}) const;
    // The JSON's error for a failure whose lines are out already.
    void failed(EndKind kind, const QString& text, const QString& reason = {}) const;
    // Asks on the terminal; false without a terminal.
    bool askYesNo(const QString& question) const;
};

// The options a parser takes, as values: the same QCommandLineOption objects go into the
// parser, decide whether a command takes --json, and write the completion and the man page's
// synopsis (app/completion.cpp).
class CliOptions {
public:
    void addOption(const QCommandLineOption& option) { m_options.append(option); }
    void addOptions(const QList<QCommandLineOption>& options) { m_options.append(options); }
    const QList<QCommandLineOption>& options() const { return m_options; }
    // True when one of the options is called `name` ("json", "o", "output").
    bool has(const QString& name) const {
        return std::any_of(m_options.cbegin(), m_options.cend(),
                           [&name](const QCommandLineOption& option) { return option.names().contains(name); });
    }

private:
    QList<QCommandLineOption> m_options;
};

// One job of the command line, with a parser of its own: options it does not add are
// usage errors.
struct CliCommand {
    const char* name;      // "firmware update": one or two words
    const char* synopsis;  // "firmware update FILE --target pocket|lan [--yes]"
    const char* summary;
    const char* example;                      // "qal-pocket firmware update POCKET_119.QSW --target pocket"
    void (*addOptions)(CliOptions& options);  // may be null
    QCoro::Task<int> (*run)(CliContext& context);
    // False for a command that works on files only: it takes no --device, --timeout or --trace.
    bool usesDevice = true;
};

// The kind of a failed outcome: one that ended as Done but not as the job needs was refused.
inline EndKind failureOf(EndKind kind) { return kind == EndKind::Done ? EndKind::Refused : kind; }

// "-" in place of a file: standard input where a file is read, standard output where one is
// written. Binary data (a memory file, a picture) is never written to a terminal.
inline const QString kStandardStreamName = QStringLiteral("-");
// Why binary data cannot go to standard output now (it is a terminal, or --json holds it);
// empty when it can.
QString binaryOutputProblem(const CliContext& context);
// All of standard input; nothing (with the reason) when it cannot be read.
std::optional<QByteArray> readStandardInput(QString* error);
// `bytes` on standard output, with nothing else there; false (with the reason) when it fails.
bool writeStandardOutput(const QByteArray& bytes, QString* error);

// Drains and closes the connections of the sessions that have ended; the command line awaits
// it before it exits.
QCoro::Task<> closeEndedSessions();

}  // namespace qal
