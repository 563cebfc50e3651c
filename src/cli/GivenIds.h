// The IDs a command was given: its operands after its files, then each list's
// lines in order, each ID text read once, as it comes.
#pragma once

#include <string>

#include "Options.h"
#include "TypedIds.h"

namespace animidx::cli {

// What copy was given, or the refusal of the first word, list or line that
// is wrong, in the command line's words: a notice whose text is the whole
// message, which the batch tells once it has found the file. A list is read
// only while everything before it was right.
TypedItems<IdPair> PairsGiven(const Request& request);

// What the commands that take IDs were given, after their `files` operands,
// one ID a line, in the same way. A range FIRST-LAST (C9-CF), as an operand
// or a line, stands for each ID from FIRST up to LAST, its text kept once;
// one that holds no ID is wrong.
TypedItems<TypedId> IdsGiven(const Request& request, std::size_t files = 1);

// An ID as a message names it: as typed, or in a range as "CB in C9-CF".
std::string IdNamed(const TypedItems<TypedId>& ids, TypedId id);

}  // namespace animidx::cli
