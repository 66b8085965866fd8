// Command-line jobs of the Update Pocket page: info.

#include "app/cli_commands.h"
#include "firmware/mode_sync.h"

namespace qal {

namespace {

int runInfo(CliContext& context) {
    if (!context.arguments.isEmpty()) return context.usage(QStringLiteral("info takes no arguments"));
    CliSession session(context.address, context.err);
    DeviceLink& link = session.link();
    if (!session.open()) return kExitFailed;

    const DeviceMode mode = ModeSyncOperation(link).run();
    if (!link.CB_WLAN()) return kExitFailed;  // the connection failed; its message is out
    if (mode == DeviceMode::Unrecognised) {
        context.err << (link.OperationState() == 5 ? link.ResultText() : modeText(mode)) << Qt::endl;
        return kExitFailed;
    }
    context.out << modeText(mode) << Qt::endl;

    link.setOperationState(-1);
    sendVersionQuery(link);
    link.endOperation();
    if (link.EWLANDevice().isEmpty()) {
        if (link.CB_WLAN())
            context.err << (link.OperationState() == 5 ? link.ResultText() : QStringLiteral("No version text received!"))
                        << Qt::endl;
        return kExitFailed;
    }
    context.out << link.EWLANDevice() << Qt::endl;
    return kExitOk;
}

}  // namespace

const CliCommand kInfoCommand{"info", "info",
                              "probe the device, show which firmware image runs and its version text", nullptr,
                              runInfo};

}  // namespace qal
