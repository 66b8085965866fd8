// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli.h"

#include "app/cli_commands.h"
#include "app/cli_json.h"
#include "app/cli_text.h"
#include "app/platform.h"
#include "link/link_trace.h"
#include "link/tcp_device_socket.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <QElapsedTimer>
#include <QLocale>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace qal {

namespace {

// Gives the free functions and lambdas of this file a tr() with the translation context
// "CommandLine"; they belong to no QObject class that could supply one.
struct CommandLine {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

// A heading of Qt's own help text, as Qt's translation has it.
QString qtParserText(const char* text) { return QCoreApplication::translate("QCommandLineParser", text); }

// A command's summary, in the language chosen.
QString summaryOf(const CliCommand& command) { return QCoreApplication::translate("CliCommand", command.summary); }

// Built at the first call and kept to the program's end. The text waits in the stream's buffer
// until a flush, so code that writes to stdout by another route has to flush this one first, as
// writeStandardOutput() does.
QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}
// Standard error, unbuffered: a line is out as soon as it is written, beside the C library's
// own writes there.
class ErrorStream final : public QIODevice {
public:
    // Unbuffered applies to this device alone. The QTextStream on top still collects text, so a
    // message leaves the program at its Qt::endl or Qt::flush.
    ErrorStream() { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        std::fwrite(data, 1, static_cast<std::size_t>(size), stderr);
        std::fflush(stderr);
        return size;
    }
};

// The device is declared before the stream, so it is destroyed after it: the stream's last flush
// still finds its device.
QTextStream& err() {
    static ErrorStream device;
    static QTextStream stream(&device);
    return stream;
}

QString usageText() {
    QString text = CommandLine::tr(
        "Usage: qal-pocket [--device HOST[:PORT]] [COMMAND …]\n"
        "\n"
        "Without a command the window opens.\n"
        "\n"
        "Commands (qal-pocket COMMAND --help shows a command's options):\n");
    // Both texts go into one arg() call, which replaces the markers in a single pass. With chained
    // calls, a "%2" inside a synopsis would be taken for a marker.
    for (const CliCommand& command : cliCommands())
        text += QStringLiteral("  %1\n      %2\n").arg(QString::fromUtf8(command.synopsis), summaryOf(command));
    text += CommandLine::tr(
        "\n"
        "Options:\n"
        "  --device HOST[:PORT]  the device's address; without it QAL_POCKET_DEVICE, else the\n"
        "                        address the window saved, else the access point's address,\n"
        "                        port 55555; an empty or malformed address is a usage error\n"
        "  --timeout MS          how long the device may stay silent before a job gives up\n"
        "                        (1000 to 600000, default 3000); the waits that follow from\n"
        "                        it scale with it, the wait while the device clears its\n"
        "                        memory included\n"
        "  --verbose             each step of the job on standard error\n"
        "  --trace               every frame sent and received (time, direction, length, hex)\n"
        "                        on standard error, as the log category qal.link (also\n"
        "                        QT_LOGGING_RULES=\"qal.link.debug=true\")\n"
        "  -h, --help            this text\n"
        "  -v, --version         the program's version\n"
        "\n"
        "Exit codes: 0 success, 1 the device or a file refused, 2 a usage error.\n");
    return text;
}

// These names serve both to add an option and to ask the parser about it. takesValue(),
// wantsCommandLine() and the number check in runCommandLine() compare the dashed spelling on their
// own, so a renamed option has to change there too.
const QString kDevice = QStringLiteral("device");
const QString kHelp = QStringLiteral("help");
const QString kTimeout = QStringLiteral("timeout");
const QString kVerbose = QStringLiteral("verbose");
const QString kTrace = QStringLiteral("trace");
// The shortest time-out outlasts the 500 ms tick that restarts it while the device clears
// its memory for an update.
constexpr int kShortestTimeout_ms = 1000;
constexpr int kLongestTimeout_ms = 600000;

// A function and not a constant: tr() then runs at each call, with whatever translation is
// installed by that time, and not during static initialisation.
QCommandLineOption deviceOption() {
    return {kDevice,
            CommandLine::tr("The device's address (default: QAL_POCKET_DEVICE, else the window's saved address, "
                            "else the access point's)."),
            QStringLiteral("HOST[:PORT]")};
}

// The options every command takes besides --device.
QList<QCommandLineOption> sessionOptions() {
    return {
        {kTimeout,
         CommandLine::tr("How long the device may stay silent, in ms (1000 to 600000, default 3000); the other "
                         "waits scale with it."),
         QStringLiteral("MS")},
        {kVerbose, CommandLine::tr("Each step of the job on standard error.")},
        {kTrace, CommandLine::tr("Every frame sent and received on standard error (log category qal.link).")},
    };
}

// The value of an option that takes one, as "--device=X" or "--device X".
bool takesValue(const QString& arg) { return arg == QLatin1String("--device") || arg == QLatin1String("--timeout"); }

// --timeout: a whole number of milliseconds, 1000 to 600000.
std::optional<int> chooseTimeout(const QCommandLineParser& parser, QString* problem) {
    if (!parser.isSet(kTimeout)) return DeviceLink::kTimeout_ms;
    const QString text = parser.value(kTimeout);
    bool ok = false;
    // Read in the C locale, so the accepted form does not change with the user's language. Both
    // limits are included: 1000 and 600000 pass, 999 and 600001 are refused with `problem` set.
    const int value = QLocale::c().toInt(text, &ok);
    if (!ok || value < kShortestTimeout_ms || value > kLongestTimeout_ms) {
        *problem = CommandLine::tr("--timeout: not a time in milliseconds: \"%1\" (expected %2 to %3)")
                       .arg(text)
                       .arg(kShortestTimeout_ms)
                       .arg(kLongestTimeout_ms);
        return std::nullopt;
    }
    return value;
}

// The job that runs now (one per process): its sessions take its options and clear its
// progress line before a message.
const CliContext* g_context = nullptr;
// A failure whose message the job prints itself (the time-out): where and why, printed
// after the job's own lines when it fails.
QString g_pendingDetail;
// Filled together with g_pendingDetail and g_pendingText when an exchange times out.
// g_pendingDetail is the one that counts as the flag: while it is empty, runCommandLine() does not
// look at the other two.
QString g_pendingReason;  // the same without the address, for the JSON's error
QString g_pendingText;    // the link's text for it, for a job that did not give the error itself

// How a job ends after the link's notice.
EndKind noticeEnd(LinkNotice notice) {
    // There is no default label, so a compiler that checks switches over enums can point at a
    // notice added later; until it has a case it ends as LinkError.
    switch (notice) {
    case LinkNotice::ProbeFailed:
    case LinkNotice::SearchFailed: return EndKind::NotConnected;
    case LinkNotice::ConnectionLost: return EndKind::ConnectionLost;
    case LinkNotice::LinkFailed: break;
    }
    return EndKind::LinkError;
}

// The frame log goes to standard error whatever the system's logging would do with it, on a
// line of its own beside the progress line.
QtMessageHandler g_nextHandler = nullptr;
// Takes the messages of the category qal.link and passes the others to the handler that was
// installed before it. The category may be null in a message, hence the test before the
// comparison.
void frameLogHandler(QtMsgType type, const QMessageLogContext& where, const QString& text) {
    if (where.category && qstrcmp(where.category, "qal.link") == 0) {
        // The handler stays installed after runCommandLine() has set g_context back to null, so a
        // late frame message must not rely on a running job.
        if (g_context) g_context->clearProgress();
        err() << qFormatLogMessage(type, where, text) << Qt::endl;
        return;
    }
    if (g_nextHandler) g_nextHandler(type, where, text);
}

// The command's help: usage line, summary, options and an example.
QString commandHelp(const CliCommand& command, const QCommandLineParser& parser) {
    // Qt's help text has a usage line, the options and the arguments in that order. The usage line
    // knows nothing of the command's words, so just the options part is cut out and set into the
    // command's own layout.
    QString options = parser.helpText();
    // Qt's own headings, in the language chosen.
    const qsizetype at = options.indexOf(qtParserText("Options:"));
    // If the heading is not found, the help goes out without its options part; the summary, usage
    // line and example remain.
    options = at < 0 ? QString() : options.mid(at);
    const qsizetype arguments = options.indexOf(QLatin1Char('\n') + qtParserText("Arguments:"));
    // The search began at the line break before the heading; adding 1 keeps that break, so the
    // options still end with a complete line.
    if (arguments >= 0) options.truncate(arguments + 1);
    return CommandLine::tr("Usage: qal-pocket %1\n\n%2\n\n%3\nExample:\n  %4\n")
        .arg(QString::fromUtf8(command.synopsis), summaryOf(command), options, QString::fromUtf8(command.example));
}

// Prints the problem with the command's usage line and returns the usage exit code, so that a
// caller can report and return in one statement.
int commandUsage(const CliCommand& command, const QString& problem) {
    err() << QStringLiteral("qal-pocket %1: %2").arg(QString::fromUtf8(command.name), problem) << '\n'
          << CommandLine::tr("Usage: qal-pocket %1").arg(QString::fromUtf8(command.synopsis)) << Qt::endl;
    return kExitUsage;
}

// The device's address, by the rule the window keeps too: --device, else QAL_POCKET_DEVICE,
// else the address the window saved (Interface > Device Address), else the built-in one. A
// value that is given but empty or not an address is refused; nothing connects then. A saved
// address that is not one is passed over, as the window does.
std::optional<DeviceAddress> chooseAddress(const QCommandLineParser& parser, QString* problem) {
    QString source = QStringLiteral("--device");
    QString text;
    if (parser.isSet(kDevice)) {
        text = parser.value(kDevice);
    } else if (qEnvironmentVariableIsSet("QAL_POCKET_DEVICE")) {
        // A variable that is set but empty counts as given. It goes to the checks below and is
        // refused there, so the saved address does not quietly take its place.
        source = QStringLiteral("QAL_POCKET_DEVICE");
        text = qEnvironmentVariable("QAL_POCKET_DEVICE");
    } else {
        if (auto saved = parseDeviceAddress(QSettings().value(QStringLiteral("device/address")).toString()))
            return saved;
        return defaultDeviceAddress();
    }
    if (text.trimmed().isEmpty()) {
        *problem = CommandLine::tr("%1: no address given (expected HOST[:PORT])").arg(source);
        return std::nullopt;
    }
    auto address = parseDeviceAddress(text);
    if (!address)
        *problem = CommandLine::tr("%1: not a device address: \"%2\" (expected HOST[:PORT])").arg(source, text);
    return address;
}

}  // namespace

