// The commands that write: copy and clear.
#pragma once

#include "Command.h"
#include "Options.h"

namespace animidx::cli {

// Each prints the batch's log to `io.out`, flushed before the message that
// ends it goes to `io.err`, and returns the program's exit status. One pair
// is the window's copy; several are one batch. A dry run opens the file for
// reading, whatever `io.open`.
int Copy(const Request& request, const Io& io = {});
int Clear(const Request& request, const Io& io = {});

}  // namespace animidx::cli
