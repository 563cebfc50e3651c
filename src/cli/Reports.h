// The commands that only read files and report on them: info, records, free
// and diff. Their output is all they do: one that cannot write it fails, and one
// whose reader has gone ends as cat does there.
#pragma once

#include "Command.h"
#include "Options.h"

namespace animidx::cli {

// Each writes its lines to `io.out`, its complaints to `io.err`, flushes
// `io.out` before it returns, and returns the program's exit status.
int Info(const Request& request, const Io& io = {});
// One line per record of each ID's block that lies inside the file.
int Records(const Request& request, const Io& io = {});
// One line per band, or with --list each free ID on a line of its own.
int Free(const Request& request, const Io& io = {});

// One line per ID whose block differs between FILE1 and FILE2: among the IDs
// given, or among every ID either file addresses.
int Diff(const Request& request, const Io& io = {});

}  // namespace animidx::cli
