// The index file, opened for reading and writing and held exclusively for as
// long as this object lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>

namespace animidx {

// Its text is what the user reads: "Cannot open file " and the path.
class FileOpenError : public std::runtime_error {
public:
    explicit FileOpenError(const std::string& path);
};

// True for a regular file or a link to one; false for a directory, a
// missing name, a name holding a NUL character or anything else.
bool IsExistingFile(const std::filesystem::path& path);

// What one positioned transfer did. A read that stops at the end of the file
// is short without an error; a transfer the system refused carries its error.
struct Transfer {
    std::size_t count = 0;
    std::error_code error;

    bool Failed() const { return static_cast<bool>(error); }
};

// The system failed to read the file, which is not the same as its end: what
// could not be read tells nothing about the IDs. Its text is what the user
// reads.
class ReadError : public std::runtime_error {
public:
    ReadError() : std::runtime_error("Could not read anim.idx!") {}
};

// Anything the index can be read from: the file, or the file as it will be
// once a batch of copies is written.
class FileReader {
public:
    virtual ~FileReader() = default;
    virtual Transfer ReadAt(std::int64_t offset, std::span<std::byte> buffer) = 0;
};

class IndexFile : public FileReader {
public:
    // ReadWrite holds the file exclusively; ReadOnly shares it with other
    // readers but not with a writer.
    enum class Access { ReadWrite, ReadOnly };

    // Opens an existing regular file that no other program holds in a way
    // the access excludes, and takes its lock without waiting; throws
    // FileOpenError otherwise.
    explicit IndexFile(const std::string& path, Access access = Access::ReadWrite);
    ~IndexFile() override;
    IndexFile(const IndexFile&) = delete;
    IndexFile& operator=(const IndexFile&) = delete;

    // Positioned transfers that go on until everything moved, the file ended
    // (reads) or the system refused.
    Transfer ReadAt(std::int64_t offset, std::span<std::byte> buffer) override;
    virtual Transfer WriteAt(std::int64_t offset, std::span<const std::byte> buffer);

    // The file's length in bytes when it was opened.
    std::int64_t Size() const { return size_; }

    // Each returns false when the system reports a failure.
    virtual bool Sync();
    bool Close();

private:
    std::intptr_t handle_ = -1;  // the system's handle of the open file
    std::int64_t size_ = 0;
};

// Opens the file a copy works on; tests hand in files that fail on purpose.
using IndexFileOpener = std::function<std::unique_ptr<IndexFile>(const std::string& path)>;

std::unique_ptr<IndexFile> OpenForWriting(const std::string& path);
std::unique_ptr<IndexFile> OpenForReading(const std::string& path);

}  // namespace animidx
