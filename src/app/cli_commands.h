// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command-line jobs, one module each in its subsystem's folder.

#include "app/cli_context.h"

#include <vector>

namespace qal {

extern const CliCommand kInfoCommand;            // firmware/firmware_cli.cpp
extern const CliCommand kFirmwareUpdateCommand;  // firmware/firmware_cli.cpp
extern const CliCommand kFirmwareCheckCommand;   // firmware/firmware_cli.cpp
extern const CliCommand kRecorderListCommand;    // recorder/recorder_cli.cpp
extern const CliCommand kRecorderCopyCommand;    // recorder/recorder_cli.cpp
extern const CliCommand kMemoryReadCommand;      // memory/memory_cli.cpp
extern const CliCommand kMemoryWriteCommand;     // memory/memory_cli.cpp
extern const CliCommand kMemoryClearCommand;     // memory/memory_cli.cpp
extern const CliCommand kMemoryShowCommand;      // memory/memory_cli.cpp
extern const CliCommand kMemoryImportCommand;    // memory/memory_cli.cpp
extern const CliCommand kMemoryDiffCommand;      // memory/memory_cli.cpp
extern const CliCommand kScreenCommand;          // display/display_cli.cpp

const std::vector<CliCommand>& cliCommands();

}  // namespace qal
