// The window's copy: make a new animation ID use the same index records as
// an existing one. It reaches a window only through the outcome.
#pragma once

#include <string>

#include "CopyBatch.h"
#include "IndexFile.h"

namespace animidx {

// Reads the two texts as IDs, checks that the new ID is free, then copies
// the old ID's block over the new ID's place in the file at `path`: a batch
// of one pair. What became of it, its log and the box that tells a refusal
// come back in the outcome, which the window shows.
inline Outcome CopyAnimationBlock(const std::string& path, const std::string& oldIdText, const std::string& newIdText,
                                  BatchMode mode = BatchMode::Write, const IndexFileOpener& open = OpenForWriting) {
    const CopyPair pair{oldIdText, newIdText};
    return CopyAnimationBlocks(path, ReadPairs({&pair, 1}), mode, open);
}

}  // namespace animidx
