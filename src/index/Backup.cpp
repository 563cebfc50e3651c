#include "Backup.h"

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

constexpr std::string_view kDefaultSuffix = "~";

// A suffix with a separator would put the backup in another folder, and one
// with a NUL would end its name early, at the file's own name.
std::string_view SuffixOf(const BackupRequest& request) {
    const std::string& suffix = request.suffix;
    constexpr char kCut[] = {'/', static_cast<char>(std::filesystem::path::preferred_separator), '\0'};
    if (suffix.empty() || suffix.find_first_of(std::string_view(kCut, sizeof kCut)) != std::string::npos)
        return kDefaultSuffix;
    return suffix;
}

// N of a name BASE.~N~, digits without a leading zero; nothing for any
// other name.
std::optional<std::string_view> VersionOf(std::string_view name, std::string_view base) {
    if (!name.starts_with(base)) return std::nullopt;
    name.remove_prefix(base.size());
    if (!name.starts_with(".~") || !name.ends_with('~') || name.size() < 4) return std::nullopt;
    const std::string_view digits = name.substr(2, name.size() - 3);
    if (digits.front() < '1' || digits.front() > '9') return std::nullopt;
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    return digits;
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
            const std::optional<std::string_view> version = VersionOf(name, base);
            if (version && (!highest || Below(*highest, *version))) highest = std::string(*version);
        } catch (const std::system_error&) {
            // A name that is not text (Windows allows lone surrogates) is no backup's.
        }
    }
    return highest;
}

}  // namespace

std::error_code CopyByReading(IndexFile& file, BackupFile& backup, std::int64_t from) {
    // Small, since a dry run, which makes no backup, cannot count it.
    constexpr std::size_t kChunk = std::size_t{64} << 10;
    const std::unique_ptr<std::byte[]> buffer(new (std::nothrow) std::byte[kChunk]);
    if (!buffer) return std::make_error_code(std::errc::not_enough_memory);
    for (;;) {
        // Not the overridable read: the backup takes the bytes as they are.
        const Transfer got = file.IndexFile::ReadAt(from, std::span(buffer.get(), kChunk));
        if (got.Failed()) return got.error;
        if (got.count == 0) return {};
        if (const std::error_code failure = backup.Append(std::span(buffer.get(), got.count))) return failure;
        from += static_cast<std::int64_t>(got.count);
    }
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
        const std::optional<BackupName> name = BackupNameFor(path, request);
        if (!name) return {};
        // Through a link, or a name the system reads as the file's own.
        if (file.NamedBy(name->path)) return {name->path, FileError::SameFile};
        BackupFile backup(name->path, name->numbered, file);
        std::error_code failure = backup.Failure();
        if (!failure) failure = file.CopyTo(backup);
        if (!failure) failure = backup.Keep();
        return {name->path, failure};
    } catch (const std::bad_alloc&) {
        return {{}, std::make_error_code(std::errc::not_enough_memory)};
    }
}

}  // namespace animidx
