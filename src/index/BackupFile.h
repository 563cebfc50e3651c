// A backup while it is written, each system's own (BackupLinux.cpp,
// BackupWin32.cpp): a new file that goes again unless it is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "Backup.h"

namespace animidx {

class IndexFile;

class BackupFile {
public:
    // Makes a new file for the backup `name`, never one that exists and never
    // under `name` itself: one without a name where the system has such
    // files, else one at a temporary name beside it.
    BackupFile(const std::string& name, bool numbered, const IndexFile& original);
    // Closes the file, and removes what this backup named unless it was kept.
    ~BackupFile();
    BackupFile(const BackupFile&) = delete;
    BackupFile& operator=(const BackupFile&) = delete;

    // Why the file could not be made, or nothing.
    std::error_code Failure() const { return failure_; }

    // Writes `bytes` at `offset`.
    std::error_code WriteAt(std::int64_t offset, std::span<const std::byte> bytes);

    // Gives the copied file the original's attributes, flushes it, gives it
    // its name (a simple backup replaces the last, a numbered one takes only
    // a name nothing has), and flushes the name too. Kept once it returns
    // nothing; else what this backup made is gone again.
    std::error_code Keep();

    // Where a failed Keep left the last simple backup, when not at its name.
    LastBackup& Last() { return last_; }

    // The system's descriptor or handle, for IndexFile::CopyTo.
    std::intptr_t Native() const { return native_; }

private:
    // Keep's steps on Linux.
    std::error_code Name();
    std::error_code ReplaceLast();

    const IndexFile& original_;
    std::string name_;    // the backup's name
    std::string folder_;  // its folder, to flush once it has the name (Linux)
    std::string made_;    // a temporary name this backup gave a file, removed unless cleared
    bool named_ = false;  // whether the backup has its name, removed again unless kept (Linux)
    bool numbered_;
    std::intptr_t native_ = -1;  // none, on either system
    std::error_code failure_;
    LastBackup last_;
};

// Copies `file` from `from` up to `to` into the same place of `backup`, by
// reads and writes: the way every system has. A file that ends before `to`
// was cut meanwhile: FileError::Shortened.
std::error_code CopyByReading(IndexFile& file, BackupFile& backup, std::int64_t from, std::int64_t to);

// What follows `base` at the start of the folder entry `name`, as the system
// compares names (Windows ignoring case); nothing when `name` does not begin
// so.
std::optional<std::string> AfterBase(std::string_view name, std::string_view base);

}  // namespace animidx
