// The commands of animidx-cli as one table, and the program run by it: the
// words before the command, then the command's own.
#pragma once

#include <optional>
#include <span>

#include "Command.h"
#include "Options.h"

namespace animidx::cli {

extern const std::span<const Command> kCommands;

// The whole program, given its words after its name.
int Main(std::span<char*> words);

// Reads a command's words, after its name, into `request`: the status that
// ends the program when they ask for help or are wrong, which it reports.
std::optional<int> ReadCommandWords(const Command& command, std::span<char*> words, Request& request);

}  // namespace animidx::cli
