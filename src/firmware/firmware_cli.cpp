// SPDX-License-Identifier: GPL-3.0-or-later
// Command-line jobs of the Update Pocket page: info, firmware check and firmware update.

#include "app/cli_commands.h"
#include "app/cli_json.h"
#include "app/cli_text.h"
#include "link/text_view.h"
#include "firmware/firmware_transfer.h"
#include "firmware/mode_sync.h"
#include "link/system_text.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>

#include <qcoro/qcorotimer.h>

namespace qal {

namespace {

// The texts of this file in the language chosen (app/language.h).
struct FirmwareCli {
    // Gives the struct a static tr() with FirmwareCli as the translation context, so the free
    // functions and coroutines here can translate without being QObjects.
    Q_DECLARE_TR_FUNCTIONS(FirmwareCli)
};

// These names serve both when the options are registered and when they are read back, so the two
// uses cannot drift apart.
const QString kTarget = QStringLiteral("target");
const QString kYes = QStringLiteral("yes");
const QString kVerify = QStringLiteral("verify");
const QString kVerifyWait = QStringLiteral("verify-wait");
// The help text of --verify-wait spells out this default as a number, so the two have to change
// together.
constexpr int kDefaultVerifyWait_ms = 30000;
constexpr int kLongestVerifyWait_ms = 600000;
constexpr int kVerifyRetry_ms = 500;

// The device's mode and version text, as "info" shows them. Ok when both came; otherwise
// the failure is out (the link's message with why, or the job's text here).
struct DeviceIdentity {
    bool ok = false;
    QString mode;
    QString version;
};

// The mode query, then the version query. `quiet`: a failure is not printed (the verify
// after an update asks again until the device is back).
QCoro::Task<DeviceIdentity> askIdentity(CliContext& context, DeviceLink& link, bool quiet = false) {
    DeviceIdentity identity;
    context.step(FirmwareCli::tr("mode query (85)"));
    ModeSyncOperation sync(link);
    const OperationOutcome mode = co_await sync.run();
    if (!link.CB_WLAN()) co_return identity;  // the connection failed; its message is out
    if (!mode.ok) {
        if (!quiet && !connectionGone(mode.kind)) context.err << mode.text << Qt::endl;
        if (!quiet) context.failed(failureOf(mode.kind), mode.text);
        co_return identity;
    }
    identity.mode = mode.text;
    context.step(FirmwareCli::tr("version query (18)"));
    const ExchangeResult version = co_await sendVersionQuery(link);
    if (link.EWLANDevice().isEmpty()) {
        if (!quiet && link.CB_WLAN() && !connectionGone(version.kind))  // else the link said why
            context.fail(failureOf(version.kind), version.kind == EndKind::Timeout
                                                      ? link.ResultText()
                                                      : FirmwareCli::tr("No version text received!"));
        co_return identity;
    }
    identity.version = link.EWLANDevice();
    identity.ok = true;
    co_return identity;
}

void addInfoOptions(CliOptions& options) {
    addJsonOption(options, FirmwareCli::tr("The image, the version text and its numbers as a JSON object."));
}

// The image and the version text ("LAN V03; QAL0012 V119") with its LAN driver, device and
// firmware fields: each as its text and as its value, read as the hexadecimal digits the
// version text holds ("QAL0012" is device 0x12 = 18; null where the text does not hold them).
QJsonObject infoJson(const QString& image, const QString& versionText) {
    // Not anchored at the end, so text after the firmware field is accepted and ignored. The three
    // groups are in the same order as the names below.
    static const QRegularExpression parts(QStringLiteral("^LAN V(\\w+); QAL(\\w+) V(\\w+)"));
    const auto match = parts.match(versionText);
    QJsonObject object{{QStringLiteral("image"), image}, {QStringLiteral("version_text"), versionText}};
    const char* names[] = {"lan_driver", "device", "firmware"};
    // Without a match the captured texts are empty, so all six fields are still present but null.
    // With "LAN V03; QAL0012 V119" the numbers are 3, 18 and 0x119 = 281.
    for (int i = 0; i < 3; ++i) {
        const QString text = match.captured(i + 1);
        bool ok = false;
        // At most 15 hexadecimal digits are 60 bits, which fit a signed 64-bit number. The pattern
        // also keeps out forms toLongLong might accept, such as a sign or an 0x prefix; such a
        // field keeps its text and gets a null number.
        static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]{1,15}$"));
        const qlonglong number = hexDigits.match(text).hasMatch() ? text.toLongLong(&ok, 16) : 0;
        object.insert(QString::fromLatin1(names[i]), match.hasMatch() ? QJsonValue(text) : QJsonValue());
        object.insert(QString::fromLatin1(names[i]) + QStringLiteral("_number"),
                      ok ? QJsonValue(number) : QJsonValue());
    }
    return object;
}

QCoro::Task<int> runInfo(CliContext& context) {
    if (!context.arguments.isEmpty()) co_return context.usage(FirmwareCli::tr("takes no arguments"));
    CliSession session(context.address, context.err);
    DeviceLink& link = session.link();
    if (!co_await session.open()) co_return kExitFailed;
    const DeviceIdentity identity = co_await askIdentity(context, link);
    const bool json = wantsJson(context.parser);
    // Printed before the ok test, so a device that told its mode but not its version still shows
    // the mode, although the job fails. JSON gets its fields only when both came.
    if (!identity.mode.isEmpty() && !json) context.out << shownText(identity.mode) << Qt::endl;
    if (!identity.ok) co_return kExitFailed;
    if (json)
        context.result->addFields(infoJson(identity.mode, identity.version));
    else
        context.out << shownText(identity.version) << Qt::endl;
    co_return kExitOk;
}

void addTargetOption(CliOptions& options) {
    options.addOption({kTarget, FirmwareCli::tr("Update target: pocket or lan."), QStringLiteral("TARGET")});
}

void addCheckOptions(CliOptions& options) {
    addTargetOption(options);
    addJsonOption(options, FirmwareCli::tr("What Start would do as a JSON object: the verdict, its text, the file."));
}

void addFirmwareOptions(CliOptions& options) {
    addTargetOption(options);
    options.addOption({kYes, FirmwareCli::tr("Answer Yes to the update's questions.")});
    options.addOption({kVerify, FirmwareCli::tr("After the transfer, ask the device for its mode and version again.")});
    options.addOption({kVerifyWait,
                       FirmwareCli::tr("How long --verify waits for the device to come back, in ms (default 30000)."),
                       QStringLiteral("MS")});
    addJsonOption(options, FirmwareCli::tr("The result of a completed update as a JSON object."));
}

// FILE and --target: the file read and the target, or the exit code of a refusal.
struct FirmwareRequest {
    std::optional<FirmwareFile> file;
    FirmwareTarget target = FirmwareTarget::None;
    int exitCode = kExitOk;
};

FirmwareRequest firmwareRequest(CliContext& context) {
    FirmwareRequest request;
    const QStringList& args = context.arguments;
    if (args.size() != 1) {
        request.exitCode = context.usage(FirmwareCli::tr("takes one FILE"));
        return request;
    }
    const QString targetName = context.parser.value(kTarget);
    if (targetName == QLatin1String("pocket"))
        request.target = FirmwareTarget::PocketSoftware;
    else if (targetName == QLatin1String("lan"))
        request.target = FirmwareTarget::LanDriver;
    else if (targetName.isEmpty())
        request.exitCode = context.usage(systemText(kNoTargetText) + FirmwareCli::tr(" (--target pocket|lan)"));
    else
        request.exitCode = context.usage(FirmwareCli::tr("--target is pocket or lan"));
    if (request.exitCode != kExitOk) return request;

    // The file first: nothing is asked of the device for a file that is not there.
    FirmwareFileProblem problem;
    request.file = readFirmwareFile(args.at(0), &problem);
    if (!request.file) {
        context.err << problem.text << Qt::endl;
        if (!problem.reason.isEmpty()) context.err << problem.reason << Qt::endl;
        context.failed(EndKind::FileError, problem.text, problem.reason);
        request.exitCode = kExitFailed;
    }
    return request;
}

// As in the window: the mode must be recognised, and the rules read the version text.
// Returns the checks' input, or nothing when the device did not answer (its message is out).
QCoro::Task<std::optional<FirmwareStartInput>> startInput(CliContext& context, DeviceLink& link,
                                                          const FirmwareRequest& request, QByteArray* versionText) {
    ModeSyncOperation sync(link);
    context.step(FirmwareCli::tr("mode query (85)"));
    const OperationOutcome mode = co_await sync.run();
    if (!link.CB_WLAN()) co_return std::nullopt;
    if (!mode.ok) {
        if (!connectionGone(mode.kind)) context.err << mode.text << Qt::endl;
        context.failed(failureOf(mode.kind), mode.text);
        co_return std::nullopt;
    }
    context.step(FirmwareCli::tr("device: %1; version query (18)").arg(mode.text));
    co_await sendVersionQuery(link);
    *versionText = link.EWLANDevice().toLatin1();
    co_return firmwareStartInput(
        *request.file, request.target, link.CB_WLAN(),
        std::string_view(versionText->constData(), static_cast<std::size_t>(versionText->size())));
}

// The session both firmware jobs open, and what the device said of itself: `input` is empty
// when the connection or a query failed (its message is out).
struct DeviceStart {
    // Only constructs the session; ask opens it. Keeping session, version text and input in one
    // object gives them the same lifetime in the job that uses them.
    DeviceStart(CliContext& context) : session(context.address, context.err) {}
    // Writes its results into this object, which must therefore stay alive until the await is
    // over. If the session does not open or a query fails, input stays empty, and that is the only
    // sign of failure callers get.
    QCoro::Task<> ask(CliContext& context, const FirmwareRequest& request) {
        const bool opened = co_await session.open();
        if (!opened) co_return;
        std::optional<FirmwareStartInput> asked = co_await startInput(context, session.link(), request, &versionText);
        input = asked;
    }
    CliSession session;
    QByteArray versionText;
    std::optional<FirmwareStartInput> input;
};

QString targetText(FirmwareTarget target) {
    // Any target other than LanDriver, None included, reads as Pocket software, so a target should
    // have been chosen before this is called.
    return target == FirmwareTarget::LanDriver ? FirmwareCli::tr("LAN driver") : FirmwareCli::tr("Pocket software");
}

// firmware check FILE --target pocket|lan [--json]: what Start would do, sending no firmware.
// With --json: "version_text", "verdict" (go, ask or refuse), "text" (the question or the
// refusal), "after_yes" (for a question: go or refuse, and "after_yes_text"), "target" and
// "file" (path, bytes, SHA-256).
QCoro::Task<int> runCheck(CliContext& context) {
    const FirmwareRequest request = firmwareRequest(context);
    if (request.exitCode != kExitOk) co_return request.exitCode;
    DeviceStart start(context);
    co_await start.ask(context, request);
    if (!start.input) co_return kExitFailed;
    const auto& input = start.input;
    const bool json = wantsJson(context.parser);
    QJsonObject& fields = context.result->fields();
    const auto say = [&](const QString& line) {
        if (!json) context.out << line << Qt::endl;
    };
    const QString versionText = QString::fromLatin1(start.versionText);
    fields.insert(QStringLiteral("version_text"), versionText);
    fields.insert(QStringLiteral("target"),
                  request.target == FirmwareTarget::LanDriver ? QStringLiteral("lan") : QStringLiteral("pocket"));
    fields.insert(QStringLiteral("file"), writtenFile(context.arguments.at(0), request.file->contents));
    say(FirmwareCli::tr("Version text: %1").arg(shownText(versionText)));

    const QString name = QString::fromLatin1(request.file->bareName);
    const auto sendText = [&] {
        return FirmwareCli::tr("Start would send %1 (%2 bytes) to the %3.")
            .arg(name)
            .arg(request.file->contents.size())
            .arg(targetText(request.target));
    };
    const auto verdictName = [](StartVerdict verdict) {
        return verdict == StartVerdict::Go    ? QStringLiteral("go")
               : verdict == StartVerdict::Ask ? QStringLiteral("ask")
                                              : QStringLiteral("refuse");
    };
    FirmwareStartOutcome outcome = checkFirmwareStart(*input);
    fields.insert(QStringLiteral("verdict"), verdictName(outcome.m_verdict));
    if (outcome.m_verdict == StartVerdict::Ask) {
        const QString question = systemText(outcome.m_text);
        fields.insert(QStringLiteral("text"), question);
        say(FirmwareCli::tr("Start would ask: %1").arg(question));
        outcome = answerFirmwareQuestion(*input, true);
        fields.insert(QStringLiteral("after_yes"), verdictName(outcome.m_verdict));
        if (outcome.m_verdict == StartVerdict::Go) {
            fields.insert(QStringLiteral("after_yes_text"), sendText());
            say(FirmwareCli::tr("After Yes: %1").arg(sendText()));
            co_return context.result->finish(kExitOk, sendText());
        }
        const QString refusal = systemText(outcome.m_text);
        fields.insert(QStringLiteral("after_yes_text"), refusal);
        say(FirmwareCli::tr("After Yes, Start would refuse: %1").arg(refusal));
        context.result->setError(EndKind::Refused, refusal);
        co_return kExitFailed;
    }
    if (outcome.m_verdict == StartVerdict::Go) {
        fields.insert(QStringLiteral("text"), sendText());
        say(sendText());
        co_return context.result->finish(kExitOk, sendText());
    }
    const QString refusal = systemText(outcome.m_text);
    fields.insert(QStringLiteral("text"), refusal);
    say(FirmwareCli::tr("Start would refuse: %1").arg(refusal));
    context.result->setError(EndKind::Refused, refusal);
    co_return kExitFailed;
}

// After an update: the mode and the version again, waiting up to `wait_ms` for the device to
// come back (it may restart and close the connection meanwhile).
// With `json`, the answer goes into it instead of onto standard output.
QCoro::Task<int> verifyAfterUpdate(CliContext& context, CliSession& session, int wait_ms, QJsonObject* json = nullptr) {
    DeviceLink& link = session.link();
    context.step(FirmwareCli::tr("verify: asking for the mode and the version again (up to %1 ms)").arg(wait_ms));
    const QDeadlineTimer deadline(wait_ms);
    session.setQuiet(true);
    DeviceIdentity identity;
    for (;;) {
        if (!link.CB_WLAN() || !identity.mode.isEmpty()) {
            context.step(FirmwareCli::tr("verify: finding the device again"));
            co_await link.MI_WLANClick();
        }
        if (link.CB_WLAN()) identity = co_await askIdentity(context, link, true);
        if (identity.ok || deadline.hasExpired()) break;
        co_await QCoro::sleepFor(
            std::chrono::milliseconds(std::min<qint64>(kVerifyRetry_ms, deadline.remainingTime())));
    }
    session.setQuiet(false);
    if (!identity.ok) {
        co_return context.fail(
            EndKind::Timeout,
            FirmwareCli::tr("Verify: the device did not answer with its mode and version within %1 ms.").arg(wait_ms));
    }
    if (json)
        *json =
            QJsonObject{{QStringLiteral("image"), identity.mode}, {QStringLiteral("version_text"), identity.version}};
    else
        context.out << FirmwareCli::tr("Verify: %1, %2").arg(shownText(identity.mode), shownText(identity.version))
                    << Qt::endl;
    co_return kExitOk;
}

// firmware update FILE --target pocket|lan [--yes] [--verify [--verify-wait MS]] [--json]
QCoro::Task<int> runFirmware(CliContext& context) {
    int verifyWait_ms = kDefaultVerifyWait_ms;
    if (context.parser.isSet(kVerifyWait)) {
        bool ok = false;
        verifyWait_ms = QLocale::c().toInt(context.parser.value(kVerifyWait), &ok);
        if (!ok || verifyWait_ms < 0 || verifyWait_ms > kLongestVerifyWait_ms)
            co_return context.usage(
                FirmwareCli::tr("--verify-wait: not a time in milliseconds: \"%1\" (expected 0 to %2)")
                    .arg(context.parser.value(kVerifyWait))
                    .arg(kLongestVerifyWait_ms));
        if (!context.parser.isSet(kVerify))
            co_return context.usage(FirmwareCli::tr("--verify-wait goes with --verify"));
    }
    const FirmwareRequest request = firmwareRequest(context);
    if (request.exitCode != kExitOk) co_return request.exitCode;
    const FirmwareFile& file = *request.file;

    DeviceStart start(context);
    co_await start.ask(context, request);
    if (!start.input) co_return kExitFailed;
    CliSession& session = start.session;
    DeviceLink& link = session.link();
    const auto& input = start.input;
    const QByteArray& versionText = start.versionText;

    const bool yes = context.parser.isSet(kYes);
    context.step(
        FirmwareCli::tr("checking the file against the version text \"%1\"").arg(QString::fromLatin1(versionText)));
    const FirmwareStartOutcome outcome = decideFirmwareStart(*input, [&](const QString& question) {
        if (yes) return true;
        if (context.askYesNo(question)) return true;
        context.fail(EndKind::Cancelled, question,
                     FirmwareCli::tr("Not confirmed (--yes answers Yes); nothing was sent."));
        return false;
    });
    if (outcome.m_verdict != StartVerdict::Go) {
        if (outcome.m_verdict == StartVerdict::Refuse) context.fail(EndKind::Refused, systemText(outcome.m_text));
        co_return kExitFailed;
    }

    // The progress line: the half-seconds while the device clears its memory, then the bytes
    // the device took of the file's size. Nothing is built without a terminal.
    const qint64 size = file.contents.size();
    const QString bytesCaption = systemText(kBytesSentCaption);
    bool blockPhase = false;
    FirmwareTransferOperation transfer(link);
    transfer.setProgressMaximum(100);
    QObject::connect(&transfer, &Operation::captionChanged,
                     [&](const QString& text) { context.step(FirmwareCli::tr("stage: %1").arg(text)); });
    QObject::connect(&transfer, &Operation::progressChanged, [&](int, int) {
        if (!blockPhase) context.step(FirmwareCli::tr("sending the blocks"));
        blockPhase = true;
    });
    QObject::connect(&transfer, &FirmwareTransferOperation::bytesShownChanged, [&](qint64 number) {
        if (!context.terminal) return;
        if (blockPhase)
            context.progressBytes(bytesCaption, number, size);
        else if (number > 0)
            context.progress(QStringLiteral("%1 %2").arg(systemText(kClearingMemoryCaption)).arg(number));
    });
    context.step(FirmwareCli::tr("sending the header: %1, %2 bytes").arg(targetText(outcome.m_target)).arg(size));
    const OperationOutcome result = co_await transfer.run(outcome.m_target, file.contents, file.bareName);
    context.endProgress();
    if (!result.ok) {
        if (!connectionGone(result.kind)) context.err << result.text << Qt::endl;
        context.failed(failureOf(result.kind), result.text);
        co_return kExitFailed;
    }
    if (wantsJson(context.parser)) {
        JobResult& json = *context.result;
        json.fields().insert(QStringLiteral("sent"), writtenFile(context.arguments.at(0), file.contents));
        int exitCode = kExitOk;
        if (context.parser.isSet(kVerify)) {
            QJsonObject verified;
            exitCode = co_await verifyAfterUpdate(context, session, verifyWait_ms, &verified);
            json.fields().insert(QStringLiteral("verify"), exitCode == kExitOk ? QJsonValue(verified) : QJsonValue());
        }
        co_return json.finish(exitCode, result.text);
    }
    context.out << result.text << Qt::endl
                << QStringLiteral("SHA-256 %1  %2")
                       .arg(QString::fromLatin1(
                                QCryptographicHash::hash(file.contents, QCryptographicHash::Sha256).toHex()),
                            QString::fromLatin1(file.bareName))
                << Qt::endl;
    if (context.parser.isSet(kVerify)) co_return co_await verifyAfterUpdate(context, session, verifyWait_ms);
    co_return kExitOk;
}

}  // namespace

