// Real index files in a temporary folder for the tests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "AnimationIndex.h"

namespace animidx::testing {

using Bytes = std::vector<std::byte>;

#ifndef _WIN32  // TempIndexWin32.h has these for Windows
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
#endif

// Content in which every byte tells where it came from and none reads as an
// empty marker.
inline Bytes Pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = std::byte(static_cast<unsigned char>((i * 7 + i / 251) % 251));
    return bytes;
}

inline void MarkEmpty(Bytes& bytes, AnimationId id) {
    const auto offset = static_cast<std::size_t>(BlockOf(id).ByteOffset());
    for (std::size_t i = offset; i < offset + IndexRecord::kMarkerSize && i < bytes.size(); ++i)
        bytes[i] = std::byte{0xFF};
}

inline std::size_t EndOf(AnimationId id) { return static_cast<std::size_t>(BlockOf(id).ByteEnd()); }

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    Bytes bytes(std::filesystem::file_size(path));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

struct Placed {
    std::int64_t offset;
    Bytes bytes;
};

#ifndef _WIN32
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
#endif

// What a copy of `length` bytes from `from` to `to` makes of `before`.
inline Bytes Copied(Bytes before, std::int64_t from, std::int64_t to, std::size_t length) {
    const Bytes source(before.begin() + from, before.begin() + from + static_cast<std::ptrdiff_t>(length));
    if (before.size() < static_cast<std::size_t>(to) + length) before.resize(static_cast<std::size_t>(to) + length);
    std::copy(source.begin(), source.end(), before.begin() + to);
    return before;
}

}  // namespace animidx::testing

#ifdef _WIN32
#include "TempIndexWin32.h"
#endif
