// What a window would show of an outcome: the lines of its log and its box.
#pragma once

#include <ostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "CopyAnimationBlock.h"

namespace animidx::testing {

struct Box {
    std::string kind;  // "error" or "notice"
    std::string text;
    std::string caption;
    bool operator==(const Box&) const = default;
};

// The boxes a copy may show.
inline const Box kMissingBox = {"error", "Could not open anim.idx!", "Error"};
inline const Box kOldInvalidBox = {"notice", "Enter a valid Animation ID", ""};
inline const Box kNewInvalidBox = {"notice", "Enter a valid new Animation ID", ""};
inline const Box kInUseBox = {"error", "The new Animation ID is already in use!", "New Animation ID is in use!"};
inline const Box kOldBeyondEndBox = {"error", "The old Animation ID lies beyond the end of anim.idx!", "Error"};
inline const Box kReplacedBox = {
    "error", "anim.idx was replaced or removed while it was being written: the file at its path was not changed",
    "Error"};

// The boxes of a failure give the system's own words for its cause.
inline Box CouldNotReadBox(std::error_code cause) {
    return {"error", "Could not read anim.idx! (" + cause.message() + ")", "Error"};
}
inline Box CouldNotWriteBox(std::error_code cause) {
    return {"error", "Could not write to anim.idx! (" + cause.message() + ")", "Error"};
}
inline Box StateUnknownBox(std::error_code cause) {
    return {"error",
            "Could not write to anim.idx (" + cause.message() + "), nor put back what was there: its state is unknown.",
            "Error"};
}

inline std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << box.kind << " \"" << box.text << "\" \"" << box.caption << "\"";
}

// The boxes shown so far.
struct RecordingSink {
    std::vector<Box> boxes;
};

// The lines of a window's log.
struct LineLog {
    std::vector<std::string> lines;
};

// Keeps the outcome's log in `log`, as a window shows it, and hands it on:
// an outcome without one leaves the log as it was.
inline Outcome Logged(Outcome outcome, LineLog& log) {
    if (outcome.log) log.lines = *outcome.log;
    return outcome;
}

// Records the outcome's box on `sink`, and its log in `log` if given, as a
// window shows them, and hands it on.
inline Outcome Shown(Outcome outcome, RecordingSink& sink) {
    if (outcome.box == Outcome::Box::Error) sink.boxes.push_back({"error", outcome.text, outcome.caption});
    if (outcome.box == Outcome::Box::Notice) sink.boxes.push_back({"notice", outcome.text, ""});
    return outcome;
}
inline Outcome Shown(Outcome outcome, RecordingSink& sink, LineLog& log) {
    return Shown(Logged(std::move(outcome), log), sink);
}

}  // namespace animidx::testing
