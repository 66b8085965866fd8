#pragma once
// The command-line jobs, one module each in its subsystem's folder.

#include "app/cli_context.h"

#include <vector>

namespace qal {

extern const CliCommand kInfoCommand;       // firmware/firmware_cli.cpp

const std::vector<CliCommand>& cliCommands();

}  // namespace qal
