// The commands that only read the file and report on it: info, records and
// free. Their output is all they do: one that cannot write it fails, and one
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

}  // namespace animidx::cli
