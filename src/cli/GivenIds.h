// The IDs a command was given: its operands after FILE, then each list's.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "AnimationIndex.h"
#include "Options.h"

namespace animidx::cli {

// The ID texts after FILE, then those of each list given, in their order, a
// list's lines holding `perLine` IDs each: the status that ends the command
// when a list cannot be read or holds a wrong line, which it says, or
// nothing.
std::optional<int> WordsGiven(const Request& request, std::size_t perLine, std::vector<std::string>& ids);

// The IDs the texts name; a text that is none ends the command.
std::optional<std::vector<AnimationId>> ParseIds(const std::vector<std::string>& texts, std::FILE* err);

}  // namespace animidx::cli
