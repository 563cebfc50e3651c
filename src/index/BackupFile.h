// A backup while it is written, each system's own (BackupPosix.cpp,
// BackupWin32.cpp): a new file that goes again unless it is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>

namespace animidx {

class IndexFile;

class BackupFile {
public:
    // Makes a new file, never one that exists, for the backup `name`, with
    // the permission bits of `original`: `name` itself, or a temporary file
    // beside it, which takes the name only once it is complete.
    BackupFile(const std::string& name, bool numbered, const IndexFile& original);
    // Closes the file, and removes it unless it was kept.
    ~BackupFile();
    BackupFile(const BackupFile&) = delete;
    BackupFile& operator=(const BackupFile&) = delete;

    // Why the file could not be made, or nothing.
    std::error_code Failure() const { return failure_; }

    // Writes `bytes` after what the file holds.
    std::error_code Append(std::span<const std::byte> bytes);

    // Flushes what was copied in, gives the file its name (a simple backup
    // replaces the last, a numbered one takes only a name nothing has), and
    // flushes the name too. Kept once it returns nothing.
    std::error_code Keep();

    // The system's descriptor or handle, for IndexFile::CopyTo.
    std::intptr_t Native() const { return native_; }

private:
    std::string name_;  // the backup's name
    std::string made_;  // the file made for it, while it is to go again
    bool numbered_;
    std::intptr_t native_ = -1;  // none, on either system
    std::error_code failure_;
};

// Copies `file` from `from` on to the end of `backup`, by reads and writes:
// the way every system has.
std::error_code CopyByReading(IndexFile& file, BackupFile& backup, std::int64_t from);

}  // namespace animidx
