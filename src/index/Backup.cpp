#include "Backup.h"

namespace animidx {

std::optional<BackupControl> BackupControlNamed(std::string_view word) {
    if (word.empty()) return std::nullopt;
    std::optional<BackupControl> found;
    for (const auto& [name, control] : kBackupControlNames) {
        if (name == word) return control;
        if (!name.starts_with(word)) continue;
        // A beginning shared by two names of one control still names it.
        if (found && *found != control) return std::nullopt;
        found = control;
    }
    return found;
}

}  // namespace animidx
