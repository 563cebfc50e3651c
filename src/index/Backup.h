// A copy of the index file kept before a batch changes it, named as GNU cp
// names its backups, so that a mistaken change can be taken back whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace animidx {

class IndexFile;

// How the backup is named: not at all, FILE.~N~, numbered where numbered
// backups already exist and simple otherwise, or FILE plus the suffix.
enum class BackupControl { None, Numbered, Existing, Simple };

// The simple backup's suffix when none is given, as in cp.
inline constexpr std::string_view kDefaultBackupSuffix = "~";

struct BackupRequest {
    BackupControl control = BackupControl::None;
    std::string suffix{kDefaultBackupSuffix};
};

// cp's names for the controls, two for each, in the order cp lists them.
inline constexpr std::pair<std::string_view, BackupControl> kBackupControlNames[] = {
    {"none", BackupControl::None},         {"off", BackupControl::None},          {"simple", BackupControl::Simple},
    {"never", BackupControl::Simple},      {"existing", BackupControl::Existing}, {"nil", BackupControl::Existing},
    {"numbered", BackupControl::Numbered}, {"t", BackupControl::Numbered},
};

// The control a word names, as cp takes it: none or off, numbered or t,
// existing or nil, simple or never, or a unique beginning of one of them.
// Nothing for any other word.
std::optional<BackupControl> BackupControlNamed(std::string_view word);

// The path a backup of the file at `path` takes, as given plus its ending.
struct BackupName {
    std::string path;
    bool numbered = false;  // FILE.~N~, made new; else FILE plus the suffix, replaced
};

// The name the request gives a backup of `path`, from the numbered backups in
// its folder now; nothing when it asks for none. A suffix that is empty, or
// would lead out of the folder or end the name early, is "~", as in cp.
std::optional<BackupName> BackupNameFor(const std::string& path, const BackupRequest& request);

// Where a failed backup left the last simple backup, when no longer at its
// name: the failure came after the new backup took its place.
struct LastBackup {
    std::string movedTo;    // swapped out, and could not be swapped back
    bool replaced = false;  // replaced, where the file system cannot swap two names
};

// What became of a backup: where it was kept, or why it could not be.
struct KeptBackup {
    std::string path;  // empty when none was asked for
    std::error_code failure;
    LastBackup last;
};

// Copies `file`, opened from `path` and held, whole to the name the request
// gives it, with the file's owner, group, extended attributes and
// permission bits (narrowed to the owner's where the group cannot be kept),
// and its holes; data and name flushed to the disk before anything else
// touches the file. The name appears only once the file is whole and
// flushed. A numbered backup is always a new file; a simple one replaces the
// last in one step, and the last is put back if the new one's name cannot
// be flushed. A backup that fails leaves no file of its own behind, and one
// never takes the name of the file itself.
KeptBackup KeepBackup(const std::string& path, IndexFile& file, const BackupRequest& request);

}  // namespace animidx
