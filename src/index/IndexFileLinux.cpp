// The file layer on Linux. The lock is flock(); a lease, taken and dropped
// at once, also finds programs that hold the file without one. statx asks
// for no more than the copy needs.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <optional>

#include "IndexFile.h"

namespace animidx {
namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

// Repeats a positioned transfer until it is complete, the file ends or the
// system refuses; `step` moves what is left from `done` on.
template <typename Step>
Transfer TransferAll(std::size_t size, Step step) {
    Transfer transfer;
    while (transfer.count < size) {
        const ssize_t n = step(transfer.count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) transfer.error = LastError();
        if (n <= 0) break;
        transfer.count += static_cast<std::size_t>(n);
    }
    return transfer;
}

bool HoldsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

struct Identity {
    bool regular = false;
    std::int64_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// Asks for the type, the size and the inode only: a stat that asks for the
// file's times makes newer kernels give the next write a fine-grained time
// stamp, and the flush that follows then writes the inode as well.
std::optional<Identity> IdentityOf(int dirfd, const char* path, int flags) {
    constexpr unsigned wanted = STATX_TYPE | STATX_SIZE | STATX_INO;
    struct statx st {};
    if (::statx(dirfd, path, flags, wanted, &st) != 0 || (st.stx_mask & wanted) != wanted) return std::nullopt;
    return Identity{S_ISREG(st.stx_mode), static_cast<std::int64_t>(st.stx_size),
                    (std::uint64_t{st.stx_dev_major} << 32) | st.stx_dev_minor, st.stx_ino};
}

// Whether another open of the file conflicts with this one: the kernel grants
// a write lease only while nobody else has the file open, and a read lease
// only while nobody has it open for writing. The lease is dropped at once, so
// nobody is ever made to wait for it. Programs that keep the file open without
// taking a lock (a game, an editor) are seen this way. Where no lease can be
// had at all (not the file's owner, a file system without leases), the lock
// alone decides.
//
// Another program that opens the file while the lease is held breaks it, and
// the kernel tells the holder so with SIGIO, whose default ends the process:
// it is ignored meanwhile, and a signal ignored when it is sent is lost.
bool OpenElsewhere(int fd, bool writing) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    if (::sigaction(SIGIO, &ignore, &before) != 0) return false;
    const bool leased = ::fcntl(fd, F_SETLEASE, writing ? F_WRLCK : F_RDLCK) == 0;
    const int refusal = errno;
    if (leased) ::fcntl(fd, F_SETLEASE, F_UNLCK);
    ::sigaction(SIGIO, &before, nullptr);
    return !leased && refusal == EAGAIN;
}

// Why the open file cannot be used, or nothing. Non-blocking was only for
// the open itself, so that a pipe or a device never made it wait.
std::error_code Unusable(int fd, bool writing, Identity& identity) {
    const std::optional<Identity> found = IdentityOf(fd, "", AT_EMPTY_PATH);
    if (!found) return LastError();
    if (!found->regular) return FileError::NotRegular;
    identity = *found;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return LastError();
    if (::flock(fd, (writing ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? std::error_code(FileError::InUse) : LastError();
    if (OpenElsewhere(fd, writing)) return FileError::InUse;
    return {};
}

}  // namespace

// The descriptor, and which file the path named at the open.
struct IndexFile::System {
    int fd = -1;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

bool RefusedWhole(std::error_code cause) {
    return cause == std::errc::file_too_large || cause == std::errc::no_space_on_device ||
           cause == std::error_condition(EDQUOT, std::generic_category());
}

bool IsExistingFile(const std::filesystem::path& path) {
    if (HoldsNul(path.native())) return false;
    const std::optional<Identity> found = IdentityOf(AT_FDCWD, path.c_str(), 0);
    return found && found->regular;
}

IndexFile::~IndexFile() { Close(); }

IndexFile::IndexFile(const std::string& path, Access access) : path_(path), system_(std::make_unique<System>()) {
    // The system would read such a path only up to the NUL: another file.
    if (HoldsNul(path)) throw FileOpenError(path, std::make_error_code(std::errc::invalid_argument));
    const bool writing = access == Access::ReadWrite;
    const int fd = ::open(path.c_str(), (writing ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // A lease held by another program refuses a non-blocking open.
    if (fd < 0 && errno == EWOULDBLOCK) throw FileOpenError(path, FileError::InUse);
    if (fd < 0) throw FileOpenError(path, LastError());
    system_->fd = fd;
    // The name may have been replaced by something else since it was checked.
    Identity identity;
    if (const std::error_code cause = Unusable(fd, writing, identity)) {
        Close();
        throw FileOpenError(path, cause);
    }
    size_ = identity.size;
    system_->device = identity.device;
    system_->inode = identity.inode;
}

Transfer IndexFile::ReadAt(std::int64_t offset, std::span<std::byte> buffer) {
    const int fd = system_->fd;
    return TransferAll(buffer.size(), [&](std::size_t done) {
        return ::pread(fd, buffer.data() + done, buffer.size() - done,
                       static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    });
}

// SEEK_DATA finds the next data from an offset on; where it fails otherwise
// than at the end (a file system or kernel without it), every byte counts as
// data, so nothing is skipped unread.
IndexFile::DataStart IndexFile::NextData(std::int64_t offset) {
    const off_t data = ::lseek(system_->fd, static_cast<off_t>(offset), SEEK_DATA);
    if (data >= 0) return {std::min<std::int64_t>(data, size_), {}};
    if (errno != ENXIO) return {offset, {}};
    // Only a hole up to the end: the end must still be where it was.
    const std::optional<Identity> now = IdentityOf(system_->fd, "", AT_EMPTY_PATH);
    if (!now) return {offset, {}};
    if (now->size < size_) return {offset, FileError::Shortened};
    return {size_, {}};
}

Transfer IndexFile::WriteSome(std::int64_t offset, std::span<const std::byte> buffer) {
    const int fd = system_->fd;
    return TransferAll(buffer.size(), [&](std::size_t done) {
        return ::pwrite(fd, buffer.data() + done, buffer.size() - done,
                        static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    });
}

// The data and what finding it needs (the size, where its blocks are), not
// the times: writing in place changes only those, and a file that grows or
// is cut back has its new size flushed too.
std::error_code IndexFile::Sync() {
    while (::fdatasync(system_->fd) != 0) {
        if (errno != EINTR) return LastError();
    }
    return {};
}

std::error_code IndexFile::Truncate(std::int64_t size) {
    while (::ftruncate(system_->fd, static_cast<off_t>(size)) != 0) {
        if (errno != EINTR) return LastError();
    }
    return {};
}

bool IndexFile::NamedBy(const std::string& path) const {
    if (HoldsNul(path)) return false;
    const std::optional<Identity> now = IdentityOf(AT_FDCWD, path.c_str(), 0);
    return now && now->device == system_->device && now->inode == system_->inode;
}

std::intptr_t IndexFile::Native() const { return system_->fd; }

std::error_code IndexFile::Close() {
    if (system_->fd < 0) return {};
    const int fd = system_->fd;
    system_->fd = -1;
    // Closing also drops the lock. The descriptor is gone even when close
    // reports an error, so it is never retried.
    if (::close(fd) == 0) return {};
    return LastError();
}

}  // namespace animidx
