#pragma once
// The command-line jobs, one module each in its subsystem's folder.

#include "app/cli_context.h"

#include <vector>

namespace qal {

extern const CliCommand kInfoCommand;       // firmware/firmware_cli.cpp
extern const CliCommand kRecorderCommand;   // recorder/recorder_cli.cpp
extern const CliCommand kFirmwareCommand;   // firmware/firmware_cli.cpp
extern const CliCommand kMemoryCommand;     // memory/memory_cli.cpp
extern const CliCommand kScreenCommand;     // display/display_cli.cpp

const std::vector<CliCommand>& cliCommands();

}  // namespace qal
