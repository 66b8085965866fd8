#include "app/cli_commands.h"

namespace qal {

const std::vector<CliCommand>& cliCommands() {
    static const std::vector<CliCommand> commands{
        kInfoCommand,
        kRecorderCommand,
        kFirmwareCommand,
        kMemoryCommand,
        kScreenCommand,
    };
    return commands;
}

}  // namespace qal
