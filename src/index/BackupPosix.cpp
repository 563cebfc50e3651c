// The backup on Linux: the file system's own copy where it has one (a clone
// that shares the blocks, or a copy inside the kernel), else reads and
// writes; each flushed, and its folder after it.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>

#include "BackupFile.h"
#include "IndexFile.h"
#include "Utf8Path.h"

namespace animidx {
namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

// What a file system or a kernel says when it has no such copy, or not
// between these two files: the next way is tried.
bool NoSuchCopy(int error) {
    return error == EXDEV || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS || error == ENOTTY;
}

// The copy inside the kernel, from `from` on in the file, to where the
// backup has come, moving both on. Nothing when it is not to be had between
// these two files: the rest is then copied from `from` another way.
std::optional<std::error_code> CopyInKernel(int source, int target, off_t& from) {
    for (;;) {
        const ssize_t n = ::copy_file_range(source, &from, target, nullptr, std::size_t{1} << 30, 0);
        if (n > 0) continue;
        if (n == 0) return std::error_code();
        if (errno == EINTR) continue;
        if (NoSuchCopy(errno)) return std::nullopt;
        return LastError();
    }
}

std::error_code SyncFolderOf(const std::string& name) {
    const std::filesystem::path file = PathFromUtf8(name);
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return LastError();
    // A file system that cannot flush a folder says EINVAL: it keeps names
    // its own way.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const std::error_code failure = synced ? std::error_code() : LastError();
    ::close(fd);
    return failure;
}

}  // namespace

// A numbered backup is made at its own name, exclusively; a simple one at a
// temporary name beside it, which replaces the last simple backup at once
// once it is complete.
BackupFile::BackupFile(const std::string& name, bool numbered, const IndexFile& original)
    : name_(name), numbered_(numbered) {
    struct stat held {};
    if (::fstat(static_cast<int>(original.Native()), &held) != 0) {
        failure_ = LastError();
        return;
    }
    std::string made = numbered ? name : name + ".XXXXXX";
    const int fd = numbered ? ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600)
                            : ::mkostemp(made.data(), O_CLOEXEC);
    if (fd < 0) {
        failure_ = LastError();
        return;
    }
    native_ = fd;
    made_ = std::move(made);
    // Set rather than created with them, as the mask of the process would
    // take bits away.
    if (::fchmod(fd, held.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO)) != 0) failure_ = LastError();
}

BackupFile::~BackupFile() {
    if (native_ >= 0) ::close(static_cast<int>(native_));
    if (!made_.empty()) ::unlink(made_.c_str());
}

std::error_code BackupFile::Append(std::span<const std::byte> bytes) {
    for (std::size_t put = 0; put < bytes.size();) {
        const ssize_t n = ::write(static_cast<int>(native_), bytes.data() + put, bytes.size() - put);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return LastError();
        put += static_cast<std::size_t>(n);
    }
    return {};
}

std::error_code BackupFile::Keep() {
    if (::fsync(static_cast<int>(native_)) != 0) return LastError();
    if (!numbered_) {
        if (::rename(made_.c_str(), name_.c_str()) != 0) return LastError();
        // The last simple backup is gone now: the new one stays, whatever follows.
        made_.clear();
    }
    if (const std::error_code failure = SyncFolderOf(name_)) return failure;
    made_.clear();
    return {};
}

std::error_code IndexFile::CopyTo(BackupFile& backup) {
    const int source = static_cast<int>(Native()), target = static_cast<int>(backup.Native());
    int cloned = 0;
    while ((cloned = ::ioctl(target, FICLONE, source)) != 0 && errno == EINTR) {
    }
    if (cloned == 0) return {};
    if (!NoSuchCopy(errno)) return LastError();
    off_t from = 0;
    if (const std::optional<std::error_code> copied = CopyInKernel(source, target, from)) return *copied;
    return CopyByReading(*this, backup, from);
}

}  // namespace animidx
