// The one operation: make a new animation ID use the same index records as
// an existing one. It reaches a window only through a Log and a MessageSink.
#pragma once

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

// A Log that keeps its lines in memory.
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
