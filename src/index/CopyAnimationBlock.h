// The one operation: make a new animation ID use the same index records as
// an existing one. It reaches a window only through a Log and a MessageSink.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "IndexFile.h"

namespace animidx {

class Log {
public:
    virtual ~Log() = default;
    virtual void Clear() = 0;
    virtual void Append(const std::string& line) = 0;
};

// A Log that keeps its lines in memory, as a batch does until it is written.
class LineLog : public Log {
public:
    void Clear() override { lines.clear(); }
    void Append(const std::string& line) override { lines.push_back(line); }

    std::vector<std::string> lines;
};

// The two modal boxes through which a refusal reaches the user.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void ErrorBox(const std::string& text, const std::string& caption) = 0;
    virtual void NoticeBox(const std::string& text) = 0;
};

// DryRun makes every check and read but writes nothing.
enum class CopyMode { Write, DryRun };

// Checks that the new ID is free, then copies the old ID's block over the
// new ID's place in the file at `path`. Throws FileOpenError when the file
// exists but cannot be opened for reading and writing or is held by another.
// A crash or a failure at any point leaves the new ID either still free or
// wholly copied.
void CopyAnimationBlock(const std::string& path, const std::string& oldIdText, const std::string& newIdText, Log& log,
                        MessageSink& sink, CopyMode mode = CopyMode::Write,
                        const IndexFileOpener& open = OpenForWriting);

}  // namespace animidx

namespace animidx {

struct CopyPair {
    std::string oldIdText;
    std::string newIdText;
};

// Copies several blocks in one go. It means what running CopyAnimationBlock
// on each pair in turn means, except that every pair is checked first, with
// the pairs before it taken into account, and nothing is written when one is
// refused; then all blocks are written with one open, one lock and two
// flushes. The log gets each pair's lines in turn once the blocks are
// written. Returns the index of the refused pair, if a pair was refused.
std::optional<std::size_t> CopyAnimationBlocks(const std::string& path, const std::vector<CopyPair>& pairs, Log& log,
                                               MessageSink& sink, CopyMode mode = CopyMode::Write,
                                               const IndexFileOpener& open = OpenForWriting);

}  // namespace animidx
