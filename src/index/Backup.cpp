#include "Backup.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <new>
#include <span>
#include <utility>

#include "BackupFile.h"
#include "IndexFile.h"
#include "Utf8Path.h"

namespace animidx {
namespace {

// A suffix with a separator would put the backup in another folder, and one
// with a NUL would end its name early, at the file's own name.
std::string_view SuffixOf(const BackupRequest& request) {
    const std::string& suffix = request.suffix;
    constexpr char kCut[] = {'/', static_cast<char>(std::filesystem::path::preferred_separator), '\0'};
    if (suffix.empty() || suffix.find_first_of(std::string_view(kCut, sizeof kCut)) != std::string::npos)
        return kDefaultBackupSuffix;
    return suffix;
}

// N of a name BASE.~N~, digits without a leading zero, BASE compared as the
// system compares names; nothing for any other name.
std::optional<std::string> VersionOf(std::string_view name, std::string_view base) {
    const std::optional<std::string> after = AfterBase(name, base);
    if (!after) return std::nullopt;
    const std::string_view rest = *after;
    if (!rest.starts_with(".~") || !rest.ends_with('~') || rest.size() < 4) return std::nullopt;
    const std::string_view digits = rest.substr(2, rest.size() - 3);
    if (digits.front() < '1' || digits.front() > '9') return std::nullopt;
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    return std::string(digits);
}

// Versions are compared and counted as text, so that no number is too large.
bool Below(std::string_view a, std::string_view b) { return a.size() != b.size() ? a.size() < b.size() : a < b; }

std::string After(std::string version) {
    for (auto digit = version.rbegin(); digit != version.rend(); ++digit) {
        if (*digit != '9') {
            ++*digit;
            return version;
        }
        *digit = '0';
    }
    return "1" + version;
}

// The highest N of the numbered backups of `file` in its folder. A folder
// that cannot be read holds none, as for cp.
std::optional<std::string> HighestVersion(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const std::string base = Utf8FromPath(file.filename());
    std::optional<std::string> highest;
    std::error_code failed;
    for (std::filesystem::directory_iterator entry(folder, failed), end; !failed && entry != end;
         entry.increment(failed)) {
        try {
            const std::string name = Utf8FromPath(entry->path().filename());
            std::optional<std::string> version = VersionOf(name, base);
            if (version && (!highest || Below(*highest, *version))) highest = std::move(version);
        } catch (const std::system_error&) {
            // A name that is not text (Windows allows lone surrogates) is no backup's.
        }
    }
    return highest;
}

}  // namespace

std::error_code CopyByReading(IndexFile& file, BackupFile& backup, std::int64_t from, std::int64_t to) {
    // Small, since a dry run, which makes no backup, cannot count it.
    constexpr std::size_t kChunk = std::size_t{64} << 10;
    const std::unique_ptr<std::byte[]> buffer(new (std::nothrow) std::byte[kChunk]);
    if (!buffer) return std::make_error_code(std::errc::not_enough_memory);
    while (from < to) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(to - from, kChunk));
        // Not the overridable read: the backup takes the bytes as they are.
        const Transfer got = file.IndexFile::ReadAt(from, std::span(buffer.get(), want));
        if (got.Failed()) return got.error;
        if (got.count == 0) return FileError::Shortened;
        if (const std::error_code failure = backup.WriteAt(from, std::span(buffer.get(), got.count))) return failure;
        from += static_cast<std::int64_t>(got.count);
    }
    return {};
}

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

std::optional<BackupName> BackupNameFor(const std::string& path, const BackupRequest& request) {
    if (request.control == BackupControl::None) return std::nullopt;
    std::optional<std::string> highest;
    if (request.control != BackupControl::Simple) highest = HighestVersion(PathFromUtf8(path));
    if (request.control == BackupControl::Numbered || highest)
        return BackupName{path + ".~" + (highest ? After(*highest) : "1") + "~", true};
    return BackupName{path + std::string(SuffixOf(request)), false};
}

KeptBackup KeepBackup(const std::string& path, IndexFile& file, const BackupRequest& request) {
    try {
        std::optional<BackupName> name = BackupNameFor(path, request);
        if (!name) return {};
        KeptBackup kept;
        kept.path = std::move(name->path);
        // Through a link, or a name the system reads as the file's own.
        if (file.NamedBy(kept.path)) {
            kept.failure = FileError::SameFile;
            return kept;
        }
        BackupFile backup(kept.path, name->numbered, file);
        kept.failure = backup.Failure();
        if (!kept.failure) kept.failure = file.CopyTo(backup);
        if (!kept.failure) kept.failure = backup.Keep();
        kept.last = std::move(backup.Last());
        return kept;
    } catch (const std::bad_alloc&) {
        return {{}, std::make_error_code(std::errc::not_enough_memory), {}};
    }
}

}  // namespace animidx