namespace {

QString stateName(int value) {
    switch (value) {
    case state::kWaiting: return CommandLine::tr("waiting");
    case state::kDone: return CommandLine::tr("done / ready");
    case state::kTimeout: return CommandLine::tr("time-out");
    case state::kBusy: return CommandLine::tr("Pocket software runs / busy");
    case state::kClearing: return CommandLine::tr("factory image runs / clearing memory");
    case state::kConnectionLost: return CommandLine::tr("connection lost");
    case state::kRefused: return CommandLine::tr("refused (code 4)");
    case state::kNoData: return CommandLine::tr("no data / end item (code 6)");
    default: break;
    }
    return CommandLine::tr("code %1").arg(value);
}

}  // namespace

CliSession::CliSession(const DeviceAddress& address, QTextStream& errors) {
    const int timeout_ms = g_context ? g_context->timeout_ms : DeviceLink::kTimeout_ms;
    auto socket = std::make_unique<TcpDeviceSocket>(address, timeout_ms);
    auto probe = std::make_unique<TcpDeviceProbe>(address);
    // The link takes ownership of both objects just below. These plain pointers are kept for
    // reading their error texts in the notice handler, and are valid for as long as the link
    // lives.
    m_socket = socket.get();
    m_probe = probe.get();
    m_link = std::make_unique<DeviceLink>(std::move(socket), std::move(probe));
    m_link->setTimeout_ms(timeout_ms);
    // Copied into the handlers below. These also hold `this` and a reference to `errors`, so the
    // stream must outlive the session, and the destructor has to detach them before the link lives
    // on without it.
    const QString where = address.toString();
    // The system's text, then where and why.
    m_link->setNoticeHandler([this, &errors, where](LinkNotice notice, const QString& text, const QString&) {
        if (m_quiet) return;
        if (g_context) g_context->clearProgress();
        errors << text << Qt::endl;
        QString why;
        // For a lost connection the reason comes from m_lostReason, which the connectionLost slot
        // below fills; if it is empty, the sentence stands without brackets.
        if (notice == LinkNotice::ConnectionLost) {
            why = CommandLine::tr("the device closed or reset the connection") +
                  (m_lostReason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(m_lostReason));
        } else {
            // The probe's error explains a failed probe best. In the other cases, or when the
            // probe has no text, the socket's error is used, unless it is UnknownSocketError,
            // which would explain nothing to the user.
            if (notice == LinkNotice::ProbeFailed && !m_probe->errorString().isEmpty())
                why = m_probe->errorString();
            else if (m_socket->error() != QAbstractSocket::UnknownSocketError)
                why = m_socket->errorString();
        }
        if (!why.isEmpty()) errors << where << QStringLiteral(": ") << why << Qt::endl;
        if (g_context && g_context->result) g_context->result->setError(noticeEnd(notice), text, why, where);
        // The failure is now reported in full. Leaving the detail set would make runCommandLine()
        // print the time-out a second time and overwrite the error recorded here.
        g_pendingDetail.clear();
    });
    QObject::connect(m_link.get(), &DeviceLink::connectionLost, m_link.get(),
                     [this](const QString& reason) { m_lostReason = reason; });
    QObject::connect(m_link.get(), &DeviceLink::exchangeEnded, m_link.get(),
                     [this, where, timeout_ms](EndKind kind, int) {
                         // The texts are taken now, because by the time the job ends the session
                         // may be gone. A later time-out in the same job replaces them, so the
                         // last one is what gets reported.
                         if (kind == EndKind::Timeout) {
                             g_pendingText = m_link->ResultText();
                             g_pendingDetail = CommandLine::tr("%1: no answer within %2 ms").arg(where).arg(timeout_ms);
                             g_pendingReason = CommandLine::tr("no answer within %1 ms").arg(timeout_ms);
                         }
                     });
    // The slots below use g_context without a test. That holds because the session's destructor
    // disconnects them, and g_context is reset after the event loop has ended.
    if (g_context && g_context->verbose) {
        g_context->step(CommandLine::tr("device %1, time-out %2 ms").arg(where).arg(timeout_ms));
        QObject::connect(m_link.get(), &DeviceLink::exchangeEnded, m_link.get(), [](EndKind kind, int state) {
            g_context->step(kind == EndKind::Done ? CommandLine::tr("exchange ended: %1").arg(stateName(state))
                                                  : CommandLine::tr("exchange ended: %1, %2")
                                                        .arg(QLatin1String(endKindName(kind)), stateName(state)));
        });
        QObject::connect(m_link.get(), &DeviceLink::connectionChanged, m_link.get(), [](bool connected) {
            g_context->step(connected ? CommandLine::tr("connection open") : CommandLine::tr("connection closed"));
        });
        QObject::connect(m_link.get(), &DeviceLink::versionTextChanged, m_link.get(), [](const QString& text) {
            if (!text.isEmpty()) g_context->step(CommandLine::tr("version text: %1").arg(shownText(text)));
        });
    }
}

