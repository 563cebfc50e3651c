// A copy of the index file kept before a batch changes it, named as GNU cp
// names its backups, so that a mistaken change can be taken back whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace animidx {

// How the backup is named: not at all, FILE.~N~, numbered where numbered
// backups already exist and simple otherwise, or FILE plus the suffix.
enum class BackupControl { None, Numbered, Existing, Simple };

struct BackupRequest {
    BackupControl control = BackupControl::None;
    std::string suffix = "~";
};

// The control a word names, as cp takes it: none or off, numbered or t,
// existing or nil, simple or never, or a unique beginning of one of them.
// Nothing for any other word.
std::optional<BackupControl> BackupControlNamed(std::string_view word);

}  // namespace animidx
