// Command-line jobs of the Update Pocket page: info and firmware update.

#include "app/cli_commands.h"
#include "app/cli_json.h"
#include "link/text_view.h"
#include "firmware/firmware_transfer.h"
#include "firmware/mode_sync.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace qal {

namespace {

void addInfoOptions(QCommandLineParser& parser) {
    addJsonOption(parser, QStringLiteral("The image, the version text and its numbers as a JSON object."));
}

// The image and the version text ("LAN V03; QAL0012 V119") with its LAN driver, device and
// firmware numbers (null where the text does not hold them, or not as decimal digits).
QJsonObject infoJson(const QString& image, const QString& versionText) {
    static const QRegularExpression parts(QStringLiteral("^LAN V(\\w+); QAL(\\w+) V(\\w+)"));
    const auto match = parts.match(versionText);
    QJsonObject object{{QStringLiteral("image"), image}, {QStringLiteral("version_text"), versionText}};
    const char* names[] = {"lan_driver", "device", "firmware"};
    for (int i = 0; i < 3; ++i) {
        const QString text = match.captured(i + 1);
        bool ok = false;
        const int number = text.toInt(&ok, 10);
        object.insert(QString::fromLatin1(names[i]), match.hasMatch() ? QJsonValue(text) : QJsonValue());
        object.insert(QString::fromLatin1(names[i]) + QStringLiteral("_number"), ok ? QJsonValue(number) : QJsonValue());
    }
    return object;
}

int runInfo(CliContext& context) {
    if (!context.arguments.isEmpty()) return context.usage(QStringLiteral("takes no arguments"));
    CliSession session(context.address, context.err);
    DeviceLink& link = session.link();
    if (!session.open()) return kExitFailed;

    ModeSyncOperation sync(link);
    const OperationOutcome mode = sync.run();
    if (!link.CB_WLAN()) return kExitFailed;  // the connection failed; its message is out
    if (!mode.ok) {
        if (!shownByLink(mode.text)) context.err << mode.text << Qt::endl;
        return kExitFailed;
    }
    if (!wantsJson(context.parser)) context.out << mode.text << Qt::endl;

    link.setOperationState(state::kWaiting);
    sendVersionQuery(link);
    link.endOperation();
    if (link.EWLANDevice().isEmpty()) {
        if (link.CB_WLAN() && link.OperationState() != state::kConnectionLost)  // else the link said why
            context.err << (link.OperationState() == state::kTimeout ? link.ResultText()
                                                                      : QStringLiteral("No version text received!"))
                        << Qt::endl;
        return kExitFailed;
    }
    if (wantsJson(context.parser))
        printJson(context.out, infoJson(mode.text, link.EWLANDevice()));
    else
        context.out << link.EWLANDevice() << Qt::endl;
    return kExitOk;
}

void addFirmwareOptions(QCommandLineParser& parser) {
    parser.addOption({QStringLiteral("target"), QStringLiteral("Update target: pocket or lan."), QStringLiteral("TARGET")});
    parser.addOption({QStringLiteral("yes"), QStringLiteral("Answer Yes to the update's questions.")});
    addJsonOption(parser, QStringLiteral("The result of a completed update as a JSON object."));
}

// firmware update FILE --target pocket|lan [--yes]
int runFirmware(CliContext& context) {
    const QStringList& args = context.arguments;
    if (args.size() != 1) return context.usage(QStringLiteral("takes one FILE"));
    const QString targetName = context.parser.value(QStringLiteral("target"));
    FirmwareTarget target = FirmwareTarget::None;
    if (targetName == QLatin1String("pocket"))
        target = FirmwareTarget::PocketSoftware;
    else if (targetName == QLatin1String("lan"))
        target = FirmwareTarget::LanDriver;
    else if (targetName.isEmpty())
        return context.usage(toQString(kNoTargetText) + QStringLiteral(" (--target pocket|lan)"));
    else
        return context.usage(QStringLiteral("--target is pocket or lan"));

    // The file first: nothing is asked of the device for a file that is not there.
    QString readError;
    auto file = readFirmwareFile(args.at(0), &readError);
    if (!file) {
        context.err << readError << Qt::endl;
        return kExitFailed;
    }

    CliSession session(context.address, context.err);
    DeviceLink& link = session.link();
    if (!session.open()) return kExitFailed;
    // As in the window: the mode must be recognised, and the rules read the version text.
    ModeSyncOperation sync(link);
    const OperationOutcome mode = sync.run();
    if (!link.CB_WLAN()) return kExitFailed;
    if (!mode.ok) {
        if (!shownByLink(mode.text)) context.err << mode.text << Qt::endl;
        return kExitFailed;
    }
    link.setOperationState(state::kWaiting);
    sendVersionQuery(link);
    link.endOperation();

    const QByteArray versionText = link.EWLANDevice().toLatin1();
    const FirmwareStartInput input =
        firmwareStartInput(*file, target, link.CB_WLAN(),
                           std::string_view(versionText.constData(), static_cast<std::size_t>(versionText.size())));
    const bool yes = context.parser.isSet(QStringLiteral("yes"));
    const FirmwareStartOutcome outcome = decideFirmwareStart(input, [&](const QString& question) {
        if (yes) return true;
        if (context.askYesNo(question)) return true;
        context.err << question << Qt::endl << QStringLiteral("Not confirmed (--yes answers Yes); nothing was sent.")
                    << Qt::endl;
        return false;
    });
    if (outcome.m_verdict != StartVerdict::Go) {
        if (outcome.m_verdict == StartVerdict::Refuse) context.err << toQString(outcome.m_text) << Qt::endl;
        return kExitFailed;
    }

    const qint64 size = file->contents.size();
    QString caption = toQString(kBytesSentCaption);
    qint64 shown = 0;
    int percent = 0;
    auto showProgress = [&] {
        shown = std::min(shown, size);  // the last block is padded past the file's end
        if (caption == toQString(kClearingMemoryCaption) && percent == 0)
            context.progress(QStringLiteral("%1 %2").arg(caption).arg(shown));
        else
            context.progress(QStringLiteral("%1 %2 of %3 (%4 %)").arg(caption).arg(shown).arg(size).arg(percent));
    };
    FirmwareTransferOperation transfer(link);
    transfer.setProgressMaximum(100);
    QObject::connect(&transfer, &Operation::captionChanged, [&](const QString& text) {
        caption = text;
        showProgress();
    });
    QObject::connect(&transfer, &FirmwareTransferOperation::bytesShownChanged, [&](qint64 number) {
        shown = number;
        showProgress();
    });
    QObject::connect(&transfer, &Operation::progressChanged, [&](int position, int) {
        percent = position;
        showProgress();
    });
    const OperationOutcome result = transfer.run(outcome.m_target, file->contents, file->bareName);
    context.endProgress();
    if (!result.ok || result.text != toQString(kTransferSuccessText)) {
        if (!shownByLink(result.text)) context.err << result.text << Qt::endl;
        return kExitFailed;
    }
    if (wantsJson(context.parser)) {
        JobResult json(context.command.name);
        json.fields().insert(QStringLiteral("sent"), writtenFile(args.at(0), file->contents));
        return json.print(context.out, kExitOk, result.text);
    }
    context.out << result.text << Qt::endl
                << QStringLiteral("SHA-256 %1  %2")
                       .arg(QString::fromLatin1(QCryptographicHash::hash(file->contents, QCryptographicHash::Sha256).toHex()),
                            QString::fromLatin1(file->bareName))
                << Qt::endl;
    return kExitOk;
}

}  // namespace

const CliCommand kFirmwareUpdateCommand{
    "firmware update", "firmware update FILE --target pocket|lan [--yes]",
    "check a firmware file against the device's version and send it to the device",
    "qal-pocket firmware update POCKET_119.QSW --target pocket", addFirmwareOptions, runFirmware};

const CliCommand kInfoCommand{"info", "info",
                              "probe the device, show which firmware image runs and its version text", "qal-pocket info",
                              addInfoOptions, runInfo};

}  // namespace qal
