#include "IndexFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace animidx {
namespace {

// Repeats a positioned transfer until it is complete, the file ends or the
// system refuses; `step` moves what is left from `done` on.
template <typename Step>
Transfer TransferAll(std::size_t size, Step step) {
    Transfer transfer;
    while (transfer.count < size) {
        const ssize_t n = step(transfer.count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) transfer.error = std::error_code(errno, std::generic_category());
        if (n <= 0) break;
        transfer.count += static_cast<std::size_t>(n);
    }
    return transfer;
}

bool HoldsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

// Asks for the type (and the size) only: a stat that asks for the file's
// times makes newer kernels give the next write a fine-grained time stamp,
// and the flush that follows then writes the inode as well.
bool IsRegular(int dirfd, const char* path, int flags, std::int64_t* size = nullptr) {
    struct statx st {};
    const unsigned wanted = STATX_TYPE | (size ? STATX_SIZE : 0);
    if (::statx(dirfd, path, flags, wanted, &st) != 0 || (st.stx_mask & wanted) != wanted) return false;
    if (size) *size = static_cast<std::int64_t>(st.stx_size);
    return S_ISREG(st.stx_mode);
}

// Whether another open of the file conflicts with this one: the kernel grants
// a write lease only while nobody else has the file open, and a read lease
// only while nobody has it open for writing. The lease is dropped at once, so
// nobody is ever made to wait for it. Programs that keep the file open without
// taking a lock (a game, an editor) are seen this way. Where no lease can be
// had at all (not the file's owner, a file system without leases), the lock
// alone decides.
bool OpenElsewhere(int fd, bool writing) {
    if (::fcntl(fd, F_SETLEASE, writing ? F_WRLCK : F_RDLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return false;
    }
    return errno == EAGAIN;
}

}  // namespace

FileOpenError::FileOpenError(const std::string& path) : std::runtime_error("Cannot open file " + path) {}

bool IsExistingFile(const std::filesystem::path& path) {
    return !HoldsNul(path.native()) && IsRegular(AT_FDCWD, path.c_str(), 0);
}

IndexFile::IndexFile(const std::string& path, Access access) {
    // The system would read such a path only up to the NUL: another file.
    if (HoldsNul(path)) throw FileOpenError(path);
    const bool writing = access == Access::ReadWrite;
    const int fd = ::open(path.c_str(), (writing ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw FileOpenError(path);
    handle_ = fd;
    // The name may have been replaced by something else since it was checked.
    const bool usable = IsRegular(fd, "", AT_EMPTY_PATH, &size_) &&
                        ::flock(fd, (writing ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0 && !OpenElsewhere(fd, writing);
    if (!usable) {
        Close();
        throw FileOpenError(path);
    }
}

IndexFile::~IndexFile() { Close(); }

Transfer IndexFile::ReadAt(std::int64_t offset, std::span<std::byte> buffer) {
    const int fd = static_cast<int>(handle_);
    return TransferAll(buffer.size(), [&](std::size_t done) {
        return ::pread(fd, buffer.data() + done, buffer.size() - done,
                       static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    });
}

Transfer IndexFile::WriteAt(std::int64_t offset, std::span<const std::byte> buffer) {
    const int fd = static_cast<int>(handle_);
    Transfer transfer = TransferAll(buffer.size(), [&](std::size_t done) {
        return ::pwrite(fd, buffer.data() + done, buffer.size() - done,
                        static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    });
    // A write has no end of file to stop at: stopping short is a failure.
    if (transfer.count < buffer.size() && !transfer.Failed())
        transfer.error = std::make_error_code(std::errc::io_error);
    return transfer;
}

bool IndexFile::Sync() { return ::fsync(static_cast<int>(handle_)) == 0; }

bool IndexFile::Close() {
    if (handle_ < 0) return true;
    const int fd = static_cast<int>(handle_);
    handle_ = -1;
    // Closing also drops the lock.
    return ::close(fd) == 0;
}

std::unique_ptr<IndexFile> OpenForWriting(const std::string& path) { return std::make_unique<IndexFile>(path); }

std::unique_ptr<IndexFile> OpenForReading(const std::string& path) {
    return std::make_unique<IndexFile>(path, IndexFile::Access::ReadOnly);
}

}  // namespace animidx
