// The parts of TempIndex.h that are POSIX's own.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace animidx::testing {

// A private folder removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "animidx-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A sparse file of `size` bytes that holds data only where it is placed.
inline void WriteSparse(const std::filesystem::path& path, std::int64_t size, const std::vector<Placed>& placed) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    [[maybe_unused]] const int sized = ::ftruncate(fd, size);
    for (const Placed& p : placed) {
        [[maybe_unused]] const ssize_t put = ::pwrite(fd, p.bytes.data(), p.bytes.size(), p.offset);
    }
    ::close(fd);
}

inline Bytes ReadRange(const std::filesystem::path& path, std::int64_t offset, std::size_t length) {
    Bytes bytes(length);
    const int fd = ::open(path.c_str(), O_RDONLY);
    [[maybe_unused]] const ssize_t got = ::pread(fd, bytes.data(), length, offset);
    ::close(fd);
    return bytes;
}

}  // namespace animidx::testing
