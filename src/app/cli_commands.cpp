// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli_commands.h"

namespace qal {

// Gathers the job modules' descriptors into one table, built on the first call and shared by later
// ones.
const std::vector<CliCommand>& cliCommands() {
    // The vector holds copies, so an entry's address differs from its extern constant's.
    static const std::vector<CliCommand> commands{
        kInfoCommand,           kRecorderListCommand, kRecorderCopyCommand, kFirmwareCheckCommand,
        kFirmwareUpdateCommand, kMemoryReadCommand,   kMemoryWriteCommand,  kMemoryClearCommand,
        kMemoryShowCommand,     kMemoryImportCommand, kMemoryDiffCommand,   kScreenCommand,
    };
    return commands;
}

}  // namespace qal
