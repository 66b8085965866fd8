#include "app/cli.h"

#include "app/cli_commands.h"
#include "app/platform.h"
#include "link/tcp_device_socket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <cstdio>

namespace qal {

namespace {

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}
QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

QString usageText() {
    QString text = QStringLiteral(
        "Usage: qal-pocket [--device HOST[:PORT]] [COMMAND …]\n"
        "\n"
        "Without a command the window opens.\n"
        "\n"
        "Commands (qal-pocket COMMAND --help shows a command's options):\n");
    for (const CliCommand& command : cliCommands())
        text += QStringLiteral("  %1\n      %2\n").arg(QString::fromUtf8(command.synopsis), QString::fromUtf8(command.summary));
    text += QStringLiteral(
        "\n"
        "Options:\n"
        "  --device HOST[:PORT]  the device's address (default: the access point's address,\n"
        "                        port 55555; the environment variable QAL_POCKET_DEVICE\n"
        "                        overrides the default); an empty or malformed address is\n"
        "                        a usage error\n"
        "  -h, --help            this text\n"
        "  -v, --version         the program's version\n"
        "\n"
        "Exit codes: 0 success, 1 the device or a file refused, 2 a usage error.\n");
    return text;
}

const QString kDevice = QStringLiteral("device");
const QString kHelp = QStringLiteral("help");

QCommandLineOption deviceOption() {
    return {kDevice, QStringLiteral("The device's address (default: QAL_POCKET_DEVICE, else the access point's)."),
            QStringLiteral("HOST[:PORT]")};
}

// The value of an option that takes one, as "--device=X" or "--device X".
bool takesValue(const QString& arg) {
    return arg == QLatin1String("--device");
}

// The command's help: usage line, summary, options and an example.
QString commandHelp(const CliCommand& command, const QCommandLineParser& parser) {
    QString options = parser.helpText();
    const qsizetype at = options.indexOf(QLatin1String("Options:"));
    options = at < 0 ? QString() : options.mid(at);
    const qsizetype arguments = options.indexOf(QLatin1String("\nArguments:"));
    if (arguments >= 0) options.truncate(arguments + 1);
    return QStringLiteral("Usage: qal-pocket %1\n\n%2\n\n%3\nExample:\n  %4\n")
        .arg(QString::fromUtf8(command.synopsis), QString::fromUtf8(command.summary), options,
             QString::fromUtf8(command.example));
}

int commandUsage(const CliCommand& command, const QString& problem) {
    err() << QStringLiteral("qal-pocket %1: %2").arg(QString::fromUtf8(command.name), problem) << '\n'
          << QStringLiteral("Usage: qal-pocket %1").arg(QString::fromUtf8(command.synopsis)) << Qt::endl;
    return kExitUsage;
}

// The device's address: --device, else QAL_POCKET_DEVICE, else the built-in one. A value
// that is given but empty or not an address is refused; nothing connects then.
std::optional<DeviceAddress> chooseAddress(const QCommandLineParser& parser, QString* problem) {
    QString source = QStringLiteral("--device");
    QString text;
    if (parser.isSet(kDevice)) {
        text = parser.value(kDevice);
    } else if (qEnvironmentVariableIsSet("QAL_POCKET_DEVICE")) {
        source = QStringLiteral("QAL_POCKET_DEVICE");
        text = qEnvironmentVariable("QAL_POCKET_DEVICE");
    } else {
        return defaultDeviceAddress();
    }
    if (text.trimmed().isEmpty()) {
        *problem = QStringLiteral("%1: no address given (expected HOST[:PORT])").arg(source);
        return std::nullopt;
    }
    auto address = parseDeviceAddress(text);
    if (!address) *problem = QStringLiteral("%1: not a device address: \"%2\" (expected HOST[:PORT])").arg(source, text);
    return address;
}

}  // namespace

CliSession::CliSession(const DeviceAddress& address, QTextStream& errors)
    : m_link(std::make_unique<DeviceLink>(std::make_unique<TcpDeviceSocket>(address),
                                          std::make_unique<TcpDeviceProbe>(address))) {
    m_link->setInformer([&errors](const QString& text) { errors << text << Qt::endl; });
}

CliSession::~CliSession() {
    m_link->endOperation();
    m_link->DrainAndClose();
}

namespace {

// Escape codes only on a terminal that takes them and for a user who did not ask for none.
bool plainTerminal() {
    return qEnvironmentVariable("TERM") == QLatin1String("dumb") || qEnvironmentVariableIsSet("NO_COLOR");
}

qint64 nowMs() {
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
}

constexpr qint64 kRedrawInterval_ms = 100;

}  // namespace

void CliContext::progress(const QString& line) const {
    if (!terminal) return;
    ProgressLine& p = progressLine;
    if (plainTerminal()) {
        static const QRegularExpression digit(QStringLiteral("\\d"));
        const qsizetype at = line.indexOf(digit);
        const QString stage = at < 0 ? line : line.left(at);
        if (stage == p.stage) return;
        p.stage = stage;
        err << line << Qt::endl;
        return;
    }
    p.pending = line;
    const qint64 now = nowMs();
    if (line == p.shown || now - p.drawn_ms < kRedrawInterval_ms) return;
    err << '\r' << line << "\x1b[K" << Qt::flush;
    p.shown = line;
    p.drawn_ms = now;
}

