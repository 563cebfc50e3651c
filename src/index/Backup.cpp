#include "Backup.h"

#include <utility>

namespace animidx {

std::optional<BackupControl> BackupControlNamed(std::string_view word) {
    static constexpr std::pair<std::string_view, BackupControl> kNames[] = {
        {"none", BackupControl::None},         {"off", BackupControl::None},
        {"numbered", BackupControl::Numbered}, {"t", BackupControl::Numbered},
        {"existing", BackupControl::Existing}, {"nil", BackupControl::Existing},
        {"simple", BackupControl::Simple},     {"never", BackupControl::Simple},
    };
    if (word.empty()) return std::nullopt;
    std::optional<BackupControl> found;
    for (const auto& [name, control] : kNames) {
        if (name == word) return control;
        if (!name.starts_with(word)) continue;
        // A beginning shared by two names of one control still names it.
        if (found && *found != control) return std::nullopt;
        found = control;
    }
    return found;
}

}  // namespace animidx
