// Rules both windows follow, in plain UTF-8 text.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "CopyBatch.h"

namespace animidx::window {

// Lower-cases UTF-8 text; each toolkit hands in its own, which knows more
// letters than the ASCII default.
using CaseMap = std::function<std::string(std::string_view)>;

std::string AsciiLower(std::string_view text);

// The title the program goes by: its file's name (after the last slash or
// backslash) cut before the first full stop, with every character after the
// first in lower case. IdxTool.Main.exe is "Idxtool".
std::string ApplicationTitle(std::string_view programPath, const CaseMap& lower = AsciiLower);

// The text of the report of an error nobody handled: a full stop is added
// unless the text is empty or already ends in a character whose code is at or
// below that of '.' (punctuation, a blank).
std::string ReportText(std::string_view text);

// What a window shows of an operation: the lines of its log, and the modal
// boxes through which a refusal reaches the user.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void ShowLog(const std::vector<std::string>& lines) = 0;
    virtual void ErrorBox(const std::string& text, const std::string& caption) = 0;
    virtual void NoticeBox(const std::string& text) = 0;
};

// What a window tells of a copy's outcome through the sink: the log, when
// the outcome has one, then its box, with where to look when the file's
// state is unknown. The open error is left to `reportUnhandled`, as the
// program's report of an error nobody handled.
void ShowOutcome(const Outcome& outcome, MessageSink& sink,
                 const std::function<void(const std::string&)>& reportUnhandled);

}  // namespace animidx::window