QCoro::Task<bool> CliSession::open() {
    // The probe's wait keeps the ratio of the chosen time-out to the default one: with --timeout
    // 6000 against 3000 it doubles. The product is formed in qint64 and before the division, so it
    // neither overflows an int nor loses the ratio to rounding; the result is at least 1.
    if (g_context)
        g_context->step(CommandLine::tr("probing the device (at most %1 ms), then opening the connection")
                            .arg(qMax<qint64>(1, qint64(DeviceLink::kProbeTimeout_ms) * m_link->timeout_ms() /
                                                     DeviceLink::kTimeout_ms)));
    co_return co_await m_link->OpenConnection();
}

namespace {

// Links whose session is over but whose connection still has to be drained. A destructor cannot
// co_await, so it leaves them here and runToEnd() has them closed before the program exits.
std::vector<std::unique_ptr<DeviceLink>> g_endedLinks;

}  // namespace

CliSession::~CliSession() {
    // The session's messages end with it; the drain runs before the program exits.
    m_link->setNoticeHandler({});
    // Needed as well as the empty notice handler: the slots capture the session's `this`, and the
    // link outlives the session. Both steps come before abandonExchange(), so whatever that call
    // emits no longer reaches the dying session.
    QObject::disconnect(m_link.get(), nullptr, nullptr, nullptr);
    m_link->abandonExchange();
    // Moves the ownership on, which leaves m_link null; nothing in the session may use the link
    // after this.
    g_endedLinks.push_back(std::move(m_link));
}

