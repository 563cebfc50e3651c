// The index file, opened for reading and writing and held exclusively for as
// long as this object lives. IndexFile.cpp holds what every system shares;
// IndexFileLinux.cpp and IndexFileWin32.cpp what each does its own way.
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

#include "Texts.h"

namespace animidx {

// Causes of a failure that the system itself does not name.
enum class FileError {
    InUse = 1,   // another program holds the file
    NotRegular,  // a folder, a pipe, a socket or a device
    Replaced,    // the path no longer names the file that was opened
    Shortened,   // a read ended before the size the file had when it was opened
    SameFile,    // a backup's name that names the file it backs up
};
const std::error_category& FileErrorCategory();
std::error_code make_error_code(FileError error);

}  // namespace animidx

template <>
struct std::is_error_code_enum<animidx::FileError> : std::true_type {};

namespace animidx {

class BackupFile;

// Its text is what the user reads: "Cannot open file " and the path. The
// cause is kept beside it for those who can show more.
class FileOpenError : public std::runtime_error {
public:
    FileOpenError(const std::string& path, std::error_code cause);
    const std::error_code& Cause() const { return cause_; }

private:
    std::error_code cause_;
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

// Whether a write the system refused with `cause` took none of its bytes:
// it refuses a write whole for a size limit, a full disk or a disk quota.
// Any other error may come after the bytes landed, as on a network file
// system.
bool RefusedWhole(std::error_code cause);

// The system failed to read the file, which is not the same as its end: what
// could not be read tells nothing about the IDs. Its text is what the user
// reads.
class ReadError : public std::runtime_error {
public:
    explicit ReadError(std::error_code cause) : std::runtime_error(std::string(text::kCannotRead)), cause_(cause) {}
    const std::error_code& Cause() const { return cause_; }

private:
    std::error_code cause_;
};

// Anything the index can be read from: the file, or the file as it will be
// once a batch of copies is written.
class FileReader {
public:
    virtual ~FileReader() = default;
    virtual Transfer ReadAt(std::int64_t offset, std::span<std::byte> buffer) = 0;
};

// How many bytes a read moved; throws ReadError when it failed.
std::size_t ReadOrThrow(FileReader& file, std::int64_t offset, std::span<std::byte> buffer);

class IndexFile : public FileReader {
public:
    // ReadWrite holds the file exclusively; ReadOnly shares it with other
    // readers but not with a writer.
    enum class Access { ReadWrite, ReadOnly };

    // Opens an existing regular file that no other program holds in a way
    // the access excludes, and takes its lock without waiting; throws
    // FileOpenError otherwise. Never waits for a pipe or a device.
    explicit IndexFile(const std::string& path, Access access = Access::ReadWrite);
    ~IndexFile() override;
    IndexFile(const IndexFile&) = delete;
    IndexFile& operator=(const IndexFile&) = delete;

    // Positioned transfers that go on until everything moved, the file ended
    // (reads) or the system refused. A write that stops short has failed.
    Transfer ReadAt(std::int64_t offset, std::span<std::byte> buffer) override;
    virtual Transfer WriteAt(std::int64_t offset, std::span<const std::byte> buffer);

    // The file's length in bytes when it was opened.
    std::int64_t Size() const { return size_; }

    // Where the next bytes the file stores lie, from `offset` (below Size())
    // on: `offset` itself when it lies in data or the system cannot tell, the
    // end of the hole that holds it, or Size() when only a hole is left up to
    // the size at the open. A hole reads as zeros. Fails with
    // FileError::Shortened when the file now ends before that size.
    struct DataStart {
        std::int64_t offset = 0;
        std::error_code error;
    };
    virtual DataStart NextData(std::int64_t offset);

    // Each returns the system's error, or none.
    virtual std::error_code Sync();
    virtual std::error_code Truncate(std::int64_t size);
    // FileError::Replaced when the path it was opened by names another file
    // now, or nothing: what was written went to a file nobody will read.
    virtual std::error_code CheckStillAtPath();
    virtual std::error_code Close();

    // Whether `path` names this file now, through any link.
    bool NamedBy(const std::string& path) const;
    // Copies the whole file as it is now into `backup` (Backup*.cpp), from
    // this open: on Windows no other can reach the file while it is held.
    virtual std::error_code CopyTo(BackupFile& backup);

private:
    friend class BackupFile;  // takes the file's permission bits
    // The system's descriptor or handle, for the backup alone.
    std::intptr_t Native() const;

    Transfer WriteSome(std::int64_t offset, std::span<const std::byte> buffer);

    // The system's open file, and what the system needs to know of it: each
    // system's own, in its own file.
    struct System;

    std::string path_;
    std::unique_ptr<System> system_;
    std::int64_t size_ = 0;
};

// The file read as it was when it was opened: a read that ends before that
// size (another program cut the file meanwhile, or a file system claims bytes
// it does not hold) fails with FileError::Shortened, so that what it did not
// read never becomes data. Beyond that size a read is short without an error.
class FileAsOpened final : public FileReader {
public:
    explicit FileAsOpened(IndexFile& file) : file_(file) {}
    Transfer ReadAt(std::int64_t offset, std::span<std::byte> buffer) override;

private:
    IndexFile& file_;
};

// Opens the file a copy works on; tests hand in files that fail on purpose.
using IndexFileOpener = std::function<std::unique_ptr<IndexFile>(const std::string& path)>;

std::unique_ptr<IndexFile> OpenForWriting(const std::string& path);
std::unique_ptr<IndexFile> OpenForReading(const std::string& path);

}  // namespace animidx
