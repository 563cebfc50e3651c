// The texts made from the tables: each help, the version, the manual page's
// source and the shell completion. Each prints to standard output and
// returns the program's exit status.
#pragma once

#include <span>

#include "Command.h"

namespace animidx::cli {

int ProgramHelp(std::span<const Command> commands);
int CommandHelp(const Command& command);
int Version();
// The program's help as help2man reads it, with sections of its own.
int Manual(std::span<const Command> commands);
int CompletionScript(std::span<const Command> commands);

}  // namespace animidx::cli
