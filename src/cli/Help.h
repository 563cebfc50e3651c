// The texts made from the tables: each help, the version, the manual page's
// source and the shell completion's words. Each prints to standard output and
// returns the program's exit status.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "Command.h"

namespace animidx::cli {

int ProgramHelp(std::span<const Command> commands);
int CommandHelp(const Command& command);
int Version();
// The program's help as help2man reads it, with sections of its own.
int Manual(std::span<const Command> commands);
// The words the bash completion's template is filled with, a list a line.
int CompletionWords(std::span<const Command> commands);

// Two columns, the second from `column` and wrapped within 79 columns, as
// the option lists of other programs have it; `column` 0 makes a paragraph.
// Ends with a line end.
std::string Columns(std::string_view left, std::string_view right, std::size_t column);

// A status row's text; `named` begins it with the commands among `commands`
// that can end so ("diff: "), unless every one can.
std::string StatusSays(std::span<const Command> commands, const EndingRow& row, bool named);

}  // namespace animidx::cli
