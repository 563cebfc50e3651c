// The index file, opened for reading and writing and held exclusively for as
// long as this object lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>

namespace animidx {

// Its text is what the user reads: "Cannot open file " and the path.
class FileOpenError : public std::runtime_error {
public:
    explicit FileOpenError(const std::string& path);
};

// True for a regular file or a link to one; false for a directory, a
// missing name or anything else.
bool IsExistingFile(const std::filesystem::path& path);

class IndexFile {
public:
    // ReadWrite holds the file exclusively; ReadOnly shares it with other
    // readers but not with a writer.
    enum class Access { ReadWrite, ReadOnly };

    // Opens an existing regular file and takes its lock without waiting;
    // throws FileOpenError otherwise.
    explicit IndexFile(const std::string& path, Access access = Access::ReadWrite);
    ~IndexFile();
    IndexFile(const IndexFile&) = delete;
    IndexFile& operator=(const IndexFile&) = delete;

    // Positioned transfers; they return how many bytes moved, which is short
    // only at the end of the file (reads) or on an error.
    std::size_t ReadAt(std::int64_t offset, std::span<std::byte> buffer);
    std::size_t WriteAt(std::int64_t offset, std::span<const std::byte> buffer);

    // The file's length in bytes, or -1 when the system cannot tell.
    std::int64_t Size() const;

    // Each returns false when the system reports a failure.
    bool Sync();
    bool Close();

private:
    int fd_ = -1;
};

}  // namespace animidx
