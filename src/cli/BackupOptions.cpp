/*
 * Settles the suffix first, then whether a backup is wanted at all, then which control word
 * decides its kind. The overload without values takes them from the environment and hands them to
 * the other.
 */
#include "BackupOptions.h"

#include <cstdlib>
#include <string>

#include "Output.h"

namespace animidx::cli {

std::optional<BackupRequest> BackupOf(const Request& request, const char* versionControl, const char* suffix) {
    BackupRequest backup;
    if (request.suffix) {
        backup.suffix = *request.suffix;
    } else if (suffix && *suffix) {
        backup.suffix = suffix;
    }
    // The suffix is filled in even here, where no backup was asked for and the control stays as
    // BackupRequest sets it.
    if (!(request.given & (kBackup | kSuffix))) return backup;
    // An empty --backup= counts as not given, so VERSION_CONTROL decides.
    const bool given = request.control && !request.control->empty();
    const std::string word = given ? *request.control : versionControl ? versionControl : "";
    if (word.empty()) {
        backup.control = BackupControl::Existing;
        return backup;
    }
    if (const std::optional<BackupControl> control = BackupControlNamed(word)) {
        backup.control = *control;
        return backup;
    }
    std::string message = "invalid argument " + Quoted(word) + " for '" + (given ? "--backup" : "$VERSION_CONTROL") +
                          "'\nValid arguments are:";
    for (std::size_t i = 0; i < std::size(kBackupControlNames); ++i) {
        // A new line starts where the control differs from the neighbour before, so synonyms must
        // stand side by side in the table.
        const bool first = i == 0 || kBackupControlNames[i - 1].second != kBackupControlNames[i].second;
        message += (first ? "\n  - " : ", ") + Quoted(kBackupControlNames[i].first);
    }
    Wrong(message);
    return std::nullopt;
}

std::optional<BackupRequest> BackupOf(const Request& request) {
    return BackupOf(request, std::getenv("VERSION_CONTROL"), std::getenv("SIMPLE_BACKUP_SUFFIX"));
}

}  // namespace animidx::cli
