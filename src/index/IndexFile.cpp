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
std::size_t TransferAll(std::size_t size, Step step) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = step(done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}  // namespace

FileOpenError::FileOpenError(const std::string& path) : std::runtime_error("Cannot open file " + path) {}

bool IsExistingFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

IndexFile::IndexFile(const std::string& path, Access access) {
    const bool writing = access == Access::ReadWrite;
    fd_ = ::open(path.c_str(), (writing ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) throw FileOpenError(path);
    struct stat st {};
    // The name may have been replaced by something else since it was checked.
    const bool usable =
        ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd_, (writing ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
    if (!usable) {
        ::close(fd_);
        throw FileOpenError(path);
    }
}

IndexFile::~IndexFile() { Close(); }

std::size_t IndexFile::ReadAt(std::int64_t offset, std::span<std::byte> buffer) {
    return TransferAll(buffer.size(), [&](std::size_t done) {
        return ::pread(fd_, buffer.data() + done, buffer.size() - done,
                       static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    });
}

std::size_t IndexFile::WriteAt(std::int64_t offset, std::span<const std::byte> buffer) {
    return TransferAll(buffer.size(), [&](std::size_t done) {
        return ::pwrite(fd_, buffer.data() + done, buffer.size() - done,
                        static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    });
}

std::int64_t IndexFile::Size() const {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

bool IndexFile::Sync() { return ::fsync(fd_) == 0; }

bool IndexFile::Close() {
    if (fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;
    // Closing also drops the lock.
    return ::close(fd) == 0;
}

}  // namespace animidx
