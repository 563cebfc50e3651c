// A MessageSink that remembers the boxes it was asked to show.
#pragma once

#include <ostream>
#include <string>
#include <system_error>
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

class RecordingSink : public MessageSink {
public:
    void ErrorBox(const std::string& text, const std::string& caption) override {
        boxes.push_back({"error", text, caption});
    }
    void NoticeBox(const std::string& text) override { boxes.push_back({"notice", text, ""}); }
    std::vector<Box> boxes;
};

// Shows the outcome's box on `sink`, as a window does, and hands it on.
inline Outcome Shown(Outcome outcome, MessageSink& sink) {
    ShowBox(outcome, sink);
    return outcome;
}

}  // namespace animidx::testing
