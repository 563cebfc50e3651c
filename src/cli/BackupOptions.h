// The backup that copy's and clear's options ask for, as cp reads them.
#pragma once

#include <optional>

#include "Backup.h"
#include "Options.h"

namespace animidx::cli {

// The backup that the options ask for, given the values of VERSION_CONTROL
// and SIMPLE_BACKUP_SUFFIX (null when unset): -S implies one, and a control
// not given is VERSION_CONTROL's, or existing. Nothing after a wrong
// control, which it says as a usage error.
std::optional<BackupRequest> BackupOf(const Request& request, const char* versionControl, const char* suffix);

// The same, from the environment.
std::optional<BackupRequest> BackupOf(const Request& request);

}  // namespace animidx::cli