QCoro::Task<> closeEndedSessions() {
    // Tested again after every wait, so a link added while another one drains is closed too. The
    // link is moved out and its slot removed before the co_await: a push_back during the wait
    // could otherwise move the element being used.
    while (!g_endedLinks.empty()) {
        std::unique_ptr<DeviceLink> link = std::move(g_endedLinks.back());
        g_endedLinks.pop_back();
        co_await link->DrainAndClose();
    }
}

namespace {

// Escape codes only on a terminal that takes them and for a user who did not ask for none.
bool plainTerminal() {
    // Decides the style of the progress output: when true, one finished line for each stage; when
    // false, a single line that is redrawn in place.
    return qEnvironmentVariable("TERM") == QLatin1String("dumb") || qEnvironmentVariableIsSet("NO_COLOR");
}

// Milliseconds since the first call of this function, which itself gives about 0. Since 0 is
// therefore a real time, a negative rateFrom_ms is what marks a measurement that has not begun.
qint64 nowMs() {
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
}

constexpr qint64 kRedrawInterval_ms = 100;
constexpr qint64 kRateAfter_ms = 300;  // a rate is shown once it has been measured this long

QString withPrefix(const QString& prefix, const QString& line) {
    return prefix.isEmpty() ? line : prefix + QStringLiteral(", ") + line;
}

// Hours appear from 3600 seconds on, and the parts after the first have two digits: 3725 gives
// 1:02:05, 65 gives 1:05 and 6 gives 0:06.
QString durationText(qint64 seconds) {
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// "Bytes sent: 1048576 of 4194304 (25 %)  512.0 kB/s  0:06 left"
QString bytesLine(const CliContext::ProgressLine& p, qint64 now_ms) {
    // An empty transfer counts as complete, which also avoids dividing by zero. The integer
    // division rounds down, so 100 % is not shown before the last byte is done.
    const qint64 percent = p.total > 0 ? p.done * 100 / p.total : 100;
    QString line = CommandLine::tr("%1 %2 of %3 (%4 %)").arg(p.caption).arg(p.done).arg(p.total).arg(percent);
    const qint64 span_ms = now_ms - p.rateFrom_ms;
    // The rate covers only what moved since the measurement began. In the example above, 1048576
    // bytes in 2048 ms make 512000 bytes per second, shown as 512.0 kB/s (1 kB is 1000 bytes); the
    // remaining 3145728 bytes need 6.1 s, rounded to 0:06. Asking for `moved` above 0 keeps the
    // rate from being a zero divisor.
    const qint64 moved = p.done - p.rateFromBytes;
    if (p.rateFrom_ms >= 0 && span_ms >= kRateAfter_ms && moved > 0) {
        const double perSecond = double(moved) * 1000.0 / double(span_ms);
        line += CommandLine::tr("  %1 kB/s").arg(QString::number(perSecond / 1000.0, 'f', 1));
        if (p.done < p.total)
            line += CommandLine::tr("  %1 left").arg(durationText(qint64(double(p.total - p.done) / perSecond + 0.5)));
    }
    return line;
}

// The stage of a line for a terminal without escape codes: the text before its first digit.
QString stageOf(const QString& line) {
    // Lines that differ only from their first digit on have the same stage: "Block 3 of 8" and
    // "Block 4 of 8" both give "Block ", so a plain terminal gets one line for them.
    static const QRegularExpression digit(QStringLiteral("\\d"));
    const qsizetype at = line.indexOf(digit);
    return at < 0 ? line : line.left(at);
}

}  // namespace

void CliContext::step(const QString& text) const {
    if (!verbose) return;
    clearProgress();
    err << QStringLiteral("qal-pocket: ") << text << Qt::endl;
}

// Draws nothing itself; the prefix shows with the next progress line. endProgress() keeps it, so
// it stays until another stage is set.
void CliContext::setProgressStage(const QString& stage) const { progressLine.prefix = stage; }

void CliContext::progress(const QString& line) const {
    if (!terminal) return;
    ProgressLine& p = progressLine;
    p.done = -1;  // the text is given: no numbers pending
    if (plainTerminal()) {
        // The prefix is part of the key, so the same text under a new prefix is printed again.
        const QString stage = p.prefix + QLatin1Char('|') + stageOf(line);
        if (stage == p.stage) return;
        p.stage = stage;
        err << withPrefix(p.prefix, line) << Qt::endl;
        return;
    }
    // Recorded before the checks that may skip the drawing. endProgress() can then still print the
    // last text, even if it came within the redraw interval.
    p.pending = withPrefix(p.prefix, line);
    const qint64 now = nowMs();
    if (p.pending == p.shown || now - p.drawn_ms < kRedrawInterval_ms) return;
    // The carriage return goes back to the start of the line, and the escape code erases to its
    // end, so nothing remains of a longer text drawn before.
    err << '\r' << p.pending << "\x1b[K" << Qt::flush;
    p.shown = p.pending;
    p.drawn_ms = now;
}

void CliContext::progressBytes(const QString& caption, qint64 done, qint64 total) const {
    if (!terminal) return;
    ProgressLine& p = progressLine;
    const qint64 now = nowMs();
    // A count past the end is cut to the total: 1024 of 1000 becomes 1000. The inner max keeps the
    // upper bound from falling below the lower one, which std::clamp requires.
    done = std::clamp<qint64>(done, 0, std::max<qint64>(total, 0));  // the last block is padded
    // A new caption is a new transfer and restarts the measurement from the bytes already done, so
    // a job that starts part of the way in does not show too high a rate.
    if (caption != p.caption || p.rateFrom_ms < 0) {
        p.caption = caption;
        p.rateFrom_ms = now;
        p.rateFromBytes = done;
    }
    // Stored on each call, drawn or not, because endProgress() builds its closing line from these
    // numbers. Without this the line could stop at an earlier percentage.
    p.done = done;
    p.total = total;
    if (plainTerminal()) {
        // The key holds the caption and not the numbers, so on a plain terminal a transfer prints
        // one line when it starts and none for its later blocks.
        const QString stage = p.prefix + QLatin1Char('|') + caption;
        if (stage == p.stage) return;
        p.stage = stage;
        err << withPrefix(p.prefix, bytesLine(p, now)) << Qt::endl;
        return;
    }
    if (now - p.drawn_ms < kRedrawInterval_ms) return;  // the text is built only when it may be drawn
    const QString line = withPrefix(p.prefix, bytesLine(p, now));
    p.pending = line;
    if (line == p.shown) return;
    err << '\r' << line << "\x1b[K" << Qt::flush;
    p.shown = line;
    p.drawn_ms = now;
}

// Removes the drawn line so that a message does not land on its end. `shown` is emptied as well;
// otherwise the next call with the same text would take it as still visible and draw nothing. On a
// plain terminal the lines are already finished.
void CliContext::clearProgress() const {
    if (!terminal || plainTerminal() || progressLine.shown.isEmpty()) return;
    err << "\r\x1b[K" << Qt::flush;
    progressLine.shown.clear();
}

void CliContext::endProgress() const {
    if (!terminal) return;
    ProgressLine& p = progressLine;
    if (!plainTerminal()) {
        // A count of 0 or more means that progressBytes() spoke last, so the line is rebuilt with
        // the final numbers and time. progress() sets -1, and then its stored text is used as it
        // is.
        if (p.done >= 0) p.pending = withPrefix(p.prefix, bytesLine(p, nowMs()));
        // Redraws only if the screen shows something else, for example after clearProgress() or a
        // skipped redraw. The line break after it leaves the final line standing, and a job that
        // showed no progress gets no empty line.
        if (!p.pending.isEmpty() && p.pending != p.shown) err << '\r' << p.pending << "\x1b[K";
        if (!p.pending.isEmpty()) err << Qt::endl;
    }
    const QString prefix = p.prefix;
    // A fresh record stops the next transfer from inheriting the rate, stage or pending text of
    // this one.
    p = ProgressLine{};
    p.prefix = prefix;
}

// An empty result means that the binary data may go to standard output; otherwise it is the text
// to show the user. Both cases protect the output: a JSON object would mix with the data, and a
// terminal would interpret the bytes.
QString binaryOutputProblem(const CliContext& context) {
    if (context.parser.optionNames().contains(kJsonOptionName))  // the options given
        return CommandLine::tr("-o - writes the file to standard output; --json needs a file");
    if (isTerminal(StandardStream::Output))
        return CommandLine::tr(
            "standard output is a terminal: binary data is not written there (redirect it, or "
            "name a file)");
    return {};
}

// Empty input is a valid result, an empty array; only nothing at all, with `error` set, means
// failure. The whole input is read up to its end before the call returns.
std::optional<QByteArray> readStandardInput(QString* error) {
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        *error = in.errorString();
        return std::nullopt;
    }
    QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        *error = in.errorString();
        return std::nullopt;
    }
    return bytes;
}

