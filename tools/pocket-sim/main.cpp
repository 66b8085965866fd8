// pocket-sim: a simulated QAL Pocket on TCP, for people without the hardware and for tests.

#include "sim_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using namespace qal::sim;

namespace {

bool parseNumber(const QString& text, int bits, quint32* value) {
    bool ok = false;
    const quint32 parsed = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toUInt(&ok, 16)
                                                                                      : text.toUInt(&ok, 10);
    if (!ok || (bits < 32 && parsed >= (1u << bits))) return false;
    *value = parsed;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pocket-sim"));
    QTextStream err(stderr);
    QTextStream out(stdout);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A simulated QAL Pocket: serves the device's side of the protocol on TCP.\n"
        "Listens on 127.0.0.1:55555 unless told otherwise; --port 0 picks a free port.\n"
        "Prints \"pocket-sim listening on HOST:PORT\" when ready."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP port (0: any free port)."),
                                        QStringLiteral("PORT"), QStringLiteral("55555"));
    const QCommandLineOption listenOption(QStringLiteral("listen"),
                                          QStringLiteral("Address to listen on (default 127.0.0.1, loopback only)."),
                                          QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption imageOption(QStringLiteral("image"), QStringLiteral("Running image: factory or pocket."),
                                         QStringLiteral("IMAGE"), QStringLiteral("pocket"));
    const QCommandLineOption lanOption(QStringLiteral("lan-version"), QStringLiteral("LAN driver version (0..0xFF)."),
                                       QStringLiteral("N"), QStringLiteral("0x03"));
    const QCommandLineOption deviceOption(QStringLiteral("device-number"), QStringLiteral("Device number (0..0xFFFF)."),
                                          QStringLiteral("N"), QStringLiteral("0x0012"));
    const QCommandLineOption firmwareOption(QStringLiteral("firmware-version"),
                                            QStringLiteral("Pocket software version (0..0xFFFF)."),
                                            QStringLiteral("N"), QStringLiteral("0x0119"));
    const QCommandLineOption splitOption(QStringLiteral("split"),
                                         QStringLiteral("Write replies in pieces of N bytes, each its own read."),
                                         QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption coalesceOption(
        QStringLiteral("coalesce"), QStringLiteral("Write a no-op status frame and each reply together in one write."));
    const QCommandLineOption faultOption(
        QStringLiteral("fault"),
        QStringLiteral("silent | close-after=N | overlong-frame | unknown-code"), QStringLiteral("FAULT"));
    const QCommandLineOption logOption(QStringLiteral("log"), QStringLiteral("Log received and sent bytes in hex."));
    parser.addOptions({portOption, listenOption, imageOption, lanOption, deviceOption, firmwareOption, splitOption,
                       coalesceOption, faultOption, logOption});
    parser.process(app);

    auto usage = [&](const QString& text) {
        err << "pocket-sim: " << text << Qt::endl;
        return 2;
    };

    ServerOptions server;
    SimOptions device;
    quint32 value = 0;
    if (!parseNumber(parser.value(portOption), 16, &value)) return usage(QStringLiteral("bad --port"));
    server.port = static_cast<quint16>(value);
    if (!server.listen.setAddress(parser.value(listenOption))) return usage(QStringLiteral("bad --listen address"));
    if (!parseNumber(parser.value(splitOption), 16, &value)) return usage(QStringLiteral("bad --split"));
    server.split = static_cast<int>(value);
    server.coalesce = parser.isSet(coalesceOption);
    server.logHex = parser.isSet(logOption);

    const QString image = parser.value(imageOption);
    if (image != QLatin1String("factory") && image != QLatin1String("pocket"))
        return usage(QStringLiteral("--image is factory or pocket"));
    device.factoryImage = image == QLatin1String("factory");
    if (!parseNumber(parser.value(lanOption), 8, &value)) return usage(QStringLiteral("bad --lan-version"));
    device.lanVersion = static_cast<std::uint8_t>(value);
    if (!parseNumber(parser.value(deviceOption), 16, &value)) return usage(QStringLiteral("bad --device-number"));
    device.deviceNumber = static_cast<std::uint16_t>(value);
    if (!parseNumber(parser.value(firmwareOption), 16, &value)) return usage(QStringLiteral("bad --firmware-version"));
    device.firmwareVersion = static_cast<std::uint16_t>(value);

    if (parser.isSet(faultOption)) {
        const QString fault = parser.value(faultOption);
        if (fault == QLatin1String("silent"))
            device.fault = Fault::Silent;
        else if (fault == QLatin1String("overlong-frame"))
            device.fault = Fault::OverlongFrame;
        else if (fault == QLatin1String("unknown-code"))
            device.fault = Fault::UnknownCode;
        else if (fault.startsWith(QLatin1String("close-after=")) &&
                 parseNumber(fault.mid(int(sizeof("close-after=")) - 1), 31, &value)) {
            device.fault = Fault::CloseAfter;
            device.closeAfter = static_cast<int>(value);
        } else
            return usage(QStringLiteral("unknown --fault: %1").arg(fault));
    }

    SimServer sim(server, device);
    QString error;
    if (!sim.start(&error)) {
        err << "pocket-sim: cannot listen on " << server.listen.toString() << ':' << server.port << ": " << error
            << Qt::endl;
        return 1;
    }
    out << "pocket-sim listening on " << server.listen.toString() << ':' << sim.port() << Qt::endl;
    return app.exec();
}
