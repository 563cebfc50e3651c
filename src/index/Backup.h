// A copy of the index file kept before a batch changes it, named as GNU cp
// names its backups, so that a mistaken change can be taken back whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace animidx {

// How the backup is named: not at all, FILE.~N~, numbered where numbered
// backups already exist and simple otherwise, or FILE plus the suffix.
enum class BackupControl { None, Numbered, Existing, Simple };

struct BackupRequest {
    BackupControl control = BackupControl::None;
    std::string suffix = "~";
};

// cp's names for the controls, two for each, in the order cp lists them.
inline constexpr std::pair<std::string_view, BackupControl> kBackupControlNames[] = {
    {"none", BackupControl::None},         {"off", BackupControl::None},
    {"simple", BackupControl::Simple},     {"never", BackupControl::Simple},
    {"existing", BackupControl::Existing}, {"nil", BackupControl::Existing},
    {"numbered", BackupControl::Numbered}, {"t", BackupControl::Numbered},
};

// The control a word names, as cp takes it: none or off, numbered or t,
// existing or nil, simple or never, or a unique beginning of one of them.
// Nothing for any other word.
std::optional<BackupControl> BackupControlNamed(std::string_view word);

}  // namespace animidx