bool writeStandardOutput(const QByteArray& bytes, QString* error) {
    // Text still waiting in out() has to leave first, or it would appear after the bytes that are
    // written past that stream.
    out().flush();
    QFile file;
    if (!file.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size()) {
        *error = file.errorString();
        return false;
    }
    std::fflush(stdout);
    return true;
}

int CliContext::usage(const QString& text) const {
    // The object is only filled in here; runCommandLine() prints it once the command has ended, if
    // --json was given. `result` may be null, in which case the message goes to standard error
    // alone.
    if (result) result->setUsageError(QStringLiteral("qal-pocket %1: %2").arg(QString::fromUtf8(command.name), text));
    return commandUsage(command, text);
}

// Prints the failure, records it for the JSON and returns the exit code, so a command can end with
// one return statement. failed() does the recording alone, for a message that has already been
// shown.
int CliContext::fail(EndKind kind, const QString& text, const QString& reason) const {
    err << text << Qt::endl;
    if (!reason.isEmpty()) err << reason << Qt::endl;
    failed(kind, text, reason);
    return kExitFailed;
}

void CliContext::failed(EndKind kind, const QString& text, const QString& reason) const {
    if (result) result->setError(kind, text, reason);
}

bool CliContext::askYesNo(const QString& question) const {
    // Without a terminal there is nobody to ask, so a script gets "no" and its input is not
    // consumed.
    if (!isTerminal(StandardStream::Input)) return false;
    err << question << " [y/N] " << Qt::flush;
    char answer[16] = {};
    if (!std::fgets(answer, sizeof answer, stdin)) return false;
    // Only the first character counts: "y", "Yes" and "yes" agree, while an empty line or a
    // leading space means no, as does the end of input above.
    return answer[0] == 'y' || answer[0] == 'Y';
}

