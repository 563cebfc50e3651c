// The IDs a command was given: its operands after FILE, then each list's
// lines in order, each ID text read once, as it comes.
#pragma once

#include "Options.h"
#include "TypedIds.h"

namespace animidx::cli {

// What copy was given, or the refusal of the first word, list or line that
// is wrong, in the command line's words: a notice whose text is the whole
// message, which the batch tells once it has found the file. A list is read
// only while everything before it was right.
TypedItems<IdPair> PairsGiven(const Request& request);

// What clear, info and records were given, one ID a line, in the same way.
TypedItems<TypedId> IdsGiven(const Request& request);

}  // namespace animidx::cli
