// The window's copy: make a new animation ID use the same index records as
// an existing one. It reaches a window only through a Log and a MessageSink.
#pragma once

#include <string>

#include "CopyBatch.h"
#include "IndexFile.h"
#include "Reporting.h"

namespace animidx {

// Checks that the new ID is free, then copies the old ID's block over the
// new ID's place in the file at `path`: a batch of one pair. Throws
// FileOpenError when the file exists but cannot be opened for reading and
// writing or is held by another.
inline Outcome CopyAnimationBlock(const std::string& path, const std::string& oldIdText, const std::string& newIdText,
                                  Log& log, MessageSink& sink, CopyMode mode = CopyMode::Write,
                                  const IndexFileOpener& open = OpenForWriting) {
    return CopyAnimationBlocks(path, {{oldIdText, newIdText}}, log, sink, mode, open);
}

}  // namespace animidx