// Three sets of options: the program's own without a command, a short one for commands on files,
// and the full one for commands that use the device. An option left out of a set is unknown to
// that parser, so --device with a file command becomes a usage error.
CliOptions parserOptions(const CliCommand* command) {
    CliOptions options;
    if (command && !command->usesDevice) {
        // A command on files: no device, no time-out, no frames.
        options.addOptions({{{QStringLiteral("h"), kHelp}, CommandLine::tr("This command's help.")},
                            {kVerbose, CommandLine::tr("Each step of the job on standard error.")}});
        if (command->addOptions) command->addOptions(options);
        return options;
    }
    if (command) {
        options.addOptions({deviceOption(), {{QStringLiteral("h"), kHelp}, CommandLine::tr("This command's help.")}});
    } else {
        options.addOptions({deviceOption(),
                            {{QStringLiteral("h"), kHelp}, CommandLine::tr("Help.")},
                            {{QStringLiteral("v"), QStringLiteral("version")}, CommandLine::tr("Version.")}});
    }
    options.addOptions(sessionOptions());
    if (command && command->addOptions) command->addOptions(options);
    return options;
}

// Tells whether the arguments ask for a command-line job or leave the window to open. The values
// of the three options are skipped, so "--device HOST" alone still means the window, while any
// other word without a dash, or a help or version option, means the command line.
bool wantsCommandLine(const QStringList& arguments) {
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (arg == QLatin1String("--device") || arg == QLatin1String("--timeout") ||
            arg == QLatin1String("--screenshot")) {
            ++i;
            continue;
        }
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help") || arg == QLatin1String("-v") ||
            arg == QLatin1String("--version"))
            return true;
        if (!arg.startsWith(QLatin1Char('-'))) return true;
    }
    return false;
}