// QT_TRANSLATE_NOOP only marks the description for translation and leaves the literal as it is;
// the lookup has to happen where the text is shown. The usage line repeats the options by hand, so
// it must follow any change in addFirmwareOptions.
const CliCommand kFirmwareUpdateCommand{
    "firmware update",
    "firmware update FILE --target pocket|lan [--yes] [--verify [--verify-wait MS]] [--json]",
    QT_TRANSLATE_NOOP(
        "CliCommand",
        "check a firmware file against the device's version and send it to the device; --verify asks the device "
        "for its mode and version afterwards"),
    "qal-pocket firmware update POCKET_119.QSW --target pocket --verify",
    addFirmwareOptions,
    runFirmware};

// Takes the same FILE and --target as the update and reads them through the same firmwareRequest,
// but has no --yes, as its job never waits for an answer.
const CliCommand kFirmwareCheckCommand{"firmware check",
                                       "firmware check FILE --target pocket|lan [--json]",
                                       QT_TRANSLATE_NOOP("CliCommand",
                                                         "say what Start would do with a firmware file on this device "
                                                         "(asks only its mode and version; sends no firmware)"),
                                       "qal-pocket firmware check POCKET_119.QSW --target pocket",
                                       addCheckOptions,
                                       runCheck};

// Takes options only; runInfo turns any positional argument into a usage error before a session is
// created.
const CliCommand kInfoCommand{
    "info",
    "info [--json]",
    QT_TRANSLATE_NOOP("CliCommand", "probe the device, show which firmware image runs and its version text"),
    "qal-pocket info",
    addInfoOptions,
    runInfo};

}  // namespace qal
