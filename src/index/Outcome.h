// What a batch did to the file and what the user is to be told of it, in
// one value, so that what a program says agrees with the file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "Texts.h"

namespace animidx {

// What became of the file. Commit ends with one of the three that follow a
// write; a batch refused before it wrote is Refused.
enum class BatchState {
    Done,     // every change is on disk; on a dry run, every check passed
    Refused,  // a check said no, or the file could not be read: nothing was written
    Undone,   // a write failed, and the file is back as it was, size included
    Unknown,  // a write failed, and putting the file back failed too
};

struct Outcome {
    using State = BatchState;
    State state = State::Done;
    // Why a refusal: what a program's status and message tell apart.
    enum class Reason {
        None,
        NoFile,       // no regular file at the path
        InvalidId,    // an ID text that is not one
        CannotOpen,   // the file could not be opened for the batch
        Unreadable,   // the file could not be read
        CheckFailed,  // a check said no, or the batch is too large for memory
        // The new ID's first record lies beyond the end of the file as the
        // pairs before it leave it: refused as in use, as any other.
        NewIdBeyondEnd,
        // A list of IDs (the command line's) that could not be read, or a
        // line of it that is wrong: its edge's refusal.
        BadList,
    };
    Reason reason = Reason::None;
    // The box that tells a refusal or a failure, if any: an error box with its
    // caption, or a notice, which has none.
    enum class Box { None, Error, Notice };
    Box box = Box::None;
    std::string text;
    std::string caption;
    // The system's first error of a failure; after Done, a close that failed
    // once everything was on disk.
    std::error_code cause;
    // Which pair or ID a refusal concerns, when it concerns one.
    std::optional<std::size_t> item;
    // What the log is to show, line by line, in place of what it showed;
    // none when the batch was refused before it began (no file, an ID text
    // that is none), which leaves the log as it was.
    std::optional<std::vector<std::string>> log;
    // Memory ran out while the log was written, after the file was settled:
    // the log is incomplete, the state above still true.
    bool logCut = false;
};

// A refusal told in an error box, under its caption.
inline Outcome ErrorRefusal(Outcome::Reason reason, std::string_view text, std::string_view caption = text::kError) {
    Outcome refused;
    refused.state = BatchState::Refused;
    refused.reason = reason;
    refused.box = Outcome::Box::Error;
    refused.text = text;
    refused.caption = caption;
    return refused;
}

// A refusal told in a notice, which has no caption.
inline Outcome NoticeRefusal(Outcome::Reason reason, std::string_view text) {
    Outcome refused = ErrorRefusal(reason, text, {});
    refused.box = Outcome::Box::Notice;
    return refused;
}

}  // namespace animidx
