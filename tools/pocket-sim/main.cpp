// SPDX-License-Identifier: GPL-3.0-or-later
// pocket-sim: a simulated QAL Pocket on TCP, for people without the hardware and for tests.

#include "sim_server.h"

#include "app/language.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using namespace qal::sim;

namespace {

// The help's texts in the language chosen (app/language.h).
struct PocketSim {
    // Gives the struct a static tr() under the context "PocketSim", which the free function main
    // has no class to supply. No object of it is made here.
    Q_DECLARE_TR_FUNCTIONS(PocketSim)
};

}  // namespace

// Reads the command line into connection options, lets each feature module build its feature from
// the same parser, then hands all of it to one server and runs the event loop. Returns 2 for a bad
// command line, 1 if the server can't start, otherwise the loop's result.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pocket-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QAL_VERSION_TEXT));
    // Has to come before the option texts below, because tr() looks a text up at the moment it is
    // called.
    qal::useSystemLanguage();
    QTextStream err(stderr);
    QTextStream out(stdout);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        PocketSim::tr("A simulated QAL Pocket: serves the device's side of the protocol on TCP.\n"
                      "Listens on 127.0.0.1:55555 unless told otherwise; --port 0 picks a free port.\n"
                      "Prints \"pocket-sim listening on HOST:PORT\" when ready."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {QStringLiteral("port"), PocketSim::tr("TCP port (0: any free port)."), QStringLiteral("PORT"),
         QStringLiteral("55555")},
        {QStringLiteral("listen"), PocketSim::tr("Address to listen on (default 127.0.0.1, loopback only)."),
         QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("split"), PocketSim::tr("Write replies in pieces of N bytes, each its own read."),
         QStringLiteral("N"), QStringLiteral("0")},
        {QStringLiteral("coalesce"), PocketSim::tr("Write a no-op status frame and each reply together in one write.")},
        {QStringLiteral("fault"),
         PocketSim::tr("silent | close-after=N | overlong-frame | unknown-code | reset-at=N | reset-after=N | "
                       "reset-every=N | reset-after-clearing (may be given more than once). reset-at=N resets the "
                       "connection in place of its Nth reply, reset-after=N just after it (replies counted from 1 "
                       "on each connection); reset-every=N resets the connection that brings the server's Nth, "
                       "2Nth, ... request, in place of its answer (requests counted over all connections); "
                       "reset-after-clearing resets it just after an update's clearing answer (90)."),
         QStringLiteral("FAULT")},
        {QStringLiteral("log"), PocketSim::tr("Log received and sent bytes in hex.")},
        {QStringLiteral("log-requests"),
         PocketSim::tr("Log every whole command received: \"request CODE (N bytes): first bytes in hex\".")},
    });
    // Modules add their options before the parser runs, since process() rejects any option it has
    // not been told about.
    for (const auto& module : featureModules()) module.addOptions(parser);
    // Ends the program itself for --help, --version and unknown options, so the code below runs
    // only with a command line that parsed.
    parser.process(app);

    // Returns the exit code, so that a failed check can report and leave main in one statement.
    auto usage = [&](const QString& text) {
        err << "pocket-sim: " << text << Qt::endl;
        return 2;
    };

    quint32 value = 0;
    // The 16-bit limit makes the cast below lossless. Hex works too: 0x1F90 is port 8080.
    if (!parseNumber(parser.value(QStringLiteral("port")), 16, &value)) return usage(PocketSim::tr("bad --port"));
    const auto port = static_cast<quint16>(value);
    QHostAddress listen;
    // Takes a numeric IPv4 or IPv6 address only; a host name such as "localhost" is not looked up
    // and ends here as an error.
    if (!listen.setAddress(parser.value(QStringLiteral("listen")))) return usage(PocketSim::tr("bad --listen address"));

    ConnectionOptions options;
    if (!parseNumber(parser.value(QStringLiteral("split")), 16, &value)) return usage(PocketSim::tr("bad --split"));
    options.split = static_cast<int>(value);
    options.coalesce = parser.isSet(QStringLiteral("coalesce"));
    options.logHex = parser.isSet(QStringLiteral("log"));
    options.logRequests = parser.isSet(QStringLiteral("log-requests"));
    // Different faults add up; for one given twice the last number counts. A number that fails its
    // check makes the branch not match, so "reset-at=0" ends as an unknown fault, while
    // "close-after=0" is valid. The limit of 31 bits keeps the int casts positive. "unknown-code"
    // and "reset-after-clearing" are accepted without setting an option here; the base module
    // reads the former from the parser itself.
    for (const QString& fault : parser.values(QStringLiteral("fault"))) {
        if (fault == QLatin1String("silent"))
            options.silent = true;
        else if (fault == QLatin1String("overlong-frame"))
            options.overlongFrames = true;
        else if (fault.startsWith(QLatin1String("close-after=")) &&
                 parseNumber(fault.mid(fault.indexOf(QLatin1Char('=')) + 1), 31, &value))
            options.closeAfter = static_cast<int>(value);
        else if (fault.startsWith(QLatin1String("reset-at=")) &&
                 parseNumber(fault.mid(fault.indexOf(QLatin1Char('=')) + 1), 31, &value) && value > 0)
            options.resetAt = static_cast<int>(value);
        else if (fault.startsWith(QLatin1String("reset-after=")) &&
                 parseNumber(fault.mid(fault.indexOf(QLatin1Char('=')) + 1), 31, &value) && value > 0)
            options.resetAfter = static_cast<int>(value);
        else if (fault.startsWith(QLatin1String("reset-every=")) &&
                 parseNumber(fault.mid(fault.indexOf(QLatin1Char('=')) + 1), 31, &value) && value > 0)
            options.resetEvery = static_cast<int>(value);
        else if (fault != QLatin1String("unknown-code") && fault != QLatin1String("reset-after-clearing"))
            return usage(PocketSim::tr("unknown --fault: %1").arg(fault));
    }

    std::vector<std::unique_ptr<SimFeature>> features;
    // Built in the order of featureModules(). A null feature means its options were bad, and the
    // module's error text becomes the usage message.
    for (const auto& module : featureModules()) {
        QString error;
        auto feature = module.create(parser, &error);
        if (!feature) return usage(error);
        features.push_back(std::move(feature));
    }

    // The features move into the server; the local vector must not be used after this.
    SimServer sim(listen, port, options, std::move(features));
    QString error;
    if (!sim.start(&error)) {
        err << "pocket-sim: cannot listen on " << listen.toString() << ':' << port << ": " << error << Qt::endl;
        return 1;
    }
    // Asks the server for its port, because the requested one may be 0. Qt::endl flushes, so a
    // program waiting on a pipe for this line gets it before the event loop starts.
    out << "pocket-sim listening on " << listen.toString() << ':' << sim.port() << Qt::endl;
    return app.exec();
}
