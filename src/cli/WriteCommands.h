// The commands that write: copy, clear, restore and extend.
#pragma once

#include "Command.h"
#include "Options.h"

namespace animidx::cli {

// Each prints the batch's log to `io.out` (none with --quiet), flushed before
// the warnings and the message that end it go to `io.err`, and returns the
// program's exit status. One pair
// is the window's copy; several are one batch. A dry run opens the file for
// reading, whatever `io.open`.
int Copy(const Request& request, const Io& io = {});
int Clear(const Request& request, const Io& io = {});
int Restore(const Request& request, const Io& io = {});
int Extend(const Request& request, const Io& io = {});

}  // namespace animidx::cli
