#include "app/cli.h"

#include "app/cli_commands.h"
#include "app/platform.h"
#include "link/tcp_device_socket.h"

#include <QCoreApplication>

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
        "Commands:\n");
    for (const CliCommand& command : cliCommands())
        text += QStringLiteral("  %1\n      %2\n").arg(QString::fromUtf8(command.synopsis), QString::fromUtf8(command.summary));
    text += QStringLiteral(
        "\n"
        "Options:\n"
        "  --device HOST[:PORT]  the device's address (default: the access point's address,\n"
        "                        port 55555; the environment variable QAL_POCKET_DEVICE\n"
        "                        overrides the default)\n"
        "  -h, --help            this text\n"
        "  -v, --version         the program's version\n"
        "\n"
        "Exit codes: 0 success, 1 the device or a file refused, 2 a usage error.\n");
    return text;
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

void CliContext::progress(const QString& line) const {
    if (!terminal) return;
    err << '\r' << line << "\x1b[K" << Qt::flush;
}

void CliContext::endProgress() const {
    if (terminal) err << Qt::endl;
}

int CliContext::usage(const QString& text) const {
    err << text << "\n(see qal-pocket --help)" << Qt::endl;
    return kExitUsage;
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
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Service utility for the QAL Pocket receiver"));
    const QCommandLineOption deviceOption(QStringLiteral("device"), QStringLiteral("The device's address."),
                                          QStringLiteral("HOST[:PORT]"));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Help."));
    const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Version."));
    // Options that several jobs share, registered once.
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")},
                                          QStringLiteral("Where to write: a file, or a folder for recorder copy."),
                                          QStringLiteral("PATH"));
    const QCommandLineOption yesOption(QStringLiteral("yes"), QStringLiteral("Answer Yes to the job's question."));
    parser.addOptions({deviceOption, helpOption, versionOption, outputOption, yesOption});
    for (const CliCommand& command : cliCommands())
        if (command.addOptions) command.addOptions(parser);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("The job to run."));
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);

    if (!parser.parse(arguments)) {
        err() << parser.errorText() << "\n\n" << usageText();
        return kExitUsage;
    }
    if (parser.isSet(helpOption)) {
        out() << usageText();
        return kExitOk;
    }
    if (parser.isSet(versionOption)) {
        out() << "qal-pocket " << QStringLiteral(QAL_VERSION_TEXT) << Qt::endl;
        return kExitOk;
    }
    QStringList positional = parser.positionalArguments();
    const CliCommand* chosen = nullptr;
    if (!positional.isEmpty())
        for (const CliCommand& command : cliCommands())
            if (positional.first() == QLatin1String(command.name)) chosen = &command;
    if (!chosen) {
        err() << (positional.isEmpty() ? QStringLiteral("No command given.")
                                       : QStringLiteral("Unknown command: %1").arg(positional.first()))
              << "\n\n"
              << usageText();
        return kExitUsage;
    }
    QString addressError;
    const auto address = resolveDeviceAddress(parser.value(deviceOption), &addressError);
    if (!address) {
        err() << addressError << Qt::endl;
        return kExitUsage;
    }
    positional.removeFirst();
    CliContext context{parser, positional, *address, out(), err(), isTerminal(StandardStream::Error)};
    return chosen->run(context);
}

}  // namespace qal
