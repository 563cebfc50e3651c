// A MessageSink that remembers the boxes it was asked to show.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "CopyAnimationBlock.h"

namespace animidx::testing {

struct Box {
    std::string kind;  // "error" or "notice"
    std::string text;
    std::string caption;
    bool operator==(const Box&) const = default;
};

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

}  // namespace animidx::testing