void CliContext::clearProgress() const {
    if (!terminal || plainTerminal() || progressLine.shown.isEmpty()) return;
    err << "\r\x1b[K" << Qt::flush;
    progressLine.shown.clear();
}

void CliContext::endProgress() const {
    if (!terminal) return;
    ProgressLine& p = progressLine;
    if (!plainTerminal()) {
        if (!p.pending.isEmpty() && p.pending != p.shown) err << '\r' << p.pending << "\x1b[K";
        if (!p.pending.isEmpty()) err << Qt::endl;
    }
    p = ProgressLine{};
}

int CliContext::usage(const QString& text) const {
    return commandUsage(command, text);
}

bool CliContext::askYesNo(const QString& question) const {
    if (!isTerminal(StandardStream::Input)) return false;
    err << question << " [y/N] " << Qt::flush;
    char answer[16] = {};
    if (!std::fgets(answer, sizeof answer, stdin)) return false;
    return answer[0] == 'y' || answer[0] == 'Y';
}

bool wantsCommandLine(const QStringList& arguments) {
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (arg == QLatin1String("--device") || arg == QLatin1String("--screenshot")) {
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

int runCommandLine(const QStringList& arguments) {
    // The command's words are the first arguments that are not options (or their values).
    QList<qsizetype> positions;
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
        if (!positions.isEmpty() && positions.last() != i - 1) break;
        positions << i;
    }
    const QString first = positions.isEmpty() ? QString() : arguments.at(positions.first());
    const QString second = positions.size() > 1 ? arguments.at(positions.at(1)) : QString();

    const CliCommand* chosen = nullptr;
    bool twoWords = false;
    QStringList jobsOfGroup;
    for (const CliCommand& command : cliCommands()) {
        const QString name = QString::fromUtf8(command.name);
        if (name == first) chosen = &command;
        if (name.startsWith(first + QLatin1Char(' ')) && !first.isEmpty()) {
            jobsOfGroup << QStringLiteral("Usage: qal-pocket %1").arg(QString::fromUtf8(command.synopsis));
            if (name == first + QLatin1Char(' ') + second) {
                chosen = &command;
                twoWords = true;
            }
        }
    }

    if (!chosen) {
        // No command: only the program's own options.
        QCommandLineParser parser;
        const QCommandLineOption helpOption({QStringLiteral("h"), kHelp}, QStringLiteral("Help."));
        const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Version."));
        parser.addOptions({deviceOption(), helpOption, versionOption});
        if (first.isEmpty() && parser.parse(arguments)) {
            if (parser.isSet(helpOption)) {
                out() << usageText();
                return kExitOk;
            }
            if (parser.isSet(versionOption)) {
                out() << "qal-pocket " << QStringLiteral(QAL_VERSION_TEXT) << Qt::endl;
                return kExitOk;
            }
        }
        if (!jobsOfGroup.isEmpty()) {
            err() << (second.isEmpty() ? QStringLiteral("qal-pocket %1: which job?").arg(first)
                                       : QStringLiteral("qal-pocket %1: unknown job: %2").arg(first, second))
                  << '\n'
                  << jobsOfGroup.join(QLatin1Char('\n')) << Qt::endl;
            return kExitUsage;
        }
        err() << (first.isEmpty() ? (parser.errorText().isEmpty() ? QStringLiteral("No command given.") : parser.errorText())
                                  : QStringLiteral("Unknown command: %1").arg(first))
              << "\n(see qal-pocket --help)" << Qt::endl;
        return kExitUsage;
    }

    // The command's own parser: the program's name, then the arguments without the
    // command's words. A negative number is an argument, not an option.
    QStringList rest{arguments.value(0, QStringLiteral("qal-pocket"))};
    QStringList numbers;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (i == positions.value(0) || (twoWords && i == positions.value(1))) continue;
        const QString& arg = arguments.at(i);
        static const QRegularExpression negative(QStringLiteral("^-\\d"));
        if (negative.match(arg).hasMatch())
            numbers << arg;
        else
            rest << arg;
    }
    if (!numbers.isEmpty()) rest << QStringLiteral("--") << numbers;

    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption helpOption({QStringLiteral("h"), kHelp}, QStringLiteral("This command's help."));
    parser.addOptions({deviceOption(), helpOption});
    if (chosen->addOptions) chosen->addOptions(parser);
    if (!parser.parse(rest)) return commandUsage(*chosen, parser.errorText());
    if (parser.isSet(helpOption)) {
        out() << commandHelp(*chosen, parser);
        return kExitOk;
    }
    QString addressError;
    const auto address = chooseAddress(parser, &addressError);
    if (!address) return commandUsage(*chosen, addressError);
    CliContext context{parser, parser.positionalArguments(), *chosen, *address, out(), err(),
                       isTerminal(StandardStream::Error)};
    return chosen->run(context);
}

}  // namespace qal
