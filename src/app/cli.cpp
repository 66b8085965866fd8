#include "app/cli.h"

#include "firmware/mode_sync.h"
#include "link/device_address.h"
#include "link/device_link.h"
#include "link/tcp_device_socket.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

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

const QStringList kSubcommands{QStringLiteral("info")};

QString usageText() {
    return QStringLiteral(
        "Usage: qal-pocket [--device HOST[:PORT]] [COMMAND]\n"
        "\n"
        "Without a command the window opens.\n"
        "\n"
        "Commands:\n"
        "  info    probe the device, show which firmware image runs and its version text\n"
        "\n"
        "Options:\n"
        "  --device HOST[:PORT]  the device's address (default: the access point's address,\n"
        "                        port 55555; the environment variable QAL_POCKET_DEVICE\n"
        "                        overrides the default)\n"
        "  -h, --help            this text\n"
        "  -v, --version         the program's version\n");
}

// One device session for a command: the link over TCP, messages to the terminal.
struct Session {
    explicit Session(const DeviceAddress& address)
        : link(std::make_unique<TcpDeviceSocket>(address), std::make_unique<TcpDeviceProbe>(address)) {
        link.setInformer([this](const QString& text) {
            err() << text << Qt::endl;
            messages << text;
        });
    }
    ~Session() { link.DrainAndClose(); }

    DeviceLink link;
    QStringList messages;
};

int runInfo(const DeviceAddress& address) {
    Session session(address);
    DeviceLink& link = session.link;
    if (!link.OpenConnection()) return kExitFailed;

    const DeviceMode mode = ModeSyncOperation(link).run();
    if (!link.CB_WLAN()) return kExitFailed;  // the connection failed; its message is out
    if (mode == DeviceMode::Unrecognised) {
        err() << (link.OperationState() == 5 ? link.ResultText() : modeText(mode)) << Qt::endl;
        return kExitFailed;
    }
    out() << modeText(mode) << Qt::endl;

    link.setOperationState(-1);
    sendVersionQuery(link);
    link.endOperation();
    if (link.EWLANDevice().isEmpty()) {
        if (link.CB_WLAN())
            err() << (link.OperationState() == 5 ? link.ResultText() : QStringLiteral("No version text received!"))
                  << Qt::endl;
        return kExitFailed;
    }
    out() << link.EWLANDevice() << Qt::endl;
    return kExitOk;
}

}  // namespace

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
    parser.addOptions({deviceOption, helpOption, versionOption});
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
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty() || !kSubcommands.contains(positional.first())) {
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
    const QString& command = positional.first();
    if (command == QLatin1String("info")) {
        if (positional.size() != 1) {
            err() << "info takes no arguments\n\n" << usageText();
            return kExitUsage;
        }
        return runInfo(*address);
    }
    return kExitUsage;
}

}  // namespace qal
