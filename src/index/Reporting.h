// The two links from the index's operations to whatever shows them: a log of
// lines and the modal boxes of a refusal.
#pragma once

#include <string>
#include <vector>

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

}  // namespace animidx