namespace {

// Runs the command, then drains the links its sessions left behind, and only then gives the exit
// code that stops the event loop. Both references must stay valid until the end; runCommandLine()
// holds them while exec() runs.
QCoro::Task<int> runToEnd(const CliCommand& command, CliContext& context) {
    const int code = co_await command.run(context);
    co_await closeEndedSessions();
    co_return code;
}

}  // namespace

int runCommandLine(const QStringList& arguments) {
    // The command's words are the first arguments that are not options (or their values).
    QList<qsizetype> positions;
    // Collects the indexes of at most two words. For "qal-pocket --timeout 5000 memory JOB FILE"
    // these are 3 and 4: 5000 is skipped as an option's value, and the search stops before FILE.
    for (qsizetype i = 1; i < arguments.size() && positions.size() < 2; ++i) {
        const QString& arg = arguments.at(i);
        if (takesValue(arg)) {
            ++i;
            continue;
        }
        if (arg.startsWith(QLatin1Char('-'))) {
            if (!positions.isEmpty()) break;  // the job's word follows the command's at once
            continue;
        }
        // Catches words separated by an option with a value, which the branch above skips without
        // ending the search: in "memory --device HOST JOB" the indexes are 1 and 4, so JOB is not
        // taken as the second word.
        if (!positions.isEmpty() && positions.last() != i - 1) break;
        positions << i;
    }
    const QString first = positions.isEmpty() ? QString() : arguments.at(positions.first());
    const QString second = positions.size() > 1 ? arguments.at(positions.at(1)) : QString();

    const CliCommand* chosen = nullptr;
    bool twoWords = false;
    QStringList jobsOfGroup;
    QString groupHelp;  // the group's usage lines, each with its summary
    for (const CliCommand& command : cliCommands()) {
        const QString name = QString::fromUtf8(command.name);
        if (name == first) chosen = &command;
        // The space in the prefix demands a whole first word, so "mem" does not match "memory
        // JOB". The lines gathered here serve the group's help and the messages for a missing or
        // unknown job.
        if (name.startsWith(first + QLatin1Char(' ')) && !first.isEmpty()) {
            jobsOfGroup << CommandLine::tr("Usage: qal-pocket %1").arg(QString::fromUtf8(command.synopsis));
            groupHelp += QStringLiteral("%1\n      %2\n").arg(jobsOfGroup.last(), summaryOf(command));
            if (name == first + QLatin1Char(' ') + second) {
                chosen = &command;
                twoWords = true;
            }
        }
    }

    if (!chosen) {
        // No command: only the program's own options.
        QCommandLineParser parser;
        const QCommandLineOption helpOption({QStringLiteral("h"), kHelp}, CommandLine::tr("Help."));
        const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")},
                                               CommandLine::tr("Version."));
        parser.addOptions(parserOptions(nullptr).options());
        // parse() reports an error through its result. process() would print its own message and
        // end the program, without the exit codes used here.
        const bool parsed = parser.parse(arguments);
        if (first.isEmpty() && parsed) {
            if (parser.isSet(helpOption)) {
                out() << usageText();
                return kExitOk;
            }
            if (parser.isSet(versionOption)) {
                out() << "qal-pocket " << QStringLiteral(QAL_VERSION_TEXT) << Qt::endl;
                return kExitOk;
            }
        }
        // A group asked for its help ("memory --help"): its jobs, on standard output.
        if (!jobsOfGroup.isEmpty() && second.isEmpty() && parsed && parser.isSet(helpOption)) {
            out() << groupHelp << CommandLine::tr("\n(qal-pocket %1 JOB --help shows a job's options)").arg(first)
                  << Qt::endl;
            return kExitOk;
        }
        if (!jobsOfGroup.isEmpty()) {
            err() << (second.isEmpty() ? CommandLine::tr("qal-pocket %1: which job?").arg(first)
                                       : CommandLine::tr("qal-pocket %1: unknown job: %2").arg(first, second))
                  << '\n'
                  << jobsOfGroup.join(QLatin1Char('\n')) << Qt::endl;
            return kExitUsage;
        }
        err() << (first.isEmpty()
                      ? (parser.errorText().isEmpty() ? CommandLine::tr("No command given.") : parser.errorText())
                      : CommandLine::tr("Unknown command: %1").arg(first))
              << '\n'
              << CommandLine::tr("(see qal-pocket --help)") << Qt::endl;
        return kExitUsage;
    }

    // The command's one JSON object; its clock starts here: duration_ms counts all it does.
    JobResult result(chosen->name);

    // The command's own parser: the program's name, then the arguments without the
    // command's words. A negative number is an argument, not an option.
    QStringList rest{arguments.value(0, QStringLiteral("qal-pocket"))};
    QStringList numbers;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // Leaves out the words that named the command. For a one-word command the second word is
        // its first argument and has to stay, hence the test of twoWords.
        if (i == positions.value(0) || (twoWords && i == positions.value(1))) continue;
        const QString& arg = arguments.at(i);
        static const QRegularExpression negative(QStringLiteral("^-\\d"));
        // ... unless it is the value of an option that takes a number (to be refused there).
        const QString& before = arguments.at(i - 1);
        const bool numberValue = before == QLatin1String("--timeout") || before == QLatin1String("--verify-wait");
        if (negative.match(arg).hasMatch() && !numberValue)
            numbers << arg;
        else
            rest << arg;
    }
    // After "--" the parser takes everything as an argument, so "-5" is not read as an option. The
    // numbers keep their order among themselves but come after the other arguments.
    if (!numbers.isEmpty()) rest << QStringLiteral("--") << numbers;

    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption helpOption({QStringLiteral("h"), kHelp}, CommandLine::tr("This command's help."));
    const CliOptions options = parserOptions(chosen);
    parser.addOptions(options.options());
    // With --json a usage error is an object too (a command without --json refuses it).
    bool jsonAsked = rest.contains(QStringLiteral("--json")) && options.has(kJsonOptionName);
    const auto usageEnd = [&](const QString& problem) {
        const int code = commandUsage(*chosen, problem);
        if (jsonAsked) {
            result.setUsageError(QStringLiteral("qal-pocket %1: %2").arg(QString::fromUtf8(chosen->name), problem));
            printJson(out(), result.object(code));
        }
        return code;
    };
    if (!parser.parse(rest)) return usageEnd(parser.errorText());
    // Replaces the guess made from the bare words, which was needed in case parsing failed. A
    // "--json" that was in fact the value of another option no longer counts.
    jsonAsked = parser.optionNames().contains(kJsonOptionName);  // the options given
    if (parser.isSet(helpOption)) {
        out() << commandHelp(*chosen, parser);
        return kExitOk;
    }
    // These starting values let a command on files reach the context below, where both are
    // dereferenced; a device command replaces them or ends with a usage error.
    std::optional<DeviceAddress> address = DeviceAddress{};
    std::optional<int> timeout_ms = DeviceLink::kTimeout_ms;
    // The address, time-out and trace options exist only in the parser of a device command, so
    // they are asked for only here.
    if (chosen->usesDevice) {
        QString addressError;
        address = chooseAddress(parser, &addressError);
        if (!address) return usageEnd(addressError);
        result.setAddress(address->toString());
        QString timeoutError;
        timeout_ms = chooseTimeout(parser, &timeoutError);
        if (!timeout_ms) return usageEnd(timeoutError);
        if (parser.isSet(kTrace)) QLoggingCategory::setFilterRules(QStringLiteral("qal.link.debug=true"));
    }
    // Comes after the filter rules, so it covers --trace as well as a category switched on from
    // the environment.
    if (qalLinkLog().isDebugEnabled()) g_nextHandler = qInstallMessageHandler(frameLogHandler);
    CliContext context{
        parser,      parser.positionalArguments(), *chosen, *address, out(), err(), isTerminal(StandardStream::Error),
        *timeout_ms, parser.isSet(kVerbose),       &result};
    // Points at a local object, so it has to be set before the command creates a session, whose
    // constructor reads it, and reset before this function returns.
    g_context = &context;
    g_pendingDetail.clear();
    g_pendingReason.clear();
    g_pendingText.clear();
    // The command runs on the one event loop; nothing in it waits inside a wait.
    int exitCode = kExitFailed;
    // Starts the command from inside the event loop. If it finished before exec() was running, the
    // call of exit() would have no effect and the loop would never end. The captured references
    // hold because exec() returns before they go out of scope.
    QTimer::singleShot(0, qApp, [&] {
        QCoro::connect(runToEnd(*chosen, context), qApp, [&exitCode](int code) {
            exitCode = code;
            QCoreApplication::exit(code);
        });
    });
    QCoreApplication::exec();
    // A failure the job reported in the system's words: where and why.
    if (exitCode == kExitFailed && !g_pendingDetail.isEmpty()) {
        err() << g_pendingDetail << Qt::endl;
        result.addReason(g_pendingReason);
        result.setError(EndKind::Timeout, g_pendingText, g_pendingReason);
    }
    if (jsonAsked) {
        // Every failure gives its error where it is reported; this one is the last resort.
        if (exitCode != kExitOk && !result.hasError())
            result.setFailure(CommandLine::tr("qal-pocket %1 failed (exit code %2).")
                                  .arg(QString::fromUtf8(chosen->name))
                                  .arg(exitCode));
        // Printed after the late time-out has been added, so the one object holds the final error
        // and exit code.
        printJson(out(), result.object(exitCode));
    }
    g_pendingDetail.clear();
    g_context = nullptr;
    return exitCode;
}

}  // namespace qal
