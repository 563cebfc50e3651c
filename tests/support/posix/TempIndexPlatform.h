// The parts of TempIndex.h that are POSIX's own.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace animidx::testing {

// The system's cause for a name that names no file.
inline std::error_code NoSuchFileCause() { return {ENOENT, std::generic_category()}; }

// A new private folder for a test.
inline std::filesystem::path MakePrivateFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "animidx-test-XXXXXX").string();
    return ::mkdtemp(pattern.data());
}

// A name in a test's folder.
inline std::filesystem::path Joined(const std::filesystem::path& folder, const std::string& name) {
    return folder / name;
}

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
