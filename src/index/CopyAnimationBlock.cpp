/*
 * Makes a single copy by running it as a one-pair batch, whose outcome it returns unchanged.
 */
#include "CopyAnimationBlock.h"

namespace animidx {

Outcome CopyAnimationBlock(const std::string& path, const std::string& oldIdText, const std::string& newIdText,
                           Log& log, MessageSink& sink, CopyMode mode, const IndexFileOpener& open) {
    // Old ID first: both are strings, so a swapped pair would still compile.
    return CopyAnimationBlocks(path, {{oldIdText, newIdText}}, log, sink, mode, open);
}

}  // namespace animidx
